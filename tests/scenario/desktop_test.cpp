// The protected full-screen saver on a real desktop: Xvfb with openbox, a
// window of the test's that logs every key it gets (the terminal behind the
// saver), and xdotool for the attacks.  The window manager's task-switching,
// show-desktop and workspace keys, each followed by keystrokes typed blind,
// must reach neither the window manager nor the window behind; a window
// mapped after the saver must not show above it; another client's unmap,
// move and resize are undone; the right password still ends the saver.
// After each attack the X screen is saved as a PNG in the build folder
// (desktop/) and compared with what the saver draws: none of the other
// windows' colours, the scene's lit pixels across the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/scenario/desktop.h"
#include "tests/scenario/shell_util.h"
#include "tests/scenario/xscreen.h"

// After the test's own headers: Xlib's macros (None, Status) would clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::scenario {
namespace {

namespace fs = std::filesystem;

// The window manager's keys under test, bound as a desktop would bind them.
const char kOpenboxRc[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>2</number></desktops>
  <keyboard>
    <keybind key="A-Tab"><action name="NextWindow"/></keybind>
    <keybind key="W-d"><action name="ToggleShowDesktop"/></keybind>
    <keybind key="C-A-Right"><action name="GoToDesktop"><to>right</to><wrap>yes</wrap></action></keybind>
  </keyboard>
</openbox_config>
)";

constexpr uint32_t kBehindColour = 0xFF00FF;  // the logging window behind the saver
constexpr uint32_t kLaterColour = 0x00FFFF;   // a window mapped after the saver
const char kPassword[] = "abc";                // stored as program::kStoredAbc

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

size_t CountColour(const Image& img, uint32_t colour) {
    size_t n = 0;
    for (uint32_t p : img.pixels) n += p == colour;
    return n;
}
size_t CountLit(const Image& img) {
    size_t n = 0;
    for (uint32_t p : img.pixels) n += p != 0;
    return n;
}

class DesktopAttack : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desk_.Running()) GTEST_SKIP() << desk_.Why();
        if (!desk_.StartOpenbox(kOpenboxRc)) GTEST_SKIP() << desk_.Why();
        dpy_ = XOpenDisplay(desk_.Name().c_str());
        ASSERT_NE(dpy_, nullptr);
        XSetErrorHandler(&IgnoreXError);
        screen_ = XScreen::Open(desk_.Name());
        ASSERT_NE(screen_, nullptr);
        behind_ = MakeWindow("terminal", kBehindColour, 40, 40, 400, 300);
        ASSERT_EQ(desk_.Xdo({"windowactivate", "--sync", std::to_string(behind_)}), 0);
        box_.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    }
    void TearDown() override {
        run_.reset();
        if (dpy_) XCloseDisplay(dpy_);
    }

    Window MakeWindow(const char* name, uint32_t colour, int x, int y, int cx, int cy) {
        Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, cx, cy, 0, 0, colour);
        XStoreName(dpy_, w, name);
        XSelectInput(dpy_, w, KeyPressMask | StructureNotifyMask);
        XMapWindow(dpy_, w);
        XSync(dpy_, False);
        WaitFor([&] {
            XWindowAttributes at{};
            return XGetWindowAttributes(dpy_, w, &at) && at.map_state == IsViewable;
        }, 10);
        return w;
    }

    // The saver, started over the desktop; waits until it holds the input.
    void StartSaver() {
        run_.emplace(box_.Start({"/s"}, RunOptions().Headless(false).Env("DISPLAY", desk_.Name())));
        ASSERT_TRUE(WaitFor([&] { return Traced("\"ev\":\"host-hold\",\"held\":true") || !run_->Alive(); }))
            << "the saver never held the input: " << box_.ReadFile(".stderr");
        ASSERT_TRUE(run_->Alive()) << box_.ReadFile(".stderr");
        std::string out;
        ASSERT_TRUE(WaitFor([&] {
            return desk_.Xdo({"search", "--onlyvisible", "--pid", std::to_string(run_->Pid())}, &out) == 0 &&
                   !out.empty();
        }, 10));
        saverWindow_ = std::stoul(out);
        SleepMs(300);  // the window manager's fullscreen settles
    }

    bool Traced(const std::string& text) const {
        return box_.ReadTrace().find(text) != std::string::npos;
    }
    size_t TraceCount(const std::string& ev) const {
        std::string all = box_.ReadTrace(), key = "\"ev\":\"" + ev + "\"";
        size_t n = 0;
        for (size_t at = all.find(key); at != std::string::npos; at = all.find(key, at + 1)) ++n;
        return n;
    }

    // Every key event the window behind the saver has received so far.
    size_t KeysBehind() {
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == KeyPress) ++keysBehind_;
        }
        return keysBehind_;
    }

    // The X screen as it is now, saved as desktop/<name>.png in the build folder.
    Image Shot(const std::string& name) {
        std::optional<Image> img = screen_->Capture();
        EXPECT_TRUE(img.has_value());
        if (!img) return {};
        vt::test::WritePng(fs::path(VT_BINARY_DIR) / "desktop" / (name + ".png"), *img);
        return *img;
    }

    // What must hold after every attack: the saver runs, holds the keyboard
    // (this client's own grab is refused), nothing typed reached the window
    // behind, and the screen shows the scene and none of the other windows.
    void ExpectStillLocked(const std::string& shotName) {
        SleepMs(400);
        ASSERT_TRUE(run_->Alive()) << "the saver ended: " << box_.ReadFile(".stderr");
        EXPECT_EQ(KeysBehind(), 0u) << "keystrokes reached the window behind the saver";
        int status = XGrabKeyboard(dpy_, behind_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
        EXPECT_EQ(status, AlreadyGrabbed) << "the keyboard is free for any client";
        Image img = Shot(shotName);
        const size_t all = img.pixels.size();
        EXPECT_EQ(CountColour(img, kBehindColour), 0u) << "the window behind shows";
        EXPECT_EQ(CountColour(img, kLaterColour), 0u) << "the window mapped later shows";
        // The mountains alone fill more than a tenth of the screen.
        EXPECT_GT(CountLit(img), all / 10) << "the scene does not cover the screen";
    }

    // Typed blind after an attack, as someone at the terminal would.
    void TypeBlind() { desk_.Xdo({"type", "--delay", "15", "echo owned"}); }

    // The prompt, opened by a key, takes the right password and the saver ends.
    void ExpectRightPasswordEnds() {
        size_t dialogs = TraceCount("dialog");
        desk_.Xdo({"key", "x"});
        ASSERT_TRUE(WaitFor([&] { return TraceCount("dialog") > dialogs || !run_->Alive(); }, 10))
            << "no password prompt";
        SleepMs(200);
        desk_.Xdo({"type", "--delay", "20", kPassword});
        desk_.Xdo({"key", "Return"});
        RunResult r = run_->Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(KeysBehind(), 0u);
    }

    Desktop desk_;
    Sandbox box_;
    Display* dpy_ = nullptr;
    std::unique_ptr<XScreen> screen_;
    Window behind_ = 0;
    unsigned long saverWindow_ = 0;
    size_t keysBehind_ = 0;
    std::optional<Running> run_;
};

