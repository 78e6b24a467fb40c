// The twinkling star, the sparkles and the shooting star, checked against
// the run time's draws where the exact place matters.
#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

const COLORREF crGreen = RGB(0, 255, 0);  // not a twinkle colour

class StarTest : public SceneTest {
protected:
    void SetUp() override { OpenScene(640, 480); }
    // r is a raw draw, reduced to one of the table's 56 entries. The entry is a palette index, so
    // the colour itself comes from hPalette and not from the table.
    COLORREF TwinkleColor(WORD r)
    {
        PALETTEENTRY pe;
        GetPaletteEntries(hPalette, aTwinkleIndex[r % 56], 1, &pe);
        return RGB(pe.peRed, pe.peGreen, pe.peBlue);
    }
    // Drops the high byte, which RGB leaves at 0, so that the result compares equal to an RGB
    // value.
    COLORREF Back(int x, int y) { return GetPixel(hdcBack, (INT)x, (INT)y) & 0xFFFFFF; }
    // The star step's place from (xLast, yLast) and the next draws.
    static POINT ExpectedStep(Draws& d, INT xLast, INT yLast, bool* pbShort = nullptr)
    {
        // One draw picks the hop, 0 to 6 long and 7 to 9 short, then one each gives x and y. The
        // order must match TwinkleStar's, and d is passed by reference so that the caller's next
        // draw is the dot's colour.
        bool bShort = !((INT)(d.Next() % 10) < 7);
        if (pbShort) *pbShort = bShort;
        INT a = bShort ? (INT)(rcScreen.right / 28) : (INT)(rcSky.right - rcSky.left);
        INT b = bShort ? (INT)(rcScreen.bottom / 21) : (INT)(rcSky.bottom - rcSky.top);
        INT x = (INT)(xLast + d.Next() % a), y = (INT)(yLast + d.Next() % b);
        POINT pt;
        // Brings a place past the edge round to the other side: 630 + 15 = 645 gives 5. A negative
        // sum keeps its sign: -15 + 4 = -11 stays -11.
        pt.x = (INT)(x % (rcSky.right - rcSky.left));
        pt.y = (INT)(y % (rcSky.bottom - rcSky.top));
        return pt;
    }
};

TEST_F(StarTest, TableOfTwinkleColours)
{
    int n4 = 0, n97 = 0, n248 = 0, n7 = 0, n255 = 0;
    for (BYTE i : aTwinkleIndex) {
        n4 += i == 4, n97 += i == 97, n248 += i == 248, n7 += i == 7, n255 += i == 255;
    }
    EXPECT_EQ(n4, 1);
    EXPECT_EQ(n97, 1);
    EXPECT_EQ(n248, 21);
    EXPECT_EQ(n7, 21);
    EXPECT_EQ(n255, 12);
    EXPECT_EQ(aTwinkleIndex[0], 4);
    EXPECT_EQ(aTwinkleIndex[1], 97);
    EXPECT_EQ(aTwinkleIndex[2], 248);
    EXPECT_EQ(aTwinkleIndex[23], 7);
    EXPECT_EQ(aTwinkleIndex[44], 255);
}

TEST_F(StarTest, FirstStepStartsAtTheOriginInFrameTwo)
{
    EXPECT_EQ(lpStar->x, 0);
    EXPECT_EQ(lpStar->xLast, 0);
    AnimateScene();
    EXPECT_EQ(lpStar->x, 0) << "no step in an odd frame";
    EXPECT_EQ(lpStar->y, 0);
    // Seeded only after frame 1, so that d and the program start on the same sequence in the frame
    // that steps. The star must make that frame's first draws for the prediction to hold.
    crt_srand(999);
    Draws d(999);
    AnimateScene();
    POINT pt = ExpectedStep(d, 0, 0);
    EXPECT_EQ(lpStar->x, pt.x);
    EXPECT_EQ(lpStar->y, pt.y);
    EXPECT_EQ(Back(pt.x, pt.y), TwinkleColor(d.Next()));
}

