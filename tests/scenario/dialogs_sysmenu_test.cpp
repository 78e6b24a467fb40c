// The system menu and moving, through the real program: scripted keyboard
// paths through the setup dialog's menu, Move by the arrow keys, the box that
// once cancelled the dialog on one click, and the setup dialog kept disabled
// while Change Password, which it owns, is up.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

const std::string kSetupUp = std::string("window \"") + kSetupCaption + "\"\n";
const uint32_t kActiveCaption = 0x000080;  // navy, as the system colours have it

const TraceEvent* EndOf(const RunResult& r, int id) {
    for (const TraceEvent* e : r.Events("enddialog"))
        if (e->Int("id") == id) return e;
    return nullptr;
}

// The active window's top-left corner: its modal frame's band, in the active
// caption's colour, begins one pixel inside the black border.
std::optional<std::pair<int, int>> CaptionAt(const Image& im) {
    for (int y = 0; y < im.cy; ++y)
        for (int x = 0; x < im.cx; ++x)
            if (im.At(x, y) == kActiveCaption) return std::make_pair(x - 1, y - 1);
    return std::nullopt;
}

struct MovePath {
    const char* name;
    std::string keys;  // after Alt+Space
    int dx, dy;
};

const MovePath kMoves[] = {
    {"M, three right, two down, Enter", "key M\nkey Right\nkey Right\nkey Right\nkey Down\nkey Down\nkey Enter\n", 24,
     16},
    {"Enter on Move, up and left, Enter", "key Enter\nkey Up\nkey Left\nkey Enter\n", -8, -8},
    {"Escape leaves it where it was", "key M\nkey Right\nkey Down\nkey Escape\n", 0, 0},
};

TEST(SystemMenu, MoveByTheKeyboardMovesTheSetupDialogAndItStillWorks) {
    for (const MovePath& p : kMoves) {
        SCOPED_TRACE(p.name);
        Sandbox box;
        RunResult r = box.Run({}, RunOptions().Script(kSetupUp + "screenshot before.png\nkey Alt+Space\n" + p.keys +
                                                   "screenshot after.png\nkey Alt+S\nkey Alt+S\nkey Enter\n"));
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_NE(EndOf(r, 8192), nullptr);
        EXPECT_EQ(EndOf(r, 8192)->Int("result"), 1) << "OK works after the move";
        auto before = box.ReadPng("before.png"), after = box.ReadPng("after.png");
        ASSERT_TRUE(before && after);
        auto a = CaptionAt(*before), b = CaptionAt(*after);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->first - a->first, p.dx);
        EXPECT_EQ(b->second - a->second, p.dy);
    }
}

// Close from the menu is the dialog's Cancel: nothing is written.
TEST(SystemMenu, CloseFromTheMenuCancelsTheSetupDialog) {
    const std::string paths[] = {"key Alt+Space\nkey C\n", "key Alt+Space\nkey Down\nkey Enter\n"};
    for (const std::string& keys : paths) {
        SCOPED_TRACE(keys);
        Sandbox box;
        RunResult r = box.Run({}, RunOptions().Script(kSetupUp + keys));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ProgramEnded(r));
        ASSERT_NE(EndOf(r, 8192), nullptr);
        EXPECT_EQ(EndOf(r, 8192)->Int("result"), 0);
        EXPECT_EQ(r.Count("profile"), 0u);
    }
}

