// The snowflakes: steps, moves, re-entry and the frame change.
#include <set>

#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

class SnowTest : public SceneTest {
protected:
    void OpenSnow(WORD n, WORD nStep, WORD nRate = 8)
    {
        Settings s;
        s.snows = n;
        s.snowStep = nStep;
        s.snowRate = nRate;
        OpenScene(640, 480, s);
        ASSERT_EQ(nSnowflakeCount(), n);
    }
};

TEST_F(SnowTest, SetUpPlacesFlakesBelowTheScreenWithStepOne)
{
    OpenSnow(6, 15);
    for (WORD i = 0; i < 6; i++) {
        const SNOWFLAKE& f = lpSnowflakes[i];
        EXPECT_EQ(f.cx, 18);
        EXPECT_EQ(f.cy, 18);
        // A flake is placed one past 480, the last y that does not count as below the screen, so
        // its first move brings it in at the top.
        EXPECT_EQ(f.y, 481);
        EXPECT_GE(f.x, 0);
        EXPECT_LT(f.x, 640 - 18);
        EXPECT_EQ(f.nSpeed, 1);
        EXPECT_EQ(f.yFrame % 18, 0);
        EXPECT_LT(f.yFrame, 90);
        EXPECT_EQ(f.bm.bmWidth, 36);
        EXPECT_EQ(f.bm.bmHeight, 90);
    }
}

TEST_F(SnowTest, SmallSteps)
{
    for (WORD nStep : {0, 1, 2}) {
        SCOPED_TRACE(nStep);
        OpenSnow(5, nStep);
        for (int frame = 1; frame <= 200; frame++) {
            AnimateScene();
            for (WORD i = 0; i < 5; i++) {
                const SNOWFLAKE& f = lpSnowflakes[i];
                WORD nExpected = (nStep == 2 && i > 0) ? 2 : 1;
                ASSERT_EQ(f.nSpeed, nExpected) << "flake " << i;
                ASSERT_EQ(f.dy, 1) << "flake " << i;
                // dx is drawn from the speed held before the move, and setup left that at 1. In
                // frame 1 dx is therefore still 1, although nSpeed already reads 2 for the flakes
                // after the first.
                if (nExpected == 1 || frame == 1)
                    ASSERT_EQ(f.dx, 1) << "flake " << i << " frame " << frame;
                else
                    ASSERT_TRUE(f.dx == 0 || f.dx == 2) << "flake " << i << " dx " << f.dx;
            }
        }
        // Called by hand so that the next step gets a fresh scene. Google Test calls it once more
        // after the test, so it must bear a second call.
        TearDown();
    }
}

TEST_F(SnowTest, HorizontalMovesAroundTheStep)
{
    OpenSnow(1, 15);
    struct Case {
        WORD s;
        std::set<INT> dx;
    } const cases[] = {
        {1, {1}},
        {4, {0, 2, 4, 6}},
        {15, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29}},
    };
    // For speed s the expected moves are 2r, plus 1 when s is odd, for r from 0 to s - 1: 4 gives
    // 0 to 6 and 15 gives 1 to 29, in twos.
    for (const Case& c : cases) {
        std::set<INT> seen;
        for (int i = 0; i < 1000; i++) {
            // MoveSnowflake also draws a new speed, so the case's speed is set again before each
            // move.
            lpSnowflakes[0].nSpeed = c.s;
            MoveSnowflake(0);
            seen.insert(lpSnowflakes[0].dx);
        }
        EXPECT_EQ(seen, c.dx) << "step " << c.s;
    }
}

TEST_F(SnowTest, VerticalMovesFromTheStep)
{
    struct Case {
        WORD nStep;
        std::set<INT> dy;
    } const cases[] = {{1, {1}}, {2, {1}}, {4, {3}}, {8, {6, 7}}, {15, {11, 12, 13}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStep);
        OpenSnow(25, c.nStep);
        std::set<INT> seen;
        for (int i = 0; i < 500; i++) {
            lpSnowflakes[24].y = 481;  // re-enters at the top: a new dy
            MoveSnowflake(24);
            ASSERT_EQ(lpSnowflakes[24].nSpeed, c.nStep);
            seen.insert(lpSnowflakes[24].dy);
        }
        EXPECT_EQ(seen, c.dy);
        TearDown();
    }
}

