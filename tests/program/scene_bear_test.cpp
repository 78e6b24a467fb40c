// The bears: the path polynomial, the start of a pass (place, speed,
// jittered coefficients), the frame ping-pong and the settings' extremes.
#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

// Moves single bears by hand and checks where they land, how fast they go and which frame they
// show. A bear follows a cubic in x until it passes the right edge; its next update then draws a
// new start, speed and coefficients. Tests force that moment with LeaveRight and predict the draws
// by seeding crt_rand and Draws alike. The base coefficients are kept as bit patterns because
// results are compared bit for bit.
const uint32_t kBitsBaseA = 0x360637BD;  // 2.0e-6
const uint32_t kBitsBaseC = 0xBE1EB852;  // -0.155

class BearTest : public SceneTest {
protected:
    void OpenBears(WORD n, WORD nStep = 20, WORD nRate = 8)
    {
        Settings s;
        s.bears = n;
        s.bearStep = nStep;
        s.bearRate = nRate;
        OpenScene(640, 480, s);
        ASSERT_EQ(nBearCount(), n);
    }
    // Starts a new pass of bear i in its next update, without moving it.
    static void LeaveRight(BEARSPRITE& b)
    {
        // x equal to the right edge still belongs to the pass, so one more is the first place that
        // ends it.
        b.x = (INT)(rcScreen.right + 1);
        b.y = 0;
        // The update that starts a pass still applies the step from the old values. Zero speed and
        // a zero polynomial make that step nothing, so x is left exactly at the new start.
        b.nSpeed = 0;
        b.fA = b.fB = b.fC = b.fD = 0;
    }
    // The square term depends on the screen width; at 640 it is about -0.00129.
    static float BaseB() { return (float)(rcScreen.right * -1.1979166666e-06 - 0.000523333333); }
    static float Jittered(float v, WORD k, bool bNegative)
    {
        float f = (float)(k / 100.0);
        if (bNegative) f = -f;
        // The product is rounded to float before the addition, since the result must match to the
        // last bit. With k = 2 and a negative sign, 380 becomes about 372.4.
        float fProduct = v * f;
        return v + fProduct;
    }
};

// NewPassFromKnownDraws relies on this match between Draws and crt_rand.
TEST_F(BearTest, DrawsFollowTheRunTimesGenerator)
{
    OpenBears(0);
    crt_srand(12345);
    Draws d(12345);
    for (int i = 0; i < 20; i++) { ASSERT_EQ((WORD)crt_rand(), d.Next()); }
}

TEST_F(BearTest, UnjitteredPathOn640x480)
{
    OpenBears(1);
    BEARSPRITE& b = lpBears[0];
    struct Case {
        INT x, y;
    } const cases[] = {{0, 380}, {160, 330}, {320, 263}, {480, 229}, {467, 229}, {640, 276}};
    // y is fA*x^3 + fB*x^2 + fC*x + fD cut to a whole number. At x = 320 that is 65.5 - 132.1 -
    // 49.6 + 380 = 263.8, so 263.
    for (const Case& c : cases) {
        b.fA = FromBits(kBitsBaseA);
        b.fB = BaseB();
        b.fC = FromBits(kBitsBaseC);
        b.fD = 380.0f;
        b.x = c.x;
        b.y = 0;
        b.nSpeed = 0;
        MoveBear(0);
        EXPECT_EQ(b.y, c.y) << "x " << c.x;
        EXPECT_EQ(b.x, c.x);
    }
    // 467 is the top of the curve.
    INT yTop = 1000, xTop = 0;
    // The coefficients of the last case are still in place. The strict comparison below keeps the
    // first x that reaches the smallest y, as the cut to whole pixels gives 229 at several x.
    for (INT x = 0; x <= 640; x++) {
        b.x = x;
        b.y = 0;
        MoveBear(0);
        if (b.y < yTop) yTop = b.y, xTop = x;
    }
    EXPECT_EQ(yTop, 229);
    EXPECT_LE(xTop, 467);
}

