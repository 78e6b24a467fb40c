// The help window in the 3.1 look, driven through the host's input: its menu
// bar (the items 3.1 help had, Exit working, the rest grey), the button bar
// with Search and History and their dialogs, Back greyed with nothing to go
// back to; and the golden images of the menu open, Search and History.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/helpdialogs.h"
#include "platform/user/inspect.h"
#include "platform/user/menubar.h"
#include "tests/user/help_files.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

using helptest::kLongTopic;
// Three topics with keywords, two of them sharing "numbers".
constexpr char kWords[] =
    "@topic 1 Words\n"
    "@keywords contents\n"
    "See {two|2}.\n"
    "@topic 2 Two\n"
    "@keywords numbers; two\n"
    "Two.\n"
    "@topic 3 Three\n"
    "@keywords numbers; three\n"
    "Three.\n";
using helptest::kTwoLinks;
const kernel::ResourceEntry kEntries[] = {
    {0, "HELPFILE", 0, "LINKS.HLP", reinterpret_cast<const uint8_t*>(kTwoLinks), sizeof kTwoLinks - 1},
    {0, "HELPFILE", 0, "LONG.HLP", reinterpret_cast<const uint8_t*>(kLongTopic.data()), uint32_t(kLongTopic.size())},
    {0, "HELPFILE", 0, "WORDS.HLP", reinterpret_cast<const uint8_t*>(kWords), sizeof kWords - 1},
};
const kernel::ResourceModule kModule = {"Test", "Test", nullptr, 0, 1024, 8192, kEntries, 3};

constexpr WORD kIdSearch = 2, kIdBack = 3, kIdScrollBar = 5;

class HelpWindowTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        previous_ = kernel::CurrentResourceModule();
        kernel::SetResourceModule(&kModule);
    }
    void TearDown() override {
        CloseHelpWindow();
        kernel::SetResourceModule(previous_);
        WmTest::TearDown();
    }
    // Opens LINKS.HLP at its contents, the window at the top-left corner.
    HWND Open() {
        EXPECT_EQ(WinHelp(0, "LINKS.HLP", HELP_INDEX, 0), 1);
        HWND help = HelpWindow();
        SetWindowPos(help, 0, 0, 0, 340, 240, SWP_NOZORDER);
        Pump();
        return help;
    }
    // Opens WORDS.HLP, which has keywords.
    HWND OpenWords() {
        EXPECT_EQ(WinHelp(0, "WORDS.HLP", HELP_INDEX, 0), 1);
        HWND help = HelpWindow();
        SetWindowPos(help, 0, 0, 0, 340, 240, SWP_NOZORDER);
        Pump();
        return help;
    }
    // Opens LONG.HLP in the same window.
    HWND OpenLong() {
        EXPECT_EQ(WinHelp(0, "LONG.HLP", HELP_INDEX, 0), 1);
        HWND help = HelpWindow();
        SetWindowPos(help, 0, 0, 0, 340, 240, SWP_NOZORDER);
        Pump();
        return help;
    }
    void Press(host::InputEvent::Type type, int x, int y) {
        host::InputEvent ev;
        ev.type = type;
        ev.x = int16_t(x);
        ev.y = int16_t(y);
        host_.events.push_back(ev);
    }
    void Drag(int x0, int y0, int x1, int y1) {
        host::InputEvent ev;
        auto at = [&](host::InputEvent::Type type, int x, int y) {
            ev.type = type;
            ev.x = int16_t(x);
            ev.y = int16_t(y);
            host_.events.push_back(ev);
        };
        at(host::InputEvent::Type::MouseMove, x0, y0);
        at(host::InputEvent::Type::ButtonDown, x0, y0);
        at(host::InputEvent::Type::MouseMove, x1, y1);
        at(host::InputEvent::Type::ButtonUp, x1, y1);
    }
    void AltKey(int vk) {
        KeyDown(VK_MENU);
        Key(vk);
        KeyUp(VK_MENU);
    }
    void Shift(int vk) {
        KeyDown(VK_SHIFT);
        Key(vk);
        KeyUp(VK_SHIFT);
    }
    // Runs `inside` at the first idle wait of whatever the keys opened.
    void While(std::function<void()> inside) { host_.steps.push_back(std::move(inside)); }
    static std::string ActiveCaption() {
        char text[64] = "";
        GetWindowText(GetActiveWindow(), text, sizeof text);
        return text;
    }
    const kernel::ResourceModule* previous_ = nullptr;
};

