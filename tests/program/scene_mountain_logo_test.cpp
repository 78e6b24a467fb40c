// The mountain band (strip, scroll, bob) and the logo's cycle (reveal,
// pattern, dissolve, placement).
#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

// Opens a scene of known size, advances it, and compares the scene's globals and back-buffer
// pixels with values worked out for a 200 x 122 tile and a 220 x 73 logo. Most tests step whole
// frames through AnimateScene or Frames; others call MoveMountains, DrawLogo or SetLogoState
// directly to isolate one step. Every test calls OpenScene before it touches lpMountains, lpLogo
// or the rectangles. State lives in globals that the tests also overwrite, so the exact number of
// calls made before a check matters.
class MountainTest : public SceneTest {
protected:
    // Whether the band in the back buffer is the strip at the current offset.
    void ExpectBandDrawn()
    {
        const MOUNTAINS& m = *lpMountains;
        for (int y = 0; y < m.cyTile; y += 5)
            for (int x = 0; x < rcScreen.right; x += 17) {
                // xScroll is zero or negative, so subtracting it moves right into the strip: at
                // -199, screen column 639 reads strip column 838, inside the 1000-pixel strip.
                COLORREF crStrip = GetPixel(m.hdcStrip, (INT)(x - m.xScroll), (INT)y) & 0xFFFFFF;
                ASSERT_EQ(GetPixel(hdcBack, (INT)x, (INT)(rcMountains.top + y)) & 0xFFFFFF, crStrip)
                    << x << "," << y;
            }
    }
    void ExpectInvariants()
    {
        EXPECT_EQ(rcMountains.left, rcScreen.left);
        EXPECT_EQ(rcMountains.right, rcScreen.right);
        EXPECT_EQ(rcMountains.bottom, rcMountains.top + lpMountains->cyTile);
        // The sky stops one line above the band, so it has to move along with every bob step.
        EXPECT_EQ(rcSky.bottom, rcMountains.top - 1);
        // These bounds are the turning points of the bob: 120 and 240 on a 480-line screen.
        EXPECT_GE(rcMountains.top, rcScreen.bottom / 4);
        EXPECT_LE(rcMountains.top, rcScreen.bottom / 2);
    }
};

TEST_F(MountainTest, StripCoversEveryOffset)
{
    struct Case {
        int cx;
        // The strip is the width rounded up to whole tiles plus one spare: 640 gives 4 + 1 tiles,
        // or 1000. The spare tile covers the largest offset, since width 800 at -199 reads up to
        // column 998. The bitmap is the width plus two tiles, 640 + 400 = 1040.
        INT cxStrip, cxBitmap;
    } const cases[] = {{640, 1000, 1040}, {800, 1000, 1200}, {1, 400, 401}, {199, 400, 599}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        OpenScene(c.cx, 480);
        ASSERT_NE(lpMountains, nullptr);
        EXPECT_EQ(lpMountains->cxTile, 200);
        EXPECT_EQ(lpMountains->cyTile, 122);
        EXPECT_EQ(lpMountains->cxStrip, c.cxStrip);
        BITMAP bm;
        ASSERT_NE(GetObject(lpMountains->hbmStrip, sizeof(bm), &bm), 0);
        EXPECT_EQ(bm.bmWidth, c.cxBitmap);
        EXPECT_EQ(bm.bmHeight, 122);
        // Every tile place holds the tile: columns x and x + 200 match.
        for (int x = 0; x + 200 < c.cxStrip; x += 23)
            for (int y = 0; y < 122; y += 11)
                ASSERT_EQ(GetPixel(lpMountains->hdcStrip, (INT)x, (INT)y),
                          GetPixel(lpMountains->hdcStrip, (INT)(x + 200), (INT)y));
        // Closes this case's screen before the next one opens at another width. The framework
        // calls TearDown again after the body, so it has to cope with repeated calls.
        TearDown();
    }
}

TEST_F(MountainTest, StandsStillWithoutScrollingButIsDrawnEveryFrame)
{
    OpenScene(640, 480);
    // Arbitrary non-zero ticks make both an increment and a reset to zero visible.
    nScrollTick = 7;
    nBobTick = 9;
    for (int frame = 0; frame < 40; frame++) {
        // Magenta wipes out the previous frame's band, so a frame that skips the drawing fails the
        // pixel comparison.
        Fill(hdcBack, 0, rcMountains.top, 640, 122, RGB(255, 0, 255));
        AnimateScene();
        ASSERT_EQ(lpMountains->xScroll, 0);
        ASSERT_EQ(rcMountains.top, 240);
        ASSERT_EQ(nScrollTick, 7);
        ASSERT_EQ(nBobTick, 9);
        ExpectBandDrawn();
        // A failed ASSERT inside the helper returns only from the helper, so the loop has to stop
        // here itself.
        if (HasFatalFailure()) return;
    }
}

