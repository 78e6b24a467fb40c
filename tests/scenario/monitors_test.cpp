// The full-screen saver on an X screen of several monitors.  Xvfb has one
// output, but RandR 1.5 lets a client define monitors on it, as
// `xrandr --setmonitor` splits one wide screen: here 1280 x 480 as two
// 640 x 480 monitors with the primary one on the RIGHT (a host that ignored
// the monitors would draw at the screen's corner, on the left one), and a
// primary smaller than the other.  The saver's one window must cover the
// whole X screen, draw the scene on the primary monitor only (the headless
// host's screenshot of the same frame, seed and size), leave
// everything else black, hold the input wherever the pointer is, and show
// its password prompt on the primary monitor when a key or a click on the
// other monitor wakes it; and grow with the X screen when a monitor is
// added.  The X screen is saved as monitors/<name>.png in the build folder.
//
// Monitors a client defines last only as long as the server does not reset,
// which Xvfb does when its last client leaves (so `xrandr --setmonitor` alone
// on an Xvfb nobody else uses seems to do nothing): the test's own
// connection stays open for the whole test.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>

#include "tests/scenario/desktop.h"
#include "tests/scenario/headless_frames.h"
#include "tests/scenario/shell_util.h"
#include "tests/scenario/xscreen.h"

// After the test's own headers: Xlib's macros (None, Status) would clash.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vt::scenario {
namespace {

namespace fs = std::filesystem;

constexpr int kSeed = 7;
// Frames the headless host draws to find the one shown: the saver is caught
// well within them (about 0.7 s, some 13 frames, after it holds the input;
// 80 frames are 4.3 s at 54 ms a frame).
constexpr int kFrames = 80;
const char kPassword[] = "abc";  // stored as program::kStoredAbc

struct Head {
    const char* name;
    int x, y, cx, cy;
    bool primary;
};

struct Layout {
    const char* what;
    const char* screen;  // Xvfb's WxHxD
    std::vector<Head> heads;
    const Head& Primary() const {
        for (const Head& h : heads)
            if (h.primary) return h;
        return heads.front();
    }
};

const Layout kSideBySide{"two 640x480, the primary on the right", "1280x480x24",
                         {{"LEFT", 0, 0, 640, 480, false}, {"RIGHT", 640, 0, 640, 480, true}}};
const Layout kSmallPrimary{"640x480 beside a 400x300 primary lower down", "1040x480x24",
                           {{"BIG", 0, 0, 640, 480, false}, {"SMALL", 640, 120, 400, 300, true}}};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool Inside(const Head& h, int x, int y) { return x >= h.x && x < h.x + h.cx && y >= h.y && y < h.y + h.cy; }

// The pixels of `img` outside `h` that are not black.
size_t LitOutside(const Image& img, const Head& h) {
    size_t n = 0;
    for (int y = 0; y < img.cy; ++y)
        for (int x = 0; x < img.cx; ++x) n += !Inside(h, x, y) && img.At(x, y) != 0;
    return n;
}

std::string Geometry(int x, int y, int cx, int cy) {
    std::ostringstream s;
    s << cx << "x" << cy << "+" << x << "+" << y;
    return s.str();
}

class Monitors : public ::testing::Test {
protected:
    void TearDown() override {
        run_.reset();
        screen_.reset();
        if (dpy_) XCloseDisplay(dpy_);
    }

    // A new X server of `size`, and the test's connections to it; what the
    // last one had goes before that server does.
    void OpenScreen(const std::string& size) {
        run_.reset();
        screen_.reset();
        if (dpy_) XCloseDisplay(dpy_);
        dpy_ = nullptr;
        desk_.emplace(size);
        if (!desk_->Running()) GTEST_SKIP() << desk_->Why();
        dpy_ = XOpenDisplay(desk_->Name().c_str());
        ASSERT_NE(dpy_, nullptr);
        XSetErrorHandler(&IgnoreXError);
        screen_ = XScreen::Open(desk_->Name());
        ASSERT_NE(screen_, nullptr);
    }

