// Honest ends: SIGTERM, SIGINT and SIGHUP end every mode as the end of the
// session (WM_QUERYENDSESSION and WM_ENDSESSION to the top-level windows,
// status 0, "host-stop" with the signal, "exit", the instance lock free),
// also while a dialog is up or start-up is held up; no display means status
// 2; a protected saver on X11 in a Wayland session says it cannot protect
// the desktop; no core files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vt::scenario {
namespace {

using vt::test::WaitFor;
using vt::test::Xvfb;

const char kSetup[] = "Korvella Vantrel\xC2\xAE Screen-Saver Setup";
const char kProtected[] = "[ScreenSaver]\r\nPassword=SECRET\r\n[Screen Saver.Vantrel]\r\nPWProtected=1\r\n";

// The end of a run ended by `sig`: status 0, the windows asked in z-order
// before the stop, the stop naming the signal, then the exit.
void ExpectSessionEnd(const RunResult& r, int sig) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.signaled);
    ASSERT_GE(r.trace.size(), 2u) << r.err;
    const TraceEvent& stop = r.trace[r.trace.size() - 2];
    const TraceEvent& exit = r.trace.back();
    EXPECT_EQ(stop.ev, "host-stop") << stop.line;
    EXPECT_EQ(stop.Int("signal"), sig) << stop.line;
    EXPECT_EQ(exit.ev, "exit");
    EXPECT_EQ(exit.Int("status"), 0);
}

std::vector<std::string> AskedTitles(const RunResult& r) {
    std::vector<std::string> titles;
    for (const TraceEvent* e : r.Events("endsession")) {
        EXPECT_TRUE(e->Bool("query")) << e->line;
        titles.push_back(e->Str("title"));
    }
    return titles;
}

// A signal in each state of the program, raised by the script at a known
// moment: the same handler and pipe as a signal from outside.
TEST(SessionEnd, EverySignalInEveryStateEndsTheSession) {
    struct Case {
        const char* name;
        const char* profile;
        std::vector<std::string> args;
        std::string script;
        int sig;
        std::vector<std::string> titles;  // asked, top first
    } const cases[] = {
        {"saver", "", {"/s"}, "frames 5\nsignal TERM\n", SIGTERM, {"Vantrel"}},
        {"password prompt", kProtected, {"/s"},
         "frames 3\nmove 20 20\nwindow \"Screen Saver Password\"\nsignal INT\n", SIGINT,
         {"Screen Saver Password", "Vantrel"}},
        {"setup dialog", "", {}, std::string("window \"") + kSetup + "\"\nsignal HUP\n", SIGHUP, {kSetup}},
        {"change-password dialog", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n", {},
         std::string("window \"") + kSetup + "\"\nkey Alt+W\nwindow \"Change Password\"\nsignal TERM\n", SIGTERM,
         {"Change Password", kSetup}},
        {"low-resource notice", "", {"/l"}, "frames 2\nsignal HUP\n", SIGHUP, {"Vantrel"}},
        // Lines the end of the session leaves unrun do not fail the run.
        {"script lines left", "", {"/s"}, "frames 2\nsignal TERM\nwindow \"Nothing\"\nkey A\n", SIGTERM, {"Vantrel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        if (*c.profile) box.WriteFile("Control.Ini", c.profile);
        RunResult r = box.Run(c.args, RunOptions().Script(c.script));
        ExpectSessionEnd(r, c.sig);
        std::vector<std::string> titles = AskedTitles(r);
        // Windows of the platform's own (a desktop's) may follow; the
        // program's come first, from the top.
        ASSERT_GE(titles.size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(titles[i], c.titles[i]);
        // Nothing was saved on the way out, and the prompt's typed text never
        // reached the trace.
        EXPECT_EQ(r.Count("profile"), 0u);
        EXPECT_EQ(box.Exists("Control.Ini") ? box.ReadFile("Control.Ini") : "", c.profile);
    }
}

// Real signals from outside a run that is drawing frames, and the instance
// lock free afterwards (the next saver runs rather than exiting 1).
TEST(SessionEnd, SignalsFromOutsideEndALongRun) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        Sandbox box;
        Running run = box.Start({"--until", "4000000000", "/s"}, RunOptions());
        ASSERT_TRUE(WaitFor([&] { return box.Exists("trace.jsonl") && box.ReadFile("trace.jsonl").find("\"timer\"") != std::string::npos; }, 20));
        ASSERT_TRUE(run.Alive());
        kill(run.Pid(), sig);
        RunResult r = run.Wait(10);
        ExpectSessionEnd(r, sig);
        EXPECT_EQ(AskedTitles(r).at(0), "Vantrel");
        RunResult next = box.Run({"--frames", "2", "/s"});
        EXPECT_EQ(next.status, 0) << next.err;
    }
}

// A profile that is a FIFO with no writer is read as empty, never waited
// on, and a signal then ends the run with the same trace.  The run is kept
// going by a virtual clock that ends far off: at its default end a headless
// run can be over before the signal comes, which once made this test race.
TEST(SessionEnd, SignalEndsARunWhoseProfileIsAFifo) {
    Sandbox box;
    ASSERT_EQ(mkfifo(box.Path("Control.Ini").c_str(), 0600), 0);
    Running run = box.Start({"--until", "1000000000", "/s"}, RunOptions());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(run.Alive()) << "the run ended before the signal";
    kill(run.Pid(), SIGTERM);
    auto start = std::chrono::steady_clock::now();
    RunResult r = run.Wait(15);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0) << "the run outlived the signal";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    ASSERT_GE(r.trace.size(), 2u);
    EXPECT_EQ(r.trace[r.trace.size() - 2].ev, "host-stop");
    EXPECT_EQ(r.trace[r.trace.size() - 2].Int("signal"), SIGTERM);
    EXPECT_EQ(r.trace.back().ev, "exit");
}

