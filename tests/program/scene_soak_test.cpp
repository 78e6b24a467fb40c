// The scene on every screen from 1 x 1 up and with any profile value: no
// division by zero, no endless loop, nothing written out of bounds (the
// sanitizer builds run these too), and no GDI object or block leaked.
#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

// Profile values the setup dialog never writes.
Settings WildSettings()
{
    // 65535 is the largest WORD and 32767 the largest signed 16-bit value, so sums with them press
    // on the 16-bit range. Fields not set here keep what Settings gives them.
    Settings s;
    s.bears = 65535;
    s.bearStep = 0;
    s.bearRate = 65535;
    s.snows = 40000;
    s.snowStep = 32767;
    s.snowRate = 11;
    s.scrolling = 7;
    return s;
}

struct Screen {
    int cx, cy;
};

class TinyScreenTest : public SceneTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TinyScreenTest, EveryElementRunsSafely)
{
    const Screen sc = GetParam();
    for (const Settings& s : {MaxSettings(), WildSettings()}) {
        OpenScene(sc.cx, sc.cy, s);
        ASSERT_NE(lpMountains, nullptr);
        // The logo's cycle, the shooting star and the frame counter's wrap
        // all come round within the run.
        SetLogoCounter(8990);
        // The counter goes up by one a frame, so frame 136 takes it from 65535 to 0.
        nFrameCount = 65400;
        size_t nObjects = 0, nBlocks = 0;
        for (int frame = 1; frame <= 600; frame++) {
            AnimateScene();
            // The baseline is taken after the first frame, so what that frame creates and keeps is
            // not counted as a leak.
            if (frame == 1) {
                nObjects = vt::gdi::LiveObjectCount();
                nBlocks = vt::kernel::LiveGlobalBlocks();
            }
            if (frame == 20) SetLogoCounter(9195);  // straight on to the dissolve
            ASSERT_GE(rcMountains.top, rcScreen.bottom / 4) << "frame " << frame;
            ASSERT_LE(rcMountains.top, rcScreen.bottom / 2) << "frame " << frame;
            ASSERT_EQ(rcSky.bottom, rcMountains.top - 1);
            ASSERT_GT(lpMountains->xScroll, -lpMountains->cxTile);
        }
        EXPECT_EQ(vt::gdi::LiveObjectCount(), nObjects);
        EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), nBlocks);
        PaintScene(hwnd_);
        TearDown();
    }
}