    // An X screen with `layout`'s monitors, as `xrandr --setmonitor` defines
    // them: the first takes the screen's output (so that output's own
    // monitor goes), the others none.  The server's list is read back.
    void Open(const Layout& layout) {
        OpenScreen(layout.screen);
        if (IsSkipped() || HasFatalFailure()) return;
        int major = 0, minor = 0;
        ASSERT_TRUE(XRRQueryVersion(dpy_, &major, &minor));
        ASSERT_TRUE(major > 1 || minor >= 5) << "RandR " << major << "." << minor << " has no monitors";
        Window root = DefaultRootWindow(dpy_);
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy_, root);
        ASSERT_NE(res, nullptr);
        for (size_t i = 0; i < layout.heads.size(); ++i) {
            const Head& h = layout.heads[i];
            const int outputs = i == 0 ? res->noutput : 0;
            XRRMonitorInfo* m = XRRAllocateMonitor(dpy_, outputs);
            m->name = XInternAtom(dpy_, h.name, False);
            m->primary = h.primary;
            m->x = h.x, m->y = h.y, m->width = h.cx, m->height = h.cy;
            m->mwidth = h.cx * 254 / 960, m->mheight = h.cy * 254 / 960;  // 96 dpi
            for (int o = 0; o < outputs; ++o) m->outputs[o] = res->outputs[o];
            XRRSetMonitor(dpy_, root, m);
            XRRFreeMonitors(m);
        }
        XRRFreeScreenResources(res);
        XSync(dpy_, False);
        int n = 0;
        XRRMonitorInfo* list = XRRGetMonitors(dpy_, root, True, &n);
        std::string listed;
        for (int i = 0; i < n; ++i) {
            char* name = XGetAtomName(dpy_, list[i].name);
            listed += std::string(" ") + (name ? name : "?") + (list[i].primary ? "*" : "") + " " +
                      Geometry(list[i].x, list[i].y, list[i].width, list[i].height);
            if (name) XFree(name);
        }
        if (list) XRRFreeMonitors(list);
        std::string wanted;
        for (const Head& h : layout.heads)
            wanted += std::string(" ") + h.name + (h.primary ? "*" : "") + " " + Geometry(h.x, h.y, h.cx, h.cy);
        // The server lists the primary first; the rest in their order.
        std::string expected;
        for (const Head& h : layout.heads)
            if (h.primary) expected += std::string(" ") + h.name + "* " + Geometry(h.x, h.y, h.cx, h.cy);
        for (const Head& h : layout.heads)
            if (!h.primary) expected += std::string(" ") + h.name + " " + Geometry(h.x, h.y, h.cx, h.cy);
        ASSERT_EQ(listed, expected) << "the server's monitors after defining" << wanted;
    }

