// vantrel as XScreenSaver runs it, on a real X server (Xvfb on a free display
// number): it draws into the window it is given however the window is named,
// follows the window's new size, ends with status 0 on SIGTERM within a
// second and when the window is destroyed, and enlarges the screen with
// sharp pixels under --scale.  Skipped, with the reason, when Xvfb cannot be
// started.  The last test runs the real xscreensaver daemon (as root through
// setpriv as the user nobody, since the daemon refuses root).
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

// After the test's own headers: Xlib's macros (None, Status) would clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::scenario {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using vt::test::WaitFor;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// One Xvfb for the whole file (each test runs in a process of its own, so
// one a test), with a connection the tests share.
class XServer {
public:
    static XServer& Get() {
        static XServer server;
        return server;
    }
    bool Running() const { return display_ != nullptr; }
    const std::string& Why() const { return why_; }
    const std::string& Name() const { return xvfb_.Name(); }
    Display* Dpy() const { return display_; }

    ~XServer() {
        if (display_) XCloseDisplay(display_);
    }

private:
    XServer() {
        if (!xvfb_.Ok()) {
            why_ = xvfb_.Why();
            return;
        }
        display_ = XOpenDisplay(xvfb_.Name().c_str());
        if (!display_) why_ = "cannot connect to the Xvfb on " + xvfb_.Name();
        else XSetErrorHandler(&IgnoreXError);
    }

    vt::test::Xvfb xvfb_{"800x600x24"};
    Display* display_ = nullptr;
    std::string why_;
};

// The window's pixels as 0x00RRGGBB.
struct Grab {
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * cx + x]; }
    // How many pixels of [x0, x1) x [0, cy) are not black.
    size_t Lit(int x0 = 0, int x1 = -1) const {
        size_t n = 0;
        for (int y = 0; y < cy; ++y)
            for (int x = x0; x < (x1 < 0 ? cx : x1); ++x) n += At(x, y) != 0;
        return n;
    }
};

// A vantrel process started for one test, killed if the test leaves it.
struct Hack {
    pid_t pid = -1;
    std::optional<int> status;
    ~Hack() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Ended() {
        int ws = 0;
        if (!status && waitpid(pid, &ws, WNOHANG) == pid) status = detail::StatusOf(ws);
        return status.has_value();
    }
};

class XScreenSaverMode : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::Get().Running()) GTEST_SKIP() << XServer::Get().Why();
        dpy_ = XServer::Get().Dpy();
    }
    void TearDown() override {
        for (Window w : windows_) XDestroyWindow(dpy_, w);
        if (dpy_) XSync(dpy_, False);
    }

    Window MakeWindow(int cx, int cy) {
        Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, cx, cy, 0, 0, 0);
        XMapWindow(dpy_, w);
        XSync(dpy_, False);
        windows_.push_back(w);
        return w;
    }

    Grab Take(Window w) {
        Grab g;
        XWindowAttributes at{};
        if (!XGetWindowAttributes(dpy_, w, &at)) return g;
        XImage* img = XGetImage(dpy_, w, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
        if (!img) return g;
        g.cx = at.width;
        g.cy = at.height;
        g.px.resize(static_cast<size_t>(g.cx) * g.cy);
        for (int y = 0; y < g.cy; ++y)
            for (int x = 0; x < g.cx; ++x)
                g.px[static_cast<size_t>(y) * g.cx + x] = XGetPixel(img, x, y) & 0xFFFFFF;
        XDestroyImage(img);
        return g;
    }

    // Starts vantrel in the sandbox with DISPLAY set and `env` added.
    void Start(Hack& hack, std::vector<std::string> args, const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> argv{VT_VANTREL, "--windir", box_.Dir().string(), "--trace",
                                      box_.Path("trace.jsonl").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> all = env;
        all["DISPLAY"] = XServer::Get().Name();
        std::error_code ec;
        fs::remove(box_.Path("trace.jsonl"), ec);
        std::fflush(nullptr);
        hack.pid = fork();
        ASSERT_GE(hack.pid, 0);
        if (hack.pid == 0) {
            unsetenv("XSCREENSAVER_WINDOW");
            detail::ExecChild(argv, all, box_.Dir().string(), box_.Path("out.txt").string(),
                              box_.Path("err.txt").string(), 120);
        }
    }

    std::vector<TraceEvent> Trace() const {
        std::vector<TraceEvent> events;
        std::ifstream f(box_.Path("trace.jsonl"));
        for (std::string line; std::getline(f, line);)
            if (auto e = ParseTraceLine(line)) events.push_back(std::move(*e));
        return events;
    }
    // The size of the last screen the trace shows being made.
    std::pair<int64_t, int64_t> ScreenSize() const {
        std::pair<int64_t, int64_t> size{-1, -1};
        for (const TraceEvent& e : Trace())
            if (e.ev == "window") size = {e.Int("cx"), e.Int("cy")};
        return size;
    }

    // Waits until the window shows the scene: a good part of it lit.
    void ExpectDrawn(Window w, Hack& hack, size_t minLit) {
        size_t lit = 0;
        bool drawn = WaitFor([&] {
            lit = Take(w).Lit();
            return lit >= minLit || hack.Ended();
        });
        EXPECT_TRUE(drawn && !hack.Ended()) << "lit " << lit << "; " << box_.ReadFile("err.txt");
        EXPECT_GE(lit, minLit);
    }

    // SIGTERM, as XScreenSaver ends a screen saver: status 0 within a second.
    void ExpectEndsOnSigterm(Hack& hack) {
        ASSERT_FALSE(hack.Ended()) << box_.ReadFile("err.txt");
        kill(hack.pid, SIGTERM);
        auto sent = Clock::now();
        WaitFor([&] { return hack.Ended(); }, 10);
        double took = std::chrono::duration<double>(Clock::now() - sent).count();
        ASSERT_TRUE(hack.status.has_value()) << "still running after SIGTERM";
        EXPECT_LT(took, 1.0) << "the promise to XScreenSaver is one second";
        EXPECT_EQ(*hack.status, 0) << box_.ReadFile("err.txt");
        std::vector<TraceEvent> t = Trace();
        ASSERT_GE(t.size(), 2u);
        EXPECT_EQ(t[t.size() - 2].ev, "host-stop");
        EXPECT_EQ(t[t.size() - 2].Int("signal"), SIGTERM);
        EXPECT_EQ(t.back().ev, "exit");
        EXPECT_EQ(t.back().Int("status"), 0);
    }

    Display* dpy_ = nullptr;
    std::vector<Window> windows_;
    Sandbox box_;
};

std::string Hex(Window w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(w));
    return buf;
}