// One click on the box used to cancel the dialog and lose the changes; it
// opens the menu now, a click elsewhere closes it, and a double click on the
// box closes the dialog.
TEST(SystemMenu, OneClickOnTheBoxNoLongerCancelsTheSetupDialog) {
    Sandbox probe;
    probe.Run({}, RunOptions().Script(kSetupUp + "screenshot setup.png\nkey Escape\n"));
    auto shot = probe.ReadPng("setup.png");
    ASSERT_TRUE(shot);
    auto caption = CaptionAt(*shot);
    ASSERT_TRUE(caption);
    // The box lies inside the five-pixel frame, 18 pixels square.
    std::string boxAt = std::to_string(caption->first + 14) + " " + std::to_string(caption->second + 14);

    Sandbox box;
    // A click on the box, one on the desktop a second later, then OK.
    RunResult r = box.Run({}, RunOptions().Script(kSetupUp + "click left " + boxAt + "\nscreenshot open.png\n" +
                                               "wait 1000\nclick left 2 2\nscreenshot closed.png\nkey Alt+S\n"
                                               "key Alt+S\nkey Enter\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(EndOf(r, 8192), nullptr);
    EXPECT_EQ(EndOf(r, 8192)->Int("result"), 1) << "the dialog stayed up for its OK";
    auto open = box.ReadPng("open.png"), closed = box.ReadPng("closed.png");
    ASSERT_TRUE(open && closed);
    // The open menu (and its inverted box) is gone once the desktop is clicked.
    EXPECT_NE(open->pixels, closed->pixels);

    Sandbox twice;
    RunResult d = twice.Run({}, RunOptions().Script(kSetupUp + "click left " + boxAt + "\nclick left " + boxAt + "\n"));
    ASSERT_NE(EndOf(d, 8192), nullptr);
    EXPECT_EQ(EndOf(d, 8192)->Int("result"), 0) << "a double click closes, as Cancel";
    EXPECT_EQ(d.Count("profile"), 0u);
}

// The setup dialog owns Change Password and is disabled under it: a click
// on the setup dialog beeps and leaves Change Password active, so what is
// typed next goes to it.  Before, the click took the activation and the
// setup dialog (its OK, its Set Password) stayed usable under the dialog.
TEST(SystemMenu, TheSetupDialogIsDisabledWhileChangePasswordIsUp) {
    Sandbox probe;
    probe.Run({}, RunOptions().Script(kSetupUp + "screenshot setup.png\nkey Escape\n"));
    auto shot = probe.ReadPng("setup.png");
    ASSERT_TRUE(shot);
    auto caption = CaptionAt(*shot);
    ASSERT_TRUE(caption);
    // The caption's right end, which Change Password does not cover.
    int y = caption->second + 1, x = caption->first + 1;
    while (x + 1 < shot->cx && shot->At(x + 1, y) == kActiveCaption) ++x;
    std::string setupAt = std::to_string(x - 10) + " " + std::to_string(caption->second + 14);

    Sandbox box;
    box.WriteFile("Control.Ini", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n");
    RunResult r = box.Run({}, RunOptions().Script(kSetupUp + "key Alt+W\nwindow \"Change Password\"\nclick left " +
                                               setupAt + "\ntype abc\nkey Tab\ntype abc\nkey Enter\n"
                                                         "key Escape\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(r.Count("beep"), 1u) << "a click on the disabled owner beeps";
    ASSERT_NE(EndOf(r, 201), nullptr);
    EXPECT_EQ(EndOf(r, 201)->Int("result"), 1) << "the typing reached Change Password";
    ASSERT_NE(EndOf(r, 8192), nullptr);
    EXPECT_GT(EndOf(r, 8192)->t, EndOf(r, 201)->t - 1);
    EXPECT_FALSE(IniValue(box.ReadFile("Control.Ini"), "ScreenSaver", "Password").empty());
}

// The password prompt's system menu is no way past the password: Close is
// the prompt's Cancel, and a moved prompt still wants the password.
TEST(SystemMenu, ThePasswordPromptsMenuLetsNobodyPast) {
    const char* paths[] = {"key Alt+Space\nkey C\n", "key Alt+Space\nkey Down\nkey Enter\n",
                           "key Alt+Space\nkey M\nkey Right\nkey Enter\nkey Escape\n"};
    for (const char* keys : paths) {
        SCOPED_TRACE(keys);
        Sandbox box;
        box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
        RunResult r = box.Run({"--frames", "20", "/s"},
                              RunOptions().Script(std::string("frames 2\nkey A\nwindow \"Screen Saver Password\"\n") + keys +
                                               "frames 5\n"));
        EXPECT_EQ(r.status, 0) << r.err;
        const TraceEvent* end = EndOf(r, 200);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->Int("result"), 0);
        EXPECT_FALSE(ProgramEnded(r)) << "the saver goes on";
    }
}

}  // namespace
}  // namespace vt::scenario::program