// Regression: with DISPLAY unset or pointing nowhere a host once fell back
// to an off-screen stand-in and the saver ran unseen, holding the lock.
TEST(SessionEnd, NoDisplayIsStatusTwoInEveryMode) {
    const std::vector<std::string> modes[] = {{"/s"}, {}, {"--window", "/s"}, {"--root"}, {"--window-id", "0x200001"}};
    for (const char* display : {"", ":4242"}) {
        for (const auto& args : modes) {
            SCOPED_TRACE(std::string("DISPLAY='") + display + "' " + (args.empty() ? "(setup)" : args[0]));
            Sandbox box;
            RunResult r = box.Run(args, RunOptions()
                                            .Headless(false)
                                            .Env("DISPLAY", display)
                                            .Env("WAYLAND_DISPLAY", "")
                                            .Env("XDG_SESSION_TYPE", "")
                                            .Timeout(30));
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("cannot open a display"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
            EXPECT_EQ(r.Count("window"), 0u);
        }
    }
}

// In a Wayland session the Wayland host is the one that can hold the input:
// a protected saver named onto X11 there (Xwayland) warns, once, that its
// password cannot protect the desktop; the Wayland host itself never does.
TEST(SessionEnd, ProtectedSaverOnX11InAWaylandSessionSaysItCannotProtect) {
    Xvfb x("640x480x24");
    if (!x.Ok()) GTEST_SKIP() << x.Why();
    struct Case {
        const char* profile;
        const char* host;
        const char* waylandDisplay;
        const char* sessionType;
        std::vector<std::string> args;
        bool warned;
        int status;
    } const cases[] = {
        {kProtected, "x11", "wayland-0", "", {"/s"}, true, 0},
        {kProtected, "x11", "", "wayland", {"/s"}, true, 0},  // Xwayland: DISPLAY is set too
        {kProtected, "x11", "", "Wayland", {"/s"}, true, 0},
        {kProtected, "x11", "", "x11", {"/s"}, false, 0},
        {"[Screen Saver.Vantrel]\r\nPWProtected=0\r\n[ScreenSaver]\r\nPassword=SECRET\r\n", "x11", "wayland-0", "",
         {"/s"}, false, 0},
        {"[Screen Saver.Vantrel]\r\nPWProtected=1\r\n", "x11", "wayland-0", "", {"/s"}, false, 0},  // no password
        {kProtected, "", "wayland-0", "", {"--setting-bears", "1"}, false, 0},  // XScreenSaver's hack locks nothing
        // The Wayland host (no compositor answers here): no warning.
        {kProtected, "", "vantrel-no-such-display", "", {"/s"}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.waylandDisplay + "/" + c.sessionType + " " + c.args[0]);
        Sandbox box;
        box.WriteFile("Control.Ini", c.profile);
        std::vector<std::string> args = {"--frames", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = box.Run(args, RunOptions()
                                        .Headless(false)
                                        .Env("DISPLAY", x.Name())
                                        .Env("VANTREL_HOST", c.host)
                                        .Env("XSCREENSAVER_WINDOW", "")
                                        .Env("WAYLAND_DISPLAY", c.waylandDisplay)
                                        .Env("XDG_SESSION_TYPE", c.sessionType));
        EXPECT_EQ(r.status, c.status) << r.err;
        bool warned = r.err.find("cannot protect") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << r.err;
        if (warned) {
            EXPECT_NE(r.err.find("loginctl lock-session"), std::string::npos);
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Wayland display"), std::string::npos) << r.err;
        }
    }
}

TEST(SessionEnd, NoCoreFilesForTheWholeRun) {
    Sandbox box;
    Running run = box.Start({"--until", "4000000000", "/s"}, RunOptions());
    ASSERT_TRUE(WaitFor([&] { return box.Exists("trace.jsonl") && box.ReadFile("trace.jsonl").find("\"timer\"") != std::string::npos; }, 20));
    std::ifstream limits("/proc/" + std::to_string(run.Pid()) + "/limits");
    std::string line, core;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) core = line;
    EXPECT_NE(core.find(" 0 "), std::string::npos) << core;
    // Not dumpable: its /proc files belong to root, whoever runs it.
    struct stat st {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(run.Pid()) + "/environ").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    kill(run.Pid(), SIGTERM);
    EXPECT_EQ(run.Wait(10).status, 0);
}

// The display host ends the same way in each of its modes.
TEST(SessionEnd, DisplayHostEndsOnEachSignal) {
    Xvfb x("640x480x24", {"-ac"});
    if (!x.Ok()) GTEST_SKIP() << x.Why();
    struct Case {
        std::vector<std::string> args;
        int sig;
    } const cases[] = {
        {{"/s"}, SIGTERM},
        {{}, SIGINT},
        {{"--root"}, SIGHUP},
        {{"--window", "/s"}, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.args.empty() ? std::string("setup") : c.args[0]) + " " + std::to_string(c.sig));
        Sandbox box;
        box.WriteFile("Control.Ini", kProtected);
        Running run = box.Start(c.args, RunOptions()
                                                     .Headless(false)
                                                     .Env("DISPLAY", x.Name())
                                                     .Env("WAYLAND_DISPLAY", "")
                                                     .Env("XDG_SESSION_TYPE", ""));
        ASSERT_TRUE(WaitFor([&] {
            std::string t = box.Exists("trace.jsonl") ? box.ReadFile("trace.jsonl") : "";
            return t.find("\"window\"") != std::string::npos || t.find("\"dialog\"") != std::string::npos;
        }, 20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(run.Pid(), c.sig);
        RunResult r = run.Wait(10);
        ExpectSessionEnd(r, c.sig);
        EXPECT_GE(r.Count("endsession"), 1u);
        EXPECT_EQ(r.Count("dialog"), c.args.empty() ? 1u : 0u) << "the signal went through the close handling";
    }
}

}  // namespace
}  // namespace vt::scenario