// Each way XScreenSaver (old and new) names the window.
TEST_F(XScreenSaverMode, DrawsIntoTheGivenWindowAndEndsOnSigterm) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool viaEnvironment;
        bool decimal;
    };
    const Case cases[] = {
        {"--window-id hex", {"--window-id"}, false, false},
        {"-window-id decimal", {"-window-id"}, false, true},
        {"--root with $XSCREENSAVER_WINDOW", {"--root"}, true, false},
        {"-root with $XSCREENSAVER_WINDOW decimal", {"-root"}, true, true},
        {"$XSCREENSAVER_WINDOW alone", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w = MakeWindow(320, 240);
        std::string id = c.decimal ? std::to_string(w) : Hex(w);
        std::vector<std::string> args = c.args;
        std::map<std::string, std::string> env;
        if (c.viaEnvironment) env["XSCREENSAVER_WINDOW"] = id;
        else args.push_back(id);
        Hack hack;
        Start(hack, args, env);
        // The mountains alone fill more than a tenth of the window.
        ExpectDrawn(w, hack, 320 * 240 / 10);
        EXPECT_EQ(ScreenSize(), std::make_pair(int64_t{320}, int64_t{240}));
        ExpectEndsOnSigterm(hack);
    }
}

// Regression: a FIFO named Control.Ini hung the start in open(2) for ever.
// It now reads as no file: the scene draws and SIGTERM still ends the run.
TEST_F(XScreenSaverMode, FifoProfileNeitherHangsNorStopsSigterm) {
    ASSERT_EQ(mkfifo(box_.Path("Control.Ini").c_str(), 0644), 0);
    Window w = MakeWindow(320, 240);
    Hack hack;
    Start(hack, {"--window-id", Hex(w)});
    ExpectDrawn(w, hack, 320 * 240 / 10);
    ExpectEndsOnSigterm(hack);
    EXPECT_TRUE(fs::is_fifo(box_.Path("Control.Ini")));
}

