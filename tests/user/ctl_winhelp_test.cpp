// WinHelp: files found among the resources by name, the index, a context,
// links, closing, and the trace of every request.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/faults.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/controls/controls.h"
#include "platform/user/wnd.h"
#include "tests/support/golden.h"
#include "tests/user/help_files.h"
#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

// Calls WinHelp against small help files served as resources and checks the outcome by its return
// value, by the window and context then shown, by the trace and by pixels. The fixture makes
// kModule the current resource module before each test and puts the former one back afterwards.
// Most tests open a file, Pump so that the window is painted, and then send clicks or keys
// straight to HelpWindow(). One test swaps in a module of its own, built around a help file from
// the source tree.
constexpr char kHelp[] =
    "# Test help\n"
    "@topic 1 Test Contents\n"
    "See {the next topic|2} for more.\n"
    "\n"
    "@topic 2 Next Topic\n"
    "Here **it** is.\n";
// Text before any topic line is refused by the parser, so this resource can be found but not
// opened.
constexpr char kBroken[] = "no topic line here\n";
using helptest::kTwoLinks;

// The sizes leave out the terminating zero of the C strings, which is no part of a help file.
const kernel::ResourceEntry kEntries[] = {
    {0, "HELPFILE", 0, "TEST.HLP", reinterpret_cast<const uint8_t*>(kHelp), sizeof kHelp - 1},
    {0, "HELPFILE", 0, "BROKEN.HLP", reinterpret_cast<const uint8_t*>(kBroken), sizeof kBroken - 1},
    {0, "HELPFILE", 0, "LINKS.HLP", reinterpret_cast<const uint8_t*>(kTwoLinks), sizeof kTwoLinks - 1},
};
// The last number is the count of entries and must grow with kEntries, or a new file is not found.
const kernel::ResourceModule kModule = {"Test", "Test", nullptr, 0, 1024, 8192, kEntries, 3};

// The focused link shows inverted: green ink turns magenta.
constexpr uint32_t kFocusedInk = 0xFF7FFF;

// TearDown undoes SetUp in reverse: the base class cleans up while kModule is still current, and
// only then does the former module return. Faults are reset first, so that one armed by a test
// cannot strike during the cleanup or in a later test.
class WinHelpTest : public ControlTest {
protected:
    void SetUp() override {
        previous_ = kernel::CurrentResourceModule();
        kernel::SetResourceModule(&kModule);
        ControlTest::SetUp();
    }
    void TearDown() override {
        faults::Reset();
        ControlTest::TearDown();
        kernel::SetResourceModule(previous_);
    }
    // Searches the whole captured trace, so a match shows that such a request was made but not
    // which call made it.
    bool Traced(std::string_view fragment) { return trace::Captured().find(fragment) != std::string::npos; }
    const kernel::ResourceModule* previous_ = nullptr;
};

TEST_F(WinHelpTest, AMissingFileFailsAndIsTraced) {
    EXPECT_EQ(WinHelp(parent_, "NOWHERE.HLP", HELP_INDEX, 0), 0);
    EXPECT_EQ(HelpWindow(), 0);
    // A refused request is traced as well, with "ok" false.
    EXPECT_TRUE(Traced(R"("ev":"help","file":"NOWHERE.HLP","command":"index","data":0,"ok":false)"));
}

TEST_F(WinHelpTest, AFileThatIsNoHelpFileFails) {
    // The name differs from the resource's in case alone and is found, so it is the parsing that
    // fails.
    EXPECT_EQ(WinHelp(parent_, "Broken.Hlp", HELP_CONTEXT, 1), 0);
    EXPECT_EQ(HelpWindow(), 0);
}

TEST_F(WinHelpTest, TheIndexOpensTheFirstTopicUnderTheFilesCaption) {
    EXPECT_EQ(WinHelp(parent_, "Test.Hlp", HELP_INDEX, 0), 1);
    Pump();
    ASSERT_NE(HelpWindow(), 0);
    EXPECT_EQ(HelpContextShown(), 1u);
    // The caption joins the first topic's title with the resource's own name in capitals, while
    // the trace keeps the spelling the caller used.
    EXPECT_TRUE(HasTopLevelWindow("Test Contents - TEST.HLP"));
    EXPECT_TRUE(Traced(R"("file":"Test.Hlp","command":"index","data":0,"ok":true)"));
    EXPECT_EQ(GetParent(HelpWindow()), 0) << "a top-level window of its own";
}

TEST_F(WinHelpTest, AContextOpensItsTopicAndAnUnknownOneTheIndex) {
    EXPECT_EQ(WinHelp(parent_, "TEST.HLP", HELP_CONTEXT, 2), 1);
    Pump();
    EXPECT_EQ(HelpContextShown(), 2u);
    EXPECT_TRUE(Traced(R"("command":"context","data":2,"ok":true)"));
    // No topic has context 9000, yet the call succeeds and falls back to the first topic. The
    // change can be seen without a Pump.
    EXPECT_EQ(WinHelp(parent_, "TEST.HLP", HELP_CONTEXT, 9000), 1);
    EXPECT_EQ(HelpContextShown(), 1u);
}

