// The help file parser: topics, paragraphs, bullets, links, bold, comments,
// and the files it must refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/user/controls/helpfile.h"

namespace vt::user::help {
namespace {

// Feeds help texts to the parser and checks the topics, blocks, runs and keywords that come out,
// or the line number and message when a text is refused. Tests of valid input go through
// MustParse, which records a failure with the parser's own message and hands back a default
// HelpFile, since a function returning a value cannot use a fatal assertion. The refusal table
// calls the parser directly, as failure is the result it wants. Last, the help files in the
// resources directory take the same path, read from disk.
HelpFile MustParse(std::string_view text) {
    ParseResult r = ParseHelpFile(text);
    EXPECT_TRUE(r.file.has_value()) << "line " << r.line << ": " << r.error;
    return r.file ? *r.file : HelpFile{};
}

TEST(HelpParser, TopicsInOrderWithContextNumbersAndTitles) {
    HelpFile f = MustParse(
        "# a comment before anything\n"
        "@topic 1 Contents Page\n"
        "First.\n"
        "\n"
        "@topic 9000 Passwords  \n"
        "Second.\n");
    ASSERT_EQ(f.topics.size(), 2u);
    EXPECT_EQ(f.topics[0].context, 1u);
    EXPECT_EQ(f.topics[0].title, "Contents Page");
    EXPECT_EQ(f.topics[1].context, 9000u);
    // The two spaces after the title in the source line are trimmed.
    EXPECT_EQ(f.topics[1].title, "Passwords");
    // Find takes a context number and returns a position in topics: 9000 is the second topic, so
    // 1. An unknown number gives -1.
    EXPECT_EQ(f.Find(9000), 1);
    EXPECT_EQ(f.Find(2), -1);
}

// The input mixes indentation, trailing spaces and a CR LF ending; none of it may reach the text,
// and lines are joined by one space. Two blank lines in a row still make a single break, with no
// empty block between.
TEST(HelpParser, LinesOfAParagraphAreJoinedAndBlankLinesSeparate) {
    HelpFile f = MustParse(
        "@topic 1 T\n"
        "one\n"
        "  two  \r\n"
        "\n"
        "\n"
        "three\n");
    const auto& blocks = f.topics[0].blocks;
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_EQ(blocks[0].runs.size(), 1u);
    EXPECT_EQ(blocks[0].runs[0].text, "one two");
    EXPECT_FALSE(blocks[0].bullet);
    EXPECT_EQ(blocks[1].runs[0].text, "three");
}

// A bullet ends the paragraph before it without a blank line. Indentation plays no part in
// continuing an item: the unindented "After" still joins the second bullet, which leaves three
// blocks.
TEST(HelpParser, EachBulletStartsAnItemThatFollowingLinesContinue) {
    HelpFile f = MustParse(
        "@topic 1 T\n"
        "Intro\n"
        "- first\n"
        "- second\n"
        "  continued\n"
        "After\n");
    const auto& b = f.topics[0].blocks;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_FALSE(b[0].bullet);
    EXPECT_TRUE(b[1].bullet);
    EXPECT_EQ(b[1].runs[0].text, "first");
    EXPECT_TRUE(b[2].bullet);
    EXPECT_EQ(b[2].runs[0].text, "second continued After");
}

TEST(HelpParser, LinksAndBoldBecomeRuns) {
    HelpFile f = MustParse(
        "@topic 1 T\n"
        "See {the setup|10} and **bold words** here.\n"
        "@topic 10 Setup\n"
        "x\n");
    const auto& runs = f.topics[0].blocks.at(0).runs;
    // Each run is its text, bold, link and the link's target context, 0 where there is no link.
    // The spaces around the markup belong to the neighbouring plain runs.
    std::vector<help::Run> expected = {
        {"See ", false, false, 0},   {"the setup", false, true, 10}, {" and ", false, false, 0},
        {"bold words", true, false, 0}, {" here.", false, false, 0},
    };
    EXPECT_EQ(runs, expected);
    // The link to 10 comes before topic 10 in the text, so a forward link counts as resolved.
    EXPECT_TRUE(UnresolvedLinks(f).empty());
}

TEST(HelpParser, ALinkMaySpanTwoLinesOfAParagraph) {
    HelpFile f = MustParse("@topic 1 T\nSee {the\nsetup|1}.\n");
    const auto& runs = f.topics[0].blocks.at(0).runs;
    // "See ", the link and the full stop; the line break inside the braces has become a space.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "the setup");
    EXPECT_TRUE(runs[1].link);
}

// Unlike a blank line, a comment line does not end the paragraph, so both sides join into one run.
TEST(HelpParser, CommentLinesInsideAParagraphAreSkipped) {
    HelpFile f = MustParse("@topic 1 T\nabc\n# hidden\ndef\n");
    ASSERT_EQ(f.topics[0].blocks.size(), 1u);
    EXPECT_EQ(f.topics[0].blocks[0].runs[0].text, "abc def");
}

TEST(HelpParser, UnresolvedLinksAreListedOnce) {
    HelpFile f = MustParse("@topic 1 T\n{a|5} {b|1} {c|5} {d|7}\n");
    // Topic 1 exists, so its link is left out, and 5 is named by two links but listed once.
    EXPECT_EQ(UnresolvedLinks(f), (std::vector<uint32_t>{5, 7}));
}

// @keywords lines give a topic its keywords, split at semicolons and
// trimmed, any number of lines; they end the paragraph before them.
TEST(HelpParser, KeywordLinesGiveATopicItsKeywords) {
    // The second @keywords line comes after the text and still adds to the same topic's list. Only
    // the ends of a keyword are trimmed, so "Polar bears" keeps its inner space.
    HelpFile f = MustParse("@topic 1 A\n@keywords snow; Polar bears\ntext\n@keywords  ice \n@topic 2 B\nb\n");
    EXPECT_EQ(f.topics[0].keywords, (std::vector<std::string>{"snow", "Polar bears", "ice"}));
    EXPECT_TRUE(f.topics[1].keywords.empty());
    ASSERT_EQ(f.topics[0].blocks.size(), 1u);
    EXPECT_EQ(f.topics[0].blocks[0].runs[0].text, "text");
}

// Search's index: each keyword once whatever its case (as first spelt), in
// alphabetical order without case, with the topics that have it in file
// order, a topic listed once even when it names the keyword twice.
TEST(HelpParser, TheKeywordIndexMergesAndSorts) {
    HelpFile f = MustParse("@topic 1 A\n@keywords snow; Bears\n@topic 2 B\n@keywords bears; apple; BEARS\n"
                           "@topic 3 C\n@keywords Snow\n");
    std::vector<Keyword> index = KeywordIndex(f);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].word, "apple");
    // These are positions in topics, not context numbers: apple belongs to topic 2, which is at
    // position 1.
    EXPECT_EQ(index[0].topics, (std::vector<int>{1}));
    EXPECT_EQ(index[1].word, "Bears");
    // Topic 2 names the word as "bears" and "BEARS" yet appears once, and the spelling comes from
    // topic 1.
    EXPECT_EQ(index[1].topics, (std::vector<int>{0, 1}));
    EXPECT_EQ(index[2].word, "snow");
    EXPECT_EQ(index[2].topics, (std::vector<int>{0, 2}));
}