    // The X screen's new size, as `xrandr --fb` sets it; the output's CRTC
    // is turned off first, as one that no longer fits would be refused.
    bool ResizeScreen(int cx, int cy) {
        Window root = DefaultRootWindow(dpy_);
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy_, root);
        if (!res) return false;
        for (int i = 0; i < res->ncrtc; ++i)
            XRRSetCrtcConfig(dpy_, res, res->crtcs[i], CurrentTime, 0, 0, 0, RR_Rotate_0, nullptr, 0);
        XRRFreeScreenResources(res);
        XRRSetScreenSize(dpy_, root, cx, cy, cx * 254 / 960, cy * 254 / 960);
        XSync(dpy_, False);
        return WaitFor([&] { return RootSize() == std::make_pair(cx, cy); }, 5);
    }

    // The root window's size as the server has it now (Xlib's screen sizes
    // are those it had at the connection).
    std::pair<int, int> RootSize() {
        Window r = 0;
        int x = 0, y = 0;
        unsigned cx = 0, cy = 0, border = 0, depth = 0;
        XGetGeometry(dpy_, DefaultRootWindow(dpy_), &r, &x, &y, &cx, &cy, &border, &depth);
        return {static_cast<int>(cx), static_cast<int>(cy)};
    }

    RunOptions OnDisplay() const {
        return RunOptions().Headless(false).Timeout(60).Env("DISPLAY", desk_->Name()).Env("VANTREL_HOST", "x11");
    }

    // The saver, started with the pointer at (px, py); waits until it holds
    // the input and has drawn for a while.
    void StartSaver(int scale, int px, int py) {
        ASSERT_EQ(desk_->Xdo({"mousemove", std::to_string(px), std::to_string(py)}), 0);
        run_.emplace(box_.Start({"--seed", std::to_string(kSeed), "--scale", std::to_string(scale), "/s"},
                                OnDisplay()));
        ASSERT_TRUE(WaitFor([&] { return Traced("\"ev\":\"host-hold\",\"held\":true") || !run_->Alive(); }, 15))
            << "the saver never held the input: " << box_.ReadFile(".stderr");
        ASSERT_TRUE(run_->Alive()) << box_.ReadFile(".stderr");
        SleepMs(700);  // some frames drawn
        ASSERT_TRUE(run_->Alive()) << box_.ReadFile(".stderr");
    }

    bool Traced(const std::string& text) const {
        return box_.ReadTrace().find(text) != std::string::npos;
    }
    // The first trace event `ev` whose field `key` is `value`, once written.
    std::optional<TraceEvent> TraceEventWith(const std::string& ev, const std::string& key,
                                             const std::string& value) const {
        std::istringstream lines(box_.ReadTrace());
        for (std::string line; std::getline(lines, line);) {
            std::optional<TraceEvent> e = ParseTraceLine(line);
            if (e && e->ev == ev && e->Str(key) == value) return e;
        }
        return std::nullopt;
    }

    // The X screen as it is now, saved as monitors/<name>.png in the build folder.
    Image Shot(const std::string& name) {
        const auto [cx, cy] = RootSize();
        std::optional<Image> img = screen_->Capture(0, 0, cx, cy);
        EXPECT_TRUE(img.has_value());
        if (!img) return {};
        vt::test::WritePng(fs::path(VT_BINARY_DIR) / "monitors" / (name + ".png"), *img);
        return *img;
    }

    // The saver's window: the viewable override-redirect child of the root.
    std::optional<XWindowAttributes> SaverWindow() {
        Window rootRet = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        std::optional<XWindowAttributes> found;
        XQueryTree(dpy_, DefaultRootWindow(dpy_), &rootRet, &parent, &children, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes at{};
            if (XGetWindowAttributes(dpy_, children[i], &at) && at.map_state == IsViewable && at.override_redirect)
                found = at;
        }
        if (children) XFree(children);
        return found;
    }

    // Another client's grabs, refused while the saver holds the input.
    void ExpectInputHeld() {
        Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(dpy_, w);
        XSync(dpy_, False);
        int keyboard = XGrabKeyboard(dpy_, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        int pointer = XGrabPointer(dpy_, w, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        XUngrabKeyboard(dpy_, CurrentTime);
        XUngrabPointer(dpy_, CurrentTime);
        XDestroyWindow(dpy_, w);
        XSync(dpy_, False);
        EXPECT_EQ(keyboard, AlreadyGrabbed) << "another client can take the keyboard";
        EXPECT_EQ(pointer, AlreadyGrabbed) << "another client can take the pointer";
    }

    // Where the pointer is on the X screen.
    std::pair<int, int> Pointer() {
        Window r = 0, child = 0;
        int rx = -1, ry = -1, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(dpy_, DefaultRootWindow(dpy_), &r, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    std::optional<Desktop> desk_;
    Display* dpy_ = nullptr;
    std::unique_ptr<XScreen> screen_;
    Sandbox box_;
    std::optional<Running> run_;
};

// The pixels of the primary monitor's scene that differ from `frame`
// enlarged by `scale` at the monitor's corner.
size_t DifferFrom(const Image& shown, const Head& at, const Image& frame, int scale) {
    size_t n = 0;
    for (int y = 0; y < frame.cy * scale; ++y)
        for (int x = 0; x < frame.cx * scale; ++x) n += shown.At(at.x + x, at.y + y) != frame.At(x / scale, y / scale);
    return n;
}

// One window over the whole X screen; the scene exactly where the primary
// monitor is (its top-left corner, enlarged by the scale); black elsewhere.
TEST_F(Monitors, SceneOnThePrimaryMonitorOnlyTheRestBlackTheWindowOverTheWholeScreen) {
    struct Case {
        const Layout* layout;
        int scale;
    };
    const Case cases[] = {{&kSideBySide, 1}, {&kSideBySide, 2}, {&kSmallPrimary, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->what) + ", scale " + std::to_string(c.scale));
        box_.WriteFile("trace.jsonl", "");
        ASSERT_NO_FATAL_FAILURE(Open(*c.layout));
        if (IsSkipped()) return;
        const Head& primary = c.layout->Primary();
        const int sx = primary.cx / c.scale, sy = primary.cy / c.scale;
        const std::vector<Image> frames = HeadlessFrames(sx, sy, kFrames, kSeed);
        ASSERT_FALSE(frames.empty());

        StartSaver(c.scale, 20, 20);
        if (HasFatalFailure()) return;
        std::optional<TraceEvent> window = TraceEventWith("window", "class", "Vantrel");
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->Int("cx"), sx);
        EXPECT_EQ(window->Int("cy"), sy);

        std::optional<XWindowAttributes> at = SaverWindow();
        ASSERT_TRUE(at.has_value()) << "no override-redirect window is mapped";
        const auto [cx, cy] = RootSize();
        EXPECT_EQ(Geometry(at->x, at->y, at->width, at->height), Geometry(0, 0, cx, cy))
            << "the saver's window does not cover the X screen";

        const std::string name = std::string(c.layout->heads.front().name) + "-" + primary.name + "-scale" +
                                 std::to_string(c.scale);
        // Stopped, the saver sends nothing more: what the server shows once
        // it has drawn what came before is one whole frame, unless the stop
        // fell between two writes of one frame, so up to three are caught.
        Image img;
        size_t best = SIZE_MAX;
        int bestFrame = 0;
        for (int attempt = 0; attempt < 3 && best != 0; ++attempt) {
            if (attempt) SleepMs(150);
            kill(run_->Pid(), SIGSTOP);
            SleepMs(200);
            img = Shot(name);
            kill(run_->Pid(), SIGCONT);
            ASSERT_EQ(img.cx, cx);
            // The frame shown is the headless host's of the same number.
            for (size_t k = 0; k < frames.size(); ++k)
                if (size_t d = DifferFrom(img, primary, frames[k], c.scale); d < best)
                    best = d, bestFrame = static_cast<int>(k) + 1;
        }
        EXPECT_EQ(best, 0u) << "the screen differs from every headless frame; least from frame " << bestFrame << " ("
                            << best << " pixels)";
        EXPECT_EQ(LitOutside(img, primary), 0u) << "the saver draws outside the primary monitor";
        size_t lit = 0;
        for (int y = 0; y < primary.cy; ++y)
            for (int x = 0; x < primary.cx; ++x) lit += img.At(primary.x + x, primary.y + y) != 0;
        EXPECT_GT(lit, static_cast<size_t>(primary.cx * primary.cy / 10)) << "the primary monitor is dark";
        EXPECT_TRUE(run_->Alive());
    }
}

// With the pointer on the other monitor, the input is the saver's: another
// client's grabs are refused; a key or a click there ends an unprotected
// saver, and opens a protected one's prompt on the primary monitor, where
// the right password ends it.
TEST_F(Monitors, InputOnTheOtherMonitorWakesTheSaverAndThePromptShowsOnThePrimary) {
    ASSERT_NO_FATAL_FAILURE(Open(kSideBySide));
    if (IsSkipped()) return;
    const Head& primary = kSideBySide.Primary();
    const Head& other = kSideBySide.heads.front();
    ASSERT_FALSE(other.primary);

    // The prompt as the headless host draws it on a screen of that size.
    Sandbox ref;
    ref.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    RunResult drawn = ref.Run({"--size", std::to_string(primary.cx) + "x" + std::to_string(primary.cy), "--seed",
                               std::to_string(kSeed), "--frames", "200", "--until", "1000000", "/s"},
                              RunOptions().Script(std::string("frames 2\nscreenshot before.png\nkey A\nwindow \"") + program::kPromptCaption +
                                                  "\"\nscreenshot prompt.png\nkey Escape\n"));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::optional<Image> before = ref.ReadPng("before.png"), promptShot = ref.ReadPng("prompt.png");
    ASSERT_TRUE(before && promptShot);
    // The prompt's rectangle: where it changed the screen (the scene stands
    // still while the prompt is up).
    int x0 = promptShot->cx, y0 = promptShot->cy, x1 = 0, y1 = 0;
    for (int y = 0; y < promptShot->cy; ++y)
        for (int x = 0; x < promptShot->cx; ++x)
            if (promptShot->At(x, y) != before->At(x, y)) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            }
    ASSERT_GT(x1 - x0, 100);
    ASSERT_GT(y1 - y0, 50);

    struct Case {
        const char* what;
        std::vector<std::string> xdo;
        bool prompts;
    };
    const Case cases[] = {
        {"a key, unprotected", {"key", "x"}, false},
        {"a click, unprotected", {"click", "1"}, false},
        {"a key, protected", {"key", "x"}, true},
        {"a click, protected", {"click", "1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.WriteFile("trace.jsonl", "");
        box_.WriteFile("Control.Ini", c.prompts ? program::ProtectedIni(program::kStoredAbc) : "");
        const int px = other.x + other.cx / 4, py = other.y + other.cy / 2;
        StartSaver(1, px, py);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Pointer(), std::make_pair(px, py)) << "the pointer left the other monitor";
        ExpectInputHeld();
        ASSERT_EQ(desk_->Xdo(c.xdo), 0);
        if (!c.prompts) {
            RunResult r = run_->Wait(10);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.Count("dialog"), 0u);
            EXPECT_NE(r.Last("exit"), nullptr);
            run_.reset();
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return Traced("\"ev\":\"dialog\",\"id\":200") || !run_->Alive(); }, 10))
            << "no password prompt";
        ASSERT_TRUE(run_->Alive()) << "the saver ended: " << box_.ReadFile(".stderr");
        SleepMs(400);  // drawn and shown
        Image img = Shot(std::string("prompt-") + (c.xdo[0] == "key" ? "key" : "click"));
        EXPECT_EQ(LitOutside(img, primary), 0u) << "the saver draws outside the primary monitor";
        // The prompt's pixels, at the primary monitor's corner, are the
        // headless host's; only the caret may blink between them.
        size_t differ = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) differ += img.At(primary.x + x, primary.y + y) != promptShot->At(x, y);
        const size_t area = static_cast<size_t>(x1 - x0) * (y1 - y0);
        EXPECT_LT(differ, area / 100) << differ << " of the prompt's " << area
                                      << " pixels differ from the headless host's at "
                                      << Geometry(primary.x + x0, primary.y + y0, x1 - x0, y1 - y0);
        ASSERT_EQ(desk_->Xdo({"type", "--delay", "20", kPassword}), 0);
        ASSERT_EQ(desk_->Xdo({"key", "Return"}), 0);
        RunResult r = run_->Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
        run_.reset();
    }
}

