// Code page 1252 text: letter case and comparison as the system's character
// set defines them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string_view>

namespace vt::kernel {

char UpperChar(char c);
char LowerChar(char c);
// <0, 0, >0 like strcmp, comparing the upper-case forms.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

// The formatter behind wsprintf: writes at most `cap` - 1 characters and a
// NUL into `out` (cap >= 1) and returns the characters written.
int FormatWin16(char* out, size_t cap, const char* format, va_list args);

}  // namespace vt::kernel
