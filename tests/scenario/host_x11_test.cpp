// The X11 host on an Xvfb server of each test's own (-displayfd picks a
// free number): the server shows exactly the screen's pixels, and only
// pixels that changed are sent (with MIT-SHM, with plain images, enlarged);
// a second instance creates and maps no window; the server's death ends the
// run with its own status; the full-screen saver stays on top of a window
// mapped after it and comes back when another client unmaps or moves it;
// the band of mountains is moved on the server, which spares most of the
// pixels sent, and a window partly covered meanwhile still ends exact.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

// After the test's own headers: Xlib's macros (None, Status) would clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::scenario {
namespace {

using Clock = std::chrono::steady_clock;

using vt::test::WaitFor;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int IgnoreIoError(Display*) { return 0; }

class X11Host : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_.emplace("640x480x24");
        if (!xvfb_->Ok()) {
            if (xvfb_->Why().find("not installed") != std::string::npos) GTEST_SKIP() << xvfb_->Why();
            FAIL() << xvfb_->Why();
        }
        name_ = xvfb_->Name();
        dpy_ = XOpenDisplay(name_.c_str());
        ASSERT_NE(dpy_, nullptr);
        XSetErrorHandler(&IgnoreXError);
        XSetIOErrorHandler(&IgnoreIoError);
    }
    void TearDown() override {
        if (dpy_ && !serverKilled_) XCloseDisplay(dpy_);
        if (xvfb_) xvfb_->Kill(SIGKILL);
    }

    RunOptions OnDisplay() const {
        return RunOptions().Headless(false).Timeout(60).Env("DISPLAY", name_).Env("VANTREL_HOST", "x11");
    }

    Window MakeWindow(int cx, int cy) {
        Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, cx, cy, 0, 0, 0);
        XMapWindow(dpy_, w);
        XSync(dpy_, False);
        return w;
    }

    Image Take(Window w, int cx, int cy) {
        Image g;
        XImage* img = XGetImage(dpy_, w, 0, 0, cx, cy, AllPlanes, ZPixmap);
        if (!img) return g;
        g.cx = cx;
        g.cy = cy;
        g.pixels.resize(static_cast<size_t>(cx) * cy);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) g.pixels[static_cast<size_t>(y) * cx + x] = XGetPixel(img, x, y) & 0xFFFFFF;
        XDestroyImage(img);
        return g;
    }

    static size_t Lit(const Image& g) {
        size_t n = 0;
        for (uint32_t p : g.pixels) n += p != 0xFFFFFF && p != 0;
        return n;
    }

    Sandbox box_;
    std::optional<vt::test::Xvfb> xvfb_;
    std::string name_;
    Display* dpy_ = nullptr;
    bool serverKilled_ = false;
};

std::string Hex(Window w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(w));
    return buf;
}

