// The text of an initialization file, read and edited the way Windows 3.1
// reads it: "[section]" lines, "key=value" lines, ';' comments, each line
// ending in CRLF, LF or a CR alone (mixed as they come).  Sections and
// keys match without regard to case (code page 1252), the first match wins,
// blanks around keys and values are dropped.  A UTF-8 byte-order mark at the
// start reads as nothing and is kept.  Edits change only the lines
// they must; every other byte stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::kernel::profile {

// The value of `key` in the first section named `section`, or nothing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);

// The keys of the first section named `section`, in file order.
std::vector<std::string> ListKeys(std::string_view text, std::string_view section);

// Windows 3.1's reading of a number: leading blanks, an optional minus, the
// digits up to the first non-digit, as 16 bits; 0 when there are no digits.
unsigned ParseInt(std::string_view value);

// Whether a write may name these: no line breaks, no ']' in a section, a key
// that is not empty and would not read back as a section, comment or value.
bool ValidWrite(std::string_view section, const char* key, const char* value);

// The file after a write.  `key` null deletes the section; `value` null
// deletes the key; otherwise the key's value is replaced where it stands, or
// the key (and its section) is added.  Every line keeps its own ending; a new
// line ends as the line before it (CRLF in a file without any).  Call only
// with a ValidWrite request.
std::string ApplyWrite(std::string_view text, std::string_view section, const char* key, const char* value);
// The same edit made on `text` itself, without copying the rest of a large
// file; true when a byte changed.  `hint` (or null) carries the section's
// place from one edit to the next of the same section: npos to start.
bool EditInPlace(std::string& text, std::string_view section, const char* key, const char* value,
                 size_t* hint);

}  // namespace vt::kernel::profile