TEST_F(MountainTest, FirstScrollingFrameScrollsAndLifts)
{
    Settings s;
    s.scrolling = 1;
    OpenScene(640, 480, s);
    AnimateScene();
    EXPECT_EQ(lpMountains->xScroll, -1);
    EXPECT_EQ(rcMountains.top, 239);
    // The sky's bottom follows the band's new top: 239 - 1.
    EXPECT_EQ(rcSky.bottom, 238);
    EXPECT_EQ(nScrollTick, 1);
    EXPECT_EQ(nBobTick, 1);
    ExpectBandDrawn();
    AnimateScene();
    EXPECT_EQ(lpMountains->xScroll, -1) << "one step every second frame";
    AnimateScene();
    EXPECT_EQ(lpMountains->xScroll, -2);
}

TEST_F(MountainTest, ScrollWrapsBeforeAWholeTile)
{
    Settings s;
    s.scrolling = 1;
    OpenScene(640, 480, s);
    INT xPrev = 0;
    int nWraps = 0;
    // The offset moves on calls 1, 3, 5 and so on, so a 200-pixel tile takes 400 calls. These 803
    // calls make 402 steps, with wraps on steps 200 and 400.
    for (int i = 0; i < 4 * 200 + 3; i++) {
        MoveMountains();
        INT x = lpMountains->xScroll;
        ASSERT_GT(x, -200);
        ASSERT_LE(x, 0);
        // Counts only a direct jump from -199 to 0; -200 would show the same picture as 0 and must
        // not occur.
        if (x == 0 && xPrev == -199) nWraps++;
        xPrev = x;
    }
    EXPECT_EQ(nWraps, 2);
}

TEST_F(MountainTest, BobTurnsAtAQuarterAndAtHalfTheHeight)
{
    Settings s;
    s.scrolling = 1;
    OpenScene(640, 480, s);
    std::vector<INT> tops;
    // The band moves on every 16th call, starting with the first, which gives 300 recorded tops:
    // enough for one full down-and-up cycle of 240 steps and part of the next.
    for (int i = 0; i < 16 * 300; i++) {
        INT before = rcMountains.top;
        MoveMountains();
        ExpectInvariants();
        // ExpectInvariants uses non-fatal checks, so HasFailure is needed to stop at the first bad
        // step.
        if (HasFailure()) return;
        if (i % 16 == 0) {
            EXPECT_EQ(std::abs(rcMountains.top - before), 1) << "step " << i;
            tops.push_back(rcMountains.top);
        } else {
            ASSERT_EQ(rcMountains.top, before);
        }
    }
    // 239 ... 120, then 121 ... 240, then 239 ...
    ASSERT_GE(tops.size(), 250u);
    EXPECT_EQ(tops[0], 239);
    EXPECT_EQ(tops[119], 120);
    EXPECT_EQ(tops[120], 121);
    EXPECT_EQ(tops[239], 240);
    EXPECT_EQ(tops[240], 239);
    EXPECT_EQ(*std::min_element(tops.begin(), tops.end()), 120);
    EXPECT_EQ(*std::max_element(tops.begin(), tops.end()), 240);
}

class LogoTest : public SceneTest {};