TEST_F(HelpWindowTest, TheMenuBarHasTheItemsOfWindows31Help) {
    HWND help = Open();
    Menu* bar = FindMenu(GetMenu(help));
    ASSERT_NE(bar, nullptr);
    struct Expected {
        const char* title;
        std::vector<std::pair<std::string, bool>> items;  // text, works (empty text: a separator)
    };
    const Expected expected[] = {
        {"&File", {{"&Open...", false}, {"&Print Topic", false}, {"P&rint Setup...", false}, {"", false},
                   {"E&xit", true}}},
        {"&Edit", {{"&Copy...", false}, {"&Annotate...", false}}},
        {"Book&mark", {{"&Define...", false}}},
        {"&Help", {{"&How to Use Help\tF1", false}, {"Always on &Top", false}, {"", false},
                   {"&About Help...", false}}},
    };
    ASSERT_EQ(bar->items.size(), std::size(expected));
    for (size_t i = 0; i < bar->items.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(bar->items[i].text, expected[i].title);
        Menu* popup = FindMenu(bar->items[i].popup);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->items.size(), expected[i].items.size());
        for (size_t k = 0; k < popup->items.size(); ++k) {
            const MenuItem& it = popup->items[k];
            if (expected[i].items[k].first.empty()) {
                EXPECT_TRUE(it.flags & MF_SEPARATOR);
                continue;
            }
            EXPECT_EQ(it.text, expected[i].items[k].first);
            EXPECT_EQ((it.flags & MF_GRAYED) == 0, expected[i].items[k].second) << it.text;
        }
    }
}

struct ExitPath {
    const char* name;
    std::vector<int> keys;  // kAlt + letter for Alt+letter
    bool closes;
};
constexpr int kAlt = 0x1000;

TEST_F(HelpWindowTest, ExitFromTheMenuClosesTheWindow) {
    const ExitPath paths[] = {
        {"Alt+F, Up to Exit, Enter", {kAlt + 'F', VK_UP, VK_RETURN}, true},
        {"Alt+F, X", {kAlt + 'F', 'X'}, true},
        {"F10, Enter drops File, Up, Enter", {VK_F10, VK_RETURN, VK_UP, VK_RETURN}, true},
        {"Alt+H, Right wraps to File, X", {kAlt + 'H', VK_RIGHT, 'X'}, true},
        {"a grey item does nothing", {kAlt + 'F', VK_RETURN, VK_ESCAPE, VK_ESCAPE}, false},
        {"Escape twice leaves the menu", {kAlt + 'M', VK_ESCAPE, VK_ESCAPE}, false},
    };
    for (const ExitPath& p : paths) {
        SCOPED_TRACE(p.name);
        Open();
        for (int k : p.keys) k >= kAlt ? AltKey(k - kAlt) : Key(k);
        Pump();
        EXPECT_EQ(HelpWindow() == 0, p.closes);
        EXPECT_TRUE(host_.events.empty());
        CloseHelpWindow();
    }
}

// Back is grey until there is somewhere to go back to, and grey again once
// Back has gone all the way.
TEST_F(HelpWindowTest, BackIsGreyWithNothingToGoBackTo) {
    HWND help = Open();
    HWND back = GetDlgItem(help, kIdBack);
    ASSERT_NE(back, 0);
    EXPECT_FALSE(IsWindowEnabled(back));
    Key(VK_TAB);
    Key(VK_RETURN);
    Pump();
    EXPECT_EQ(HelpContextShown(), 2u);
    EXPECT_TRUE(IsWindowEnabled(back));
    AltKey('B');
    Pump();
    EXPECT_EQ(HelpContextShown(), 1u);
    EXPECT_FALSE(IsWindowEnabled(back));
}

