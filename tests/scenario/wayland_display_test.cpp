// The Wayland host on a headless sway: the full-screen saver covers every
// output, the scene on the first pixel for pixel as the headless host draws
// the same frame (seed and size) and black on the others, at scale 1 and at
// the default scale; a key ends an unprotected saver; a protected one shows
// its prompt, refuses a wrong password and ends on the right one; a stop
// signal ends it as the end of the session; the compositor's death ends it
// with status 4.  The Wayland host runs although DISPLAY is set.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <thread>

#include "tests/scenario/run.h"
#include "tests/scenario/headless_frames.h"
#include "tests/scenario/shell_util.h"
#include "tests/scenario/wayland_desktop.h"
#include "tests/support/wait.h"

namespace vt::scenario {
namespace {

using vt::test::Image;
using vt::test::WaitFor;

constexpr int kSeed = 7;
// Headless frames to find the one shown in (the saver is caught well within
// them: 80 frames are 4.3 s at 54 ms a frame).
constexpr int kFrames = 80;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Pixels of `shown` that differ from `frame` enlarged `scale` times at its
// corner, and lit pixels outside it.
size_t DifferFrom(const Image& shown, const Image& frame, int scale) {
    size_t n = 0;
    for (int y = 0; y < shown.cy; ++y)
        for (int x = 0; x < shown.cx; ++x) {
            const bool inside = x < frame.cx * scale && y < frame.cy * scale;
            n += shown.At(x, y) != (inside ? frame.At(x / scale, y / scale) : 0u);
        }
    return n;
}

size_t Lit(const Image& img) {
    size_t n = 0;
    for (uint32_t p : img.pixels) n += p != 0;
    return n;
}

class WaylandHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sway_.Ok()) GTEST_SKIP() << sway_.Why();
        ASSERT_TRUE(sway_.Start()) << sway_.Log();
    }

    // The saver on the compositor; DISPLAY names an X display that is not
    // there, which must not matter in a Wayland session.
    Running StartSaver(const std::vector<std::string>& args) {
        RunOptions how = RunOptions().Headless(false).Timeout(120);
        for (const auto& [k, v] : sway_.Env()) how.Env(k, v);
        how.Env("DISPLAY", ":999").Env("VANTREL_HOST", "");
        return box_.Start(args, how);
    }

    // Waits until the trace has an event `ev` (with the field `key` = `value`).
    bool AwaitTrace(const std::string& ev, const std::string& needle = "") {
        return WaitFor([&] {
            const std::string t = box_.ReadTrace("trace.jsonl");
            size_t at = t.find("\"ev\":\"" + ev + "\"");
            return at != std::string::npos && (needle.empty() || t.find(needle, at) != std::string::npos);
        }, 15);
    }

    // Waits until the saver has drawn its scene on the first output.
    void AwaitScene(Running& run) {
        const std::string first = sway_.Outputs().front();
        bool up = WaitFor([&] {
            if (!run.Alive()) return true;
            auto img = sway_.Grab(first);
            return img && img->CountColor(0x336699) == 0 && Lit(*img) > img->pixels.size() / 10;
        }, 15);
        ASSERT_TRUE(up && run.Alive()) << "the saver did not cover " << first << ": " << box_.ReadFile(".stderr");
    }

    WaylandDesktop sway_;
    Sandbox box_;
};