TEST_F(WinHelpTest, ClickingALinkJumpsAndBackReturns) {
    ASSERT_EQ(WinHelp(parent_, "TEST.HLP", HELP_INDEX, 0), 1);
    Pump();
    HWND help = HelpWindow();
    RECT rc{};
    GetClientRect(help, &rc);
    std::vector<uint32_t> px = Pixels(help);
    int linkX = -1, linkY = -1;
    // Looks row by row for the first pixel in the link colour. The break leaves just the inner
    // loop; the outer one stops because linkX is no longer negative.
    for (int y = 0; y < rc.bottom && linkX < 0; ++y)
        for (int x = 0; x < rc.right; ++x)
            if (px[size_t(y) * size_t(rc.right) + size_t(x)] == 0x008000) {
                linkX = x;
                linkY = y;
                break;
            }
    ASSERT_GE(linkX, 0) << "the link is drawn in green";
    // The pixel found is the topmost ink of the link, so the click goes slightly right and down,
    // into the text.
    SendMessage(help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(linkX + 1, linkY + 2));
    SendMessage(help, WM_LBUTTONUP, 0, MAKELPARAM(linkX + 1, linkY + 2));
    Pump();
    EXPECT_EQ(HelpContextShown(), 2u);
    SendMessage(help, WM_KEYDOWN, VK_BACK, 1);
    EXPECT_EQ(HelpContextShown(), 1u);
}

// The help window from the keyboard: Tab and Shift+Tab go round the topic's
// links (the chosen one drawn inverted), Enter follows it, Back returns with
// no link chosen, and Contents goes home.
TEST_F(WinHelpTest, TabAndEnterFollowLinksFromTheKeyboard) {
    ASSERT_EQ(WinHelp(parent_, "LINKS.HLP", HELP_INDEX, 0), 1);
    Pump();
    HWND help = HelpWindow();
    // The number of inverted pixels tells which link is chosen: none gives 0, and the second link,
    // having the longer text, gives more than the first.
    auto focused = [&] {
        std::vector<uint32_t> px = Pixels(help);
        return std::count(px.begin(), px.end(), kFocusedInk);
    };
    EXPECT_EQ(focused(), 0) << "no link chosen at first";
    Key(help, VK_RETURN);
    EXPECT_EQ(HelpContextShown(), 1u) << "Enter with no link chosen stays";
    Key(help, VK_TAB);
    long first = focused();
    EXPECT_GT(first, 20);
    Key(help, VK_TAB);
    long second = focused();
    EXPECT_GT(second, first) << "the longer second link is chosen";
    Key(help, VK_TAB);
    EXPECT_EQ(focused(), first) << "Tab goes round to the first link";
    // Key sends Tab alone, so Shift has to be set in the key state around it and cleared again for
    // the keys that follow.
    SetKeyDown(VK_SHIFT, true);
    Key(help, VK_TAB);
    SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(focused(), second) << "Shift+Tab goes back round to the last";
    Key(help, VK_RETURN);
    // The second link leads to context 3 and the first to context 2, so the context reached proves
    // which link Enter followed.
    EXPECT_EQ(HelpContextShown(), 3u);
    EXPECT_EQ(focused(), 0) << "a new topic starts with no link chosen";
    Key(help, VK_BACK);
    EXPECT_EQ(HelpContextShown(), 1u);
    // Going back cleared the choice, so a single Tab lands on the first link again and not on the
    // one after the link last followed.
    Key(help, VK_TAB);
    Key(help, VK_RETURN);
    EXPECT_EQ(HelpContextShown(), 2u);
    Type(help, "c");
    EXPECT_EQ(HelpContextShown(), 1u) << "C for Contents";
}