// The run ends after its frames with its last picture shown; the window it
// drew into stays, so the server's pixels can be compared with the screen's
// own screenshot.  A host that sent whole rectangles sent as many pixels as
// were damaged; one that lost a change differs from the screenshot.
TEST_F(X11Host, ServerShowsTheScreenExactlyAndOnlyChangedPixelsAreSent) {
    struct Case {
        const char* name;
        int cx, cy, scale;
        bool shm;
        const char* depth = "32";
        bool oneConnection = false;  // the presenter's requests on the host's own connection
    };
    const Case cases[] = {
        {"MIT-SHM", 320, 240, 1, true},
        {"MIT-SHM, one connection", 320, 240, 1, true, "32", true},
        {"enlarged three times, one connection", 600, 450, 3, true, "32", true},
        {"plain images", 320, 240, 1, false},
        {"enlarged twice", 640, 480, 2, true},
        {"enlarged three times", 600, 450, 3, true},
        {"enlarged three times, plain", 600, 450, 3, false},
        {"the palette device, enlarged twice", 640, 480, 2, true, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w = MakeWindow(c.cx, c.cy);
        RunOptions how = OnDisplay();
        if (!c.shm) how.Env("VANTREL_X11_NO_SHM", "1");
        if (c.oneConnection) how.Env("VANTREL_X11_ONE_CONNECTION", "1");
        RunResult r = box_.Run({"--seed", "7", "--frames", "40", "--screenshot", "shot.png", "--scale",
                                std::to_string(c.scale), "--depth", c.depth, "--window-id", Hex(w)},
                               how);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        auto shot = box_.ReadPng("shot.png");
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->cx, c.cx / c.scale);
        Image shown = Take(w, c.cx, c.cy);
        ASSERT_EQ(shown.cx, c.cx);
        size_t differ = 0;
        for (int y = 0; y < shot->cy * c.scale; ++y)
            for (int x = 0; x < shot->cx * c.scale; ++x) differ += shown.At(x, y) != shot->At(x / c.scale, y / c.scale);
        EXPECT_EQ(differ, 0u) << "pixels on the server differ from the screen";
        EXPECT_GT(Lit(*shot), static_cast<size_t>(shot->cx * shot->cy / 10));

        const TraceEvent* counts = r.Last("host-pixels");
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(counts->Str("shm"), c.shm ? "true" : "false");  // Xlib took the name Bool
        const int64_t damaged = counts->Int("damaged"), sent = counts->Int("sent");
        EXPECT_GT(sent, 0);
        // The snow and the bears rewrite many pixels with what they held:
        // those stay home.
        EXPECT_LT(sent, damaged * 9 / 10) << "sent " << sent << " of " << damaged << " damaged";
        // The band scrolls from the first frames on, every second frame.
        EXPECT_GE(counts->Int("moves"), 10) << "the band was not moved on the server";
        XDestroyWindow(dpy_, w);
        XSync(dpy_, False);
    }
}

// Moving the band on the server spares most of the pixels sent: at most
// half of what the same run sends with every change put (the band is
// most of the changed pixels), unscaled and enlarged.
TEST_F(X11Host, MovingTheBandOnTheServerHalvesThePixelsSent) {
    struct Case {
        const char* name;
        int cx, cy, scale;
    };
    const Case cases[] = {{"unscaled", 640, 360, 1}, {"enlarged twice", 640, 480, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t sent[2] = {}, moves[2] = {};
        for (int off = 0; off < 2; ++off) {
            Window w = MakeWindow(c.cx, c.cy);
            RunOptions how = OnDisplay();
            if (off) how.Env("VANTREL_X11_NO_MOVES", "1");
            RunResult r = box_.Run({"--seed", "7", "--frames", "60", "--scale", std::to_string(c.scale),
                                    "--window-id", Hex(w)},
                                   how);
            ASSERT_EQ(r.status, 0) << r.err;
            const TraceEvent* counts = r.Last("host-pixels");
            ASSERT_NE(counts, nullptr);
            sent[off] = counts->Int("sent");
            moves[off] = counts->Int("moves");
            XDestroyWindow(dpy_, w);
            XSync(dpy_, False);
        }
        EXPECT_GE(moves[0], 20);
        EXPECT_EQ(moves[1], 0);
        EXPECT_GT(sent[0], 0);
        EXPECT_LE(sent[0] * 2, sent[1]) << sent[0] << " pixels sent with moves, " << sent[1] << " without";
    }
}

// A window partly covered by another client's while the band moves (the
// copies cannot read what is covered, nor what lies off the screen) shows
// the screen exactly once uncovered: what the copies missed was drawn again.
TEST_F(X11Host, PartlyCoveredWindowEndsEqualToTheScreenshot) {
    struct Case {
        const char* name;
        int scale;
        int coverX, coverY, coverW, coverH;  // the cover, on the window
        int windowX;                         // the window's place while covered
    };
    const Case cases[] = {
        {"a cover over the middle", 1, 200, 60, 120, 300, 0},
        {"a cover over the right, enlarged twice", 2, 420, 150, 120, 200, 0},
        {"off the screen's right edge", 1, 0, 0, 0, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int cx = 600, cy = 400;
        Window w = MakeWindow(cx, cy);
        XMoveWindow(dpy_, w, c.windowX, 0);
        Window cover = 0;
        if (c.coverW) {
            // Mapped after the window, so above it.
            cover = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), c.coverX, c.coverY, c.coverW, c.coverH, 0, 0,
                                        0xFFFFFF);
            XMapRaised(dpy_, cover);
        }
        XSync(dpy_, False);
        Running run = box_.Start({"--seed", "7", "--frames", "70", "--screenshot", "shot.png", "--scale",
                                  std::to_string(c.scale), "--window-id", Hex(w)},
                                 OnDisplay());
        // Covered for the first half of the run, then shown whole.
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
        if (cover) XUnmapWindow(dpy_, cover);
        XMoveWindow(dpy_, w, 0, 0);
        XSync(dpy_, False);
        RunResult r = run.Wait(60);
        ASSERT_EQ(r.status, 0) << r.err;
        auto shot = box_.ReadPng("shot.png");
        ASSERT_TRUE(shot);
        Image shown = Take(w, cx, cy);
        ASSERT_EQ(shown.cx, cx);
        size_t differ = 0;
        for (int y = 0; y < shot->cy * c.scale; ++y)
            for (int x = 0; x < shot->cx * c.scale; ++x) differ += shown.At(x, y) != shot->At(x / c.scale, y / c.scale);
        EXPECT_EQ(differ, 0u) << "pixels on the server differ from the screen";
        const TraceEvent* counts = r.Last("host-pixels");
        ASSERT_NE(counts, nullptr);
        EXPECT_GE(counts->Int("moves"), 20);
        if (cover) XDestroyWindow(dpy_, cover);
        XDestroyWindow(dpy_, w);
        XSync(dpy_, False);
    }
}

