// Code page 1252, the 8-bit Windows text of the program, and UTF-8, the text
// of Linux: the one table between them and the conversions every layer uses
// (the trace, scripts, file names, glyph lookup, the resource compiler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::text {

// The Unicode character of a code page 1252 byte.  The five cells the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to themselves both
// ways, as Windows' own conversion does.
char32_t Cp1252ToUnicode(uint8_t b);
// The code page 1252 byte of a character, or -1 when it has none.
int UnicodeToCp1252(char32_t cp);

// Appends one character (below U+10000 or above) in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Reads one UTF-8 character at s[i] and moves i past it.  False for a byte
// sequence that is not UTF-8 (i then moves past its first byte).
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp);

std::string Cp1252ToUtf8(std::string_view s);
// Characters outside the code page, and bytes that are not UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view s);

}  // namespace vt::text
