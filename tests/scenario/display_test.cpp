// The display host on a real X server: an Xvfb server of the test's own,
// driven with xdotool.  The saver draws frames and ends on a key or on a
// pointer movement of more than 10 pixels; the password prompt and its
// "Invalid password" box appear on the screen as in the headless host; the
// setup dialog shows pixel for pixel as the headless host draws it and takes
// clicks; the window surface is never backed by OpenGL.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenario/shell_util.h"
#include "tests/scenario/xscreen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vt::scenario::program {
namespace {

using namespace std::chrono_literals;

const int kScreenW = 1024, kScreenH = 768;

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (!dir.empty() && access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

using vt::test::WaitFor;

size_t DiffCount(const Image& a, const Image& b) {
    if (a.cx != b.cx || a.cy != b.cy) return a.pixels.size() + b.pixels.size();
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

struct Rect {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    int Width() const { return Empty() ? 0 : x1 - x0; }
};

// Where two same-sized images differ, within `within` (all of it if empty).
Rect DiffRect(const Image& a, const Image& b, Rect within = {}) {
    if (within.Empty()) within = Rect{0, 0, a.cx, a.cy};
    Rect d;
    for (int y = within.y0; y < within.y1; ++y)
        for (int x = within.x0; x < within.x1; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
                d.x1 = std::max(d.x1, x + 1), d.y1 = std::max(d.y1, y + 1);
            }
    return d;
}

// Dialogs on the X screen show as in the headless screenshot `shown`: every
// pixel where `shown` differs from the bare scene `scene` (the dialogs'
// pixels; the scene around them moves on in real time) is the same on the X
// screen but, at most, the blinking caret (a column of a pixel or two).
Rect DialogDiff(const Image& x, const Image& shown, const Image& scene) {
    Rect d;
    for (int py = 0; py < shown.cy; ++py)
        for (int px = 0; px < shown.cx; ++px)
            if (shown.At(px, py) != scene.At(px, py) && x.At(px, py) != shown.At(px, py)) {
                d.x0 = std::min(d.x0, px), d.y0 = std::min(d.y0, py);
                d.x1 = std::max(d.x1, px + 1), d.y1 = std::max(d.y1, py + 1);
            }
    return d;
}
bool SameDialogs(const Image& x, const Image& shown, const Image& scene) {
    return DialogDiff(x, shown, scene).Width() <= 2;
}
std::string Describe(const Rect& d) {
    if (d.Empty()) return "nowhere";
    return "x " + std::to_string(d.x0) + ".." + std::to_string(d.x1) + " y " + std::to_string(d.y0) + ".." +
           std::to_string(d.y1);
}

class RealDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (tools/deps.sh installs the package xvfb)";
        ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is not installed (tools/deps.sh installs it)";
        StartServer();
    }

    void TearDown() override {
        screen_.reset();
        xvfb_.reset();
    }

    // An Xvfb server of its own, with a white root window.  The fixture
    // keeps a connection open for its captures, which also keeps the server
    // from resetting (and putting the pointer back in the middle) whenever
    // xdotool disconnects.
    void StartServer() {
        xvfb_.emplace("1024x768x24", std::vector<std::string>{"-noreset", "-wr"});
        ASSERT_TRUE(xvfb_->Ok()) << "no Xvfb server could be started: " << xvfb_->Why();
        display_ = xvfb_->Name();
        WaitFor([&] { return static_cast<bool>(screen_ = XScreen::Open(display_)); }, 10);
        ASSERT_TRUE(screen_) << "cannot connect to the Xvfb on " << display_;
        ASSERT_EQ(screen_->Width(), kScreenW);
        ASSERT_EQ(screen_->Height(), kScreenH);
    }

    // The default host on a display: the X11 host.
    std::map<std::string, std::string> Env() const { return {{"DISPLAY", display_}}; }

    // xdotool with these arguments; its output in `out` when given.
    void Xdo(std::vector<std::string> args, std::string* out = nullptr) const {
        args.insert(args.begin(), "xdotool");
        std::string text;
        int status = RunCommand(args, Env(), &text, 10);
        if (out) *out = text;
        std::string line;
        for (const std::string& a : args) line += a + " ";
        EXPECT_EQ(status, 0) << line << "-> " << text;
    }

    std::string PointerAt() const {
        std::string out;
        Xdo({"getmouselocation"}, &out);
        return out.substr(0, out.find(" screen"));
    }

    // Whether a window with exactly this title is on the display.
    bool WindowTitled(const std::string& title) const {
        std::string out;
        int status = RunCommand({"xdotool", "search", "--name", "^" + title + "$"}, Env(), &out, 10);
        return status == 0 && !out.empty();
    }

    Running StartVantrel(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& extraEnv = {}) {
        RunOptions how = RunOptions().Headless(false).Timeout(60);
        for (const auto& [k, v] : Env()) how.Env(k, v);
        for (const auto& [k, v] : extraEnv) how.Env(k, v);
        return box_.Start(args, how);
    }

    // The setup dialog's window once it is on the display (its X id), or
    // "" when it did not come up.
    std::string AwaitSetupWindow(Running& run) const {
        std::string id;
        bool up = WaitFor([&] {
            return !run.Alive() ||
                   (RunCommand({"xdotool", "search", "--name", "Screen-Saver Setup"}, Env(), &id, 10) == 0 && !id.empty());
        }, 15);
        return up && run.Alive() ? id.substr(0, id.find('\n')) : std::string();
    }

    struct Geometry {
        int x = -1, y = -1, cx = 0, cy = 0;
    };
    Geometry WindowGeometry(const std::string& id) const {
        std::string shell;
        Xdo({"getwindowgeometry", "--shell", id}, &shell);
        Geometry g;
        std::istringstream lines(shell);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
            if (line.rfind("WIDTH=", 0) == 0) g.cx = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) g.cy = std::stoi(line.substr(7));
        }
        return g;
    }

    Image Shot() const {
        auto img = screen_->Capture();
        if (!img) throw std::runtime_error("XGetImage failed");
        return *img;
    }

    // Waits until the saver covers the screen and draws: most of the screen
    // changed from what it showed before the start (the server's white root
    // window; the saver's night is mostly dark).
    void AwaitSaver(Running& run, const Image& before) {
        bool up = WaitFor([&] { return !run.Alive() || DiffCount(Shot(), before) > before.pixels.size() / 2; }, 15);
        ASSERT_TRUE(up && run.Alive()) << "the saver did not cover the screen (" << DiffCount(Shot(), before)
                                       << " pixels changed, " << (run.Alive() ? "running" : "ended")
                                       << "): " << box_.ReadFile(".stderr");
    }

    Sandbox box_;
    std::string display_;
    std::optional<vt::test::Xvfb> xvfb_;
    std::unique_ptr<XScreen> screen_;
};

