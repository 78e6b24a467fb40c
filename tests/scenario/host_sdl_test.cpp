// The SDL host ($VANTREL_HOST=sdl) on SDL's dummy video driver (no real
// display needed): the saver covers the display, or a window of --size, and
// --frames stops it.  Without a display no host runs invisibly: status 2.
#include <gtest/gtest.h>

#include "tests/scenario/run.h"

namespace vt::scenario {
namespace {

RunOptions Dummy() { return RunOptions().Headless(false).Env("VANTREL_HOST", "sdl").Env("SDL_VIDEODRIVER", "dummy"); }

TEST(SdlHost, FullScreenSaverTakesTheDisplaysSize) {
    Sandbox box;
    RunResult r = box.Run({"--frames", "3", "--screenshot", "shot.png", "/s"}, Dummy());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Count("host-stop"), 1u);
    const TraceEvent* w = r.First("window");
    ASSERT_NE(w, nullptr);
    // The dummy driver's display is 1024 x 768.
    EXPECT_EQ(w->Int("cx"), 1024);
    EXPECT_EQ(w->Int("cy"), 768);
    auto shot = box.ReadPng("shot.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->cx, 1024);
}

TEST(SdlHost, WindowedSaverTakesTheGivenSize) {
    Sandbox box;
    RunResult r = box.Run({"--window", "--size", "320x200", "--frames", "3", "/s"}, Dummy());
    ASSERT_EQ(r.status, 0) << r.err;
    const TraceEvent* w = r.First("window");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Int("cx"), 320);
    EXPECT_EQ(w->Int("cy"), 200);
}

// --scale: the screen is the display over the factor, shown enlarged.
TEST(SdlHost, ScaleDividesTheDisplay) {
    Sandbox box;
    RunResult r = box.Run({"--scale", "2", "--frames", "3", "--screenshot", "shot.png", "/s"}, Dummy());
    ASSERT_EQ(r.status, 0) << r.err;
    const TraceEvent* w = r.First("window");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Int("cx"), 512);
    EXPECT_EQ(w->Int("cy"), 384);
    auto shot = box.ReadPng("shot.png");  // the screen itself, not the window
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->cx, 512);
}

TEST(SdlHost, ScriptsNeedTheHeadlessHost) {
    Sandbox box;
    RunResult r = box.Run({"/s"}, Dummy().Script("wait 1\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vantrel: --script needs --headless\n");
}

// No display in every mode and by every route to it: status 2 with the
// message, never a run on SDL's off-screen driver (which held the instance
// lock for ever, unseen).
TEST(SdlHost, NoDisplayIsStatusTwoInEveryMode) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* message;
    };
    const Case cases[] = {
        {"DISPLAY unset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, "cannot open a display"},
        {"DISPLAY nowhere", {{"DISPLAY", ":9997"}, {"WAYLAND_DISPLAY", ""}}, "cannot open a display (the X display :9997"},
        {"SDL named, no display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"VANTREL_HOST", "sdl"}, {"SDL_VIDEODRIVER", ""}},
         "cannot open a display"},
        {"unknown host", {{"VANTREL_HOST", "gtk"}}, "VANTREL_HOST: no display host 'gtk'"},
    };
    for (const Case& c : cases)
        for (const char* line : {"/s", ""}) {
            SCOPED_TRACE(std::string(c.name) + " with '" + line + "'");
            Sandbox box;
            RunOptions how = RunOptions().Headless(false).Timeout(20);
            for (const auto& [k, v] : c.env) how.Env(k, v);
            std::vector<std::string> args;
            if (*line) args.push_back(line);
            RunResult r = box.Run(args, how);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.Count("window"), 0u);
        }
}

}  // namespace
}  // namespace vt::scenario