TEST_F(StarTest, NoDotInOddFrames)
{
    for (int frame = 1; frame <= 40; frame++) {
        STARINFO before = *lpStar;
        AnimateScene();
        if (frame % 2) {
            EXPECT_EQ(lpStar->x, before.x);
            EXPECT_EQ(lpStar->y, before.y);
            EXPECT_EQ(lpStar->xLast, before.xLast);
        }
        EXPECT_EQ(lpStar->xLast, lpStar->x);
        EXPECT_EQ(lpStar->yLast, lpStar->y);
    }
}

TEST_F(StarTest, ShortAndLongSpans)
{
    int nShort = 0, nLong = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        // Set again for each seed, as TwinkleStar moves the start on. The place is 10 columns and
        // 9 lines short of the end of the 640 x 239 sky, so that many hops wrap.
        lpStar->xLast = 630;
        lpStar->yLast = 230;
        crt_srand((UINT)seed);
        Draws d(seed);
        TwinkleStar();
        bool bShort;
        POINT pt = ExpectedStep(d, 630, 230, &bShort);
        ASSERT_EQ(lpStar->x, pt.x) << seed;
        ASSERT_EQ(lpStar->y, pt.y) << seed;
        ASSERT_GE(pt.x, 0);
        ASSERT_LT(pt.x, 640);
        ASSERT_GE(pt.y, 0);
        ASSERT_LT(pt.y, 239);
        if (bShort) {
            nShort++;
            // A short hop from near the corner wraps to the sky's left and top.
            ASSERT_TRUE(pt.x >= 630 || pt.x < 630 + 22 - 640);
            // A short hop adds 0 to 21, so 230 + 21 = 251 wraps to 12 at most, just under the
            // bound of 13.
            ASSERT_TRUE(pt.y >= 230 || pt.y < 230 + 22 - 239);
        } else {
            nLong++;
        }
    }
    EXPECT_EQ(rcScreen.right / 28, 22);
    EXPECT_EQ(rcScreen.bottom / 21, 22);
    EXPECT_GT(nShort, 50);
    EXPECT_GT(nLong, 150);
}

TEST_F(StarTest, NegativeStartGivesNegativePlaces)
{
    int nNegative = 0;
    for (unsigned seed = 1; seed <= 400; seed++) {
        lpStar->xLast = -15;
        lpStar->yLast = -12;
        crt_srand((UINT)seed);
        Draws d(seed);
        TwinkleStar();
        POINT pt = ExpectedStep(d, -15, -12);
        ASSERT_EQ(lpStar->x, pt.x) << seed;
        ASSERT_EQ(lpStar->y, pt.y) << seed;
        nNegative += pt.x < 0 || pt.y < 0;
    }
    EXPECT_GT(nNegative, 0) << "signed remainders keep negative places negative";
}