// Stopped, the saver commits nothing more: each output shows one whole
// frame (one frame is in flight at most), the scene's the headless host's
// frame of the same number; also on an output the compositor scales itself.
TEST_F(WaylandHost, EveryOutputShowsTheHeadlessFrameOrBlack) {
    const std::string second = sway_.AddOutput();
    ASSERT_FALSE(second.empty());
    const std::vector<std::string> outputs = sway_.Outputs();
    ASSERT_EQ(outputs.size(), 2u);
    auto probe = sway_.Grab(outputs[0]);
    ASSERT_TRUE(probe);
    const int ow = probe->cx, oh = probe->cy;
    struct Case {
        const char* name;
        std::vector<std::string> scaleArgs;
        int scale;
        int outputScale = 1;  // the compositor's own (HiDPI): the output's pixels stay ours one for one
    };
    // The default: 2 on an output wider than 1024 and up to 1600 pixels.
    const int defaultScale = ow <= 1024 ? 1 : (ow + 799) / 800;
    const Case cases[] = {{"scale 1", {"--scale", "1"}, 1},
                          {"the default scale", {}, defaultScale},
                          {"the default scale on a HiDPI output", {}, defaultScale, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sway_.Msg("output " + outputs[0] + " scale " + std::to_string(c.outputScale)));
        const int sx = ow / c.scale, sy = oh / c.scale;
        const std::vector<Image> frames = HeadlessFrames(sx, sy, kFrames, kSeed);
        ASSERT_FALSE(frames.empty());
        std::vector<std::string> args = {"--seed", std::to_string(kSeed)};
        args.insert(args.end(), c.scaleArgs.begin(), c.scaleArgs.end());
        args.push_back("/s");
        box_.WriteFile("trace.jsonl", "");
        Running run = StartSaver(args);
        ASSERT_NO_FATAL_FAILURE(AwaitScene(run));
        const TraceEvent* window = nullptr;
        size_t best = SIZE_MAX;
        int bestFrame = 0;
        std::optional<Image> scene, other;
        for (int attempt = 0; attempt < 3 && best != 0; ++attempt) {
            if (attempt) SleepMs(150);
            kill(run.Pid(), SIGSTOP);
            SleepMs(200);
            scene = sway_.Grab(outputs[0]);
            other = sway_.Grab(outputs[1]);
            kill(run.Pid(), SIGCONT);
            ASSERT_TRUE(scene && other);
            ASSERT_EQ(scene->cx, ow);
            for (size_t k = 0; k < frames.size(); ++k)
                if (size_t d = DifferFrom(*scene, frames[k], c.scale); d < best)
                    best = d, bestFrame = static_cast<int>(k) + 1;
        }
        EXPECT_EQ(best, 0u) << "the first output differs from every headless frame; least from frame " << bestFrame
                            << " (" << best << " pixels)";
        EXPECT_GT(Lit(*scene), scene->pixels.size() / 10) << "the first output is dark";
        EXPECT_EQ(Lit(*other), 0u) << "the second output is not black";
        EXPECT_TRUE(run.Alive());
        kill(run.Pid(), SIGTERM);
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
        window = r.First("window");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Int("cx"), sx);
        EXPECT_EQ(window->Int("cy"), sy);
        const TraceEvent* stop = r.Last("host-stop");
        ASSERT_NE(stop, nullptr) << "a stop signal did not end the session";
        EXPECT_EQ(stop->Int("signal"), SIGTERM);
    }
}