// One refused text with the line, counted from 1, that the parser must report. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct BadFile {
    const char* name;
    const char* text;
    int line;
};

class HelpParserRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(HelpParserRefuses, WithTheLineAtFault) {
    ParseResult r = ParseHelpFile(GetParam().text);
    EXPECT_FALSE(r.file.has_value());
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.line, GetParam().line) << r.error;
}

// A text without any topic is reported at the line after its last newline: 1 for the empty text, 3
// for two comment lines. The other cases name the line holding the fault, such as the second
// @topic of a duplicate pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpParserRefuses,
    ::testing::Values(BadFile{"Empty", "", 1}, BadFile{"OnlyComments", "# x\n# y\n", 3},
                      BadFile{"TextBeforeTopic", "\nhello\n@topic 1 T\n", 2},
                      BadFile{"TopicWithoutNumber", "@topic x T\n", 1},
                      BadFile{"TopicWithoutTitle", "@topic 4\n", 1},
                      BadFile{"DuplicateContext", "@topic 4 A\n@topic 4 B\n", 2},
                      BadFile{"UnclosedLink", "@topic 1 T\n\nsee {here|2\n", 3},
                      BadFile{"LinkWithoutNumber", "@topic 1 T\n{here}\n", 2},
                      BadFile{"LinkBadNumber", "@topic 1 T\n{here|2x}\n", 2},
                      BadFile{"UnclosedBold", "@topic 1 T\n**bold\n", 2},
                      BadFile{"StrayBrace", "@topic 1 T\na } b\n", 2},
                      BadFile{"KeywordsBeforeTopic", "@keywords a\n@topic 1 T\n", 1},
                      BadFile{"KeywordsEmpty", "@topic 1 T\n@keywords\n", 2},
                      BadFile{"KeywordEmptyBetween", "@topic 1 T\nx\n@keywords a;; b\n", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The help files the program ships must parse, and every link must lead to
// a topic of the same file.
class ShippedHelpFile : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedHelpFile, ParsesWithEveryLinkResolved) {
    // Binary mode hands the parser the file's bytes with their line endings untouched.
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/resources/" + GetParam(), std::ios::binary);
    // Stops here when the file cannot be opened; otherwise the parser would refuse an empty text
    // and hide the real cause.
    ASSERT_TRUE(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    HelpFile f = MustParse(ss.str());
    EXPECT_GE(f.topics.size(), 2u);
    EXPECT_TRUE(UnresolvedLinks(f).empty());
    // Search finds every topic by some keyword.
    for (const Topic& t : f.topics) EXPECT_FALSE(t.keywords.empty()) << t.title;
}

// A help file added to the resources is checked only once its name is listed here.
INSTANTIATE_TEST_SUITE_P(Files, ShippedHelpFile, ::testing::Values("vantrel.hlp", "control.hlp"));

TEST(ShippedHelpFile, ControlHelpHasThePasswordTopic) {
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/resources/control.hlp", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    HelpFile f = MustParse(ss.str());
    // At least 1 means that the topic exists, as -1 would not pass, and that it is not the file's
    // first topic.
    EXPECT_GE(f.Find(9000), 1);
}

}  // namespace
}  // namespace vt::user::help