// A sparkle of a flake that moved by (dx, dy) to R, against the draws.
TEST_F(StarTest, SparkleCases)
{
    RECT rcNew;
    SetRect(&rcNew, 105, 55, 123, 73);  // moved by (5, 5) from (100, 50)
    RECT rcOld;
    SetRect(&rcOld, 100, 50, 118, 68);
    int nDot = 0, nOutside = 0, nInNew = 0;
    for (unsigned seed = 1; seed <= 400; seed++) {
        Fill(hdcBack, 80, 30, 60, 60, crGreen);
        lpStar->xLast = 300;  // outside O: a new start inside O is drawn first
        lpStar->yLast = 10;
        crt_srand((UINT)seed);
        Draws d(seed);
        Sparkle(&rcNew, 5, 5);
        bool bShort = !((INT)(d.Next() % 10) < 7);
        // In a sparkle the long span is the flake's 18 pixels, so the short hop's 22 is the wider
        // one.
        INT a = bShort ? 22 : 18, b = bShort ? 22 : 18;
        INT xStart = (INT)(100 + d.Next() % 18), yStart = (INT)(50 + d.Next() % 18);
        // Taking off half the span centres the hop on its start: -11 to 10 for 22, -9 to 8 for 18.
        INT x = (INT)(xStart + d.Next() % a - a / 2), y = (INT)(yStart + d.Next() % b - b / 2);
        ASSERT_EQ(lpStar->x, x) << seed;
        ASSERT_EQ(lpStar->y, y) << seed;
        ASSERT_EQ(lpStar->xLast, x);
        ASSERT_EQ(lpStar->yLast, y);
        POINT pt = {x, y};
        bool bInOld = PtInRect(&rcOld, pt), bInNew = PtInRect(&rcNew, pt);
        // A dot is drawn only on the strip the flake has just left. In the other cases the place
        // is stored in lpStar as well, but without a dot.
        if (bInOld && !bInNew) {
            nDot++;
            ASSERT_EQ(Back(x, y), TwinkleColor(d.Next())) << seed;
        } else {
            nOutside += !bInOld;
            nInNew += bInOld && bInNew;
            ASSERT_EQ(Back(x, y), crGreen) << "no dot, seed " << seed;
        }
    }
    EXPECT_GT(nDot, 0);
    EXPECT_GT(nOutside, 0);
    EXPECT_GT(nInNew, 0);
}

TEST_F(StarTest, SparkleStartsFromTheLatestDotWhenItIsInside)
{
    RECT rcNew;
    SetRect(&rcNew, 105, 55, 123, 73);
    lpStar->xLast = 110;
    lpStar->yLast = 60;
    crt_srand(31);
    Draws d(31);
    Sparkle(&rcNew, 5, 5);
    bool bShort = !((INT)(d.Next() % 10) < 7);
    INT a = bShort ? 22 : 18;
    // The latest dot at (110, 60) lies inside the old rectangle, so no start is drawn and the
    // hop's x takes the second draw and not the fourth.
    EXPECT_EQ(lpStar->x, (INT)(110 + d.Next() % a - a / 2));
}

TEST_F(StarTest, NoSparkleBelowTheSky)
{
    RECT rcNew;
    SetRect(&rcNew, 100, 244, 118, 262);  // left (100, 239)-(118, 257): below the sky
    lpStar->x = lpStar->xLast = 7;
    lpStar->y = lpStar->yLast = 8;
    crt_srand(5);
    Draws d(5);
    Sparkle(&rcNew, 0, 5);
    EXPECT_EQ(lpStar->x, 7);
    EXPECT_EQ(lpStar->y, 8);
    EXPECT_EQ(lpStar->xLast, 7);
    EXPECT_EQ(lpStar->yLast, 8);
    // Both generators were seeded with 5, so equal values here mean that Sparkle took nothing from
    // the sequence.
    EXPECT_EQ((WORD)crt_rand(), d.Next()) << "no draw was made";
}

class ShooterTest : public SceneTest {
protected:
    void SetUp() override { OpenScene(640, 480); }
    // A run across a sky deep enough that it leaves only at a side.
    std::vector<INT> Run(INT xStart, INT nDir)
    {
        RECT rcSaved = rcSky;
        // A step goes down by at most 45 lines, so 50 steps stay far from 30000 and the run can't
        // end at the bottom.
        rcSky.bottom = 30000;
        SHOOTINGSTAR& s = *lpShootingStar;
        s.x = xStart;
        s.y = 0;
        s.nDir = nDir;
        s.bActive = 1;
        std::vector<INT> xs;
        for (int i = 0; i < 50 && s.bActive; i++) {
            MoveShootingStar();
            // By the time a run has ended, s.x holds the next waiting place. The column it left
            // for is worked out from xLast and the 68-pixel step.
            xs.push_back(s.bActive ? s.x : (INT)(s.xLast + (nDir == SHOOTER_RIGHT ? 68 : -68)));
        }
        rcSky = rcSaved;
        return xs;
    }
};

