// --fps draws the frame rate and load in the bottom-left corner and nothing
// else changes; --frames N alone runs N frames however long they take.
#include <gtest/gtest.h>

#include "tests/scenario/run.h"
#include "shell/timers.h"

namespace vt::scenario {
namespace {

TEST(Fps, TheOverlayIsInTheCornerAndNowhereElse) {
    Sandbox box;
    RunResult plain = box.Run({"--seed", "3", "--frames", "40", "--screenshot", "plain.png", "/s"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    RunResult fps = box.Run({"--fps", "--seed", "3", "--frames", "40", "--screenshot", "fps.png", "/s"});
    ASSERT_EQ(fps.status, 0) << fps.err;
    auto a = box.ReadPng("plain.png"), b = box.ReadPng("fps.png");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->cx, b->cx);
    int inCorner = 0, elsewhere = 0, white = 0;
    for (int y = 0; y < a->cy; ++y)
        for (int x = 0; x < a->cx; ++x) {
            if (a->At(x, y) == b->At(x, y)) continue;
            bool corner = x < a->cx / 4 && y >= a->cy * 7 / 8;
            (corner ? inCorner : elsewhere) += 1;
            white += b->At(x, y) == 0xFFFFFF;
        }
    EXPECT_GT(inCorner, 100);
    EXPECT_GT(white, 50) << "the text";
    EXPECT_EQ(elsewhere, 0);
}

// Regression: --frames 60000 alone stopped at frame 11 111, when the
// default --until's ten minutes of virtual time ran out.
TEST(Frames, AloneTheyRunPastTenMinutes) {
    Sandbox box;
    RunResult r = box.Run({"--size", "64x48", "--frames", "12000", "/s"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TraceEvent* stop = r.First("host-stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_GE(stop->t, 12000 * FRAME_MS) << "all 12 000 frames ran";
}

}  // namespace
}  // namespace vt::scenario
