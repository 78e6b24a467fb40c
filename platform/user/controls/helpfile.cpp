/*
 * Turns a help file's text into topics and answers questions about them: which topic has a context
 * number, which keywords lead where, and which links lead nowhere. Parsing goes line by line, but
 * the lines of a paragraph or bullet are joined first and their bold and link markup is read only
 * when the block ends, so markup may run over a line break. An open block must be closed before a
 * new topic is added, because finished blocks go to the last topic. The first error stops the
 * parse, and the result then holds a message and line but no file.
 */
#include "platform/user/controls/helpfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace vt::user::help {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The whole string must be one decimal number that fits in 32 bits: "12x", "-3" and "4294967296"
// all fail.
bool ParseNumber(std::string_view s, uint32_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

class Parser {
public:
    ParseResult Run(std::string_view text);

private:
    // Returns false so that a caller can record the error and give up in one statement; Run then
    // hands back result_ with no file set.
    bool Fail(std::string why) {
        result_.error = std::move(why);
        result_.line = line_;
        return false;
    }
    bool TopicLine(std::string_view rest);
    bool KeywordsLine(std::string_view rest);
    bool EndBlock();
    bool Inline(std::string_view s, std::vector<help::Run>& runs);
    void Append(std::vector<help::Run>& runs, std::string_view s, bool bold, bool link, uint32_t target);

    ParseResult result_;
    HelpFile file_;
    int line_ = 0;
    bool inBlock_ = false;
    bool bullet_ = false;
    // The line the block began on, which EndBlock reports for markup errors.
    int blockLine_ = 0;
    std::string pending_;  // the current block's lines, joined
};

void Parser::Append(std::vector<help::Run>& runs, std::string_view s, bool bold, bool link,
                    uint32_t target) {
    if (s.empty()) return;
    // Neighbouring plain runs of the same weight are merged, so "a****b" becomes the single run
    // "ab". Links are never merged, so each stays a run of its own.
    if (!runs.empty() && runs.back().bold == bold && runs.back().link == link &&
        runs.back().target == target && !link) {
        runs.back().text += s;
        return;
    }
    runs.push_back(help::Run{std::string(s), bold, link, target});
}

bool Parser::Inline(std::string_view s, std::vector<help::Run>& runs) {
    bool bold = false;
    size_t i = 0, textStart = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "**") == 0) {
            Append(runs, s.substr(textStart, i - textStart), bold, false, 0);
            bold = !bold;
            i += 2;
            textStart = i;
        } else if (s[i] == '{') {
            Append(runs, s.substr(textStart, i - textStart), bold, false, 0);
            size_t close = s.find('}', i);
            if (close == std::string_view::npos) return Fail("a link '{' is not closed by '}'");
            std::string_view body = s.substr(i + 1, close - i - 1);
            // The last bar splits the link, so the label may hold bars itself: {a|b|12} shows
            // "a|b" and jumps to 12.
            size_t bar = body.rfind('|');
            uint32_t target = 0;
            if (bar == std::string_view::npos || body.find('{') != std::string_view::npos)
                return Fail("a link must read {text|context number}");
            if (!ParseNumber(Trim(body.substr(bar + 1)), target))
                return Fail("a link's context number is not a decimal number");
            std::string_view label = Trim(body.substr(0, bar));
            if (label.empty()) return Fail("a link has no text");
            Append(runs, label, bold, true, target);
            i = close + 1;
            textStart = i;
        } else if (s[i] == '}') {
            return Fail("'}' without a link");
        } else {
            ++i;
        }
    }
    Append(runs, s.substr(textStart), bold, false, 0);
    if (bold) return Fail("bold text '**' is not closed");
    return true;
}

bool Parser::EndBlock() {
    if (!inBlock_) return true;
    inBlock_ = false;
    Block block;
    block.bullet = bullet_;
    int here = line_;
    line_ = blockLine_;
    bool ok = Inline(pending_, block.runs);
    line_ = here;
    pending_.clear();
    if (!ok) return false;
    // A bullet without text yields no runs and is dropped. topics.back() exists because Run lets
    // no block start before the first topic.
    if (!block.runs.empty()) file_.topics.back().blocks.push_back(std::move(block));
    return true;
}

bool Parser::TopicLine(std::string_view rest) {
    // The open block belongs to the previous topic, so it must be stored before a new one is
    // pushed.
    if (!EndBlock()) return false;
    rest = Trim(rest);
    size_t space = rest.find_first_of(" \t");
    std::string_view number = rest.substr(0, space);
    uint32_t context = 0;
    if (!ParseNumber(number, context)) return Fail("@topic needs a decimal context number");
    std::string_view title = space == std::string_view::npos ? "" : Trim(rest.substr(space));
    if (title.empty()) return Fail("@topic needs a title");
    if (file_.Find(context) >= 0) return Fail("context number " + std::string(number) + " is used twice");
    file_.topics.push_back(Topic{context, std::string(title), {}, {}});
    return true;
}

