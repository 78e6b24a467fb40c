/*
 * Converts UTF-8 text to code page 1252 and loads whole files, reporting failure by throwing
 * RcError with the caller's file and line.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/codepage.h"
#include "tools/rc/diag.h"

namespace vt::rc {

std::string Utf8ToCp1252(const std::string& s, const std::string& file, int line) {
    std::string out;
    // The header has no increment, so progress relies on DecodeUtf8 moving i past each sequence.
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        if (!text::DecodeUtf8(s, i, cp)) throw RcError(file, line, "text is not valid UTF-8");
        int b = text::UnicodeToCp1252(cp);
        if (b < 0) {
            char buf[32];
            // Pads to four hex digits, so 0x100 prints as U+0100.
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
            throw RcError(file, line, std::string("character ") + buf + " has no code page 1252 form");
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string ReadFileBytes(const std::string& path, const std::string& fromFile, int fromLine) {
    // Binary mode keeps CR LF pairs unchanged on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RcError(fromFile, fromLine, "cannot open '" + path + "': " + std::strerror(errno));
    std::ostringstream ss;
    // An empty file sets failbit on ss, not in, and yields an empty string.
    ss << in.rdbuf();
    if (in.bad()) throw RcError(fromFile, fromLine, "cannot read '" + path + "'");
    return ss.str();
}

}  // namespace vt::rc
