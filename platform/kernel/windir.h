// The Windows directory: where bare profile names and the instance lock live.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vt::kernel {

// --windir, else $VANTREL_WINDIR, else $XDG_CONFIG_HOME/vantrel, else
// ~/.config/vantrel.  Not created here.
std::filesystem::path WindowsDirectory();
// Creates the directory (and its parents); false when that fails.
bool EnsureWindowsDirectory();
// The file a bare name (code page 1252) means: an existing entry of the
// Windows directory whose name matches without regard to case, else the name
// itself there.  Empty for a name with a path separator or "..", so nothing
// outside the directory can be named.
std::optional<std::filesystem::path> FileInWindowsDirectory(const char* name);

// Opens (creating) the lock file `name` of the Windows directory, for flock.
// It lives in the directory itself; when that cannot hold it (read-only, not
// creatable, or something other than a regular file in the lock's place) it
// lives in the user's runtime directory under a name made from the Windows
// directory's path, so every process that uses the same directory meets at
// the same lock.  -1 with errno when neither works.
int OpenLockFile(const std::string& name);

}  // namespace vt::kernel