bool Parser::KeywordsLine(std::string_view rest) {
    if (!EndBlock()) return false;
    if (file_.topics.empty()) return Fail("@keywords before the first @topic");
    // The words go straight into the topic's own list, so several @keywords lines add up.
    std::vector<std::string>& words = file_.topics.back().keywords;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view word = Trim(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (word.empty()) return Fail("@keywords has an empty keyword");
        words.emplace_back(word);
    }
    if (words.empty()) return Fail("@keywords needs a keyword");
    return true;
}

ParseResult Parser::Run(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t pos = 0;
    // The last line sets pos one past the size, which ends the loop. Text ending in a newline
    // yields one more, empty line, which merely closes the block.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_;
        // Tested on the untrimmed line, so an indented '#' is ordinary text. A comment inside a
        // paragraph does not end it.
        if (!raw.empty() && raw.front() == '#') continue;
        std::string_view ln = Trim(raw);
        if (raw.substr(0, 6) == "@topic" && (raw.size() == 6 || raw[6] == ' ' || raw[6] == '\t')) {
            if (!TopicLine(raw.substr(6))) return result_;
            continue;
        }
        if (raw.substr(0, 9) == "@keywords" && (raw.size() == 9 || raw[9] == ' ' || raw[9] == '\t')) {
            if (!KeywordsLine(raw.substr(9))) return result_;
            continue;
        }
        if (ln.empty()) {
            if (!EndBlock()) return result_;
            continue;
        }
        if (file_.topics.empty()) {
            Fail("text before the first @topic");
            return result_;
        }
        // Trim has already removed the space after a bare "- ", hence the test for "-" alone.
        bool bullet = ln.substr(0, 2) == "- " || ln == "-";
        if (bullet) {
            if (!EndBlock()) return result_;
            ln = Trim(ln.substr(1));
        }
        if (!inBlock_) {
            inBlock_ = true;
            bullet_ = bullet;
            blockLine_ = line_;
            pending_.assign(ln);
        } else {
            pending_ += ' ';
            pending_ += ln;
        }
    }
    // The text may end without a blank line, which leaves its last block open.
    if (!EndBlock()) return result_;
    if (file_.topics.empty()) {
        Fail("no @topic in the file");
        return result_;
    }
    result_.file = std::move(file_);
    return result_;
}

}  // namespace

int HelpFile::Find(uint32_t context) const {
    for (size_t i = 0; i < topics.size(); ++i)
        if (topics[i].context == context) return int(i);
    return -1;
}

// Each call needs a new Parser, as Run moves the topics out and does not reset its state.
ParseResult ParseHelpFile(std::string_view text) { return Parser().Run(text); }

namespace {

// Compares two keywords as Search orders them: letters without their case.
int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The casts matter: tolower is undefined for negative values other than EOF, which bytes
        // above 127 become where char is signed.
        int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// The first spelling met is the one kept: "Print" in topic 0 and "print" in topic 2 give one
// entry, "Print", with topics 0 and 2.
std::vector<Keyword> KeywordIndex(const HelpFile& file) {
    std::vector<Keyword> index;
    auto same = [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) == 0; };
    for (size_t t = 0; t < file.topics.size(); ++t)
        for (const std::string& word : file.topics[t].keywords) {
            auto it = std::find_if(index.begin(), index.end(), [&](const Keyword& k) { return same(k.word, word); });
            if (it == index.end()) it = index.insert(index.end(), Keyword{word, {}});
            // t only grows, so comparing with the last index is enough to list a topic once when
            // it repeats a word.
            if (it->topics.empty() || it->topics.back() != int(t)) it->topics.push_back(int(t));
        }
    std::stable_sort(index.begin(), index.end(),
                     [](const Keyword& a, const Keyword& b) { return CompareNoCase(a.word, b.word) < 0; });
    return index;
}

std::vector<uint32_t> UnresolvedLinks(const HelpFile& file) {
    std::vector<uint32_t> out;
    std::set<uint32_t> seen;
    for (const Topic& t : file.topics)
        for (const Block& b : t.blocks)
            for (const help::Run& r : b.runs)
                if (r.link && file.Find(r.target) < 0 && seen.insert(r.target).second)
                    out.push_back(r.target);
    return out;
}

}  // namespace vt::user::help
