// The sprite primitives and the frame's compositing: erase and masked draw in
// the back buffer, the update region, one blit per frame, paint requests.
#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

const COLORREF crBlue = RGB(0, 0, 255);
const COLORREF crRed = RGB(255, 0, 0);
const COLORREF crGreen = RGB(0, 255, 0);

class SpriteTest : public SceneTest {
protected:
    void SetUp() override { OpenScene(200, 120); }
    void TearDown() override
    {
        for (HBITMAP hbm : strips_) DeleteObject(hbm);
        SceneTest::TearDown();
    }

    // A strip of one 10 x 10 frame: a 4 x 4 square of cr at (3, 3) on black,
    // and its mask, the square in cr on white.
    HBITMAP MakeStrip(COLORREF cr)
    {
        HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 20, 10);
        HDC hdc = CreateCompatibleDC(hdcScreen);
        HGDIOBJ old = SelectObject(hdc, hbm);
        Fill(hdc, 0, 0, 10, 10, RGB(0, 0, 0));
        Fill(hdc, 10, 0, 10, 10, RGB(255, 255, 255));
        Fill(hdc, 3, 3, 4, 4, cr);
        Fill(hdc, 13, 3, 4, 4, cr);
        SelectObject(hdc, old);
        DeleteDC(hdc);
        strips_.push_back(hbm);
        return hbm;
    }
    COLORREF Back(int x, int y) { return GetPixel(hdcBack, (INT)x, (INT)y) & 0xFFFFFF; }

    std::vector<HBITMAP> strips_;
};

TEST_F(SpriteTest, EraseTestsTheOldRectangleButFillsItWhole)
{
    // A screen smaller than the back buffer shows what is filled beyond it.
    SetRect(&rcScreen, 0, 0, 100, 100);
    struct Case {
        INT xOld;
        bool bErased;
    } const cases[] = {
        {-10, false},  // wholly left of the screen, touching its edge
        {-9, true},    // one column on the screen
        {95, true},    // half over the right edge: the part beyond is filled too
        {100, false},  // touching the right edge from outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xOld);
        Fill(hdcBack, 0, 0, 200, 120, crBlue);
        INT x = c.xOld, y = 20;
        MoveSprite(&x, &y, 10, 10, 7, 0);
        EXPECT_EQ(x, c.xOld + 7);
        EXPECT_EQ(y, 20);
        for (int px = c.xOld; px < c.xOld + 10; px++) {
            if (px < 0) continue;
            EXPECT_EQ(Back(px, 25), c.bErased ? 0u : crBlue) << "x " << px;
        }
        EXPECT_EQ(Back(c.xOld + 10, 25), crBlue) << "the column after stays";
        EXPECT_EQ(Back(c.xOld + 5 < 0 ? 0 : c.xOld + 5, 19), crBlue) << "the row above stays";
    }
}

TEST_F(SpriteTest, MaskedDrawKeepsTheBackWhereTransparent)
{
    HBITMAP hbm = MakeStrip(crRed);
    Fill(hdcBack, 0, 0, 200, 120, crBlue);
    INT x = 40, y = 30;
    DrawSprite(&x, &y, 10, 10, 0, hbm);
    EXPECT_EQ(Back(43, 33), crRed);
    EXPECT_EQ(Back(46, 36), crRed);
    EXPECT_EQ(Back(40, 30), crBlue);
    EXPECT_EQ(Back(49, 39), crBlue);
    EXPECT_EQ(Back(47, 33), crBlue);
}

TEST_F(SpriteTest, StillSpriteIsErasedAndDrawnAgain)
{
    HBITMAP hbm = MakeStrip(crRed);
    Fill(hdcBack, 0, 0, 200, 120, crBlue);
    INT x = 40, y = 30;
    DrawSprite(&x, &y, 10, 10, 0, hbm);
    MoveSprite(&x, &y, 10, 10, 0, 0);
    EXPECT_EQ(Back(43, 33), 0u);
    EXPECT_EQ(Back(40, 30), 0u);
    DrawSprite(&x, &y, 10, 10, 0, hbm);
    EXPECT_EQ(Back(43, 33), crRed);
    EXPECT_EQ(Back(40, 30), 0u);
}