TEST_F(WaylandHost, AKeyEndsAnUnprotectedSaver) {
    Running run = StartSaver({"/s"});
    ASSERT_NO_FATAL_FAILURE(AwaitScene(run));
    SleepMs(300);
    ASSERT_TRUE(run.Alive()) << "the saver ended before any input";
    // Shared memory only: no OpenGL behind the surfaces.
    const std::string maps = detail::Slurp("/proc/" + std::to_string(run.Pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    for (const char* lib : {"libGL", "libEGL", "swrast_dri", "llvmpipe", "libgallium"})
        EXPECT_EQ(maps.find(lib), std::string::npos) << lib << " is loaded";
    EXPECT_TRUE(sway_.Key("a"));
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(program::ProgramEnded(r));
    const TraceEvent* counts = r.Last("host-pixels");
    ASSERT_NE(counts, nullptr) << "the Wayland host did not run";
    EXPECT_GT(counts->Int("commits"), 5);
    // Only what changed is damaged: far less than a whole screen a commit.
    const TraceEvent* window = r.First("window");
    ASSERT_NE(window, nullptr);
    EXPECT_LT(counts->Int("damaged"), window->Int("cx") * window->Int("cy") * counts->Int("commits") / 2);
}

// The close rules count in screen pixels, as on X11: a movement of 10 of
// them leaves the saver, one more ends it (enlarged twice, twice as many of
// the output's pixels), and so does a click.  The pointer (a virtual one of
// the test's) is on the output before the saver starts: the saver measures
// from where it is.
TEST_F(WaylandHost, PointerMovementOfMoreThanTenScreenPixelsOrAClickEndsTheSaver) {
    const std::filesystem::path tool = sway_.Copy(VT_WL_POINTER, "vt_wl_pointer");
    ASSERT_FALSE(tool.empty());
    auto probe = sway_.Grab(sway_.Outputs().front());
    ASSERT_TRUE(probe);
    struct Case {
        const char* name;
        int scale, dx, dy;  // dx, dy: the direction; 0, 0: a click
    };
    const Case cases[] = {
        {"to the right", 1, 1, 0}, {"upwards", 1, 0, -1}, {"to the right, enlarged twice", 2, 1, 0}, {"a click", 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path started = sway_.Path("started"), last = sway_.Path("last");
        std::filesystem::remove(started);
        std::filesystem::remove(last);
        std::vector<std::string> steps = {tool.string(), "at", "300", "260", std::to_string(probe->cx),
                                          std::to_string(probe->cy), "until", started.string(), "wait", "200"};
        const bool click = c.dx == 0 && c.dy == 0;
        if (!click) {
            const int ten = 10 * c.scale, one = c.scale;
            steps.insert(steps.end(), {"move", std::to_string(ten * c.dx), std::to_string(ten * c.dy)});
            steps.insert(steps.end(), {"until", last.string(), "move", std::to_string(one * c.dx),
                                       std::to_string(one * c.dy)});
        } else {
            steps.insert(steps.end(), {"until", last.string(), "click"});
        }
        steps.insert(steps.end(), {"wait", "500"});
        sway_.Spawn(steps, "pointer.log");
        SleepMs(500);  // the pointer is in place
        box_.WriteFile("trace.jsonl", "");
        Running run = StartSaver({"--scale", std::to_string(c.scale), "/s"});
        ASSERT_NO_FATAL_FAILURE(AwaitScene(run));
        std::ofstream(started).put('\n');
        SleepMs(1000);
        EXPECT_TRUE(run.Alive()) << (click ? "the saver ended before the click"
                                           : "a movement of 10 screen pixels ended the saver");
        std::ofstream(last).put('\n');
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(program::ProgramEnded(r)) << "the saver did not end";
        SleepMs(600);  // the pointer device is gone
    }
}

// Whether the dialogs of the headless screenshot `shown` (its pixels that
// differ from the bare scene `scene`) are on the output, enlarged `scale`
// times, but for the blinking caret (a column or two).
bool DialogsShow(const Image& grab, const Image& shown, const Image& scene, int scale) {
    int x0 = INT32_MAX, x1 = -1;
    for (int y = 0; y < shown.cy; ++y)
        for (int x = 0; x < shown.cx; ++x)
            if (shown.At(x, y) != scene.At(x, y) && grab.At(x * scale, y * scale) != shown.At(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    return x1 < 0 || x1 - x0 < 2;
}

// The prompt shows as the headless host draws it, a wrong password brings
// the "Invalid password" box and the saver runs on, the right one ends it
// with 0.
TEST_F(WaylandHost, PasswordPromptRefusesAWrongPasswordAndTheRightOneEndsIt) {
    const std::string first = sway_.Outputs().front();
    auto probe = sway_.Grab(first);
    ASSERT_TRUE(probe);
    const int scale = probe->cx <= 1024 ? 1 : (probe->cx + 799) / 800;
    const int sx = probe->cx / scale, sy = probe->cy / scale;
    Sandbox reference;
    reference.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    RunResult h = reference.Run({"--size", std::to_string(sx) + "x" + std::to_string(sy), "--frames", "200",
                                 "--until", "1000000", "/s"},
                                RunOptions().Script(std::string("frames 2\nscreenshot scene.png\nkey A\nwindow \"") +
                                                    program::kPromptCaption +
                                                    "\"\nscreenshot prompt.png\ntype xyz\nkey Enter\n"
                                                    "screenshot box.png\nkey Enter\ntype abc\nkey Enter\n"));
    ASSERT_EQ(h.status, 0) << h.err;
    auto scene = reference.ReadPng("scene.png"), prompt = reference.ReadPng("prompt.png"),
         invalid = reference.ReadPng("box.png");
    ASSERT_TRUE(scene && prompt && invalid);

    box_.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    Running run = StartSaver({"/s"});
    ASSERT_NO_FATAL_FAILURE(AwaitScene(run));
    ASSERT_TRUE(AwaitTrace("host-hold", "\"held\":true")) << box_.ReadFile(".stderr");
    EXPECT_TRUE(sway_.Key("a"));
    auto shows = [&](const Image& shown) {
        return WaitFor([&] {
            auto img = sway_.Grab(first);
            return img && DialogsShow(*img, shown, *scene, scale);
        }, 10);
    };
    EXPECT_TRUE(shows(*prompt)) << "the prompt is not on the output";
    EXPECT_TRUE(sway_.Type("xyz"));
    EXPECT_TRUE(sway_.Key("Return"));
    EXPECT_TRUE(shows(*invalid)) << "the \"Invalid password\" box is not on the output";
    EXPECT_TRUE(run.Alive());
    EXPECT_TRUE(sway_.Key("Return"));
    EXPECT_TRUE(shows(*prompt)) << "the prompt did not come back";
    EXPECT_TRUE(sway_.Type("abc"));
    EXPECT_TRUE(sway_.Key("Return"));
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(program::ProgramEnded(r));
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("caption"), "Invalid password");
    ASSERT_EQ(r.Count("enddialog"), 1u);
    EXPECT_EQ(r.First("enddialog")->Int("result"), 1);
    const TraceEvent* hold = r.First("host-hold");
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->Str("how"), "input-inhibitor");
}

// While another program holds the desktop's input (a saver of another
// Windows directory, so no second instance of this one), the compositor
// refuses the inhibitor: a protected saver ends with 5 and says why.
TEST_F(WaylandHost, AProtectedSaverEndsWithFiveWhenAnotherProgramHoldsTheInput) {
    box_.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    Running holder = StartSaver({"/s"});
    ASSERT_TRUE(AwaitTrace("host-hold", "\"held\":true")) << box_.ReadFile(".stderr");
    Sandbox other;
    other.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    RunOptions how = RunOptions().Headless(false).Timeout(60);
    for (const auto& [k, v] : sway_.Env()) how.Env(k, v);
    RunResult r = other.Run({"/s"}, how);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("another program holds the desktop's input"), std::string::npos) << r.err;
    const TraceEvent* stop = r.Last("host-stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->Str("reason"), "input not held");
    EXPECT_TRUE(holder.Alive()) << "the first saver ended";
}

TEST_F(WaylandHost, TheCompositorsDeathEndsTheRunWithStatusFour) {
    Running run = StartSaver({"/s"});
    ASSERT_NO_FATAL_FAILURE(AwaitScene(run));
    sway_.Kill();
    RunResult r = run.Wait(10);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("connection to the Wayland compositor was lost"), std::string::npos) << r.err;
    const TraceEvent* stop = r.Last("host-stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->Str("reason"), "display lost");
}

// The setup dialog and the windowed saver are windows of their own size.
TEST_F(WaylandHost, SetupDialogAndWindowedSaverAreWindows) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {{"the setup dialog", {}}, {"the windowed saver", {"--window", "--size", "400x300", "/s"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box_.WriteFile("trace.jsonl", "");
        Running run = StartSaver(c.args);
        EXPECT_TRUE(WaitFor([&] { return !run.Alive() || sway_.HasWindow("vantrel"); }, 15))
            << "no window on the compositor";
        EXPECT_TRUE(run.Alive()) << box_.ReadFile(".stderr");
        kill(run.Pid(), SIGTERM);
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// The README's idle launcher on Wayland, as written there (with a timeout of
// one second and the saver's copy and folder where the compositor's user
// reaches them): swayidle starts the saver once the seat is idle, and a key
// ends it.
TEST_F(WaylandHost, SwayidleStartsTheSaverWhenTheSeatIsIdle) {
    WaylandDesktop idle({"swayidle"});
    if (!idle.Ok()) GTEST_SKIP() << idle.Why();
    const std::filesystem::path exe = sway_.Copy(VT_VANTREL, "vantrel");
    const std::filesystem::path windir = sway_.MakeDir("windir");
    ASSERT_FALSE(exe.empty() || windir.empty());
    const std::filesystem::path trace = windir / "trace.jsonl";
    sway_.Spawn({"swayidle", "-w", "timeout", "1",
                 exe.string() + " --windir " + windir.string() + " --trace " + trace.string() + " /s"},
                "swayidle.log");
    auto traced = [&](const std::string& what) {
        return WaitFor([&] { return ReadTraceAt(trace).find(what) != std::string::npos; }, 20);
    };
    ASSERT_TRUE(traced("\"ev\":\"window\"")) << "swayidle did not start the saver: "
                                                 << detail::Slurp(sway_.Path("swayidle.log"));
    ASSERT_TRUE(traced("\"ev\":\"timer\""));
    SleepMs(500);
    EXPECT_TRUE(sway_.Key("a"));
    EXPECT_TRUE(traced("\"ev\":\"exit\",\"status\":0")) << "a key did not end the saver";
}

}  // namespace
}  // namespace vt::scenario
