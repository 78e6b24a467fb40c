#include "platform/kernel/profile_text.h"

#include <cassert>
#include <optional>

#include "platform/kernel/strings.h"

namespace vt::kernel::profile {
namespace {

std::string_view Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == s.npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A UTF-8 byte-order mark, which many editors put at the start of a file.
// It is no part of the first line's meaning but stays in the file.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One line of the text, found on demand: a profile may be tens of megabytes,
// so nothing here holds all its lines at once.
struct Line {
    enum class Kind { Blank, Comment, Section, Key, Other };
    size_t begin = 0;        // offset of the line's first byte
    size_t next = 0;         // offset of the following line (or the text's size)
    std::string_view text;   // without its line ending, a leading mark included
    std::string_view eol;    // "\r\n", "\n", "\r" or "" for a last line without one
    Kind kind = Kind::Blank;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // trimmed
};

void Classify(Line& l, std::string_view body) {
    std::string_view t = Trim(body);
    if (t.empty()) return;
    if (t[0] == ';') { l.kind = Line::Kind::Comment; return; }
    if (t[0] == '[') {
        l.kind = Line::Kind::Section;
        size_t close = t.find(']');
        l.name = Trim(t.substr(1, close == t.npos ? t.npos : close - 1));
        return;
    }
    size_t eq = body.find('=');
    if (eq == body.npos) { l.kind = Line::Kind::Other; return; }
    l.kind = Line::Kind::Key;
    l.name = Trim(body.substr(0, eq));
    l.value = Trim(body.substr(eq + 1));
}

// The line that starts at `at` (< text.size()).  A line ends at CRLF, LF or
// a CR alone (as some old editors write), whichever comes first.
Line LineAt(std::string_view text, size_t at) {
    Line l;
    l.begin = at;
    size_t end = text.find_first_of("\r\n", at);
    if (end == text.npos) end = text.size();
    l.next = end;
    if (end < text.size()) l.next += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    l.text = text.substr(at, end - at);
    l.eol = text.substr(end, l.next - end);
    std::string_view body = l.text;
    if (at == 0 && body.substr(0, kBom.size()) == kBom) body.remove_prefix(kBom.size());
    Classify(l, body);
    return l;
}

// The ending of the file's first line: what a line added where no
// neighbour gives one gets.  CRLF for a file without any.
std::string_view LineEnding(std::string_view text) {
    if (text.empty()) return "\r\n";
    Line first = LineAt(text, 0);
    return first.eol.empty() ? std::string_view("\r\n") : first.eol;
}

// The start of the line holding `pos` when only blanks (or the leading
// mark) stand before `pos` on it, else npos.
size_t SectionLineStart(std::string_view text, size_t pos) {
    size_t i = pos;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
    if (i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r') return i;
    if (i == kBom.size() && text.substr(0, kBom.size()) == kBom) return 0;
    return std::string_view::npos;
}

// The first section line named `section` starting at or after `from` (a
// line's start), or nothing.  It looks only at the '[' characters, so a scan
// of a large file runs at the speed of memchr.
std::optional<Line> FindSection(std::string_view text, std::string_view section, size_t from = 0) {
    for (size_t pos = text.find('[', from); pos != text.npos; pos = text.find('[', pos + 1)) {
        size_t at = SectionLineStart(text, pos);
        if (at == text.npos || at < from) continue;
        Line l = LineAt(text, at);
        if (l.kind == Line::Kind::Section && EqualNoCase(l.name, section)) return l;
    }
    return std::nullopt;
}

// Calls `f` for each line of the section whose header is `header`, and
// returns the offset one past the section's last line.
template <typename F>
size_t ForEachInSection(std::string_view text, const Line& header, F&& f) {
    size_t at = header.next;
    while (at < text.size()) {
        Line l = LineAt(text, at);
        if (l.kind == Line::Kind::Section) break;
        f(l);
        at = l.next;
    }
    return at;
}

// The text's last line; call only for a text that is not empty.
Line LastLine(std::string_view text) {
    size_t end = text.size();  // past the last line's text
    if (end >= 2 && text.substr(end - 2) == "\r\n") end -= 2;
    else if (text.back() == '\r' || text.back() == '\n') end -= 1;
    size_t at = end == 0 ? text.npos : text.find_last_of("\r\n", end - 1);
    return LineAt(text, at == text.npos ? 0 : at + 1);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
    auto s = FindSection(text, Trim(section));
    if (!s) return std::nullopt;
    std::string_view k = Trim(key);
    std::optional<std::string> found;
    ForEachInSection(text, *s, [&](const Line& l) {
        if (!found && l.kind == Line::Kind::Key && EqualNoCase(l.name, k)) found = std::string(l.value);
    });
    return found;
}

std::vector<std::string> ListKeys(std::string_view text, std::string_view section) {
    std::vector<std::string> keys;
    auto s = FindSection(text, Trim(section));
    if (!s) return keys;
    ForEachInSection(text, *s, [&](const Line& l) {
        if (l.kind == Line::Kind::Key) keys.emplace_back(l.name);
    });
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

bool EditInPlace(std::string& text, std::string_view section, const char* key, const char* value,
                 size_t* hint) {
    assert(ValidWrite(section, key, value));
    std::string_view sec = Trim(section);
    const std::string eol(LineEnding(text));
    std::string_view view = text;
    // Byte ranges to remove, found first and removed from the back, so the
    // offsets found stay right.
    std::vector<std::pair<size_t, size_t>> cuts;
    auto cut = [&] {
        for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) text.erase(it->first, it->second - it->first);
        return !cuts.empty();
    };

    if (!key) {  // Deletes every section of that name with all its lines.
        if (hint) *hint = std::string_view::npos;
        for (auto s = FindSection(view, sec); s; s = FindSection(view, sec, cuts.back().second))
            cuts.emplace_back(s->begin, ForEachInSection(view, *s, [](const Line&) {}));
        return cut();
    }
    std::string_view k = Trim(key);
    // The hint is the section's header from the edit before, which changed
    // only bytes after it, so it is still the first header of that name.
    std::optional<Line> s;
    if (hint && *hint < view.size()) {
        Line l = LineAt(view, *hint);
        if (l.kind == Line::Kind::Section && EqualNoCase(l.name, sec)) s = l;
    }
    if (!s) s = FindSection(view, sec);
    if (hint) *hint = s ? s->begin : std::string_view::npos;
    if (!value) {  // Deletes the key, every copy of it, from the section reads use.
        if (!s) return false;
        ForEachInSection(view, *s, [&](const Line& l) {
            if (l.kind == Line::Kind::Key && EqualNoCase(l.name, k)) cuts.emplace_back(l.begin, l.next);
        });
        return cut();
    }
    std::string entry = std::string(k) + "=" + value;
    if (!s) {  // A new section at the end, after a blank line.
        // New lines end as the line before them does (the file's first
        // ending after a last line that had none), so a CR-only line is
        // never followed by an LF that would join it into one CRLF break.
        std::string add;
        std::string_view ending = eol;
        if (!text.empty()) {
            Line last = LastLine(view);
            if (last.eol.empty()) add += eol;
            else ending = last.eol;
            if (last.kind != Line::Kind::Blank) add += ending;
        }
        add += "[" + std::string(sec) + "]" + std::string(ending) + entry + std::string(ending);
        if (hint) *hint = text.size() + add.find('[');
        text += add;
        return true;
    }
    // The first copy of the key is replaced where it stands: the key as
    // written, '=', the blanks after it.  Else the key goes after the
    // section's last entry (comments and blank lines that follow it belong to
    // what comes next).
    std::optional<Line> match;
    Line after = *s;
    ForEachInSection(view, *s, [&](const Line& l) {
        if (match) return;
        if (l.kind == Line::Kind::Key && EqualNoCase(l.name, k)) match = l;
        else if (l.kind == Line::Kind::Key || l.kind == Line::Kind::Other) after = l;
    });
    if (match) {
        std::string_view t = match->text;
        size_t eq = t.find('=');
        size_t v = t.find_first_not_of(" \t", eq + 1);
        size_t from = match->begin + (v == t.npos ? t.size() : v);
        size_t to = match->begin + t.size();
        if (std::string_view(text).substr(from, to - from) == value) return false;
        text.replace(from, to - from, value);
        return true;
    }
    if (after.eol.empty()) {  // the file's last line, which had no line break
        text += eol + entry + eol;
    } else {
        text.insert(after.next, entry + std::string(after.eol));
    }
    return true;
}

std::string ApplyWrite(std::string_view text, std::string_view section, const char* key, const char* value) {
    std::string out(text);
    EditInPlace(out, section, key, value, nullptr);
    return out;
}

}  // namespace vt::kernel::profile
