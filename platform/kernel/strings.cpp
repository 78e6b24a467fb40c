/*
 * Maps letter case in code page 1252 and builds the Win16 string calls on that mapping. UpperChar
 * and LowerChar work on one byte by fixed rules, so the result does not depend on the C locale.
 * CompareNoCase folds both sides through UpperChar and serves EqualNoCase and lstrcmpi, while
 * AnsiUpper and AnsiLower apply the mappings in place. The copying calls check for null pointers
 * but, apart from lstrcpyn, rely on the caller for enough room.
 */
#include "platform/kernel/strings.h"

#include <cstring>

#include "platform/base/faults.h"
#include "platform/win16.h"

namespace vt::kernel {

char UpperChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    // Upper and lower case lie 32 apart here and in the accented range below: 'a' 0x61 gives 0x41,
    // and 0xE9 gives 0xC9. The four letters in the switch do not follow that distance.
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    switch (c) {
        case 0x9A: return static_cast<char>(0x8A);  // š
        case 0x9C: return static_cast<char>(0x8C);  // œ
        case 0x9E: return static_cast<char>(0x8E);  // ž
        case 0xFF: return static_cast<char>(0x9F);  // ÿ
        default: break;
    }
    // à..þ map to À..Þ, except ÷; ß has no upper-case letter of its own.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    return ch;
}

char LowerChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    switch (c) {
        case 0x8A: return static_cast<char>(0x9A);
        case 0x8C: return static_cast<char>(0x9C);
        case 0x8E: return static_cast<char>(0x9E);
        case 0x9F: return static_cast<char>(0xFF);
        default: break;
    }
    // 0xD7 is the multiplication sign, not a letter. 0xDF is left out of the range because it is
    // already lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
    return ch;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned values, so that accented letters (0xC0 and up) sort after the ASCII
        // ones instead of before them as negative chars.
        int x = static_cast<unsigned char>(UpperChar(a[i]));
        int y = static_cast<unsigned char>(UpperChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter string sorts first: "ab" against "ABC" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

}  // namespace vt::kernel

LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2) {
    VT_FAULT("lstrcpy", nullptr);
    if (!lpszString1 || !lpszString2) return nullptr;
    // memmove, because source and destination may overlap; the + 1 takes the NUL along.
    std::memmove(lpszString1, lpszString2, std::strlen(lpszString2) + 1);
    return lpszString1;
}

// Copies at most cChars - 1 characters and always ends with a NUL.
LPSTR WINAPI lstrcpyn(LPSTR lpszString1, LPCSTR lpszString2, INT cChars) {
    VT_FAULT("lstrcpyn", nullptr);
    if (!lpszString1 || !lpszString2 || cChars <= 0) return nullptr;
    // Looks at no more than cChars - 1 source bytes, so a longer source is cut: "Windows" with
    // cChars 5 becomes "Wind".
    size_t n = strnlen(lpszString2, static_cast<size_t>(cChars - 1));
    std::memmove(lpszString1, lpszString2, n);
    lpszString1[n] = '\0';
    return lpszString1;
}

LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2) {
    VT_FAULT("lstrcat", nullptr);
    if (!lpszString1 || !lpszString2) return nullptr;
    // Both lengths are taken before a byte moves, so a string can be appended to itself: "ab"
    // becomes "abab".
    std::memmove(lpszString1 + std::strlen(lpszString1), lpszString2, std::strlen(lpszString2) + 1);
    return lpszString1;
}

INT WINAPI lstrlen(LPCSTR lpszString) {
    VT_FAULT("lstrlen", 0);
    if (!lpszString) return 0;
    size_t n = std::strlen(lpszString);
    // Held to the largest 16-bit signed value, so that a long string does not read as a negative
    // length in 16 bits.
    return static_cast<INT>(n > 0x7FFF ? 0x7FFF : n);
}

INT WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2) {
    VT_FAULT("lstrcmp", 0);
    // A null string compares as an empty one, so two nulls are equal.
    const char* a = lpszString1 ? lpszString1 : "";
    const char* b = lpszString2 ? lpszString2 : "";
    int r = std::strcmp(a, b);
    return static_cast<INT>(r < 0 ? -1 : r > 0 ? 1 : 0);
}

INT WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2) {
    VT_FAULT("lstrcmpi", 0);
    return static_cast<INT>(vt::kernel::CompareNoCase(lpszString1 ? lpszString1 : "", lpszString2 ? lpszString2 : ""));
}

LPSTR WINAPI AnsiUpper(LPSTR lpszString) {
    VT_FAULT("AnsiUpper", nullptr);
    if (!lpszString) return nullptr;
    // A pointer whose high word is zero holds one character in its low byte.
    if (IS_INTRESOURCE(lpszString))
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(
            vt::kernel::UpperChar(static_cast<char>(reinterpret_cast<uintptr_t>(lpszString) & 0xFF)))));
    for (char* p = lpszString; *p; ++p) *p = vt::kernel::UpperChar(*p);
    return lpszString;
}

LPSTR WINAPI AnsiLower(LPSTR lpszString) {
    VT_FAULT("AnsiLower", nullptr);
    if (!lpszString) return nullptr;
    // As in AnsiUpper, a value that is no real address is one character, returned in the low byte;
    // it must not be followed as a pointer.
    if (IS_INTRESOURCE(lpszString))
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(
            vt::kernel::LowerChar(static_cast<char>(reinterpret_cast<uintptr_t>(lpszString) & 0xFF)))));
    for (char* p = lpszString; *p; ++p) *p = vt::kernel::LowerChar(*p);
    return lpszString;
}
