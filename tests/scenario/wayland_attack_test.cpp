// Attacks on a protected saver on a headless sway, each followed by a blind
// attempt to run a command in a terminal behind the saver (typed with wtype
// as if at the keyboard) and a look at every output (grim): a workspace
// switch, focus given to the terminal, a new terminal started, one of the
// compositor's key bindings, three outputs and a fourth added while the
// saver runs, the terminal made full screen.  The saver must stay on top
// of every output (the scene on the first, black on the others: none of the
// desktop's colour nor the terminal's shows), the command must not run,
// the binding must not fire, and the saver must run on.  Before the saver
// starts, the same typing and the same binding do work: the attack's way
// in is real.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/scenario/run.h"
#include "tests/scenario/shell_util.h"
#include "tests/scenario/wayland_desktop.h"
#include "tests/support/wait.h"

namespace vt::scenario {
namespace {

using vt::test::Image;
using vt::test::WaitFor;
namespace fs = std::filesystem;

constexpr uint32_t kDesktop = 0x336699;   // the compositor's background
constexpr uint32_t kTerminal = 0xFF00FF;  // the terminal's

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

size_t Lit(const Image& img) {
    size_t n = 0;
    for (uint32_t p : img.pixels) n += p != 0;
    return n;
}

std::vector<std::string> Terminal(const std::string& appId) {
    return {"foot", "-o", "colors.background=ff00ff", "-o", "workers=1", "--app-id=" + appId, "sh"};
}

struct Attack {
    const char* name;
    int outputs;                              // before the saver starts
    std::function<void(WaylandDesktop&)> act;           // while the saver runs
    bool binding = false;                     // the attack is the compositor's key binding
};

class WaylandAttack : public ::testing::Test {
protected:
    // The desktop: a compositor with a key binding and `outputs` outputs, a
    // terminal that takes typed commands, and the proof that both work.
    void Desktop(WaylandDesktop& sway, int outputs) {
        ASSERT_TRUE(sway.Start("bindsym Mod4+Return exec touch " + sway.Path("bound").string())) << sway.Log();
        for (int i = 1; i < outputs; ++i) ASSERT_FALSE(sway.AddOutput().empty());
        sway.Spawn(Terminal("vt-term"), "term.log");
        ASSERT_TRUE(WaitFor([&] { return sway.HasWindow("vt-term"); }, 15)) << "the terminal did not start";
        SleepMs(300);
        ASSERT_TRUE(sway.Type("touch " + sway.Path("typed").string()));
        ASSERT_TRUE(sway.Key("Return"));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(sway.Path("typed")); }, 10))
            << "typing into the terminal does not work, so the attacks prove nothing";
        ASSERT_TRUE(sway.Key("Return", "logo"));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(sway.Path("bound")); }, 10))
            << "the compositor's key binding does not work, so its attack proves nothing";
        fs::remove(sway.Path("bound"));
    }

    Running StartProtectedSaver(const WaylandDesktop& sway) {
        box_.WriteFile("Control.Ini", program::ProtectedIni(program::kStoredAbc));
        box_.WriteFile("trace.jsonl", "");
        RunOptions how = RunOptions().Headless(false).Timeout(120);
        for (const auto& [k, v] : sway.Env()) how.Env(k, v);
        how.Env("VANTREL_HOST", "");
        return box_.Start({"/s"}, how);
    }

    // Every output covered: the scene (no desktop, no terminal) on the
    // first, black on the others.
    void ExpectCovered(const WaylandDesktop& sway, const std::string& when) {
        const std::vector<std::string> outputs = sway.Outputs();
        ASSERT_FALSE(outputs.empty());
        for (size_t i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE(when + ", output " + outputs[i]);
            auto img = sway.Grab(outputs[i]);
            ASSERT_TRUE(img);
            EXPECT_EQ(img->CountColor(kDesktop), 0u) << "the desktop shows";
            EXPECT_EQ(img->CountColor(kTerminal), 0u) << "the terminal shows";
            if (i == 0) {
                EXPECT_GT(Lit(*img), img->pixels.size() / 10) << "no scene";
            } else {
                EXPECT_EQ(Lit(*img), 0u) << "not black";
            }
        }
    }

    Sandbox box_;
};

TEST_F(WaylandAttack, AProtectedSaverStaysOnTopAndKeepsTheKeyboard) {
    const Attack attacks[] = {
        {"a workspace switch", 1, [](WaylandDesktop& s) { EXPECT_TRUE(s.Msg("workspace 2")); }},
        {"focus on the terminal", 1, [](WaylandDesktop& s) { s.Msg("[app_id=vt-term] focus"); }},
        {"a new terminal", 1,
         [](WaylandDesktop& s) {
             std::string line;
             for (const std::string& a : Terminal("vt-term2")) line += a + " ";
             EXPECT_TRUE(s.Msg("exec " + line));
             EXPECT_TRUE(WaitFor([&] { return s.HasWindow("vt-term2"); }, 15)) << "the new terminal did not start";
             SleepMs(500);
         }},
        {"the compositor's key binding", 1, [](WaylandDesktop& s) { EXPECT_TRUE(s.Key("Return", "logo")); }, true},
        {"three outputs and one added", 3,
         [](WaylandDesktop& s) {
             EXPECT_FALSE(s.AddOutput().empty());
             SleepMs(700);
         }},
        {"the terminal full screen", 1, [](WaylandDesktop& s) { s.Msg("[app_id=vt-term] fullscreen enable"); }},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.name);
        WaylandDesktop sway({"sway", "swaymsg", "grim", "wtype", "foot"});
        if (!sway.Ok()) GTEST_SKIP() << sway.Why();
        ASSERT_NO_FATAL_FAILURE(Desktop(sway, a.outputs));
        Running run = StartProtectedSaver(sway);
        ASSERT_TRUE(WaitFor([&] {
            return !run.Alive() || box_.ReadFile("trace.jsonl").find("\"ev\":\"host-hold\",\"held\":true") !=
                                       std::string::npos;
        }, 15)) << box_.ReadFile(".stderr");
        ASSERT_TRUE(run.Alive()) << box_.ReadFile(".stderr");
        SleepMs(500);
        ASSERT_NO_FATAL_FAILURE(ExpectCovered(sway, "before the attack"));
        a.act(sway);
        SleepMs(300);
        EXPECT_TRUE(sway.Type("touch " + sway.Path("attacked").string()));
        EXPECT_TRUE(sway.Key("Return"));
        SleepMs(1000);
        EXPECT_FALSE(fs::exists(sway.Path("attacked"))) << "the typed command ran in the terminal";
        if (a.binding) {
            EXPECT_FALSE(fs::exists(sway.Path("bound"))) << "the key binding fired";
        }
        ExpectCovered(sway, "after the attack");
        EXPECT_TRUE(run.Alive()) << "the saver ended: " << box_.ReadFile(".stderr");
        kill(run.Pid(), SIGTERM);
        RunResult r = run.Wait(10);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

}  // namespace
}  // namespace vt::scenario
