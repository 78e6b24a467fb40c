// The help files' text format, parsed into topics: `@topic N Title` starts a
// topic with context number N (the first topic is the contents), `@keywords
// a; b` gives the topic the keywords Search lists (any number of lines), `#` lines
// are comments, blank lines separate paragraphs, `- ` starts a bullet item,
// `{text|N}` jumps to topic N and `**text**` is bold.  The parser is a pure
// function of the text (already in code page 1252).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::user::help {

struct Run {
    std::string text;
    bool bold = false;
    bool link = false;
    uint32_t target = 0;  // the context number a link jumps to
    bool operator==(const Run&) const = default;
};

struct Block {
    bool bullet = false;
    std::vector<Run> runs;
};

struct Topic {
    uint32_t context = 0;
    std::string title;
    std::vector<Block> blocks;
    std::vector<std::string> keywords;  // as the file spells them, in its order
};

struct HelpFile {
    std::vector<Topic> topics;  // never empty in a parsed file
    // The index of the topic with this context number, or -1.
    int Find(uint32_t context) const;
};

struct ParseResult {
    std::optional<HelpFile> file;
    std::string error;  // why the text is not a help file, with its line
    int line = 0;
};

ParseResult ParseHelpFile(std::string_view text);

// Search's keyword list: every keyword of the file once (case aside), in
// alphabetical order, with the topics (indices, in file order) that have it.
struct Keyword {
    std::string word;
    std::vector<int> topics;
};
std::vector<Keyword> KeywordIndex(const HelpFile& file);

// Context numbers that links jump to but no topic has, in order of appearance.
std::vector<uint32_t> UnresolvedLinks(const HelpFile& file);

}  // namespace vt::user::help