TEST_F(SpriteTest, UpperSpriteLetsTheLowerShowThrough)
{
    HBITMAP hbmRed = MakeStrip(crRed), hbmGreen = MakeStrip(crGreen);
    Fill(hdcBack, 0, 0, 200, 120, crBlue);
    INT x1 = 40, y1 = 30, x2 = 42, y2 = 30;
    DrawSprite(&x1, &y1, 10, 10, 0, hbmRed);
    DrawSprite(&x2, &y2, 10, 10, 0, hbmGreen);
    EXPECT_EQ(Back(43, 33), crRed);    // under the upper sprite's transparent part
    EXPECT_EQ(Back(45, 33), crGreen);  // both opaque: the upper wins
    EXPECT_EQ(Back(48, 33), crGreen);
    EXPECT_EQ(Back(41, 30), crBlue);
}

TEST_F(SpriteTest, SpriteTouchingTheScreenEdgeIsNotDrawn)
{
    SetRect(&rcScreen, 0, 0, 100, 100);
    HBITMAP hbm = MakeStrip(crRed);
    Fill(hdcBack, 0, 0, 200, 120, crBlue);
    INT x = 100, y = 30;
    DrawSprite(&x, &y, 10, 10, 0, hbm);
    EXPECT_EQ(Back(103, 33), crBlue);
    x = 97;
    DrawSprite(&x, &y, 10, 10, 0, hbm);
    EXPECT_EQ(Back(100, 33), crRed) << "drawn whole once it meets the screen";
}

class FrameTest : public SceneTest {};

// The region built piece by piece from the records, as the frame defines it.
HRGN ExpectedRegion()
{
    HRGN hrgn = CreateRectRgn(0, 0, 0, 0);
    auto add = [&](INT l, INT t, INT r, INT b) {
        HRGN h = CreateRectRgn(l, t, r, b);
        CombineRgn(hrgn, hrgn, h, RGN_OR);
        DeleteObject(h);
    };
    auto sprite = [&](const SPRITE& s) {
        add(s.x, s.y, (INT)(s.x + s.cx), (INT)(s.y + s.cy));
        add((INT)(s.x - s.dx), (INT)(s.y - s.dy), (INT)(s.x - s.dx + s.cx), (INT)(s.y - s.dy + s.cy));
    };
    for (WORD i = 0; i < nBearCount(); i++) sprite(lpBears[i]);
    for (WORD i = 0; i < nSnowflakeCount(); i++) sprite(lpSnowflakes[i]);
    add(lpStar->x, lpStar->y, (INT)(lpStar->x + 1), (INT)(lpStar->y + 1));
    const SHOOTINGSTAR& ss = *lpShootingStar;
    if (ss.xLast >= rcSky.left && ss.xLast < rcSky.right && ss.yLast >= rcSky.top && ss.yLast < rcSky.bottom) {
        add((INT)(ss.x - 1), ss.y, (INT)(ss.x + 1), (INT)(ss.y + 1));
        add((INT)(ss.xLast - 1), ss.yLast, (INT)(ss.xLast + 1), (INT)(ss.yLast + 1));
    }
    add(rcMountains.left, rcMountains.top, rcMountains.right, rcMountains.bottom);
    if (GetLogoState() != LOGO_HIDDEN) add(rcLogo.left, rcLogo.top, rcLogo.right, rcLogo.bottom);
    return hrgn;
}

TEST_F(FrameTest, UpdateRegionIsTheUnionOfThePieces)
{
    Settings s;
    s.bears = 2;
    s.snows = 3;
    OpenScene(640, 480, s);
    for (int frame = 1; frame <= 60; frame++) {
        AnimateScene();
        if (frame % 6 != 0) continue;
        SCOPED_TRACE(frame);
        // A shooting star in the sky in some of the checks.
        if (frame == 30) {
            lpShootingStar->xLast = 300;
            lpShootingStar->yLast = 100;
            lpShootingStar->x = 368;
            lpShootingStar->y = 120;
        }
        size_t nObjects = vt::gdi::LiveObjectCount();
        HRGN hrgn = MakeUpdateRegion();
        HRGN hrgnExpected = ExpectedRegion();
        EXPECT_TRUE(EqualRgn(hrgn, hrgnExpected));
        EXPECT_TRUE(PtInRegion(hrgn, rcMountains.left, rcMountains.top));
        EXPECT_TRUE(PtInRegion(hrgn, lpStar->x, lpStar->y));
        if (frame == 30) {
            EXPECT_TRUE(PtInRegion(hrgn, 299, 100));
            EXPECT_TRUE(PtInRegion(hrgn, 367, 120));
        }
        EXPECT_EQ(vt::gdi::LiveObjectCount(), nObjects + 2) << "only the two regions remain";
        DeleteObject(hrgn);
        DeleteObject(hrgnExpected);
    }
}