// The X11 host follows a resize through the restart (platform/hosts/resize_restart.h).
TEST_F(XScreenSaverMode, FollowsTheWindowsNewSize) {
    {
        Window w = MakeWindow(320, 240);
        Hack hack;
        Start(hack, {"--window-id", Hex(w)}, {{"VANTREL_HOST", "x11"}});
        ExpectDrawn(w, hack, 320 * 240 / 10);
        pid_t before = hack.pid;
        XResizeWindow(dpy_, w, 480, 360);
        XSync(dpy_, False);
        // The same process starts itself again on a screen of the new size.
        EXPECT_TRUE(WaitFor([&] { return ScreenSize() == std::make_pair(int64_t{480}, int64_t{360}) || hack.Ended(); }))
            << box_.ReadFile("err.txt");
        EXPECT_EQ(ScreenSize(), std::make_pair(int64_t{480}, int64_t{360}));
        EXPECT_EQ(hack.pid, before);
        // The band of mountains reaches across the new width, right of the old.
        size_t lit = 0;
        EXPECT_TRUE(WaitFor([&] {
            Grab g = Take(w);
            lit = g.cx == 480 ? g.Lit(320, 480) : 0;
            return lit > 160 * 360 / 10;
        })) << "lit right of the old size: " << lit;
        ExpectEndsOnSigterm(hack);
    }
}

TEST_F(XScreenSaverMode, EndsWhenTheWindowIsDestroyed) {
    Window w = MakeWindow(320, 240);
    Hack hack;
    Start(hack, {"--window-id", Hex(w)});
    ExpectDrawn(w, hack, 320 * 240 / 10);
    XDestroyWindow(dpy_, w);
    XSync(dpy_, False);
    windows_.clear();
    EXPECT_TRUE(WaitFor([&] { return hack.Ended(); }, 10)) << "still running without its window";
    ASSERT_TRUE(hack.status.has_value());
    EXPECT_EQ(*hack.status, 0) << box_.ReadFile("err.txt");
    std::vector<TraceEvent> t = Trace();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2].ev, "host-stop");
    EXPECT_EQ(t[t.size() - 2].Str("reason"), "window gone");
}

