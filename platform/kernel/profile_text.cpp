#include "platform/kernel/profile_text.h"

#include <cassert>

#include "platform/kernel/strings.h"

namespace vt::kernel::profile {
namespace {

std::string_view Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == s.npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

struct Line {
    enum class Kind { Blank, Comment, Section, Key, Other };
    std::string_view text;  // without its line ending
    std::string_view eol;   // "\r\n", "\n" or "" for a last line without one
    Kind kind = Kind::Blank;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // trimmed
};

Line Classify(std::string_view text, std::string_view eol) {
    Line l;
    l.text = text;
    l.eol = eol;
    std::string_view t = Trim(text);
    if (t.empty()) return l;
    if (t[0] == ';') { l.kind = Line::Kind::Comment; return l; }
    if (t[0] == '[') {
        l.kind = Line::Kind::Section;
        size_t close = t.find(']');
        l.name = Trim(t.substr(1, close == t.npos ? t.npos : close - 1));
        return l;
    }
    size_t eq = text.find('=');
    if (eq == text.npos) { l.kind = Line::Kind::Other; return l; }
    l.kind = Line::Kind::Key;
    l.name = Trim(text.substr(0, eq));
    l.value = Trim(text.substr(eq + 1));
    return l;
}

std::vector<Line> Split(std::string_view text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == text.npos) {
            lines.push_back(Classify(text.substr(at), {}));
            break;
        }
        size_t end = nl;
        if (end > at && text[end - 1] == '\r') --end;
        lines.push_back(Classify(text.substr(at, end - at), text.substr(end, nl + 1 - end)));
        at = nl + 1;
    }
    return lines;
}

std::string_view LineEnding(std::string_view text) {
    size_t nl = text.find('\n');
    if (nl == text.npos) return "\r\n";
    return nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// The line break that ends a last line which had none.  A line whose text
// ends in a carriage return would lose that character to a plain "\n" (the
// pair reads as one CRLF break), so it gets a whole "\r\n" instead.
std::string_view Terminator(const Line& last, std::string_view eol) {
    if (eol == "\n" && !last.text.empty() && last.text.back() == '\r') return "\r\n";
    return eol;
}

// Index of the first section line named `section`, or lines.size().
size_t FindSection(const std::vector<Line>& lines, std::string_view section, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].kind == Line::Kind::Section && EqualNoCase(lines[i].name, section)) return i;
    return lines.size();
}

// One past the last line of the section whose header is at `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Kind::Section) ++i;
    return i;
}

std::string Join(const std::vector<Line>& lines, const std::vector<std::string>* replaced = nullptr) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A replaced line is never empty: it holds at least "key=".
        out += replaced && !(*replaced)[i].empty() ? std::string_view((*replaced)[i]) : lines[i].text;
        out += lines[i].eol;
    }
    return out;
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
    std::vector<Line> lines = Split(text);
    size_t s = FindSection(lines, Trim(section));
    if (s == lines.size()) return std::nullopt;
    std::string_view k = Trim(key);
    for (size_t i = s + 1, end = SectionEnd(lines, s); i < end; ++i)
        if (lines[i].kind == Line::Kind::Key && EqualNoCase(lines[i].name, k)) return std::string(lines[i].value);
    return std::nullopt;
}

std::vector<std::string> ListKeys(std::string_view text, std::string_view section) {
    std::vector<Line> lines = Split(text);
    std::vector<std::string> keys;
    size_t s = FindSection(lines, Trim(section));
    if (s == lines.size()) return keys;
    for (size_t i = s + 1, end = SectionEnd(lines, s); i < end; ++i)
        if (lines[i].kind == Line::Kind::Key) keys.emplace_back(lines[i].name);
    return keys;
}

unsigned ParseInt(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = i < value.size() && value[i] == '-';
    if (negative) ++i;
    uint32_t v = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) v = (v * 10 + static_cast<uint32_t>(value[i] - '0')) & 0xFFFF;
    return (negative ? 0u - v : v) & 0xFFFF;
}

bool ValidWrite(std::string_view section, const char* key, const char* value) {
    auto noBreaks = [](std::string_view s) { return s.find_first_of("\r\n") == s.npos; };
    if (!noBreaks(section) || section.find(']') != section.npos) return false;
    if (key) {
        std::string_view k = Trim(key);
        if (k.empty() || !noBreaks(k) || k.find('=') != k.npos || k[0] == '[' || k[0] == ';') return false;
    }
    return !value || noBreaks(value);
}

std::string ApplyWrite(std::string_view text, std::string_view section, const char* key, const char* value) {
    assert(ValidWrite(section, key, value));
    std::string_view sec = Trim(section);
    std::vector<Line> lines = Split(text);
    std::string_view eol = LineEnding(text);
    size_t s = FindSection(lines, sec);

    if (!key) {  // Deletes every section of that name with all its lines.
        std::vector<Line> kept;
        for (size_t i = 0; i < lines.size();) {
            if (lines[i].kind == Line::Kind::Section && EqualNoCase(lines[i].name, sec)) {
                i = SectionEnd(lines, i);
                continue;
            }
            kept.push_back(lines[i++]);
        }
        return Join(kept);
    }
    std::string_view k = Trim(key);
    if (!value) {  // Deletes the key, every copy of it, from the section reads use.
        if (s == lines.size()) return std::string(text);
        std::vector<Line> kept(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(s) + 1);
        size_t end = SectionEnd(lines, s);
        for (size_t i = s + 1; i < end; ++i)
            if (!(lines[i].kind == Line::Kind::Key && EqualNoCase(lines[i].name, k))) kept.push_back(lines[i]);
        kept.insert(kept.end(), lines.begin() + static_cast<ptrdiff_t>(end), lines.end());
        return Join(kept);
    }
    std::string entry = std::string(k) + "=" + value;
    if (s == lines.size()) {  // A new section at the end, after a blank line.
        std::string out(text);
        if (!lines.empty() && lines.back().eol.empty()) out += Terminator(lines.back(), eol);
        if (!lines.empty() && lines.back().kind != Line::Kind::Blank) out += eol;
        out += "[" + std::string(sec) + "]" + std::string(eol) + entry + std::string(eol);
        return out;
    }
    size_t end = SectionEnd(lines, s);
    for (size_t i = s + 1; i < end; ++i) {
        if (lines[i].kind != Line::Kind::Key || !EqualNoCase(lines[i].name, k)) continue;
        // Replaced where it stands: the key as written, '=', the blanks after it.
        std::string_view t = lines[i].text;
        size_t eq = t.find('=');
        size_t v = t.find_first_not_of(" \t", eq + 1);
        std::vector<std::string> replaced(lines.size());
        replaced[i] = std::string(t.substr(0, v == t.npos ? t.size() : v)) + value;
        return Join(lines, &replaced);
    }
    // A new key after the section's last entry (comments and blank lines that
    // follow it belong to what comes next).
    size_t after = s;
    for (size_t i = s + 1; i < end; ++i)
        if (lines[i].kind == Line::Kind::Key || lines[i].kind == Line::Kind::Other) after = i;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i].text;
        out += lines[i].eol.empty() && i == after ? Terminator(lines[i], eol) : lines[i].eol;
        if (i == after) out += entry + std::string(eol);
    }
    return out;
}

}  // namespace vt::kernel::profile
