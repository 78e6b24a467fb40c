/*
 * Turns a module-definition file into a ModuleDefinition, one line at a time. The first word of a
 * line either names a statement, which becomes the current section, or, inside EXPORTS, starts an
 * export entry; lines that continue other sections are dropped. Small helpers trim, unquote and
 * range-check the values, and a bad one ends the parse with an RcError naming the place.
 */
#include "tools/rc/deffile.h"

#include <cctype>
#include <set>
#include <sstream>

#include "tools/rc/diag.h"

namespace vt::rc {
namespace {

std::string Upper(std::string s) {
    // The cast is needed because toupper is undefined for a negative char, which a byte from 0x80
    // up may be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    // The carriage return is trimmed too, as getline leaves it at the end of a CRLF line.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

uint16_t Number(const std::string& text, const std::string& path, int line, const char* what) {
    std::string t = Trim(text);
    size_t used = 0;
    unsigned long v = 0;
    try {
        // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 0x400 gives 1024.
        // `used` must reach the end of the text, which rejects 12x; empty text needs its own test
        // because both lengths are then 0.
        v = std::stoul(t, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (t.empty() || used != t.size() || v > 0xFFFF)
        throw RcError(path, line, std::string(what) + " needs a number from 0 to 65535, not '" + t + "'");
    return static_cast<uint16_t>(v);
}

// A quoted ('...' or "...") or bare word.
std::string Quoted(const std::string& text, const std::string& path, int line) {
    std::string t = Trim(text);
    if (t.empty()) throw RcError(path, line, "missing value");
    if (t[0] == '\'' || t[0] == '"') {
        // Only the same kind of quote closes the string, so "it's" keeps its apostrophe. Text
        // after the closing quote is ignored, including a ; comment that was left on the line.
        size_t end = t.find(t[0], 1);
        if (end == std::string::npos) throw RcError(path, line, "unterminated quoted string");
        return Utf8ToCp1252(t.substr(1, end - 1), path, line);
    }
    size_t end = t.find_first_of(" \t");
    return t.substr(0, end);
}

}  // namespace

ModuleDefinition ParseDefFile(const std::string& path) {
    std::istringstream in(ReadFileBytes(path, path, 0));
    ModuleDefinition def;
    static const std::set<std::string> kKeywords = {
        "NAME", "LIBRARY", "DESCRIPTION", "EXETYPE", "STUB", "CODE", "DATA", "SEGMENTS",
        "HEAPSIZE", "STACKSIZE", "EXPORTS", "IMPORTS", "PROTMODE", "REALMODE", "OLD", "APPLOADER"};
    std::string section;
    std::string raw;
    std::set<uint16_t> ordinals;
    std::set<std::string> names;
    for (int line = 1; std::getline(in, raw); ++line) {
        std::string text = raw;
        if (auto semi = text.find(';'); semi != std::string::npos) {
            // A ';' inside a quoted description is part of it.
            size_t q = text.find_first_of("'\"");
            if (q == std::string::npos || semi < q) text = text.substr(0, semi);
        }
        text = Trim(text);
        if (text.empty()) continue;
        size_t sp = text.find_first_of(" \t");
        std::string word = Upper(text.substr(0, sp));
        std::string rest = sp == std::string::npos ? "" : text.substr(sp);
        if (kKeywords.count(word)) {
            section = word;
            if (word == "NAME" || word == "LIBRARY") def.name = Quoted(rest, path, line);
            else if (word == "DESCRIPTION") def.description = Quoted(rest, path, line);
            else if (word == "HEAPSIZE") def.heapSize = Number(rest, path, line, "HEAPSIZE");
            else if (word == "STACKSIZE") def.stackSize = Number(rest, path, line, "STACKSIZE");
            if (word != "EXPORTS" || Trim(rest).empty()) continue;
            text = Trim(rest);  // an export on the EXPORTS line itself
        } else if (section != "EXPORTS") {
            continue;  // continuation lines of statements we do not need
        }
        // EXPORTS entry: name [@ordinal] [RESIDENTNAME|NODATA|NONAME]
        std::istringstream words(text);
        ModuleDefinition::Export e{"", 0};
        words >> e.name;
        if (auto eq = e.name.find('='); eq != std::string::npos) e.name = e.name.substr(0, eq);
        std::string w;
        while (words >> w) {
            if (w[0] == '@') {
                std::string num = w.substr(1);
                // Allows a space after the @, as in "@ 5", by taking the next word. If there is
                // none, Number rejects the empty text.
                if (num.empty() && (words >> num)) {}
                e.ordinal = Number(num, path, line, "an export's ordinal");
                if (e.ordinal == 0) throw RcError(path, line, "export ordinals start at 1");
            }
        }
        // Here 0 can only mean that no ordinal was given, since an explicit @0 has already been
        // rejected.
        if (e.ordinal == 0) throw RcError(path, line, "export '" + e.name + "' needs an ordinal (@n)");
        if (!ordinals.insert(e.ordinal).second) throw RcError(path, line, "ordinal @" + std::to_string(e.ordinal) + " is used twice");
        // Names are compared in upper case, so Foo and FOO clash, but the export keeps its own
        // spelling.
        if (!names.insert(Upper(e.name)).second) throw RcError(path, line, "'" + e.name + "' is exported twice");
        def.exports.push_back(e);
    }
    if (def.name.empty()) throw RcError(path, 0, "the module definition has no NAME");
    return def;
}

}  // namespace vt::rc
