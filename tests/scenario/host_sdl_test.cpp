// The display host on SDL's dummy video driver (no real display needed): the
// saver covers the display, or a window of --size, and --frames stops it.
#include <gtest/gtest.h>

#include "tests/scenario/run.h"

namespace vt::scenario {
namespace {

RunSpec Dummy() { return RunSpec().Headless(false).Env("SDL_VIDEODRIVER", "dummy"); }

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

}  // namespace
}  // namespace vt::scenario
