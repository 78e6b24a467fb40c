// The Wayland host on a compositor that offers neither the layer shell nor
// a session lock nor an input inhibitor (weston, as GNOME): a protected
// saver ends with status 5 and names the desktop's own lock; an unprotected
// one and the setup dialog still show, as xdg_toplevel windows, and end on
// a stop signal as the end of the session.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/scenario/run.h"
#include "tests/scenario/shell_util.h"
#include "tests/scenario/wayland_desktop.h"
#include "tests/support/wait.h"

namespace vt::scenario {
namespace {

using vt::test::WaitFor;

class WaylandWithoutHold : public ::testing::Test {
protected:
    void SetUp() override {
        if (!weston_.Ok()) GTEST_SKIP() << weston_.Why();
        ASSERT_TRUE(weston_.StartWeston()) << weston_.Log();
    }

    RunOptions How() const {
        RunOptions how = RunOptions().Headless(false).Timeout(60);
        for (const auto& [k, v] : weston_.Env()) how.Env(k, v);
        how.Env("DISPLAY", "").Env("VANTREL_HOST", "");
        return how;
    }

    WaylandDesktop weston_{{"weston"}};
    Sandbox box_;
};

TEST_F(WaylandWithoutHold, AProtectedSaverEndsWithFiveAndNamesTheDesktopsLock) {
    box_.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
    RunResult r = box_.Run({"/s"}, How());
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("loginctl lock-session"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const TraceEvent* hold = r.First("host-hold");
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(hold->Bool("held"));
    const TraceEvent* stop = r.Last("host-stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->Str("reason"), "input not held");
}

TEST_F(WaylandWithoutHold, AnUnprotectedSaverAndTheSetupDialogShowAsWindows) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {{"the full-screen saver", {"/s"}}, {"the setup dialog", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box_.WriteFile("trace.jsonl", "");
        Running run = box_.Start(c.args, How());
        // The saver's window or the dialog is made.
        EXPECT_TRUE(WaitFor([&] {
            const std::string t = box_.ReadFile("trace.jsonl");
            return !run.Alive() || t.find("\"ev\":\"window\"") != std::string::npos ||
                   t.find("\"ev\":\"dialog\"") != std::string::npos;
        }, 15));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_TRUE(run.Alive()) << box_.ReadFile(".stderr");
        kill(run.Pid(), SIGTERM);
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const TraceEvent* counts = r.Last("host-pixels");
        ASSERT_NE(counts, nullptr);
        EXPECT_GE(counts->Int("commits"), 1) << "nothing was shown";
    }
}

}  // namespace
}  // namespace vt::scenario