// A second instance only exits: no window is created or mapped on the
// server for it, not even for a moment.
TEST_F(X11Host, SecondInstanceCreatesAndMapsNoWindow) {
    Running first = box_.Start({"/s"}, OnDisplay());
    Window root = DefaultRootWindow(dpy_);
    ASSERT_TRUE(WaitFor([&] { return Lit(Take(root, 640, 480)) > 640 * 480 / 10 || !first.Alive(); }));
    ASSERT_TRUE(first.Alive());
    XSelectInput(dpy_, root, SubstructureNotifyMask);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
    }
    RunOptions how = OnDisplay();
    how.trace = false;
    RunResult r = box_.Run({"/s"}, how);
    EXPECT_EQ(r.status, 1) << r.err;
    XSync(dpy_, False);
    int created = 0, mapped = 0;
    while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        created += e.type == CreateNotify;
        mapped += e.type == MapNotify;
    }
    EXPECT_EQ(created, 0);
    EXPECT_EQ(mapped, 0);
    EXPECT_TRUE(first.Alive());
}

// The X server's death is not "another instance runs" (1) nor a clean end:
// status 4, with a message, and the lock released for the next start.
TEST_F(X11Host, XServerDeathEndsTheRunWithStatusFour) {
    for (const char* line : {"/s", ""}) {
        SCOPED_TRACE(std::string("command line '") + line + "'");
        if (!dpy_) {
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
        std::vector<std::string> args;
        if (*line) args.push_back(line);
        Running run = box_.Start(args, OnDisplay());
        Window root = DefaultRootWindow(dpy_);
        ASSERT_TRUE(WaitFor([&] { return Lit(Take(root, 640, 480)) > 1000 || !run.Alive(); }));
        ASSERT_TRUE(run.Alive());
        xvfb_->Kill(SIGKILL);
        serverKilled_ = true;
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find("the connection to the X display was lost"), std::string::npos) << r.err;
        const TraceEvent* stop = r.Last("host-stop");
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->Str("reason"), "display lost");
        // The test's own connection died with the server and cannot be
        // closed (Xlib would call its fatal I/O handler): it is kept where
        // the leak checker sees it is still known.
        static auto* abandoned = new std::vector<Display*>;  // never destroyed: still known at exit
        abandoned->push_back(dpy_);
        dpy_ = nullptr;
        serverKilled_ = false;
    }
}

