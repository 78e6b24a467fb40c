/*
 * Turns a resource script into one flat token list closed by an End token. Each file is read
 * whole, stripped of comments, joined at trailing backslashes and handled line by line: directives
 * update the macro table and the stack of conditions, while other active lines are tokenised and
 * macro-expanded into the list. Quoted includes recurse through the same steps but contribute only
 * definitions. The macro table and the stack are shared by all the files, so a definition must
 * come before the lines that use it.
 */
#include "tools/rc/lexer.h"

#include <cctype>
#include <filesystem>

#include "tools/rc/diag.h"

namespace vt::rc {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits a file into logical lines with comments blanked out; a block comment
// keeps its newlines so line numbers stay right.
std::vector<std::string> StripComments(const std::string& src, const std::string& path) {
    // Starting with one line keeps back() valid from the first character on, and even an empty
    // file yields a line.
    std::vector<std::string> lines(1);
    bool inBlock = false, inString = false;
    int blockLine = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        char n = i + 1 < src.size() ? src[i + 1] : '\0';
        if (c == '\n') {
            if (inString) inString = false;  // an unterminated string is reported by the tokeniser
            lines.emplace_back();
            continue;
        }
        if (c == '\r') continue;
        if (inBlock) {
            if (c == '*' && n == '/') { inBlock = false; ++i; lines.back() += ' '; }
            continue;
        }
        if (inString) {
            lines.back() += c;
            if (c == '\\' && n != '\0' && n != '\n') { lines.back() += n; ++i; }
            else if (c == '"') {
                if (n == '"') { lines.back() += n; ++i; }  // "" inside a string
                else inString = false;
            }
            continue;
        }
        if (c == '"') { inString = true; lines.back() += c; continue; }
        if (c == '/' && n == '/') {
            while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
            continue;
        }
        if (c == '/' && n == '*') { inBlock = true; blockLine = static_cast<int>(lines.size()); ++i; continue; }
        lines.back() += c;
    }
    if (inBlock) throw RcError(path, blockLine, "unterminated comment");
    return lines;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at text[i] == '"'; returns the code page
// 1252 bytes.  Plain characters are UTF-8 in the file; escapes give bytes.
std::string ReadString(const std::string& text, size_t& i, const std::string& path, int line) {
    std::string out, run;  // `run` collects UTF-8 between escapes
    // Escapes append raw bytes to `out`, and these need not be valid UTF-8. The plain text
    // gathered before an escape must therefore be converted and appended first, which also keeps
    // the order.
    auto flush = [&] {
        out += Utf8ToCp1252(run, path, line);
        run.clear();
    };
    ++i;
    for (;;) {
        if (i >= text.size()) throw RcError(path, line, "unterminated string");
        char c = text[i];
        if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') { run += '"'; i += 2; continue; }
            ++i;
            break;
        }
        if (c != '\\') { run += c; ++i; continue; }
        flush();
        ++i;
        if (i >= text.size()) throw RcError(path, line, "unterminated string");
        char e = text[i];
        switch (e) {
            case 'n': out += '\n'; ++i; break;
            case 't': out += '\t'; ++i; break;
            case 'r': out += '\r'; ++i; break;
            case 'a': out += '\a'; ++i; break;
            case '\\': out += '\\'; ++i; break;
            case '"': out += '"'; ++i; break;
            case 'x': case 'X': {
                ++i;
                int v = 0, k = 0;
                // Takes at most two digits, so \x41B gives the byte 0x41 and then a plain B.
                while (k < 2 && i < text.size() && DigitValue(text[i]) >= 0) { v = v * 16 + DigitValue(text[i]); ++i; ++k; }
                if (k == 0) throw RcError(path, line, "\\x needs hexadecimal digits");
                out += static_cast<char>(v);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int v = 0, k = 0;
                    // Takes up to three digits: \101 gives 65. Three digits can reach 511, hence
                    // the limit below.
                    while (k < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') { v = v * 8 + (text[i] - '0'); ++i; ++k; }
                    if (v > 255) throw RcError(path, line, "octal escape above \\377");
                    out += static_cast<char>(v);
                } else {
                    throw RcError(path, line, std::string("unknown escape \\") + e);
                }
        }
    }
    flush();
    return out;
}

}  // namespace