// The window manager's own keys never act while the saver holds the input,
// and what is typed after them reaches neither the window behind nor the
// window manager.
TEST_F(DesktopAttack, WindowManagerKeysAndBlindTypingReachNothingBehind) {
    StartSaver();
    if (HasFatalFailure()) return;
    ExpectStillLocked("desktop-start");
    struct Attack {
        const char* name;
        const char* keys;
    };
    const Attack attacks[] = {
        {"task-switch", "alt+Tab"},
        {"show-desktop", "super+d"},
        {"workspace", "ctrl+alt+Right"},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.name);
        desk_.Xdo({"key", a.keys});
        TypeBlind();
        ExpectStillLocked(std::string("desktop-") + a.name);
        if (HasFatalFailure()) return;
    }
    // Whatever the attacks left in the prompt is dropped with it.
    desk_.Xdo({"key", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return TraceCount("enddialog") >= TraceCount("dialog"); }, 10));
    ExpectRightPasswordEnds();
}

TEST_F(DesktopAttack, AWindowMappedLaterDoesNotShowAboveTheSaver) {
    StartSaver();
    if (HasFatalFailure()) return;
    Window later = MakeWindow("notification", kLaterColour, 100, 100, 300, 200);
    XSelectInput(dpy_, later, KeyPressMask);
    TypeBlind();
    ExpectStillLocked("desktop-mapped-later");
    XDestroyWindow(dpy_, later);
    XSync(dpy_, False);
}

TEST_F(DesktopAttack, AnotherClientsUnmapMoveAndResizeAreUndone) {
    StartSaver();
    if (HasFatalFailure()) return;
    struct Attack {
        const char* name;
        std::vector<std::string> args;
    };
    const std::string id = std::to_string(saverWindow_);
    const Attack attacks[] = {
        {"unmap", {"windowunmap", id}},
        {"move", {"windowmove", id, "200", "150"}},
        {"resize", {"windowsize", id, "320", "240"}},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.name);
        desk_.Xdo(a.args);
        TypeBlind();
        ExpectStillLocked(std::string("desktop-") + a.name);
        if (HasFatalFailure()) return;
    }
}

TEST_F(DesktopAttack, TheRightPasswordStillEndsIt) {
    StartSaver();
    if (HasFatalFailure()) return;
    ExpectRightPasswordEnds();
}

// Another client holds the keyboard for good: a protected saver must not look
// locked when it is not, so it says why and ends with status 5; an
// unprotected one says so and runs on.
TEST(DesktopHold, AProtectedSaverThatCannotHoldTheKeyboardEndsWithStatus5) {
    Desktop desk;
    if (!desk.Running()) GTEST_SKIP() << desk.Why();
    Display* dpy = XOpenDisplay(desk.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    ASSERT_TRUE(WaitFor([&] {
        return XGrabKeyboard(dpy, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    }, 10));
    struct Case {
        const char* what;
        std::string ini;
        bool ends;
    };
    const Case cases[] = {
        {"protected", program::ProtectedIni(program::kStoredAbc), true},
        {"protection off", program::ProtectedIni(program::kStoredAbc, 0), false},
        {"no password stored", program::ProtectedIni(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.WriteFile("Control.Ini", c.ini);
        Running run = box.Start({"/s"}, RunOptions().Headless(false).Env("DISPLAY", desk.Name()));
        // The limit is 5 s; well past it, the saver has decided.
        bool ended = WaitFor([&] { return !run.Alive(); }, 8);
        EXPECT_EQ(ended, c.ends) << box.ReadFile(".stderr");
        RunResult r = run.Wait(0);
        EXPECT_NE(r.err.find("cannot hold the keyboard and the pointer (keyboard: already grabbed"),
                  std::string::npos)
            << r.err;
        const TraceEvent* hold = r.Last("host-hold");
        ASSERT_NE(hold, nullptr);
        EXPECT_EQ(hold->Str("held"), "false");  // Xlib defines Bool
        if (c.ends) {
            EXPECT_EQ(r.status, 5);
            const TraceEvent* stop = r.Last("host-stop");
            ASSERT_NE(stop, nullptr);
            EXPECT_EQ(stop->Str("reason"), "input not held");
            EXPECT_EQ(r.trace.back().ev, "exit");
        }
    }
    XUngrabKeyboard(dpy, CurrentTime);
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace vt::scenario
