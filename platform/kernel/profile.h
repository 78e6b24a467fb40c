// Private profile files in the Windows directory.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::kernel {

// The inner reads and write behind the Win16 calls, for the platform's own use.
// Reads of a missing or unreadable file see an empty file.
std::optional<std::string> ReadProfileValue(const char* file, const char* section, const char* key);
bool WriteProfile(const char* file, const char* section, const char* key, const char* value);

// Values that reads of one section of one profile see instead of the file's:
// the XScreenSaver mode's settings.  Only reads see them; nothing is ever
// written.  File, section and keys match without regard to case.
void SetProfileOverlay(std::string file, std::string section,
                       std::vector<std::pair<std::string, std::string>> values);

// For tests: replaces the final rename(2) of a write, to simulate its failure.
using RenameFunction = int (*)(const char* from, const char* to);
void SetProfileRenameForTests(RenameFunction rename);

}  // namespace vt::kernel