Lexer::Lexer(const std::string& path) {
    ProcessFile(path, 0, false);
    Token end;
    end.kind = Token::Kind::End;
    end.file = path;
    // Borrowing the last token's line lets an error about a premature end point at the last text
    // read.
    end.line = tokens_.empty() ? 1 : tokens_.back().line;
    tokens_.push_back(end);
}

// `depth` counts nested includes and stops a file that includes itself; up to 16 levels below the
// main file are allowed. With `definitionsOnly` set, directives still run but other lines add no
// tokens.
void Lexer::ProcessFile(const std::string& path, int depth, bool definitionsOnly) {
    if (depth > 16) throw RcError(path, 0, "#include nested too deeply");
    std::string src = ReadFileBytes(path, path, 0);
    std::vector<std::string> lines = StripComments(src, path);
    size_t level = conditions_.size();
    for (size_t n = 0; n < lines.size(); ++n) {
        // Taken before lines are joined, so a joined statement reports its first line. The joining
        // moves n itself, which keeps later numbers right.
        int line = static_cast<int>(n + 1);
        std::string text = lines[n];
        // Joins a line ending in a backslash with the next (for long #defines).
        while (!text.empty() && text.back() == '\\' && n + 1 < lines.size()) {
            text.pop_back();
            text += lines[++n];
        }
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        // Directives are passed on even in an inactive part, because a nested #ifdef and its
        // #endif must still be paired.
        if (text[first] == '#') {
            Directive(text.substr(first + 1), path, line, depth);
            continue;
        }
        bool active = true;
        for (bool b : conditions_) active = active && b;
        if (!active || definitionsOnly) continue;
        std::vector<Token> raw;
        TokeniseLine(text, path, line, raw);
        Expand(raw, tokens_, 0);
    }
    // The stack may already hold the including file's conditions, so the depth is compared with
    // the one at entry and not with zero.
    if (conditions_.size() != level) throw RcError(path, static_cast<int>(lines.size()), "#if without #endif");
}

void Lexer::Directive(const std::string& body, const std::string& path, int line, int depth) {
    size_t p = body.find_first_not_of(" \t");
    size_t e = p == std::string::npos ? p : body.find_first_of(" \t", p);
    std::string word = p == std::string::npos ? "" : body.substr(p, e == std::string::npos ? e : e - p);
    std::string rest = e == std::string::npos ? "" : body.substr(e);
    auto firstWord = [&](const std::string& s) {
        size_t a = s.find_first_not_of(" \t");
        if (a == std::string::npos) throw RcError(path, line, "#" + word + " needs a name");
        size_t b = a;
        while (b < s.size() && IsIdentChar(s[b])) ++b;
        return s.substr(a, b - a);
    };
    bool active = true;
    for (bool b : conditions_) active = active && b;
    if (word == "ifdef" || word == "ifndef") {
        bool defined = defines_.count(firstWord(rest)) != 0;
        // Pushed even when an outer condition is false. A line counts as active only if every
        // entry is true, so the outer false still hides it, and #else needs to flip only the top
        // entry.
        conditions_.push_back(word == "ifdef" ? defined : !defined);
        return;
    }
    if (word == "else") {
        if (conditions_.empty()) throw RcError(path, line, "#else without #if");
        conditions_.back() = !conditions_.back();
        return;
    }
    if (word == "endif") {
        if (conditions_.empty()) throw RcError(path, line, "#endif without #if");
        conditions_.pop_back();
        return;
    }
    if (!active) return;
    if (word == "define") {
        std::string name = firstWord(rest);
        if (name.empty() || !IsIdentStart(name[0])) throw RcError(path, line, "#define needs a name");
        // The value starts right after the name. A parenthesis touching the name means parameters,
        // while "#define A (1)" has a space there and defines a plain value.
        size_t at = rest.find(name) + name.size();
        if (at < rest.size() && rest[at] == '(') throw RcError(path, line, "macros with parameters are not supported");
        std::vector<Token> value;
        TokeniseLine(rest.substr(at), path, line, value);
        // Stored unexpanded, so names inside the value are looked up at each use and may be
        // defined later. With no value the list is empty: the name satisfies #ifdef and vanishes
        // where it is used.
        defines_[name] = value;
    } else if (word == "undef") {
        defines_.erase(firstWord(rest));
    } else if (word == "include") {
        size_t a = rest.find_first_of("\"<");
        if (a == std::string::npos) throw RcError(path, line, "#include needs a file name");
        if (rest[a] == '<') return;  // system headers: their names are built in
        size_t b = rest.find('"', a + 1);
        if (b == std::string::npos) throw RcError(path, line, "unterminated #include file name");
        // Resolved against the folder of the including file, not the working directory.
        std::filesystem::path inc = std::filesystem::path(path).parent_path() / rest.substr(a + 1, b - a - 1);
        ProcessFile(inc.string(), depth + 1, true);
    } else if (word == "pragma" || word == "error" || word.empty()) {
        if (word == "error") throw RcError(path, line, "#error" + rest);
    } else {
        throw RcError(path, line, "unknown directive #" + word);
    }
}