struct SearchPath {
    const char* name;
    std::vector<int> keys;  // in the dialog; kAlt + letter for Alt+letter
    DWORD shown;            // the topic shown after
};

// Search as 3.1 had it, on WORDS.HLP (keywords contents, numbers, three,
// two): typing selects the first keyword that begins with what is typed,
// Enter (Show Topics) lists its topics with the first selected and moves
// there, making Go To the default, Enter again (Go To) goes; another word
// makes Show Topics the default again; Go To does nothing before Show
// Topics; Escape changes nothing.
TEST_F(HelpWindowTest, SearchFindsATopicByItsKeywords) {
    const SearchPath paths[] = {
        {"'th' selects three, Enter, Enter", {'T', 'H', VK_RETURN, VK_RETURN}, 3},
        {"'n' selects numbers: its first topic is Two", {'N', VK_RETURN, VK_RETURN}, 2},
        {"numbers, Down to Three", {'N', VK_RETURN, VK_DOWN, VK_RETURN}, 3},
        {"Tab to the list, Down twice, Alt+S, Alt+G", {VK_TAB, VK_DOWN, VK_DOWN, kAlt + 'S', kAlt + 'G'}, 3},
        {"Go To before Show Topics", {kAlt + 'G', VK_ESCAPE}, 1},
        {"a new word after Show Topics makes Enter show topics again",
         {'N', VK_RETURN, kAlt + 'W', 'T', 'H', VK_RETURN, VK_RETURN}, 3},
        {"Escape after Show Topics", {'N', VK_RETURN, VK_ESCAPE}, 1},
    };
    for (const SearchPath& p : paths) {
        SCOPED_TRACE(p.name);
        HWND help = OpenWords();
        std::string caption;
        bool helpDisabled = false;
        AltKey('S');
        While([&] {
            caption = ActiveCaption();
            helpDisabled = !IsWindowEnabled(help);
            for (int k : p.keys) k >= kAlt ? AltKey(k - kAlt) : Key(k);
        });
        Pump();
        EXPECT_EQ(caption, "Search");
        EXPECT_TRUE(helpDisabled) << "the dialog is modal";
        EXPECT_EQ(HelpContextShown(), p.shown);
        EXPECT_TRUE(IsWindowEnabled(help));
        EXPECT_TRUE(host_.steps.empty());
        CloseHelpWindow();
    }
}

// A keyword picked in the list is put in the word field; the lists hold the
// keywords and then the keyword's topics.
TEST_F(HelpWindowTest, SearchFillsTheWordFieldAndListsTheTopics) {
    OpenWords();
    AltKey('S');
    std::string word;
    LRESULT keywords = 0, topics = 0, topicsBefore = 0;
    While([&] {
        HWND dlg = GetActiveWindow();
        keywords = SendDlgItemMessage(dlg, 102, WM_USER + 12, 0, 0);
        topicsBefore = SendDlgItemMessage(dlg, 103, WM_USER + 12, 0, 0);
        Key(VK_TAB);
        Key(VK_DOWN);
        host_.steps.push_back([&] {
            char text[32] = "";
            GetDlgItemText(GetActiveWindow(), 101, text, sizeof text);
            word = text;
            Key(VK_RETURN);
            host_.steps.push_back([&] {
                topics = SendDlgItemMessage(GetActiveWindow(), 103, WM_USER + 12, 0, 0);
                Key(VK_ESCAPE);
            });
        });
    });
    Pump();
    EXPECT_EQ(keywords, 4) << "contents, numbers, three, two";
    EXPECT_EQ(topicsBefore, 0);
    EXPECT_EQ(word, "numbers");
    EXPECT_EQ(topics, 2) << "Two and Three";
    EXPECT_TRUE(host_.steps.empty());
}