TEST_F(BearTest, FirstFrameStartsAPassWithoutMoving)
{
    OpenBears(4);
    for (WORD i = 0; i < 4; i++) { EXPECT_EQ(lpBears[i].x, 641); }
    AnimateScene();
    // Bear 0 gets no random delay; the others start up to 639 further left.
    EXPECT_EQ(lpBears[0].x, -240);
    for (WORD i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const BEARSPRITE& b = lpBears[i];
        EXPECT_EQ(b.dx, 0);
        EXPECT_EQ(b.dy, 0);
        EXPECT_EQ(b.y, 0);
        EXPECT_LE(b.x, -240);
        EXPECT_GE(b.x, -(639 + 240));
        EXPECT_GE(b.nSpeed, 10);
        EXPECT_LE(b.nSpeed, 29);
    }
    AnimateScene();
    EXPECT_EQ(lpBears[0].x, -240 + (INT)lpBears[0].nSpeed) << "then it follows its path";
}

// The whole start of a pass, against the draws the run time will make: the
// delay, the speed, then k and the sign for fA, fB, fC and fD in turn.
TEST_F(BearTest, NewPassFromKnownDraws)
{
    OpenBears(2);
    for (unsigned seed : {1u, 77u, 4242u, 65535u}) {
        SCOPED_TRACE(seed);
        BEARSPRITE& b = lpBears[1];
        LeaveRight(b);
        // Both generators get the seed just before the move, so MoveBear's first draw is also the
        // first from d.
        crt_srand((UINT)seed);
        Draws d(seed);
        MoveBear(1);
        // The draws must be taken in the order MoveBear makes them. Seed 1 gives 41 and 18467,
        // hence x = -(41 + 240) = -281 and speed 10 + 7 = 17.
        WORD rDelay = d.Next(), rSpeed = d.Next();
        EXPECT_EQ(b.x, -(INT)(rDelay % 640 + 240));
        EXPECT_EQ(b.nSpeed, 10 + rSpeed % 20);
        const float aBase[4] = {FromBits(kBitsBaseA), BaseB(), FromBits(kBitsBaseC), 380.0f};
        const float aGot[4] = {b.fA, b.fB, b.fC, b.fD};
        for (int c = 0; c < 4; c++) {
            // Two draws per coefficient: the first picks 1 or 2 percent, the low bit of the second
            // the sign.
            WORD k = (WORD)(d.Next() % 2 + 1);
            bool bNegative = d.Next() & 1;
            EXPECT_EQ(Bits(aGot[c]), Bits(Jittered(aBase[c], k, bNegative))) << "coefficient " << c;
        }
    }
}

TEST_F(BearTest, ReEntryPlaces)
{
    OpenBears(3);
    int nMin = 0, nMax = -10000;
    // Each extreme has a chance of about 1 in 640 per pass, so this many passes practically ensure
    // that both turn up.
    for (int i = 0; i < 10000; i++) {
        for (WORD j = 0; j < 3; j++) LeaveRight(lpBears[j]);
        MoveBear(0);
        MoveBear(2);
        ASSERT_EQ(lpBears[0].x, -240);
        nMin = std::min<int>(nMin, lpBears[2].x);
        nMax = std::max<int>(nMax, lpBears[2].x);
    }
    EXPECT_EQ(nMin, -(639 + 240));
    EXPECT_EQ(nMax, -240);
}

// In whole numbers 1 * 5 / 4 is still 1, so the logo's speed-up changes nothing here.
TEST_F(BearTest, StepOneGivesSpeedOneAlsoWithTheLogoUp)
{
    OpenBears(2, 1);
    for (INT nState : {LOGO_HIDDEN, LOGO_REVEALING, LOGO_SHOWN, LOGO_DISSOLVING}) {
        lpLogo->nState = nState;
        for (int i = 0; i < 20; i++) {
            LeaveRight(lpBears[1]);
            MoveBear(1);
            ASSERT_EQ(lpBears[1].nSpeed, 1) << nState;
        }
    }
}

TEST_F(BearTest, FiveQuartersWhileTheLogoIsNotHidden)
{
    OpenBears(1, 20);
    int nSpedUp = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        LeaveRight(lpBears[0]);
        lpLogo->nState = LOGO_HIDDEN;
        crt_srand((UINT)seed);
        MoveBear(0);
        WORD nSpeed = lpBears[0].nSpeed;
        ASSERT_GE(nSpeed, 10);
        ASSERT_LE(nSpeed, 29);
        for (INT nState : {LOGO_REVEALING, LOGO_SHOWN, LOGO_DISSOLVING}) {
            LeaveRight(lpBears[0]);
            lpLogo->nState = nState;
            // The same seed repeats the base speed, leaving the logo state as the only difference;
            // 29 becomes 36.
            crt_srand((UINT)seed);
            MoveBear(0);
            ASSERT_EQ(lpBears[0].nSpeed, nSpeed * 5 / 4) << "seed " << seed;
        }
        if (nSpeed * 5 / 4 != nSpeed) nSpedUp++;
    }
    EXPECT_GT(nSpedUp, 0);
}

