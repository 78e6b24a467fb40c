/*
 * Turns script text into a list of checked commands. LoadScript reads a file into memory and hands
 * it to ParseScript, which cuts it into numbered lines; ParseLine looks up the command word in
 * kCommands and passes the remaining text to ParseArgs, which fills the fields that kind of
 * command uses. A reason for refusal travels back up the same path, gaining the line number in
 * ParseScript and the file name in LoadScript. Parsing stops at the first bad line and leaves the
 * command list empty.
 */
#include "platform/hosts/script.h"
#include "platform/base/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/trace.h"

namespace vt::host {
namespace {

using Kind = ScriptCommand::Kind;

struct CommandName {
    const char* name;
    Kind kind;
};

// The names are in lower case because ParseLine lowers the typed word before comparing.
// ScriptCommandName searches the same table by kind, so a new command needs its entry here for
// both directions.
constexpr CommandName kCommands[] = {
    {"wait", Kind::Wait},       {"frames", Kind::Frames}, {"window", Kind::Window},
    {"key", Kind::Key},         {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp},
    {"type", Kind::Type},       {"move", Kind::Move},     {"click", Kind::Click},
    {"down", Kind::Down},       {"up", Kind::Up},         {"answer", Kind::Answer},
    {"close", Kind::Close},     {"screenshot", Kind::Screenshot}, {"signal", Kind::Signal},
};

// Only A to Z change ('A' is 65, plus 32 gives 97, 'a'), so the bytes of UTF-8 characters pass
// through untouched whatever the locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off an argument list's trailing "# comment" (outside quotes).
std::string_view StripComment(std::string_view s) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Inside quotes a backslash takes the next character with it, so \" does not end the
        // quoted part and a '#' after it is still text.
        if (s[i] == '\\' && quoted) {
            ++i;
        } else if (s[i] == '"') {
            // A '#' starts a comment only at the beginning or after a blank: "5 # pause" becomes
            // "5", while "shot#1.png" stays whole.
            quoted = !quoted;
        } else if (s[i] == '#' && !quoted && (i == 0 || IsBlank(s[i - 1]))) {
            return Trim(s.substr(0, i));
        }
    }
    return s;
}