TEST_F(RealDisplay, SaverCoversTheScreenDrawsFramesAndAKeyEndsIt) {
    Image before = Shot();
    Running run = StartVantrel({"/s"});
    ASSERT_NO_FATAL_FAILURE(AwaitSaver(run, before));
    Image first = Shot();
    std::this_thread::sleep_for(1s);
    Image second = Shot();
    EXPECT_GT(DiffCount(first, second), 50u) << "the screen did not change over a second";
    EXPECT_TRUE(run.Alive());

    Xdo({"key", "a"});
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ProgramEnded(r));
    const TraceEvent* w = r.First("window");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Int("cx"), kScreenW);
    EXPECT_EQ(w->Int("cy"), kScreenH);
}

// The pointer is put somewhere other than the middle before the start: the
// saver measures from where it really is (a host that started USER's pointer
// in the middle ended the saver on the first motion).
TEST_F(RealDisplay, PointerMovementOfMoreThanTenPixelsEndsTheSaver) {
    struct {
        int dx, dy;
    } rows[] = {{1, 0}, {0, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE("direction " + std::to_string(row.dx) + "," + std::to_string(row.dy));
        const int x0 = 300, y0 = 260;
        Xdo({"mousemove", std::to_string(x0), std::to_string(y0)});
        Image before = Shot();
        Running run = StartVantrel({"/s"});
        ASSERT_NO_FATAL_FAILURE(AwaitSaver(run, before));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(run.Alive()) << "the window appearing under the pointer ended the saver";

        std::string x10 = std::to_string(x0 + 10 * row.dx), y10 = std::to_string(y0 + 10 * row.dy);
        Xdo({"mousemove", x10, y10});
        EXPECT_EQ(PointerAt(), "x:" + x10 + " y:" + y10);
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(run.Alive()) << "a movement of 10 pixels ended the saver";

        std::string x11 = std::to_string(x0 + 11 * row.dx), y11 = std::to_string(y0 + 11 * row.dy);
        Xdo({"mousemove", x11, y11});
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ProgramEnded(r)) << "a movement of 11 pixels did not end the saver";
    }
}

