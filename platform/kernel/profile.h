// Private profile files in the Windows directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::kernel {

// The inner reads and write behind the Win16 calls, for the platform's own use.
// Reads of a missing file see an empty file.  A profile that exists but
// cannot be read (no permission, an I/O error, a FIFO, a directory, a link
// of another user, a file above 256 MB) is told on stderr and in the trace
// and is never written; its first read goes to the unreadable handler
// (below), and reads after one that succeeded see what that one read.
std::optional<std::string> ReadProfileValue(const char* file, const char* section, const char* key);
// The whole text reads see, held writes included; nothing for no file.
std::shared_ptr<const std::string> ReadProfileText(const char* file);
// A write; `held` tells that it waits in memory for the flush (see profile.cpp).
// All of section, key and value null: the flush of `file`'s held writes.
bool WriteProfile(const char* file, const char* section, const char* key, const char* value,
                  bool* held = nullptr);
// Writes out the held writes of `file` (null: of any file); false when that failed.
bool FlushProfile(const char* file);

// Values that reads of one section of one profile see instead of the file's:
// the XScreenSaver mode's settings.  Only reads see them; nothing is ever
// written.  File, section and keys match without regard to case.
void SetProfileOverlay(std::string file, std::string section,
                       std::vector<std::pair<std::string, std::string>> values);

// Called when the first read of a profile meets a file that exists but
// cannot be read, with its path and the reason; the process's start sets one
// that ends the run, since settings read as defaults would run a protected
// saver unprotected and let the setup dialog overwrite the user's file.  With
// none the read sees an empty file.
using ProfileUnreadableHandler = void (*)(const std::string& path, const std::string& why);
void SetProfileUnreadableHandler(ProfileUnreadableHandler handler);

// Told of every profile file that a write has just replaced (its path), for a
// host that keeps the Windows directory somewhere else too (the web page's
// local storage).  Null: no one is told.
using ProfileSavedFunction = void (*)(const std::string& path);
void SetProfileSavedHook(ProfileSavedFunction saved);

// For tests: replaces the final rename(2) of a write, to simulate its failure.
using RenameFunction = int (*)(const char* from, const char* to);
void SetProfileRenameForTests(RenameFunction rename);
// For tests: the next `count` rewrites fail as on a full disk.
void SetProfileWriteFailuresForTests(int count);
// For tests: the next `count` reads of a profile's bytes fail with EIO.
void SetProfileReadFailuresForTests(int count);
// For tests: forgets which profiles were read and what was told, as a new
// process would.
void ForgetProfilesReadForTests();

}  // namespace vt::kernel