// The help window with a link chosen by Tab, pixel for pixel as reviewed
// (VT_UPDATE_GOLDEN=1 rewrites tests/user/golden/help_link.png).
TEST_F(WinHelpTest, AFocusedLinkLooksAsReviewed) {
    ASSERT_EQ(WinHelp(parent_, "LINKS.HLP", HELP_INDEX, 0), 1);
    Pump();
    HWND help = HelpWindow();
    // A fixed size keeps the picture, and the wrapping of the text in it, independent of the size
    // the window opens with.
    SetWindowPos(help, 0, 0, 0, 320, 150, SWP_NOZORDER);
    Pump();
    Key(help, VK_TAB);
    Key(help, VK_TAB);
    RECT rc{};
    GetWindowRect(help, &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    vt::test::Image actual{cx, cy, std::vector<uint32_t>(size_t(cx) * size_t(cy))};
    // Reads from the screen by the window rectangle, so the frame and caption are compared along
    // with the client area.
    gdi::ReadScreenRgb(gdi::IntRect{rc.left, rc.top, rc.right, rc.bottom}, actual.pixels.data(), cx);
    EXPECT_TRUE(vt::test::MatchesGolden("ctl_help_link",
                                        std::string(VT_SOURCE_DIR) + "/tests/user/golden/help_link.png", actual));
}

TEST_F(WinHelpTest, EscapeAndAltF4CloseTheWindow) {
    struct Case {
        UINT msg;
        WPARAM vk;
        LPARAM flags;
    };
    // Alt+F4 arrives as a system key: bit 29 of lParam says that Alt is held, and the low word is
    // a repeat count of 1.
    const Case cases[] = {{WM_KEYDOWN, VK_ESCAPE, 1}, {WM_SYSKEYDOWN, VK_F4, LPARAM(1) | (LPARAM(1) << 29)}};
    for (const Case& c : cases) {
        // Opened anew for each key, since the case before has closed the window.
        ASSERT_EQ(WinHelp(parent_, "TEST.HLP", HELP_INDEX, 0), 1);
        Pump();
        SendMessage(HelpWindow(), c.msg, c.vk, c.flags);
        Pump();
        EXPECT_EQ(HelpWindow(), 0) << "key " << c.vk;
        EXPECT_FALSE(HasTopLevelWindow("Test Contents - TEST.HLP"));
    }
}

TEST_F(WinHelpTest, QuitClosesItsFileAndSucceedsWithNothingOpen) {
    // Quitting does not look the file up: CONTROL.HLP is not among the resources here, and the
    // call still succeeds and is traced.
    EXPECT_EQ(WinHelp(parent_, "CONTROL.HLP", HELP_QUIT, 0), 1);
    EXPECT_TRUE(Traced(R"("file":"CONTROL.HLP","command":"quit","data":0,"ok":true)"));
    ASSERT_EQ(WinHelp(parent_, "TEST.HLP", HELP_INDEX, 0), 1);
    EXPECT_EQ(WinHelp(parent_, "CONTROL.HLP", HELP_QUIT, 0), 1);
    EXPECT_NE(HelpWindow(), 0) << "another file's window stays";
    // The open file is recognised whatever the case of its name.
    EXPECT_EQ(WinHelp(parent_, "test.hlp", HELP_QUIT, 0), 1);
    Pump();
    EXPECT_EQ(HelpWindow(), 0);
}

TEST_F(WinHelpTest, BadArgumentsAndInjectedFaultsFail) {
    // In turn: no name, an empty name, an owner that is no window, and an unknown command.
    EXPECT_EQ(WinHelp(parent_, nullptr, HELP_INDEX, 0), 0);
    EXPECT_EQ(WinHelp(parent_, "", HELP_INDEX, 0), 0);
    EXPECT_EQ(WinHelp(HWND(0x7777), "TEST.HLP", HELP_INDEX, 0), 0);
    EXPECT_EQ(WinHelp(parent_, "TEST.HLP", 0x0099, 0), 0);
    // The fault hits the second WinHelp call from here on: opening succeeds, then quitting fails
    // and must leave the window open.
    ASSERT_TRUE(faults::Configure("WinHelp#2"));
    EXPECT_EQ(WinHelp(parent_, "TEST.HLP", HELP_INDEX, 0), 1);
    EXPECT_EQ(WinHelp(parent_, "TEST.HLP", HELP_QUIT, 0), 0);
    EXPECT_NE(HelpWindow(), 0);
}

// The help window with the setup dialog's own help file, written for review.
TEST_F(WinHelpTest, TheSetupHelpOnTheScreen) {
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/resources/vantrel.hlp", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The entry points into text without copying it, so text must stay unchanged for as long as
    // the module is in use.
    const kernel::ResourceEntry entry = {0, "HELPFILE", 0, "VANTREL.HLP",
                                         reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())};
    const kernel::ResourceModule module = {"Test", "Test", nullptr, 0, 1024, 8192, &entry, 1};
    kernel::SetResourceModule(&module);
    ASSERT_EQ(WinHelp(parent_, "Vantrel.Hlp", HELP_INDEX, 0), 1);
    Pump();
    EXPECT_TRUE(HasTopLevelWindow("Vantrel Screen Saver Help - VANTREL.HLP"));
    std::vector<uint32_t> px = Pixels(HelpWindow());
    EXPECT_GT(std::count(px.begin(), px.end(), 0x008000u), 200) << "eight green links";
    // The picture is written to the build directory to be looked at; the test checks just that
    // writing it succeeds.
    EXPECT_TRUE(gdi::WriteScreenPng(std::string(VT_BINARY_DIR) + "/ctl_help_screen.png"));
    EXPECT_EQ(WinHelp(parent_, "Vantrel.Hlp", HELP_CONTEXT, 50), 1);
    Pump();
    EXPECT_TRUE(gdi::WriteScreenPng(std::string(VT_BINARY_DIR) + "/ctl_help_topic.png"));
    // The module, its entry and the text are locals of this test. kModule must be current again
    // before they go, because the base TearDown runs before the fixture puts the former module
    // back.
    kernel::SetResourceModule(&kModule);
}

}  // namespace
}  // namespace vt::user::test