// Several sizes sit one below a divisor or an element's width: 27 and 20 below the 28 and 21 of
// the short star hop, 19 below 20 and 219 below 220 for the logo, 17 below the 18-pixel flake.
// Each pair appears once, since the test names made from them must be unique.
INSTANTIATE_TEST_SUITE_P(Screens, TinyScreenTest,
                         ::testing::Values(Screen{1, 1}, Screen{2, 2}, Screen{3, 3}, Screen{4, 4}, Screen{1, 480},
                                           Screen{640, 1}, Screen{17, 9}, Screen{19, 23}, Screen{27, 20},
                                           Screen{36, 5}, Screen{219, 11}, Screen{640, 480}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

// The cases that would divide by zero, one by one.
class ZeroSpanTest : public SceneTest {};

TEST_F(ZeroSpanTest, StarWithoutSkyMakesNoStep)
{
    OpenScene(20, 3);
    ASSERT_LE(rcSky.bottom, 0);
    // 5 is planted to tell a skipped step from one that was made: a step would copy its new place
    // to xLast.
    lpStar->xLast = 5;
    TwinkleStar();
    EXPECT_EQ(lpStar->x, 0);
    EXPECT_EQ(lpStar->xLast, 5);
}

TEST_F(ZeroSpanTest, ShortHopsOnANarrowScreen)
{
    OpenScene(27, 60);
    // A short hop draws its offsets modulo these two values. Here the horizontal one is 0, so the
    // hop must do without that remainder, while the vertical one still allows 0 or 1.
    ASSERT_EQ(rcScreen.right / 28, 0);
    ASSERT_EQ(rcScreen.bottom / 21, 2);
    for (int i = 0; i < 500; i++) {
        TwinkleStar();
        ASSERT_GE(lpStar->x, 0);
        ASSERT_LT(lpStar->x, 27);
        ASSERT_GE(lpStar->y, 0);
        ASSERT_LT(lpStar->y, rcSky.bottom);
    }
}

TEST_F(ZeroSpanTest, ShootingStarWaitsAtTheTopOfALowSky)
{
    OpenScene(200, 7);
    // An ended run waits at a height drawn modulo a quarter of the sky. With a quarter of 0 there
    // is no range to draw from, and y must come out as 0.
    ASSERT_EQ(rcSky.bottom / 4, 0);
    SHOOTINGSTAR& s = *lpShootingStar;
    s.x = 190;  // the next step leaves the 200-pixel sky
    s.y = 0;
    s.nDir = SHOOTER_RIGHT;
    s.bActive = 1;
    MoveShootingStar();
    EXPECT_EQ(s.bActive, 0);
    EXPECT_EQ(s.y, 0);
}

TEST_F(ZeroSpanTest, LogoOnANarrowScreenAndAShortLogo)
{
    OpenScene(19, 30);
    ASSERT_EQ(rcScreen.right / 20, 0);
    SetLogoState(LOGO_REVEALING);
    EXPECT_EQ(rcLogo.left, 19 - 220);
    lpLogo->cyLogo = 11;  // cyLogo / 12 = 0
    SetLogoState(LOGO_REVEALING);
    EXPECT_EQ(rcLogo.top, rcMountains.bottom);
    EXPECT_EQ(rcLogo.bottom, rcMountains.bottom + 11);
}

TEST_F(ZeroSpanTest, SnowflakesOnAScreenNarrowerThanAFlake)
{
    Settings s;
    s.snows = 3;
    // Start columns are drawn below the screen width less 18. That is 0 for a width of 18 and -8
    // for 10, so neither leaves a range and x is 0.
    for (int cx : {18, 10}) {
        SCOPED_TRACE(cx);
        OpenScene(cx, 12, s);
        for (WORD i = 0; i < 3; i++) { EXPECT_EQ(lpSnowflakes[i].x, 0); }
        Frames(50);
        TearDown();
    }
}

TEST_F(ZeroSpanTest, MountainsOnAScreenUnderFourLinesStayPut)
{
    Settings s;
    s.scrolling = 1;
    OpenScene(50, 1, s);
    // The mountain top keeps between a quarter and half of the screen height. Both are 0 for one
    // line, so 0 is its only place.
    INT top = rcMountains.top;
    EXPECT_EQ(top, 0);
    for (int i = 0; i < 16 * 20; i++) MoveMountains();
    EXPECT_EQ(rcMountains.top, top);
    EXPECT_EQ(rcSky.bottom, top - 1);
}

// 70 000 frames pass the 16-bit frame counter's wrap and several logo cycles.
class SoakTest : public SceneTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(SoakTest, SeventyThousandFramesAtTheMaximumSettings)
{
    const Screen sc = GetParam();
    OpenScene(sc.cx, sc.cy, MaxSettings());
    AnimateScene();
    size_t nObjects = vt::gdi::LiveObjectCount();
    size_t nBlocks = vt::kernel::LiveGlobalBlocks();
    bool bWrapped = false;
    int nReveals = 0;
    INT nStatePrev = GetLogoState();
    for (long frame = 2; frame <= 70000; frame++) {
        AnimateScene();
        bWrapped |= nFrameCount == 0;
        // A reveal counts once, on the change from hidden. The reveals come 9214 frames apart: 2 +
        // 7 * 9214 = 64500 is the eighth, and the next, 73716 - 2 = 73714, lies past the end.
        if (GetLogoState() == LOGO_REVEALING && nStatePrev == LOGO_HIDDEN) nReveals++;
        nStatePrev = GetLogoState();
        if (frame % 10000 == 0) {
            ASSERT_EQ(vt::gdi::LiveObjectCount(), nObjects) << "frame " << frame;
        }
    }
    EXPECT_TRUE(bWrapped);
    EXPECT_EQ(nReveals, 8) << "reveals in frames 2, 9216, ... 64500";
    EXPECT_EQ(vt::gdi::LiveObjectCount(), nObjects);
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), nBlocks);
}

INSTANTIATE_TEST_SUITE_P(Screens, SoakTest, ::testing::Values(Screen{640, 480}, Screen{17, 9}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

}  // namespace
}  // namespace scene_test