TEST_F(SnowTest, StepsTendToTheFullStepWithTheIndex)
{
    OpenSnow(8, 15);
    std::set<WORD> seen0, seen1;
    for (int i = 0; i < 500; i++) {
        for (WORD j = 0; j < 8; j++) MoveSnowflake(j);
        seen0.insert(lpSnowflakes[0].nSpeed);
        seen1.insert(lpSnowflakes[1].nSpeed);
        for (WORD j = 5; j < 8; j++) { ASSERT_EQ(lpSnowflakes[j].nSpeed, 15); }
    }
    // With step 15 the range rises with the index: flake 0 gets 10 to 14, flake 1 gets 11 to 15,
    // and flakes 5 to 7 have only 15 left.
    EXPECT_EQ(seen0, (std::set<WORD>{10, 11, 12, 13, 14}));
    EXPECT_EQ(seen1, (std::set<WORD>{11, 12, 13, 14, 15}));
}

TEST_F(SnowTest, ReEntry)
{
    OpenSnow(1, 15);
    SNOWFLAKE& f = lpSnowflakes[0];
    struct Case {
        INT x, y;
        enum { None, Top, Left } where;
    } const cases[] = {
        {100, 481, Case::Top}, {641, 100, Case::Left}, {641, 481, Case::Top},
        {100, 480, Case::None}, {640, 100, Case::None}, {640, 480, Case::None},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 200; i++) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            f.x = c.x;
            f.y = c.y;
            // A planted value, which must survive a move without re-entry.
            f.dy = 4;
            MoveSnowflake(0);
            // The move puts the flake in its new place first and then adds dx and dy, so taking
            // them off gives the place it started from. From (641, 481), past both edges, the top
            // wins.
            INT xBefore = (INT)(f.x - f.dx), yBefore = (INT)(f.y - f.dy);
            if (c.where == Case::Top) {
                ASSERT_EQ(yBefore, -18);
                ASSERT_GE(xBefore, -18);
                ASSERT_LT(xBefore, 640);
            } else if (c.where == Case::Left) {
                ASSERT_EQ(xBefore, -18);
                ASSERT_GE(yBefore, -18);
                ASSERT_LT(yBefore, 480);
            } else {
                ASSERT_EQ(xBefore, c.x);
                ASSERT_EQ(yBefore, c.y);
                ASSERT_EQ(f.dy, 4);
            }
        }
    }
}

TEST_F(SnowTest, FrameChangeNeverStepsBack)
{
    OpenSnow(1, 15, 10);
    int nSame = 0, aCount[5] = {};
    const int n = 4000;
    for (int i = 0; i < n; i++) {
        int k = lpSnowflakes[0].yFrame / 18;
        MoveSnowflake(0);
        int kNew = lpSnowflakes[0].yFrame / 18;
        ASSERT_LT(kNew, 5);
        // The forward distance round the five frames: 4 to 0 gives (0 - 4 + 5) % 5 = 1, and 0 to 4
        // gives 4, which is one step back.
        int d = (kNew - k + 5) % 5;
        ASSERT_NE(d, 4) << "never the frame before";
        nSame += d == 0;
        aCount[d]++;
    }
    // Staying and going on by 1, 2 or 3 are taken as equally likely, about 1000 of 4000 each; the
    // bounds allow for 200 off.
    EXPECT_GT(nSame, n / 4 - n / 20);
    EXPECT_LT(nSame, n / 4 + n / 20);
    for (int d = 1; d < 4; d++) { EXPECT_GT(aCount[d], n / 5); }
}

TEST_F(SnowTest, FramePeriodFollowsTheRate)
{
    for (WORD nRate : {0, 8, 11, 300}) {
        SCOPED_TRACE(nRate);
        OpenSnow(1, 15, nRate);
        bool bDrawsOnly = true;
        // With the rate beyond 10 counting as 10, a change may happen each update.
        int nPeriod = nRate >= 10 ? 1 : 11 - nRate;
        // Starts the count afresh, so that the multiples of the period fall on i = 3, 6, ... for
        // rate 8 and on 11, 22, ... for rate 0.
        lpSnowflakes[0].nTick = 0;
        int nChanged = 0;
        for (int i = 1; i <= 66; i++) {
            WORD y = lpSnowflakes[0].yFrame;
            MoveSnowflake(0);
            if (i % nPeriod != 0) bDrawsOnly &= lpSnowflakes[0].yFrame == y;
            nChanged += lpSnowflakes[0].yFrame != y;
        }
        EXPECT_TRUE(bDrawsOnly) << "the frame changes only at multiples of the period";
        EXPECT_GT(nChanged, 0);
        TearDown();
    }
}

}  // namespace
}  // namespace scene_test