TEST_F(FrameTest, ShootingStarOnTheSkyEdgeAddsNothing)
{
    OpenScene(640, 480);
    AnimateScene();
    SetLogoState(LOGO_HIDDEN);
    struct Case {
        INT xLast, yLast;
        bool bAdded;
    } const cases[] = {{0, 0, true}, {639, 238, true}, {640, 100, false}, {100, 239, false}, {-1, 5, false}};
    for (const Case& c : cases) {
        lpShootingStar->xLast = c.xLast;
        lpShootingStar->yLast = c.yLast;
        lpShootingStar->x = 100;
        lpShootingStar->y = 50;
        HRGN hrgn = MakeUpdateRegion();
        EXPECT_EQ(PtInRegion(hrgn, 99, 50) != 0, c.bAdded) << c.xLast << "," << c.yLast;
        EXPECT_EQ(PtInRegion(hrgn, 100, 50) != 0, c.bAdded) << c.xLast << "," << c.yLast;
        DeleteObject(hrgn);
    }
}

TEST_F(FrameTest, EmptySceneStillCopiesStarMountainsAndVisibleLogo)
{
    OpenScene(640, 480);
    AnimateScene();
    AnimateScene();  // the reveal starts
    ASSERT_EQ(GetLogoState(), LOGO_REVEALING);
    HRGN hrgn = MakeUpdateRegion();
    HRGN hrgnExpected = ExpectedRegion();
    EXPECT_TRUE(EqualRgn(hrgn, hrgnExpected));
    EXPECT_TRUE(PtInRegion(hrgn, (INT)(rcLogo.right - 1), (INT)(rcLogo.bottom - 1)));
    DeleteObject(hrgn);
    DeleteObject(hrgnExpected);
}

TEST_F(FrameTest, ExactlyOneBlitReachesTheScreenPerFrame)
{
    Settings s;
    s.bears = 3;
    s.snows = 5;
    s.scrolling = 1;
    OpenScene(640, 480, s);
    for (int frame = 0; frame < 40; frame++) {
        uint64_t n = vt::gdi::ScreenDrawCount();
        AnimateScene();
        EXPECT_EQ(vt::gdi::ScreenDrawCount(), n + 1) << "frame " << frame + 1;
    }
}

TEST_F(FrameTest, FrameCopiesOnlyThroughTheUpdateRegion)
{
    OpenScene(640, 480);
    AnimateScene();
    // Something in the back buffer outside every piece never reaches the screen.
    Fill(hdcBack, 20, 400, 10, 10, RGB(255, 0, 0));
    Fill(hdcBack, rcMountains.left, rcMountains.top, 640, 1, RGB(255, 0, 0));
    SetLogoState(LOGO_HIDDEN);
    lpLogo->nCounter = 0;
    AnimateScene();
    EXPECT_EQ(ScreenPixel(25, 405), 0u);
    // The band is copied (drawn again from the strip first, so it matches the back).
    for (int x = 0; x < 640; x += 37)
        EXPECT_EQ(ScreenPixel(x, rcMountains.top + 50), Rgb(GetPixel(hdcBack, (INT)x, (INT)(rcMountains.top + 50))));
}

TEST_F(FrameTest, PaintRequestLeavesTheDamagedAreaBlack)
{
    Settings s;
    s.bears = 2;
    OpenScene(640, 480, s);
    Frames(60);
    // Make sure the screen shows something non-black in the damaged area.
    HDC hdc = GetDC(hwnd_);
    Fill(hdc, 0, 300, 640, 100, RGB(255, 255, 0));
    ReleaseDC(hwnd_, hdc);
    ASSERT_EQ(ScreenPixel(320, 350), 0xFFFF00u);
    RECT rc;
    SetRect(&rc, 0, 300, 640, 400);
    InvalidateRect(hwnd_, &rc, TRUE);
    PaintScene(hwnd_);
    for (int y = 300; y < 400; y += 11)
        for (int x = 0; x < 640; x += 13) { EXPECT_EQ(ScreenPixel(x, y), 0u) << x << "," << y; }
    // The bears' rectangles were invalidated too and are black as well.
    for (WORD i = 0; i < nBearCount(); i++) {
        int x = lpBears[i].x + lpBears[i].cx / 2, y = lpBears[i].y + 50;
        if (x >= 0 && x < 640 && y >= 0 && y < 480) { EXPECT_EQ(ScreenPixel(x, y), 0u); }
    }
    // The back buffer is untouched, and the next frames copy it where they cover.
    AnimateScene();
    EXPECT_EQ(ScreenPixel(5, rcMountains.top + 60), Rgb(GetPixel(hdcBack, 5, (INT)(rcMountains.top + 60))));
}

}  // namespace
}  // namespace scene_test
