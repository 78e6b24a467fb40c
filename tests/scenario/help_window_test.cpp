// The help window through the real program: opened from the setup dialog's
// Help button, closed from its menu bar by the keyboard and the mouse, a
// topic picked in Search by its keywords, a topic too tall for the window
// scrolled with its scroll bar, and a topic seen gone back to through History.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

const char kHelpCaption[] = "Vantrel Screen Saver Help - VANTREL.HLP";
const std::string kHelpUp = std::string("window \"") + kSetupCaption + "\"\nkey Alt+H\nwindow \"" + kHelpCaption + "\"\n";
const uint32_t kActiveCaption = 0x000080;

struct Where {
    int x = 0, y = 0;
};

// The help window's top-left corner, from its "window" trace event.
std::optional<Where> HelpAt(const RunResult& r) {
    for (const TraceEvent* e : r.Events("window"))
        if (e->Str("class") == "VtHelpWindow") return Where{int(e->Int("x")), int(e->Int("y"))};
    return std::nullopt;
}

// The contexts of the topics the help window showed, in order.
std::vector<int64_t> TopicsShown(const RunResult& r) {
    std::vector<int64_t> out;
    for (const TraceEvent* e : r.Events("helptopic")) out.push_back(e->Int("context"));
    return out;
}

struct ExitPath {
    const char* name;
    std::string keys;  // {x}+N and {y}+N: N pixels from the help window's corner
};

// File > Exit closes the help window, by every way into the menu; the setup
// dialog is active again after and its OK still works.
TEST(HelpWindow, ExitFromTheMenuBarClosesIt) {
    Sandbox probe;
    RunResult first = probe.Run({}, RunOptions().Script(kHelpUp + "key Escape\nkey Escape\n"));
    auto at = HelpAt(first);
    ASSERT_TRUE(at);
    // The frame is 4 pixels, the caption 19 with its line, the bar 18: the
    // File title's middle lies 22 pixels in; Exit is its menu's fourth row,
    // after a separator.
    const ExitPath paths[] = {
        {"Alt+F, Up, Enter", "key Alt+F\nkey Up\nkey Enter\n"},
        {"Alt+F, X", "key Alt+F\nkey X\n"},
        {"F10, Down, Up, Enter", "key F10\nkey Down\nkey Up\nkey Enter\n"},
        {"Alt alone, Enter, X", "keydown Alt\nkeyup Alt\nkey Enter\nkey X\n"},
        {"Alt+H, Left to Bookmark, Left to Edit, Left to File, Up, Enter",
         "key Alt+H\nkey Left\nkey Left\nkey Left\nkey Up\nkey Enter\n"},
        {"a click on File, a click on Exit", "click left {x}+22 {y}+32\nclick left {x}+30 {y}+116\n"},
    };
    for (const ExitPath& p : paths) {
        SCOPED_TRACE(p.name);
        std::string keys = p.keys;
        // Sums in the script are worked out here.
        for (auto [key, base] : {std::pair{std::string("{x}+"), at->x}, std::pair{std::string("{y}+"), at->y}}) {
            for (size_t i = keys.find(key); i != std::string::npos; i = keys.find(key)) {
                size_t end = i + key.size();
                while (end < keys.size() && std::isdigit(static_cast<unsigned char>(keys[end]))) ++end;
                int offset = std::stoi(keys.substr(i + key.size(), end - i - key.size()));
                keys.replace(i, end - i, std::to_string(base + offset));
            }
        }
        Sandbox box;
        RunResult r = box.Run({}, RunOptions().Script(kHelpUp + "screenshot open.png\n" + keys +
                                                   "wait 100\nscreenshot closed.png\nkey Enter\n"));
        EXPECT_EQ(r.status, 0) << r.err;
        auto open = box.ReadPng("open.png"), closed = box.ReadPng("closed.png");
        ASSERT_TRUE(open && closed);
        EXPECT_EQ(open->At(at->x + 30, at->y + 10), kActiveCaption) << "the help window is up and active";
        EXPECT_NE(closed->At(at->x + 30, at->y + 10), kActiveCaption) << "and gone after Exit";
        EXPECT_NE(closed->pixels, open->pixels);
        const TraceEvent* end = nullptr;
        for (const TraceEvent* e : r.Events("enddialog"))
            if (e->Int("id") == 8192) end = e;
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->Int("result"), 1) << "Enter reached the setup dialog's OK";
    }
}