TEST_F(BearTest, FramesPingPong)
{
    OpenBears(1, 20, 10);
    BEARSPRITE& b = lpBears[0];
    b.yFrame = 0;
    b.nDirection = 1;
    std::vector<int> seen;
    for (int i = 0; i < 9; i++) {
        MoveBear(0);
        // yFrame is a row offset into the strip, with frames 100 rows high.
        seen.push_back(b.yFrame / 100);
    }
    // The direction turns at frames 2 and 0 without showing either twice in a row.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 0, 1, 2, 1, 0, 1}));
}

TEST_F(BearTest, FrameRatePeriods)
{
    struct Case {
        WORD nRate;
        // The period is 11 less the rate, but at least 1: rate 8 changes the frame on every third
        // update.
        int nPeriod;
    } const cases[] = {{10, 1}, {8, 3}, {0, 11}, {11, 1}, {65535, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRate);
        OpenBears(1, 20, c.nRate);
        BEARSPRITE& b = lpBears[0];
        b.nTick = 0;
        int nChanges = 0;
        // 33 is a multiple of each period in the table, so the count below comes out whole.
        for (int i = 1; i <= 33; i++) {
            WORD yBefore = b.yFrame;
            MoveBear(0);
            bool bChanged = b.yFrame != yBefore;
            ASSERT_EQ(bChanged, i % c.nPeriod == 0) << "update " << i;
            nChanges += bChanged;
        }
        EXPECT_EQ(nChanges, 33 / c.nPeriod);
        // Closes this scene before the next one opens. The fixture's own call afterwards finds its
        // flags cleared and does nothing.
        TearDown();
    }
}

TEST_F(BearTest, OneFrameStripAndShorterStripStayAtFrameZero)
{
    OpenBears(1, 20, 10);
    // Exactly one frame, one and a half, and less than one: none has a second whole frame to turn
    // to.
    for (INT nHeight : {100, 150, 40}) {
        BEARSPRITE& b = lpBears[0];
        b.bm.bmHeight = nHeight;
        b.yFrame = 0;
        b.nDirection = 1;
        for (int i = 0; i < 5; i++) {
            MoveBear(0);
            ASSERT_EQ(b.yFrame, 0) << nHeight;
            ASSERT_EQ(b.nDirection, 1) << nHeight;
        }
    }
}

TEST_F(BearTest, RightEdgeIsStillOnThePass)
{
    OpenBears(1);
    BEARSPRITE& b = lpBears[0];
    b.x = 640;
    b.nSpeed = 5;
    MoveBear(0);
    EXPECT_EQ(b.x, 645);
    EXPECT_EQ(b.nSpeed, 5);
    // 645 is past the edge at 640, so this update starts the new pass.
    MoveBear(0);
    EXPECT_EQ(b.x, -240 + 5) << "a new pass, moved by the old pass's dx";
}

TEST_F(BearTest, BearIsDrawnOnlyOnScreen)
{
    OpenBears(1);
    AnimateScene();
    BEARSPRITE& b = lpBears[0];
    b.x = 100;
    b.y = 200;
    b.nSpeed = 0;
    // With only the constant term left and no speed, MoveBear keeps the bear at (100, 200).
    b.fA = b.fB = b.fC = 0;
    b.fD = 200;
    Fill(hdcBack, 0, 0, 640, 480, RGB(0, 0, 0));
    MoveBear(0);
    DrawBear(0);
    // The strip's frame lands in the back buffer; something of it is lit.
    int nLit = 0;
    for (int y = 200; y < 300; y += 2)
        for (int x = 100; x < 220; x += 2) nLit += (GetPixel(hdcBack, (INT)x, (INT)y) & 0xFFFFFF) != 0;
    EXPECT_GT(nLit, 0);
    // Column 50 lies left of the bear's rectangle and must stay black.
    for (int y = 0; y < 480; y += 20) { EXPECT_EQ(GetPixel(hdcBack, 50, (INT)y) & 0xFFFFFF, 0u); }
}

}  // namespace
}  // namespace scene_test