// The X11 host loads no OpenGL, and it is the one that runs on the display.
TEST_F(RealDisplay, WindowSurfaceIsNeverBackedByOpenGL) {
    Image before = Shot();
    Running run = StartVantrel({"/s"}, {{"VANTREL_HOST", "x11"}});
    ASSERT_NO_FATAL_FAILURE(AwaitSaver(run, before));
    std::string maps = detail::Slurp("/proc/" + std::to_string(run.Pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    for (const char* lib : {"libGL", "libEGL", "swrast_dri", "llvmpipe", "libgallium"})
        EXPECT_EQ(maps.find(lib), std::string::npos) << lib << " is loaded";
    Xdo({"key", "Escape"});
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0);
    const TraceEvent* counts = r.Last("host-pixels");
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->Has("moves")) << "the X11 host did not run";
}

TEST_F(RealDisplay, PasswordPromptAndInvalidPasswordBoxShowAsInTheHeadlessHost) {
    // What the headless host shows at each step, on a screen of the same size.
    Sandbox reference;
    reference.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult h = reference.Run({"--size", "1024x768", "--frames", "200", "--until", "1000000", "/s"},
                                RunOptions().Script("frames 2\nscreenshot scene.png\nkey A\n"
                                                 "window \"Screen Saver Password\"\nscreenshot prompt.png\n"
                                                 "type xyz\nkey Enter\nscreenshot box.png\n"
                                                 "key Enter\ntype abc\nkey Enter\n"));
    ASSERT_EQ(h.status, 0) << h.err;
    auto scene = reference.ReadPng("scene.png"), prompt = reference.ReadPng("prompt.png"),
         invalid = reference.ReadPng("box.png");
    ASSERT_TRUE(scene && prompt && invalid);
    ASSERT_GT(DiffRect(*scene, *prompt).Width(), 100);
    ASSERT_GT(DiffRect(*prompt, *invalid).Width(), 100);

    box_.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    Image before = Shot();
    Running run = StartVantrel({"/s"});
    ASSERT_NO_FATAL_FAILURE(AwaitSaver(run, before));

    Xdo({"key", "a"});
    EXPECT_TRUE(WaitFor([&] { return SameDialogs(Shot(), *prompt, *scene); }, 10))
        << "the prompt is not on the screen; it differs in " << Describe(DialogDiff(Shot(), *prompt, *scene));
    EXPECT_TRUE(WindowTitled("Screen Saver Password"));

    Xdo({"type", "xyz"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return SameDialogs(Shot(), *invalid, *scene); }, 10))
        << "the \"Invalid password\" box is not on the screen; it differs in "
        << Describe(DialogDiff(Shot(), *invalid, *scene));
    EXPECT_TRUE(WindowTitled("Invalid password"));
    EXPECT_TRUE(run.Alive());

    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return WindowTitled("Screen Saver Password"); }, 10));
    Xdo({"type", "abc"});
    Xdo({"key", "Return"});
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ProgramEnded(r));
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("caption"), "Invalid password");
    ASSERT_EQ(r.Count("enddialog"), 1u);
    EXPECT_EQ(r.First("enddialog")->Int("result"), 1);
}