struct SearchPath {
    const char* name;
    std::string keys;  // in the Search dialog
    std::vector<int64_t> shown;
};

// Search by the help file's keywords: what is typed selects the first
// keyword that begins with it, Enter shows its topics, Enter again (or Go
// To) goes to the one selected; the topic shown stays after Escape.
TEST(HelpWindow, SearchShowsTheTopicPicked) {
    const SearchPath paths[] = {
        {"mount, Enter, Enter", "type mount\nkey Enter\nkey Enter\n", {1, 40}},
        {"speed has two topics: Down to Snowflakes", "type speed\nkey Enter\nkey Down\nkey Enter\n", {1, 30}},
        {"settings, End, Enter", "type settings\nkey Enter\nkey End\nkey Enter\n", {1, 80}},
        {"pass, Show Topics and Go To by Alt", "type pass\nkey Alt+S\nkey Alt+G\n", {1, 50}},
        {"Escape", "type po\nkey Enter\nkey Escape\n", {1}},
    };
    for (const SearchPath& p : paths) {
        SCOPED_TRACE(p.name);
        Sandbox box;
        RunResult r = box.Run({}, RunOptions().Script(kHelpUp + "key Alt+S\nwindow \"Search\"\n" + p.keys +
                                                   "wait 100\nkey Escape\nkey Escape\n"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(TopicsShown(r), p.shown) << "the contents first, then the topic picked";
    }
}

// The page of the help window made short enough that the contents do not
// fit, by its sizing frame (the window is at 264,16, 360 x 420 on a 640 x 480
// screen; its bottom edge dragged up to 252); the pixels of its page.
const char kShorten[] = "move 400 433\ndown left\nmove 400 250\nup left\nwait 100\n";
std::vector<uint32_t> Page(const Image& shot) {
    std::vector<uint32_t> out;
    for (int y = 90; y < 240; ++y)
        for (int x = 270; x < 600; ++x) out.push_back(shot.At(x, y));
    return out;
}

// The scroll bar through the real program: a click on its down arrow (at the
// bar's bottom, 611,238) scrolls the topic; End goes to its end and Home back
// to its top; dragging the thumb (just below the up arrow, 611,110) to the
// bar's bottom shows the same as End.
TEST(HelpWindow, TheScrollBarScrollsATopicThatDoesNotFit) {
    Sandbox box;
    RunResult r = box.Run({}, RunOptions().Script(kHelpUp + kShorten +
                                               "screenshot top.png\n"
                                               "click left 611 238\nwait 100\nscreenshot down.png\n"
                                               "key End\nwait 100\nscreenshot end.png\n"
                                               "key Home\nwait 100\nscreenshot home.png\n"
                                               "move 611 110\ndown left\nmove 611 300\nup left\nwait 100\n"
                                               "screenshot dragged.png\n"
                                               "key Escape\nkey Escape\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto top = box.ReadPng("top.png"), down = box.ReadPng("down.png"), end = box.ReadPng("end.png");
    auto home = box.ReadPng("home.png"), dragged = box.ReadPng("dragged.png");
    ASSERT_TRUE(top && down && end && home && dragged);
    EXPECT_NE(Page(*down), Page(*top)) << "the down arrow scrolled";
    EXPECT_NE(Page(*end), Page(*down)) << "End scrolled further";
    EXPECT_EQ(Page(*home), Page(*top)) << "Home is the top again";
    EXPECT_EQ(Page(*dragged), Page(*end)) << "the thumb dragged to the bottom shows the end";
    EXPECT_EQ(top->At(611, 120), down->At(611, 120)) << "the bar stays where it is";
}

// History, a window of its own, lists the topics seen, most recent first,
// the one before the current one selected: Enter goes back to it.
TEST(HelpWindow, HistoryGoesBackToATopicSeen) {
    Sandbox box;
    RunResult r = box.Run({}, RunOptions().Script(kHelpUp +
                                               "key Tab\nkey Enter\n"    // The setup dialog (10)
                                               "key C\n"                 // Contents (1)
                                               "key Tab\nkey Tab\nkey Enter\n"  // Polar bears (20)
                                               "key Alt+T\nwindow \"Help History\"\nkey Down\nkey Enter\n"
                                               "wait 100\nkey Escape\nkey Escape\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    // History lists 20, 1, 10, 1: Down from the second row is 10.
    EXPECT_EQ(TopicsShown(r), (std::vector<int64_t>{1, 10, 1, 20, 10}));
}

}  // namespace
}  // namespace vt::scenario::program