// Each branch moves i forward or throws, so the loop ends. A minus sign is a token of its own, so
// the numbers made here are not negative.
void Lexer::TokeniseLine(const std::string& text, const std::string& path, int line, std::vector<Token>& out) {
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') { ++i; continue; }
        Token t;
        t.file = path;
        t.line = line;
        if (c == '"') {
            t.kind = Token::Kind::String;
            t.text = ReadString(text, i, path, line);
        } else if (IsIdentStart(c)) {
            size_t b = i;
            while (i < text.size() && IsIdentChar(text[i])) ++i;
            t.kind = Token::Kind::Ident;
            t.text = text.substr(b, i - b);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t b = i;
            int base = 10;
            if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) { base = 16; i += 2; }
            int64_t v = 0;
            size_t digits = 0;
            while (i < text.size() && DigitValue(text[i]) >= 0 && DigitValue(text[i]) < base) {
                v = v * base + DigitValue(text[i]);
                // Tested after each digit, so v is stopped long before it could overflow 64 bits.
                // The largest value accepted is 0xFFFFFFFF.
                if (v > 0xFFFFFFFFLL) throw RcError(path, line, "number too large");
                ++i;
                ++digits;
            }
            if (digits == 0) throw RcError(path, line, "malformed number");
            while (i < text.size() && (text[i] == 'L' || text[i] == 'l' || text[i] == 'U' || text[i] == 'u')) ++i;
            // A name character straight after the digits and suffixes, as in 12ab, is an error and
            // does not start a second token.
            if (i < text.size() && IsIdentChar(text[i]))
                throw RcError(path, line, "malformed number '" + text.substr(b, i - b + 1) + "'");
            t.kind = Token::Kind::Number;
            t.number = v;
            t.text = text.substr(b, i - b);
        } else if (std::string_view("{},|()+-~&*/").find(c) != std::string_view::npos) {
            t.kind = Token::Kind::Punct;
            t.text = std::string(1, c);
            ++i;
        } else {
            throw RcError(path, line, std::string("unexpected character '") + c + "'");
        }
        out.push_back(std::move(t));
    }
}

void Lexer::Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth) {
    for (const Token& t : in) {
        auto it = t.kind == Token::Kind::Ident ? defines_.find(t.text) : defines_.end();
        if (it == defines_.end()) {
            out.push_back(t);
            continue;
        }
        // Bounds the recursion, which would not end for a macro whose value contains its own name,
        // directly or through others.
        if (depth > 32) throw RcError(t.file, t.line, "#define of '" + t.text + "' refers to itself");
        // The replacement carries the place of use, where errors show.
        std::vector<Token> value = it->second;
        for (Token& v : value) { v.file = t.file; v.line = t.line; }
        // With A defined as 1+2, A*2 becomes (1+2)*2 = 6 and not 1+2*2 = 5. A single token stays
        // bare, so a macro can still stand for a lone string or name.
        if (value.size() > 1) {
            // A multi-token value behaves as if parenthesised.
            Token open = t, close = t;
            open.kind = close.kind = Token::Kind::Punct;
            open.text = "(";
            close.text = ")";
            value.insert(value.begin(), open);
            value.push_back(close);
        }
        Expand(value, out, depth + 1);
    }
}

}  // namespace vt::rc