// The setup dialog in its window: the same pixels as the headless host's
// screen of the same size; a click on the Number scroll bar's right arrow
// and one on OK write the same profile as the same clicks in the headless
// host.
TEST_F(RealDisplay, SetupDialogIsTheHeadlessOnePixelForPixelAndTakesClicks) {
    // Window coordinates of the polar bears' Number scroll bar's right arrow
    // and of OK on the 640x480 setup screen.
    const int arrowX = 279, arrowY = 231, okX = 545, okY = 218;
    Sandbox reference;
    RunResult h = reference.Run({"--size", "640x480"},
                                RunOptions().Script(std::string("window \"") + kSetupCaption + "\"\nscreenshot setup.png\n" +
                                                 "click left " + std::to_string(arrowX) + " " + std::to_string(arrowY) +
                                                 "\nclick left " + std::to_string(okX) + " " + std::to_string(okY) + "\n"));
    ASSERT_EQ(h.status, 0) << h.err;
    auto setup = reference.ReadPng("setup.png");
    ASSERT_TRUE(setup);
    const std::string headlessIni = reference.ReadFile("Control.Ini");
    ASSERT_EQ(IniValue(headlessIni, "Screen Saver.Vantrel", "Bears"), "2") << "the clicks missed in the headless host";

    Xdo({"mousemove", "5", "5"});  // away from the window, so no pointer lies over it
    Running run = StartVantrel({"--size", "640x480"});
    const std::string id = AwaitSetupWindow(run);
    ASSERT_FALSE(id.empty()) << "no setup window: " << box_.ReadFile(".stderr");
    const Geometry g = WindowGeometry(id);
    const int wx = g.x, wy = g.y, ww = g.cx, wh = g.cy;
    ASSERT_EQ(ww, 640);
    ASSERT_EQ(wh, 480);
    ASSERT_TRUE(wx >= 0 && wy >= 0 && wx + ww <= kScreenW && wy + wh <= kScreenH) << wx << "," << wy;

    auto window = [&] { return *screen_->Capture(wx, wy, ww, wh); };
    bool same = WaitFor([&] { return DiffCount(window(), *setup) == 0; }, 10);
    Image shown = window();
    Rect d = DiffRect(shown, *setup);
    EXPECT_TRUE(same) << DiffCount(shown, *setup) << " pixels differ, within " << Describe(d);

    Xdo({"mousemove", std::to_string(wx + arrowX), std::to_string(wy + arrowY), "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return DiffCount(window(), *setup) != 0; }, 5)) << "the click changed nothing";
    Xdo({"mousemove", std::to_string(wx + okX), std::to_string(wy + okY), "click", "1"});
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box_.ReadFile("Control.Ini"), headlessIni);
}

// A window that changes size keeps showing the screen: enlarged, it shows
// the dialog scaled; back at its size, pixel for pixel again.
TEST_F(RealDisplay, WindowThatChangesSizeKeepsShowingTheScreen) {
    Sandbox reference;
    RunResult h = reference.Run({"--size", "640x480"},
                                RunOptions().Script(std::string("window \"") + kSetupCaption + "\"\nscreenshot setup.png\n"));
    ASSERT_EQ(h.status, 0) << h.err;
    auto setup = reference.ReadPng("setup.png");
    ASSERT_TRUE(setup);

    Xdo({"mousemove", "5", "5"});
    Running run = StartVantrel({"--size", "640x480"});
    const std::string id = AwaitSetupWindow(run);
    ASSERT_FALSE(id.empty()) << "no setup window: " << box_.ReadFile(".stderr");
    const Geometry g = WindowGeometry(id);
    auto window = [&](int cx, int cy) { return *screen_->Capture(g.x, g.y, cx, cy); };
    ASSERT_TRUE(WaitFor([&] { return DiffCount(window(640, 480), *setup) == 0; }, 10));

    const int bw = 800, bh = 600;
    ASSERT_TRUE(g.x + bw <= kScreenW && g.y + bh <= kScreenH) << g.x << "," << g.y;
    Xdo({"windowsize", id, std::to_string(bw), std::to_string(bh)});
    // Enlarged: nearly every point of a grid over the dialog's screen is
    // found at its scaled place (scaling may round an edge a pixel over).
    auto scaledMatches = [&] {
        Image shown = window(bw, bh);
        int match = 0;
        for (int j = 0; j < 24; ++j)
            for (int i = 0; i < 32; ++i) {
                const int x = i * 20 + 10, y = j * 20 + 10;
                match += shown.At(x * bw / 640, y * bh / 480) == setup->At(x, y);
            }
        return match;
    };
    EXPECT_TRUE(WaitFor([&] { return scaledMatches() >= 32 * 24 * 9 / 10; }, 10))
        << "the enlarged window does not show the screen scaled: " << scaledMatches() << " of 768 points";
    EXPECT_TRUE(run.Alive()) << box_.ReadFile(".stderr");

    Xdo({"windowsize", id, "640", "480"});
    EXPECT_TRUE(WaitFor([&] { return DiffCount(window(640, 480), *setup) == 0; }, 10))
        << DiffCount(window(640, 480), *setup) << " pixels differ after the window's size came back";
    // Escape cancels the dialog; with no window manager the keyboard
    // follows the pointer.
    Xdo({"mousemove", std::to_string(g.x + 320), std::to_string(g.y + 10), "key", "Escape"});
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace vt::scenario::program