// A file without keywords is searched by its topics' titles; a double click
// on a keyword shows its topics and one on a topic goes there, as does the
// Search button.
TEST_F(HelpWindowTest, SearchByTitlesAndDoubleClicks) {
    HWND help = Open();
    RECT button{};
    GetWindowRect(GetDlgItem(help, kIdSearch), &button);
    Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    LRESULT count = 0;
    While([&] {
        HWND dlg = GetActiveWindow();
        count = SendDlgItemMessage(dlg, 102, WM_USER + 12, 0, 0);
        RECT rc{};
        GetWindowRect(GetDlgItem(dlg, 102), &rc);
        // The second row: Third.
        int y = rc.top + 1 + 13 + 6;
        Click(rc.left + 20, y);
        Click(rc.left + 20, y);
        host_.steps.push_back([&] {
            RECT lower{};
            GetWindowRect(GetDlgItem(GetActiveWindow(), 103), &lower);
            Click(lower.left + 20, lower.top + 6);
            Click(lower.left + 20, lower.top + 6);
        });
    });
    Pump();
    EXPECT_EQ(count, 3) << "Second, Third, Two Links";
    EXPECT_EQ(HelpContextShown(), 3u);
}

// History is a window of its own beside the help window, which stays
// enabled: it lists every topic seen, the most recent first (the one shown at
// the top, the one before it selected); going to one is a step Back undoes,
// and History stays up, its list following the topics shown.
TEST_F(HelpWindowTest, HistoryGoesBackToATopicSeen) {
    HWND help = Open();
    Key(VK_TAB);
    Key(VK_RETURN);  // Second
    Key('C');        // Two Links
    Shift(VK_TAB);
    Key(VK_RETURN);  // Third
    Pump();
    ASSERT_EQ(HelpContextShown(), 3u);
    AltKey('T');
    Pump();
    HWND history = HistoryWindow();
    ASSERT_NE(history, 0);
    EXPECT_EQ(ActiveCaption(), "Help History");
    EXPECT_TRUE(IsWindowEnabled(help)) << "History is modeless";
    HWND list = GetDlgItem(history, 100);
    EXPECT_EQ(SendMessage(list, WM_USER + 12, 0, 0), 4) << "Third, Two Links, Second, Two Links";
    EXPECT_EQ(SendMessage(list, WM_USER + 9, 0, 0), 1) << "the topic before this one";
    Key(VK_DOWN);
    Key(VK_RETURN);
    Pump();
    EXPECT_EQ(HelpContextShown(), 2u);
    EXPECT_EQ(HistoryWindow(), history) << "History stays up";
    EXPECT_EQ(GetActiveWindow(), help);
    EXPECT_EQ(SendMessage(list, WM_USER + 12, 0, 0), 5) << "Second is the newest entry";
    Key(VK_BACK);
    Pump();
    EXPECT_EQ(HelpContextShown(), 3u) << "Back returns from where History went";
    EXPECT_EQ(SendMessage(list, WM_USER + 12, 0, 0), 6);
    // Escape in History closes it alone.
    AltKey('T');
    Pump();
    Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(HistoryWindow(), 0);
    EXPECT_EQ(HelpWindow(), help);
}

// The help window closed while Search or History is up beside it (the
// program's HELP_QUIT): they go with it, and nothing is left pointing at the
// window's state.
TEST_F(HelpWindowTest, ClosingTheWindowUnderItsDialogsEndsThem) {
    Open();
    std::string caption;
    AltKey('S');
    While([&] {
        caption = ActiveCaption();
        EXPECT_EQ(WinHelp(0, "LINKS.HLP", HELP_QUIT, 0), 1);
    });
    Pump();
    EXPECT_EQ(caption, "Search");
    EXPECT_EQ(HelpWindow(), 0);
    EXPECT_FALSE(HasTopLevelWindow(caption));
    EXPECT_TRUE(host_.steps.empty());
    Open();
    AltKey('T');
    Pump();
    ASSERT_NE(HistoryWindow(), 0);
    EXPECT_EQ(WinHelp(0, "LINKS.HLP", HELP_QUIT, 0), 1);
    Pump();
    EXPECT_EQ(HelpWindow(), 0);
    EXPECT_EQ(HistoryWindow(), 0);
    EXPECT_FALSE(HasTopLevelWindow("Help History"));
}

