/*
 * Converts text between code page 1252 and UTF-8 by way of Unicode code points. The string
 * functions work one character at a time: a byte goes through Cp1252ToUnicode and AppendUtf8, and
 * comes back through DecodeUtf8 and UnicodeToCp1252. Both directions read the same table, so they
 * stay inverse to each other.
 */
#include "platform/base/codepage.h"

namespace vt::text {
namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.  Zero marks the cells
// the code page leaves undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

char32_t Cp1252ToUnicode(uint8_t b) {
    if (b < 0x80 || b >= 0xA0) return b;
    return kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
}

int UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // The test above leaves only 0x80 to 0x9F below 0xA0, so the index stays inside the table. The
    // number of a defined cell, such as 0x80, is not its character and ends in -1.
    if (cp < 0xA0 && kHigh[cp - 0x80] == 0) return int(cp);  // an undefined cell, both ways
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] != 0 && kHigh[k] == cp) return 0x80 + k;
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example, 0x20AC becomes E2 82 AC.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Needs i < s.size(). `cp` may be overwritten even when the result is false.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t len;
    if (lead < 0x80) len = 1, cp = lead;
    else if ((lead & 0xE0) == 0xC0) len = 2, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) len = 3, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) len = 4, cp = lead & 0x07;
    else len = 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return false;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    i += len;
    return true;
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        // DecodeUtf8 moves i even on failure, so the loop ends. A cut-off E2 82 gives two '?', one
        // for each byte.
        int b = DecodeUtf8(s, i, cp) ? UnicodeToCp1252(cp) : -1;
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

}  // namespace vt::text