TEST_F(ShooterTest, RunFromTheLeft)
{
    std::vector<INT> xs = Run(-1, SHOOTER_RIGHT);
    EXPECT_EQ(xs, (std::vector<INT>{67, 135, 203, 271, 339, 407, 475, 543, 611, 679}));
    EXPECT_EQ(lpShootingStar->xLast, 611);
}

TEST_F(ShooterTest, RunFromTheRight)
{
    std::vector<INT> xs = Run(641, SHOOTER_LEFT);
    EXPECT_EQ(xs, (std::vector<INT>{573, 505, 437, 369, 301, 233, 165, 97, 29, -39}));
    EXPECT_EQ(lpShootingStar->xLast, 29);
}

TEST_F(ShooterTest, StepBlacksOutThePixelItLeaves)
{
    SHOOTINGSTAR& s = *lpShootingStar;
    s.x = 300;
    s.y = 20;
    s.nDir = SHOOTER_RIGHT;
    s.bActive = 1;
    SetPixel(hdcBack, 300, 20, RGB(255, 0, 0));
    crt_srand(3);
    Draws d(3);
    MoveShootingStar();
    EXPECT_EQ(GetPixel(hdcBack, 300, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(s.x, 368);
    EXPECT_EQ(s.y, (INT)(20 + d.Next() % 46));
    EXPECT_EQ(GetPixel(hdcBack, 368, s.y) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ShooterTest, LeavingBlacksOutTheLastPixelAndWaitsOutside)
{
    SHOOTINGSTAR& s = *lpShootingStar;
    for (unsigned seed = 1; seed <= 40; seed++) {
        s.x = 611;
        s.y = 30;
        s.nDir = SHOOTER_RIGHT;
        s.bActive = 1;
        SetPixel(hdcBack, 611, 30, RGB(255, 255, 255));
        crt_srand((UINT)seed);
        Draws d(seed);
        MoveShootingStar();
        d.Next();  // the step's y
        EXPECT_EQ(s.bActive, 0);
        EXPECT_EQ(GetPixel(hdcBack, 611, 30) & 0xFFFFFF, 0u);
        // An ending run makes two draws after the step's own: the side first, then the height, 0
        // to 58 as 239 / 4 is 59.
        INT nDir = (d.Next() % 2) ? SHOOTER_RIGHT : SHOOTER_LEFT;
        EXPECT_EQ(s.nDir, nDir);
        EXPECT_EQ(s.x, nDir == SHOOTER_RIGHT ? -1 : 641);
        EXPECT_EQ(s.y, (INT)(d.Next() % (239 / 4)));
        EXPECT_EQ(s.xLast, 611);
    }
}

TEST_F(ShooterTest, FirstRunStartsFromMinusOne)
{
    int nRight = 0, nLeft = 0;
    for (unsigned seed = 1; seed <= 200; seed++) {
        crt_srand((UINT)seed);
        Draws d(seed);
        ResetShootingStar();
        SHOOTINGSTAR& s = *lpShootingStar;
        ASSERT_EQ(s.x, -1);
        ASSERT_EQ(s.y, -1);
        ASSERT_EQ(s.bActive, 0);
        INT nDir = (d.Next() % 2) ? SHOOTER_RIGHT : SHOOTER_LEFT;
        ASSERT_EQ(s.nDir, nDir);
        // No new seed here: d runs on from the reset's draw to the step's, so activating the star
        // must not draw.
        SetShootingStarActive(TRUE);
        MoveShootingStar();
        INT y = (INT)(-1 + d.Next() % 46);
        EXPECT_EQ(s.xLast, -1);
        EXPECT_EQ(s.yLast, -1);
        // From (-1, -1) a leftward run is outside at once, and so is a rightward one whose draw
        // leaves y at -1, which takes a remainder of 0 in 46.
        if (nDir == SHOOTER_RIGHT && y >= 0) {
            nRight++;
            EXPECT_EQ(s.bActive, 1);
            EXPECT_EQ(s.x, 67);
            EXPECT_EQ(s.y, y);
        } else {
            nLeft += nDir == SHOOTER_LEFT;
            EXPECT_EQ(s.bActive, 0) << "ends at once, seed " << seed;
            EXPECT_TRUE(s.x == -1 || s.x == 641);
        }
    }
    EXPECT_GT(nRight, 0);
    EXPECT_GT(nLeft, 0);
}

TEST_F(ShooterTest, ScheduleFirstInFrameTenThenEvery250To749)
{
    ASSERT_EQ(nNextShooter, 10);
    INT xReset = lpShootingStar->x;
    Frames(9);
    EXPECT_EQ(nNextShooter, 10);
    EXPECT_EQ(lpShootingStar->xLast, 0) << "no step before the first run";
    AnimateScene();
    EXPECT_EQ(lpShootingStar->xLast, xReset) << "the run steps in the frame it starts";
    for (int run = 0; run < 3; run++) {
        WORD nDue = nNextShooter;
        ASSERT_GE(nDue, nFrameCount + 250);
        ASSERT_LE(nDue, nFrameCount + 749);
        // Stops one frame short of the due one. The cast keeps the sum in 16 bits, so a due frame
        // of 0 would be met as well.
        while ((WORD)(nFrameCount + 1) != nDue) {
            AnimateScene();
            ASSERT_EQ(nNextShooter, nDue);
        }
        // Ends a run that may still be going and plants x = 50, which shows up in xLast if a run
        // starts and steps in the next frame.
        lpShootingStar->bActive = 0;
        lpShootingStar->x = 50;
        lpShootingStar->y = 10;
        AnimateScene();
        EXPECT_EQ(lpShootingStar->xLast, 50) << "a run started in frame " << nDue;
    }
}

TEST_F(ShooterTest, FrameCounterWrapStartsARun)
{
    nFrameCount = 65534;
    nNextShooter = 60000;
    // Frame 65535 is past the due frame, yet starts nothing: a counter beyond the due value is not
    // enough. Frame 0 then does start a run.
    AnimateScene();
    EXPECT_EQ(nNextShooter, 60000);
    lpShootingStar->bActive = 0;
    lpShootingStar->x = 50;
    lpShootingStar->y = 10;
    AnimateScene();
    EXPECT_EQ(nFrameCount, 0);
    EXPECT_GE(nNextShooter, 250);
    EXPECT_LE(nNextShooter, 749);
    EXPECT_EQ(lpShootingStar->xLast, 50);
}

// A due frame of 0 (the schedule's sum wrapped to 65536) waits for the frame
// counter's wrap instead of dividing by zero.
TEST_F(ShooterTest, DueFrameZeroWaitsForTheWrap)
{
    nFrameCount = 65000;
    nNextShooter = 0;
    lpShootingStar->bActive = 0;
    Frames(100);
    EXPECT_EQ(nNextShooter, 0);
    nFrameCount = 65535;
    AnimateScene();
    EXPECT_EQ(nFrameCount, 0);
    EXPECT_GE(nNextShooter, 250);
    EXPECT_LE(nNextShooter, 749);
}

TEST_F(ShooterTest, ScheduleSumCanWrapToZero)
{
    // Frame 65285 + 250 + (r rem 500) reaches 65536 exactly when r rem 500 is 1.
    unsigned seed = 1;
    while (Draws(seed).Next() % 500 != 1) seed++;
    // The next frame is the due one, and the run that starts in it also steps. The schedule has to
    // draw before that step does, or the sum would use another draw than the one searched for.
    nFrameCount = 65284;
    nNextShooter = 65285;
    crt_srand((UINT)seed);
    // An empty scene makes no draw before the schedule in an odd frame.
    AnimateScene();
    EXPECT_EQ(nFrameCount, 65285);
    EXPECT_EQ(nNextShooter, 0);
    Frames(10);
    EXPECT_EQ(nNextShooter, 0);
}

}  // namespace
}  // namespace scene_test