// The caption's boxes: the maximize box fills the screen with the window (its
// frame beyond the edges) and then restores it; the minimize box takes it
// from the screen until the program asks for help again.
TEST_F(HelpWindowTest, TheMinimizeAndMaximizeBoxesWork) {
    HWND help = Open();
    RECT was{};
    GetWindowRect(help, &was);
    // The boxes sit at the caption's right end, 18 pixels each.
    int y = was.top + 5 + 9;
    int maxX = was.right - 5 - 9, minX = was.right - 5 - 18 - 1 - 9;
    EXPECT_EQ(SendMessage(help, WM_NCHITTEST, 0, MAKELONG(maxX, y)), HTMAXBUTTON);
    EXPECT_EQ(SendMessage(help, WM_NCHITTEST, 0, MAKELONG(minX, y)), HTMINBUTTON);
    Click(maxX, y);
    Pump();
    RECT zoomed{};
    GetWindowRect(help, &zoomed);
    EXPECT_EQ(zoomed.left, -5);
    EXPECT_EQ(zoomed.top, -5);
    EXPECT_EQ(zoomed.right, GetSystemMetrics(SM_CXSCREEN) + 5);
    EXPECT_EQ(zoomed.bottom, GetSystemMetrics(SM_CYSCREEN) + 5);
    Click(GetSystemMetrics(SM_CXSCREEN) - 9, 9);  // the box, now Restore
    Pump();
    RECT back{};
    GetWindowRect(help, &back);
    EXPECT_TRUE(EqualRect(&back, &was));
    // Held down, the box shows pushed (its white top edge turns to shadow);
    // let go away from it, nothing happens.
    uint32_t heldTop = 0, heldAway = 0;
    Press(host::InputEvent::Type::MouseMove, maxX, y);
    Press(host::InputEvent::Type::ButtonDown, maxX, y);
    While([&] {
        heldTop = Pixel(maxX, was.top + 5);
        Press(host::InputEvent::Type::MouseMove, maxX - 60, y + 40);
        host_.steps.push_back([&] {
            heldAway = Pixel(maxX, was.top + 5);
            Press(host::InputEvent::Type::ButtonUp, maxX - 60, y + 40);
        });
    });
    Pump();
    EXPECT_EQ(heldTop, 0x808080u);
    EXPECT_EQ(heldAway, 0xFFFFFFu) << "raised again with the pointer off it";
    GetWindowRect(help, &back);
    EXPECT_TRUE(EqualRect(&back, &was)) << "let go away from the box";
    EXPECT_TRUE(host_.steps.empty());
    Click(minX, y);
    Pump();
    EXPECT_FALSE(IsWindowVisible(help));
    EXPECT_EQ(WinHelp(0, "LINKS.HLP", HELP_CONTEXT, 2), 1);
    Pump();
    EXPECT_TRUE(IsWindowVisible(help));
    EXPECT_EQ(HelpContextShown(), 2u);
}

// A topic that fits has no scroll bar; one taller than the page has it at
// the page's right, reaching from the button bar to the frame.
TEST_F(HelpWindowTest, TheScrollBarShowsOnlyWhenTheTopicDoesNotFit) {
    HWND help = Open();
    HWND bar = GetDlgItem(help, kIdScrollBar);
    ASSERT_NE(bar, 0);
    EXPECT_FALSE(IsWindowVisible(bar)) << "LINKS.HLP's contents fit";
    OpenLong();
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT client{}, rc{};
    GetClientRect(help, &client);
    GetWindowRect(bar, &rc);
    POINT corner{client.right, client.bottom};
    ClientToScreen(help, &corner);
    EXPECT_EQ(rc.right - rc.left, 16);
    EXPECT_EQ(rc.right, corner.x + 1) << "its right edge on the frame's line";
    EXPECT_GE(rc.bottom, corner.y);
    INT lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_GT(hi, 200) << "forty paragraphs are far taller than the page";
    WinHelp(0, "LINKS.HLP", HELP_INDEX, 0);
    Pump();
    EXPECT_FALSE(IsWindowVisible(bar)) << "gone again for a topic that fits";
}