// A monitor plugged in while the saver runs makes the X screen larger: the
// window grows over it at once, so the new part shows black, never the
// desktop.  (Xvfb cannot grow past its start size: it starts wide and is
// made narrow before the saver starts.)
TEST_F(Monitors, TheWindowGrowsWithTheXScreen) {
    OpenScreen("1280x480x24");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(ResizeScreen(640, 480));
    StartSaver(1, 20, 20);
    if (HasFatalFailure()) return;
    std::optional<XWindowAttributes> at = SaverWindow();
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(Geometry(at->x, at->y, at->width, at->height), "640x480+0+0");

    // A white window where the new monitor will be: the desktop there.
    Window desktop = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 700, 40, 500, 400, 0, 0, 0xFFFFFF);
    XMapWindow(dpy_, desktop);
    XSync(dpy_, False);
    ASSERT_TRUE(ResizeScreen(1280, 480));
    EXPECT_TRUE(WaitFor([&] {
        at = SaverWindow();
        return at && at->x == 0 && at->y == 0 && at->width == 1280 && at->height == 480;
    }, 5)) << "the saver's window did not grow with the X screen";
    SleepMs(300);
    Image img = Shot("grown");
    const Head left{"LEFT", 0, 0, 640, 480, true};
    EXPECT_EQ(LitOutside(img, left), 0u) << "the added part of the screen is not black";
    size_t lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) lit += img.At(x, y) != 0;
    EXPECT_GT(lit, 640u * 480 / 10) << "the scene is gone from where it was";
    ExpectInputHeld();
    EXPECT_TRUE(run_->Alive());
}

}  // namespace
}  // namespace vt::scenario