TEST_F(LogoTest, StateTimelineFrameByFrame)
{
    OpenScene(640, 480);
    ASSERT_EQ(GetLogoState(), LOGO_HIDDEN);
    // The counter starts one short of 9000, so the first reveal comes on frame 2 and not after a
    // full wait.
    EXPECT_EQ(GetLogoCounter(), 8999);
    EXPECT_EQ(lpLogo->cxHalf, 220);
    EXPECT_EQ(lpLogo->cyLogo, 73);
    for (int frame = 1; frame <= 9216; frame++) {
        // The count is taken anew for each frame, so even one GDI object left behind is pinned to
        // the frame that leaked it.
        size_t nObjects = vt::gdi::LiveObjectCount();
        AnimateScene();
        ASSERT_EQ(vt::gdi::LiveObjectCount(), nObjects) << "frame " << frame;
        // The reveal widens by 4 pixels a frame, so 220 pixels are reached on its 55th frame,
        // frame 56. The counter restarts at 0 on frame 215, reaches 9000 on frame 9215, and the
        // next reveal begins one frame later, as at the start.
        INT nExpected = frame < 2      ? LOGO_HIDDEN
                        : frame < 56   ? LOGO_REVEALING
                        : frame < 202  ? LOGO_SHOWN
                        : frame < 215  ? LOGO_DISSOLVING
                        : frame < 9216 ? LOGO_HIDDEN
                                       : LOGO_REVEALING;
        ASSERT_EQ(GetLogoState(), nExpected) << "frame " << frame;
        if (frame == 1) { EXPECT_EQ(GetLogoCounter(), 9000); }
        if (frame == 2) { EXPECT_EQ(nPatternCells, 1); }
        if (frame == 55) { EXPECT_EQ(nPatternCells, 54); }
        if (frame == 202) { EXPECT_EQ(nPatternCells, 5) << "the dissolve starts from an empty pattern"; }
        // The dissolve adds 5 cells a frame; its 13th frame would make 65, and the count stops at
        // 64.
        if (frame == 214) { EXPECT_EQ(nPatternCells, 64); }
        if (frame == 215) { EXPECT_EQ(GetLogoCounter(), 0); }
    }
}

TEST_F(LogoTest, FirstRevealFrameIsNotClearedBeforehand)
{
    OpenScene(640, 480);
    AnimateScene();
    // Everything the logo can cover, white before its first reveal frame.
    Fill(hdcBack, 380, rcMountains.bottom, 260, 90, RGB(255, 255, 255));
    AnimateScene();
    ASSERT_EQ(GetLogoState(), LOGO_REVEALING);
    // The right-aligned position is 640 - 220 = 420, less a random shift of up to 31.
    EXPECT_GE(rcLogo.left, 389);
    EXPECT_LE(rcLogo.left, 420);
    // Beyond the 4-pixel drawing rectangle the white is still there.
    EXPECT_EQ(GetPixel(hdcBack, (INT)(rcLogo.left + 100), (INT)(rcLogo.top + 10)) & 0xFFFFFF, 0xFFFFFFu);
    AnimateScene();
    EXPECT_EQ(GetPixel(hdcBack, (INT)(rcLogo.left + 100), (INT)(rcLogo.top + 10)) & 0xFFFFFF, 0u)
        << "cleared early in the next frame";
}

TEST_F(LogoTest, FrameReachingFullWidthShowsNoPattern)
{
    OpenScene(640, 480);
    Frames(55);
    ASSERT_EQ(GetLogoState(), LOGO_REVEALING);
    ASSERT_EQ(nPatternCells, 54);
    AnimateScene();
    ASSERT_EQ(GetLogoState(), LOGO_SHOWN);
    EXPECT_EQ(nPatternCells, 54) << "no pattern step in the frame that reaches full width";
    // The pattern state still names the reveal because no pattern step has run since the logo
    // became shown.
    EXPECT_EQ(nPatternState, LOGO_REVEALING);
    // On black the masked logo is the image half itself, pattern-free.
    int nLit = 0;
    for (int y = 0; y < 73; y++)
        for (int x = 0; x < 220; x++) {
            COLORREF cr = GetPixel(lpLogo->hdcLogo, (INT)x, (INT)y) & 0xFFFFFF;
            if (cr) nLit++;
            ASSERT_EQ(GetPixel(hdcBack, (INT)(rcLogo.left + x), (INT)(rcLogo.top + y)) & 0xFFFFFF, cr)
                << x << "," << y;
        }
    // Guards against an all-black image, which would let the comparison pass without showing
    // anything.
    EXPECT_GT(nLit, 0) << "the logo image has lit pixels";
}