// The words are views into s, so they are valid only as long as the script text behind them. Runs
// of blanks yield no empty words.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !IsBlank(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The whole of s must be decimal digits: "12x" stops early and fails the end check, "-1" is no
// unsigned number, and 4294967296 overflows. Since out may already be written when the result is
// false ("12x" stores 12), callers must test the result first.
bool ParseNumber(std::string_view s, uint32_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Accepts 0 to 32767, the non-negative range of a signed 16-bit coordinate, and leaves out
// unchanged on failure.
bool ParseCoord(std::string_view s, int& out) {
    uint32_t n;
    if (!ParseNumber(s, n) || n > 32767) return false;
    out = static_cast<int>(n);
    return true;
}

bool ParseButton(std::string_view s, int& out) {
    std::string w = Lower(s);
    if (w == "left") out = 0;
    else if (w == "right") out = 1;
    else if (w == "middle") out = 2;
    else return false;
    return true;
}

// A double-quoted caption with \" and \\ escapes, and nothing after it.
bool ParseQuoted(std::string_view s, std::string& out) {
    if (s.size() < 2 || s.front() != '"') return false;
    out.clear();
    size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        // The character after a backslash is taken literally, so an escaped quote is added here
        // and never reaches the loop's end test.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    // The closing quote must be the last character. For "ab" with its quotes the size is 4 and i
    // stops at 3; with text after the quote i stops too soon, and with no closing quote i runs to
    // the size, so both fail.
    return i == s.size() - 1;
}

// Parses the arguments of one command; false with the reason.
bool ParseArgs(ScriptCommand& cmd, std::string_view rest, std::string& why) {
    // Comments go before the words are counted, so "wait 50 # settle" has one argument. args keeps
    // its inner blanks for the commands that take the rest of the line whole.
    std::string_view args = StripComment(Trim(rest));
    std::vector<std::string_view> w = Words(args);
    // Checks the number of words and sets why itself, so a caller only has to return false. It
    // must succeed before w[0] or w[1] is read.
    auto count = [&](size_t lo, size_t hi, const char* usage) {
        if (w.size() >= lo && w.size() <= hi) return true;
        why = std::string("expected ") + usage;
        return false;
    };
    switch (cmd.kind) {
        case Kind::Wait:
        case Kind::Frames:
            if (!count(1, 1, cmd.kind == Kind::Wait ? "'wait MS'" : "'frames N'")) return false;
            if (!ParseNumber(w[0], cmd.n)) {
                why = "'" + std::string(w[0]) + "' is not a number";
                return false;
            }
            return true;
        case Kind::Window:
            // Works on args rather than on the words, because a caption may contain blanks.
            if (!ParseQuoted(args, cmd.text)) {
                why = "expected 'window \"CAPTION\"'";
                return false;
            }
            cmd.text = text::Utf8ToCp1252(cmd.text);
            return true;
        case Kind::Key:
        case Kind::KeyDown:
        case Kind::KeyUp: {
            if (!count(1, 1, "one key name")) return false;
            // Only 'key' accepts a chord; 'keydown' and 'keyup' name a single key and set nothing
            // but chord.vk.
            if (cmd.kind == Kind::Key) {
                auto chord = ParseKeyChord(w[0]);
                if (!chord) {
                    why = "unknown key '" + std::string(w[0]) + "'";
                    return false;
                }
                cmd.chord = *chord;
            } else {
                auto code = KeyNameToVk(w[0], true);
                if (!code) {
                    why = "unknown key '" + std::string(w[0]) + "'";
                    return false;
                }
                cmd.chord.vk = *code;
            }
            return true;
        }
        case Kind::Type:
            break;  // handled by the caller: the rest of the line is literal
        case Kind::Move:
            if (!count(2, 2, "'move X Y'")) return false;
            if (!ParseCoord(w[0], cmd.x) || !ParseCoord(w[1], cmd.y)) {
                why = "coordinates must be numbers from 0 to 32767";
                return false;
            }
            return true;
        case Kind::Click:
            // One or three words are valid but two are not, as an X without its Y means nothing;
            // count checks a range and could not leave out the middle value.
            if (w.size() != 1 && w.size() != 3) {
                why = "expected 'click BUTTON [X Y]'";
                return false;
            }
            if (!ParseButton(w[0], cmd.button)) {
                why = "unknown button '" + std::string(w[0]) + "' (left, right or middle)";
                return false;
            }
            if (w.size() == 3) {
                if (!ParseCoord(w[1], cmd.x) || !ParseCoord(w[2], cmd.y)) {
                    why = "coordinates must be numbers from 0 to 32767";
                    return false;
                }
                // Set only once both coordinates have parsed; without it x and y hold just their
                // defaults and do not describe a position.
                cmd.hasPos = true;
            }
            return true;
        case Kind::Down:
        case Kind::Up:
            if (!count(1, 1, "one button (left, right or middle)")) return false;
            if (!ParseButton(w[0], cmd.button)) {
                why = "unknown button '" + std::string(w[0]) + "' (left, right or middle)";
                return false;
            }
            return true;
        case Kind::Answer: {
            if (!count(1, 1, "one button (OK, Cancel, Yes or No)")) return false;
            std::string b = Lower(w[0]);
            // The Win16 button ids IDOK, IDCANCEL, IDYES, IDNO.
            if (b == "ok") cmd.n = 1;
            else if (b == "cancel") cmd.n = 2;
            else if (b == "yes") cmd.n = 6;
            else if (b == "no") cmd.n = 7;
            else {
                why = "unknown button '" + std::string(w[0]) + "' (OK, Cancel, Yes or No)";
                return false;
            }
            return true;
        }
        case Kind::Close:
            return count(0, 0, "no arguments");
        case Kind::Screenshot:
            if (args.empty()) {
                why = "expected 'screenshot FILE.png'";
                return false;
            }
            // Taken whole, so a file name may contain blanks, though a '#' after a blank has
            // already ended it.
            cmd.text = std::string(args);
            return true;
        case Kind::Signal: {
            if (!count(1, 1, "one signal (TERM, INT or HUP)")) return false;
            std::string name = Lower(w[0]);
            // The prefix is optional: "SIGTERM" is lowered to "sigterm" and cut to "term", the
            // same as plain "TERM".
            if (name.rfind("sig", 0) == 0) name = name.substr(3);
            if (name == "term") cmd.n = SIGTERM;
            else if (name == "int") cmd.n = SIGINT;
            else if (name == "hup") cmd.n = SIGHUP;
            else {
                why = "unknown signal '" + std::string(w[0]) + "' (TERM, INT or HUP)";
                return false;
            }
            return true;
        }
    }
    return true;
}

bool ParseLine(std::string_view raw, int number, Script& out, std::string& why) {
    std::string_view line = raw;
    // Lines were split at '\n', so a file with CRLF endings still has its '\r' here. It has to go
    // before 'type' takes the line literally.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view body = Trim(line);
    // Blank and comment lines succeed without adding a command, yet ParseScript still counts them,
    // so reported numbers match the file.
    if (body.empty() || body.front() == '#') return true;
    size_t end = 0;
    while (end < body.size() && !IsBlank(body[end])) ++end;
    std::string word = Lower(body.substr(0, end));
    ScriptCommand cmd;
    cmd.line = number;
    cmd.source = std::string(body);
    bool known = false;
    for (const CommandName& c : kCommands)
        if (word == c.name) {
            cmd.kind = c.kind;
            known = true;
        }
    if (!known) {
        why = "unknown command '" + word + "'";
        return false;
    }
    std::string_view rest = body.substr(end);
    if (cmd.kind == Kind::Type) {
        // The rest of the line after one blank, kept as written (blanks and '#').
        std::string_view text = line.substr(line.find_first_not_of(" \t"));
        // end was measured in body, which starts at the same character as text, so it also skips
        // the command word here. From "type  hi # x" four characters go, then one blank, leaving "
        // hi # x" to be typed.
        text.remove_prefix(end);
        if (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
        if (text.empty()) {
            why = "expected 'type TEXT'";
            return false;
        }
        cmd.text = text::Utf8ToCp1252(text);
    } else if (!ParseArgs(cmd, rest, why)) {
        return false;
    }
    // Reached only when the arguments parsed, so the list never holds a half-filled command.
    out.commands.push_back(std::move(cmd));
    return true;
}

}  // namespace

const char* ScriptCommandName(Kind kind) {
    for (const CommandName& c : kCommands)
        if (c.kind == kind) return c.name;
    return "?";
}

bool ParseScript(std::string_view text, Script& out, std::string& error) {
    out.commands.clear();
    // A leading UTF-8 byte order mark would otherwise become part of the first command word and
    // make it unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    // The test on number lets empty text pass through once as a single blank line. A final newline
    // adds no further line, since nothing remains after it.
    while (!text.empty() || number == 0) {
        ++number;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        std::string why;
        if (!ParseLine(line, number, out, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            // Drops the commands already parsed, so a caller cannot run the good start of a
            // refused script.
            out.commands.clear();
            return false;
        }
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return true;
}

// A script is a regular file: a directory would read as nothing and a FIFO
// or device could block the start for ever, so both are refused unopened.
bool LoadScript(const std::string& path, Script& out, std::string& error) {
    // O_NONBLOCK lets the open return at once on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is then checked on the descriptor
    // itself, so the file that was checked is the file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot read '" + path + "': not a regular file";
        return false;
    }
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before the close, which could overwrite errno.
            error = "cannot read '" + path + "': " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // The limit is 16777216 bytes, and a file of exactly that size passes. Testing after each
        // block keeps the excess in memory below one buffer, even if the file grows while it is
        // read.
        if (text.size() > (16u << 20)) {
            ::close(fd);
            error = "cannot read '" + path + "': larger than 16 MB";
            return false;
        }
    }
    ::close(fd);
    if (!ParseScript(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace vt::host