struct ScrollPath {
    const char* name;
    std::function<void(const RECT& bar)> act;
    int expected;  // -1: the end of the range; -2: a page
};

// The scroll bar and the keys scroll the topic: an arrow a line (16 pixels),
// a page area a page, the thumb as far as it is dragged; Up, Down, Page Up,
// Page Down, Home and End the same; the page's text moves with it.
TEST_F(HelpWindowTest, TheScrollBarAndTheKeysScrollTheTopic) {
    auto mid = [](const RECT& r) { return (r.left + r.right) / 2; };
    const ScrollPath paths[] = {
        {"the down arrow", [&](const RECT& r) { Click(mid(r), r.bottom - 8); }, 16},
        {"down then up arrow",
         [&](const RECT& r) {
             Click(mid(r), r.bottom - 8);
             Click(mid(r), r.top + 8);
         },
         0},
        {"the page area below the thumb", [&](const RECT& r) { Click(mid(r), r.bottom - 30); },
         -2},
        {"the thumb dragged to the bottom",
         [&](const RECT& r) { Drag(mid(r), r.top + 22, mid(r), r.bottom + 40); }, -1},
        {"Down", [&](const RECT&) { Key(VK_DOWN); }, 16},
        {"Page Down", [&](const RECT&) { Key(VK_NEXT); }, -2},
        {"End", [&](const RECT&) { Key(VK_END); }, -1},
        {"End, Home", [&](const RECT&) { Key(VK_END); Key(VK_HOME); }, 0},
    };
    for (const ScrollPath& p : paths) {
        SCOPED_TRACE(p.name);
        HWND help = OpenLong();
        HWND bar = GetDlgItem(help, kIdScrollBar);
        RECT rc{}, page{};
        GetWindowRect(bar, &rc);
        GetClientRect(help, &page);
        INT lo = 0, hi = 0;
        GetScrollRange(bar, SB_CTL, &lo, &hi);
        int pageStep = page.bottom - 28 - 16;
        uint32_t before = 0;
        for (int y = 90; y < 130; ++y)
            for (int x = 10; x < 200; ++x) before = before * 31 + Pixel(x, y);
        p.act(rc);
        Pump();
        int want = p.expected == -1 ? hi : p.expected == -2 ? pageStep : p.expected;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), want);
        uint32_t after = 0;
        for (int y = 90; y < 130; ++y)
            for (int x = 10; x < 200; ++x) after = after * 31 + Pixel(x, y);
        if (want != 0) {
            EXPECT_NE(after, before) << "the page's text moved";
        }
        CloseHelpWindow();
    }
}

// The window with File open, History, Search and a scrolled topic, pixel for pixel as
// reviewed (VT_UPDATE_GOLDEN=1 rewrites them in tests/user/golden/).
TEST_F(HelpWindowTest, TheMenuSearchAndHistoryLookAsReviewed) {
    Open();
    AltKey('F');
    While([&] {
        ExpectGolden("help_menu", 0, 0, 340, 240);
        Key(VK_ESCAPE);
        Key(VK_ESCAPE);
    });
    Pump();
    Key(VK_TAB);
    Key(VK_RETURN);
    AltKey('T');
    Pump();
    ExpectGolden("help_history", 0, 0, 340, 360);
    Key(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(host_.steps.empty());
    // Search with "numbers" typed and its topics shown.
    OpenWords();
    AltKey('S');
    While([&] {
        Key('N');
        Key(VK_RETURN);
        host_.steps.push_back([&] {
            ExpectGolden("help_search", 0, 0, 400, 360);
            Key(VK_ESCAPE);
        });
    });
    Pump();
    // A long topic scrolled a little: the scroll bar with its thumb moved.
    OpenLong();
    Key(VK_NEXT);
    Pump();
    ExpectGolden("help_scrolled", 0, 0, 340, 240);
}

}  // namespace
}  // namespace vt::user::wmtest