// The screen is the window over the scale, each of its pixels a sharp block.
TEST_F(XScreenSaverMode, ScaleEnlargesWithSharpPixels) {
    struct Case {
        int cx, cy;
        std::vector<std::string> extra;
        int64_t screenCx, screenCy;
        int blocks;  // the block size to check in the window, 0 for none
    };
    const Case cases[] = {
        {640, 480, {"--scale", "2"}, 320, 240, 2},
        {600, 450, {"--scale", "3"}, 200, 150, 3},
        {641, 481, {"--scale", "2"}, 320, 240, 0},  // the odd column and row stay black
        {2600, 300, {}, 650, 75, 0},                // wider than 1024: the smallest N to 800 or less
        {1600, 300, {}, 800, 150, 0},
        {1024, 300, {}, 1024, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
        Window w = MakeWindow(c.cx, c.cy);
        std::vector<std::string> args = c.extra;
        args.insert(args.end(), {"--window-id", Hex(w)});
        Hack hack;
        Start(hack, args);
        EXPECT_TRUE(WaitFor([&] { return ScreenSize().first > 0 || hack.Ended(); })) << box_.ReadFile("err.txt");
        EXPECT_EQ(ScreenSize(), std::make_pair(c.screenCx, c.screenCy));
        if (c.blocks) {
            ExpectDrawn(w, hack, static_cast<size_t>(c.cx) * c.cy / 10);
            Grab g = Take(w);
            ASSERT_EQ(g.cx, c.cx);
            size_t uneven = 0;
            for (int y = 0; y + c.blocks <= g.cy; y += c.blocks)
                for (int x = 0; x + c.blocks <= g.cx; x += c.blocks)
                    for (int k = 0; k < c.blocks * c.blocks; ++k)
                        uneven += g.At(x + k % c.blocks, y + k / c.blocks) != g.At(x, y);
            EXPECT_EQ(uneven, 0u) << "pixels inside a block differ";
        }
        ExpectEndsOnSigterm(hack);
    }
}

// Run by hand with no window given, it draws in a window of its own, where
// q and Escape end it, as in other hacks (keys reach nothing else).
TEST_F(XScreenSaverMode, QAndEscapeEndItInItsOwnWindow) {
    if (RunCommand({"sh", "-c", "command -v xdotool"}) != 0) GTEST_SKIP() << "xdotool is not installed";
    std::map<std::string, std::string> env{{"DISPLAY", XServer::Get().Name()}};
    for (const char* key : {"q", "Escape"}) {
        SCOPED_TRACE(key);
        Hack hack;
        Start(hack, {"--setting-bears", "2", "--size", "320x240"});
        std::string id;
        ASSERT_TRUE(WaitFor([&] {
            return hack.Ended() ||
                   (RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^Vantrel$"}, env, &id, 10) == 0 &&
                    !id.empty());
        })) << box_.ReadFile("err.txt");
        ASSERT_FALSE(hack.Ended()) << box_.ReadFile("err.txt");
        id = id.substr(0, id.find('\n'));
        // Without a window manager the keyboard follows the pointer.
        RunCommand({"xdotool", "mousemove", "--window", id, "100", "100"}, env);
        RunCommand({"xdotool", "key", "x"}, env);  // any other key does nothing
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(hack.Ended());
        RunCommand({"xdotool", "key", key}, env);
        EXPECT_TRUE(WaitFor([&] { return hack.Ended(); }, 10));
        ASSERT_TRUE(hack.status.has_value());
        EXPECT_EQ(*hack.status, 0) << box_.ReadFile("err.txt");
        std::vector<TraceEvent> t = Trace();
        ASSERT_GE(t.size(), 2u);
        EXPECT_EQ(t[t.size() - 2].ev, "host-stop");
        EXPECT_EQ(t[t.size() - 2].Str("reason"), "key");
    }
}

TEST_F(XScreenSaverMode, AWindowThatDoesNotExistIsRefused) {
    Hack hack;
    Start(hack, {"--window-id", "0x7ffffff0"});
    EXPECT_TRUE(WaitFor([&] { return hack.Ended(); }));
    ASSERT_TRUE(hack.status.has_value());
    EXPECT_EQ(*hack.status, 2);
    EXPECT_NE(box_.ReadFile("err.txt").find("cannot draw into the X window 0x7ffffff0"), std::string::npos)
        << box_.ReadFile("err.txt");
}

// The real daemon: it refuses to run as root, so this runs only for an
// ordinary user with xscreensaver installed.  Its programs list names this
// build's binary; activating it must put the scene on the screen.
// xscreensaver refuses to run as root, so as root (in CI) the daemon runs as
// the unprivileged user nobody through setpriv, owning the test's folder.
TEST_F(XScreenSaverMode, TheRealDaemonRunsIt) {
    if (RunCommand({"sh", "-c", "command -v xscreensaver && command -v xscreensaver-command"}) != 0)
        GTEST_SKIP() << "xscreensaver is not installed";
    const bool asRoot = geteuid() == 0;
    std::vector<std::string> asUser;
    if (asRoot) {
        if (RunCommand({"sh", "-c", "command -v setpriv && id nobody"}) != 0)
            GTEST_SKIP() << "as root the daemon needs setpriv and the user nobody";
        asUser = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    }
    fs::path home = box_.Path("home");
    fs::create_directories(home);
    std::ofstream(home / ".xscreensaver") << "mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\n"
                                          << "splash: False\nfade: False\nunfade: False\n"
                                          << "programs: \"Vantrel\" " << VT_VANTREL << " --windir "
                                          << box_.Dir().string() << " --root \\n\n";
    std::map<std::string, std::string> env{{"HOME", home.string()}, {"DISPLAY", XServer::Get().Name()}};
    if (asRoot) {
        // The daemon and the hack it starts write their settings, lock and
        // logs here.
        std::string out;
        ASSERT_EQ(RunCommand({"id", "-u", "nobody"}, {}, &out), 0);
        uid_t uid = static_cast<uid_t>(std::stoul(out));
        ASSERT_EQ(RunCommand({"id", "-g", "nobody"}, {}, &out), 0);
        gid_t gid = static_cast<gid_t>(std::stoul(out));
        for (const auto& e : fs::recursive_directory_iterator(box_.Dir()))
            ASSERT_EQ(lchown(e.path().c_str(), uid, gid), 0) << e.path();
        ASSERT_EQ(chown(box_.Dir().c_str(), uid, gid), 0);
    }
    std::vector<std::string> command = asUser;
    command.insert(command.end(), {"xscreensaver", "-no-splash"});
    std::fflush(nullptr);
    pid_t daemon = fork();
    ASSERT_GE(daemon, 0);
    if (daemon == 0)
        detail::ExecChild(command, env, box_.Dir().string(), box_.Path("xss.out").string(),
                          box_.Path("xss.err").string(), 120);
    Hack guard;  // kills the daemon however the test ends
    guard.pid = daemon;
    bool active = WaitFor([&] {
        return RunCommand({"xscreensaver-command", "-activate"}, env) == 0 || guard.Ended();
    });
    ASSERT_TRUE(active && !guard.Ended()) << box_.ReadFile("xss.err");
    Window root = DefaultRootWindow(dpy_);
    size_t lit = 0;
    EXPECT_TRUE(WaitFor([&] {
        lit = Take(root).Lit();
        return lit > 800 * 600 / 10;
    })) << "lit " << lit << "; " << box_.ReadFile("xss.err");
    RunCommand({"xscreensaver-command", "-exit"}, env);
    WaitFor([&] { return guard.Ended(); }, 10);
}

}  // namespace
}  // namespace vt::scenario
