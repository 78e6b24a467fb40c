// The resource script's tokens, after the preprocessor: comments removed,
// #define'd names replaced by their values, #include'd headers read for their
// definitions.  Strings arrive unescaped and in code page 1252.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt::rc {

struct Token {
    enum class Kind { Ident, Number, String, Punct, End };
    Kind kind = Kind::End;
    std::string text;    // identifier (as written), punctuation, or string bytes
    int64_t number = 0;  // Number
    std::string file;
    int line = 0;
};

class Lexer {
public:
    // Tokenises `path`; throws RcError for malformed input.
    explicit Lexer(const std::string& path);
    const std::vector<Token>& Tokens() const { return tokens_; }

private:
    void ProcessFile(const std::string& path, int depth, bool definitionsOnly);
    void Directive(const std::string& body, const std::string& path, int line, int depth);
    void TokeniseLine(const std::string& text, const std::string& path, int line,
                      std::vector<Token>& out);
    void Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth);

    std::map<std::string, std::vector<Token>> defines_;
    std::vector<bool> conditions_;  // #if nesting: whether each level is active
    std::vector<Token> tokens_;
};

}  // namespace vt::rc