// The full-screen saver is an override-redirect window over the screen:
// a window mapped after it stays below it; unmapped or moved by another
// client, it is back at once.
TEST_F(X11Host, FullScreenSaverStaysOnTopAndWhole) {
    Running run = box_.Start({"/s"}, OnDisplay());
    Window root = DefaultRootWindow(dpy_);
    ASSERT_TRUE(WaitFor([&] { return Lit(Take(root, 640, 480)) > 640 * 480 / 10 || !run.Alive(); }));
    ASSERT_TRUE(run.Alive()) << run.Wait(1).err;
    // The saver's window: the top mapped child of the root.
    Window saver = 0, parent = 0, rootRet = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy_, root, &rootRet, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes at{};
        if (XGetWindowAttributes(dpy_, children[i], &at) && at.map_state == IsViewable && at.width == 640)
            saver = children[i];
    }
    if (children) XFree(children);
    ASSERT_NE(saver, 0u);
    XWindowAttributes at{};
    XGetWindowAttributes(dpy_, saver, &at);
    EXPECT_TRUE(at.override_redirect);

    // A white window mapped later, over the middle.
    Window late = XCreateSimpleWindow(dpy_, root, 200, 150, 240, 180, 0, 0, 0xFFFFFF);
    XMapRaised(dpy_, late);
    XSync(dpy_, False);
    auto whiteInMiddle = [&] {
        Image g = Take(root, 640, 480);
        size_t white = 0;
        for (int y = 160; y < 320; ++y)
            for (int x = 210; x < 430; ++x) white += g.At(x, y) == 0xFFFFFF;
        return white;
    };
    EXPECT_TRUE(WaitFor([&] { return whiteInMiddle() < 1000; }, 5)) << "the late window shows above the saver";

    struct Attack {
        const char* name;
        std::function<void()> act;
    };
    const Attack attacks[] = {
        {"unmap", [&] { XUnmapWindow(dpy_, saver); }},
        {"move", [&] { XMoveWindow(dpy_, saver, 300, 200); }},
        {"resize", [&] { XResizeWindow(dpy_, saver, 100, 100); }},
        {"lower", [&] { XLowerWindow(dpy_, saver); }},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.name);
        a.act();
        XSync(dpy_, False);
        EXPECT_TRUE(WaitFor([&] {
            XWindowAttributes now{};
            return XGetWindowAttributes(dpy_, saver, &now) && now.map_state == IsViewable && now.x == 0 &&
                   now.y == 0 && now.width == 640 && now.height == 480 && whiteInMiddle() < 1000;
        }, 5)) << "the saver window did not come back whole and on top";
    }
    EXPECT_TRUE(run.Alive());
    kill(run.Pid(), SIGKILL);
}

// The X server's own screen saver (one second of idle time here) stays off
// while the full-screen saver draws, and is left to fire in setup mode, where
// a desktop that blanks or locks by it must still do so.
TEST_F(X11Host, ServersScreenSaverIsHeldOffOnlyWhileTheSaverDraws) {
    xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_set_screen_saver(c, 1, 1, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_ALLOWED);
    xcb_flush(c);
    auto state = [&] {
        auto* r = xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, screen->root), nullptr);
        int s = r ? r->state : -1;
        std::free(r);
        return s;
    };
    struct Case {
        const char* line;
        bool heldOff;
    };
    for (const Case& k : {Case{"/s", true}, Case{"", false}}) {
        SCOPED_TRACE(std::string("command line '") + k.line + "'");
        xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
        xcb_flush(c);
        std::vector<std::string> args;
        if (*k.line) args.push_back(k.line);
        Running run = box_.Start(args, OnDisplay());
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the idle time
        ASSERT_TRUE(run.Alive());
        if (k.heldOff) EXPECT_EQ(state(), XCB_SCREENSAVER_STATE_OFF);
        else EXPECT_EQ(state(), XCB_SCREENSAVER_STATE_ON);
        kill(run.Pid(), SIGKILL);
        run.Wait(5);
    }
    xcb_disconnect(c);
}

}  // namespace
}  // namespace vt::scenario
