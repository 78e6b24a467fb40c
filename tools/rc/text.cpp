#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/rc/diag.h"

namespace vt::rc {
namespace {

// The characters of code page 1252 at 0x80..0x9F (0 where the code page
// leaves the position undefined); 0xA0..0xFF equal their Unicode values.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int ToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

}  // namespace

std::string Utf8ToCp1252(const std::string& s, const std::string& file, int line) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else throw RcError(file, line, "text is not valid UTF-8");
        if (i + len > s.size()) throw RcError(file, line, "text is not valid UTF-8");
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) throw RcError(file, line, "text is not valid UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        int b = ToCp1252(cp);
        if (b < 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
            throw RcError(file, line, std::string("character ") + buf + " has no code page 1252 form");
        }
        out.push_back(static_cast<char>(b));
        i += len;
    }
    return out;
}

std::string ReadFileBytes(const std::string& path, const std::string& fromFile, int fromLine) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RcError(fromFile, fromLine, "cannot open '" + path + "': " + std::strerror(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw RcError(fromFile, fromLine, "cannot read '" + path + "'");
    return ss.str();
}

}  // namespace vt::rc