TEST_F(LogoTest, OddStridesVisitEveryCell)
{
    OpenScene(640, 480);
    Frames(2);
    ASSERT_EQ(GetLogoState(), LOGO_REVEALING);
    struct Case {
        // An odd stride shares no factor with 64, so stepping modulo 64 reaches every cell before
        // repeating. Stride 63 goes 0, 63, then 126 - 64 = 62.
        WORD nStride;
        int aFirst[3];
    } const cases[] = {{1, {0, 1, 2}}, {63, {0, 63, 62}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStride);
        std::memset(awPattern, 0, sizeof(awPattern));
        nPatternIndex = 0;
        nPatternCells = 0;
        nPatternStride = c.nStride;
        // Matching the pattern state to the logo state keeps DrawLogo from restarting the pattern
        // and replacing the stride set above.
        nPatternState = LOGO_REVEALING;
        std::vector<int> order;
        for (int step = 0; step < 64; step++) {
            WORD aBefore[8];
            std::memcpy(aBefore, awPattern, sizeof(aBefore));
            DrawLogo();
            int nNew = 0;
            for (int b = 0; b < 64; b++) {
                // Cell b is bit b % 8 of word b / 8, so cell 63 is bit 7 of word 7; only the low
                // byte of each word is used.
                bool now = awPattern[b / 8] & (1u << (b % 8)), was = aBefore[b / 8] & (1u << (b % 8));
                if (now && !was) {
                    order.push_back(b);
                    nNew++;
                }
            }
            ASSERT_EQ(nNew, 1);
        }
        EXPECT_EQ(order[0], c.aFirst[0]);
        EXPECT_EQ(order[1], c.aFirst[1]);
        EXPECT_EQ(order[2], c.aFirst[2]);
        for (int b = 0; b < 8; b++) { EXPECT_EQ(awPattern[b], 0xFF); }
        EXPECT_EQ(nPatternCells, 64);
        DrawLogo();
        EXPECT_EQ(GetLogoState(), LOGO_REVEALING) << "a full reveal pattern changes nothing";
    }
}

TEST_F(LogoTest, PatternStrideIsOdd)
{
    OpenScene(640, 480);
    Frames(2);
    // The stride is drawn afresh at each restart, so many restarts are sampled.
    for (int i = 0; i < 200; i++) {
        nPatternState = LOGO_SHOWN;  // forces a restart
        DrawLogo();
        ASSERT_EQ(nPatternStride % 2, 1);
        ASSERT_LE(nPatternStride, 63);
        ASSERT_EQ(nPatternCells, 1);
    }
}

TEST_F(LogoTest, WideLogoGoesStraightToDissolving)
{
    OpenScene(640, 480);
    // At 4 pixels a frame, 200 reveal frames reach only 800 by frame 201. One pixel more means
    // full width is not reached before the dissolve is due on frame 202.
    lpLogo->cxHalf = 801;
    bool bShown = false;
    for (int frame = 1; frame <= 210; frame++) {
        AnimateScene();
        if (GetLogoState() == LOGO_SHOWN) bShown = true;
        if (frame == 201) { EXPECT_EQ(GetLogoState(), LOGO_REVEALING); }
        if (frame == 202) { EXPECT_EQ(GetLogoState(), LOGO_DISSOLVING); }
    }
    EXPECT_FALSE(bShown);
}

TEST_F(LogoTest, PlacedAtTheRightJustBelowTheBand)
{
    OpenScene(640, 480);
    int nLeftMin = 1000, nLeftMax = -1000, nTopMin = 1000, nTopMax = -1000;
    // Each call places the logo anew at random; many draws are needed for both ends of each range
    // to turn up.
    for (int i = 0; i < 1000; i++) {
        SetLogoState(LOGO_REVEALING);
        EXPECT_EQ(rcLogo.right - rcLogo.left, 220);
        EXPECT_EQ(rcLogo.bottom - rcLogo.top, 73);
        nLeftMin = std::min<int>(nLeftMin, rcLogo.left);
        nLeftMax = std::max<int>(nLeftMax, rcLogo.left);
        nTopMin = std::min<int>(nTopMin, rcLogo.top - rcMountains.bottom);
        nTopMax = std::max<int>(nTopMax, rcLogo.top - rcMountains.bottom);
    }
    EXPECT_EQ(nLeftMin, 389);
    EXPECT_EQ(nLeftMax, 420);
    EXPECT_EQ(nTopMin, 0);
    EXPECT_EQ(nTopMax, 5);
}

TEST_F(LogoTest, HidingBlacksTheLogoOutAndRestartsTheCounter)
{
    OpenScene(640, 480);
    Frames(214);
    ASSERT_EQ(GetLogoState(), LOGO_DISSOLVING);
    // White under the whole logo proves that the hiding frame itself paints the black.
    Fill(hdcBack, rcLogo.left, rcLogo.top, 220, 73, RGB(255, 255, 255));
    AnimateScene();
    ASSERT_EQ(GetLogoState(), LOGO_HIDDEN);
    EXPECT_EQ(GetLogoCounter(), 0);
    for (int y = rcLogo.top; y < rcLogo.bottom; y += 6)
        for (int x = rcLogo.left; x < rcLogo.right; x += 10)
            ASSERT_EQ(GetPixel(hdcBack, (INT)x, (INT)y) & 0xFFFFFF, 0u) << x << "," << y;
}

}  // namespace
}  // namespace scene_test
