// The scene's set-up and tear-down: colour counts, the bitmap resources'
// layouts, the sky, the palette on palette and true-colour displays, and that
// tear-down leaves no handle, GDI object or global block behind.
#include "tests/program/scene_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace scene_test {
namespace {

TEST(DIBColorCount, ByClrUsedThenByDepth)
{
    struct Case {
        WORD nBits;
        DWORD nClrUsed;
        WORD nExpected;
    } const cases[] = {
        {8, 5, 5}, {1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {16, 0, 0}, {32, 0, 0}, {4, 0x10003, 3},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER bi;
        std::memset(&bi, 0, sizeof(bi));
        bi.biSize = 40;
        bi.biBitCount = c.nBits;
        bi.biClrUsed = c.nClrUsed;
        EXPECT_EQ(DIBColorCount(&bi), c.nExpected) << c.nBits << " bits, biClrUsed " << c.nClrUsed;
    }
}

class SceneResources : public SceneTest {
protected:
    void SetUp() override { OpenScreen(64, 48); }

    // The packed DIB of a bitmap resource, copied out.
    std::vector<uint8_t> Dib(const char* name)
    {
        HRSRC hrsrc = FindResource(hInst, name, RT_BITMAP);
        EXPECT_NE(hrsrc, 0) << name;
        HGLOBAL hres = LoadResource(hInst, hrsrc);
        const uint8_t* p = (const uint8_t*)LockResource(hres);
        EXPECT_NE(p, nullptr) << name;
        std::vector<uint8_t> v;
        if (p) v.assign(p, p + SizeofResource(hInst, hrsrc));
        UnlockResource(hres);
        FreeResource(hres);
        return v;
    }
    static const BITMAPINFOHEADER& Header(const std::vector<uint8_t>& v)
    {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(v.data());
    }
    static RGBQUAD Color(const std::vector<uint8_t>& v, int i)
    {
        RGBQUAD q;
        std::memcpy(&q, v.data() + 40 + 4 * i, 4);
        return q;
    }
};

TEST_F(SceneResources, BitmapSizesDepthsAndTables)
{
    struct Case {
        const char* name;
        LONG cx, cy;
        WORD nBits;
        WORD nColors;
    } const cases[] = {
        {"BEAR_BITMAP", 240, 300, 8, 256},
        {"SNOW_BITMAP", 36, 90, 1, 2},
        {"MOUNTAIN_BITMAP", 200, 122, 8, 256},
        {"LOGO_BITMAP", 440, 73, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> dib = Dib(c.name);
        ASSERT_GE(dib.size(), 40u);
        const BITMAPINFOHEADER& bi = Header(dib);
        EXPECT_EQ(bi.biSize, 40u);
        EXPECT_EQ(bi.biWidth, c.cx);
        EXPECT_EQ(bi.biHeight, c.cy);
        EXPECT_EQ(bi.biBitCount, c.nBits);
        EXPECT_EQ(bi.biCompression, (DWORD)BI_RGB);
        EXPECT_EQ(DIBColorCount(&bi), c.nColors);
        // The table and the rows fit in the resource.
        size_t cbRow = ((size_t)c.cx * c.nBits + 31) / 32 * 4;
        EXPECT_GE(dib.size(), 40 + 4u * c.nColors + cbRow * (size_t)c.cy);
    }
    std::vector<uint8_t> snow = Dib("SNOW_BITMAP");
    RGBQUAD q0 = Color(snow, 0), q1 = Color(snow, 1);
    EXPECT_EQ(q0.rgbRed | q0.rgbGreen | q0.rgbBlue, 0) << "black first";
    EXPECT_EQ(q1.rgbRed & q1.rgbGreen & q1.rgbBlue, 255) << "then white";
}

// The bears' table, which is the scene palette: the display's twenty static
// colours in their places (as the palette device's system palette holds them)
// and the twinkle colours at the indices the star uses.
TEST_F(SceneResources, BearTableHoldsTheStaticColoursAndTheTwinkleColours)
{
    TearDown();
    OpenScreen(64, 48, 8);
    std::vector<uint8_t> bear = Dib("BEAR_BITMAP");
    ASSERT_GE(bear.size(), 40u + 1024u);
    EXPECT_EQ(Header(bear).biClrUsed, 0u);
    HDC hdc = GetDC(hwnd_);
    PALETTEENTRY aSystem[256];
    ASSERT_EQ(GetSystemPaletteEntries(hdc, 0, 256, aSystem), 256);
    ReleaseDC(hwnd_, hdc);
    for (int i = 0; i < 256; i = (i == 9 ? 246 : i + 1)) {
        RGBQUAD q = Color(bear, i);
        EXPECT_EQ(q.rgbRed, aSystem[i].peRed) << "entry " << i;
        EXPECT_EQ(q.rgbGreen, aSystem[i].peGreen) << "entry " << i;
        EXPECT_EQ(q.rgbBlue, aSystem[i].peBlue) << "entry " << i;
    }
    struct Case {
        int i;
        uint8_t r, g, b;
    } const cases[] = {
        {0, 0, 0, 0}, {4, 0, 0, 128}, {7, 192, 192, 192}, {97, 165, 33, 33}, {248, 128, 128, 128}, {255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        RGBQUAD q = Color(bear, c.i);
        EXPECT_EQ(q.rgbRed, c.r) << "entry " << c.i;
        EXPECT_EQ(q.rgbGreen, c.g) << "entry " << c.i;
        EXPECT_EQ(q.rgbBlue, c.b) << "entry " << c.i;
    }
}

class SceneLifetime : public SceneTest {};

TEST_F(SceneLifetime, TearDownReleasesEveryHandleObjectAndBlock)
{
    Settings s;
    s.bears = 3;
    s.snows = 4;
    OpenScene(640, 480, s);
    ASSERT_NE(hdcScreen, 0);
    EXPECT_NE(hdcBack, 0);
    EXPECT_NE(hbmBack, 0);
    EXPECT_NE(hdcSprite, 0);
    EXPECT_NE(hPalette, 0);
    EXPECT_GT(vt::gdi::LiveObjectCount(), baseObjects_);
    Frames(3);
    CloseScene();
    EXPECT_EQ(hdcScreen, 0);
    EXPECT_EQ(hdcBack, 0);
    EXPECT_EQ(hbmBack, 0);
    EXPECT_EQ(hdcSprite, 0);
    EXPECT_EQ(hPalette, 0);
    EXPECT_EQ(lpBears, nullptr);
    EXPECT_EQ(lpSnowflakes, nullptr);
    EXPECT_EQ(lpStar, nullptr);
    EXPECT_EQ(lpShootingStar, nullptr);
    EXPECT_EQ(lpMountains, nullptr);
    EXPECT_EQ(lpLogo, nullptr);
    EXPECT_EQ(vt::gdi::LiveObjectCount(), baseObjects_);
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), baseBlocks_);
}

TEST_F(SceneLifetime, TearDownWithoutSetUpDoesNothing)
{
    OpenScreen(64, 48);
    DestroyScene(hwnd_);
    DestroyMountains();
    DestroyLogo();
    DestroyBears();
    EXPECT_EQ(vt::gdi::LiveObjectCount(), baseObjects_);
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), baseBlocks_);
}

TEST_F(SceneLifetime, NoBearsAndNoFlakesAllocateNothingForThem)
{
    OpenScene(640, 480);
    size_t nObjectsEmpty = vt::gdi::LiveObjectCount();
    size_t nBlocksEmpty = vt::kernel::LiveGlobalBlocks();
    EXPECT_EQ(lpBears, nullptr);
    EXPECT_EQ(lpSnowflakes, nullptr);
    EXPECT_EQ(nBearCount(), 0);
    EXPECT_EQ(nSnowflakeCount(), 0);
    Frames(2);
    CloseScene();

    Settings s;
    s.bears = 2;
    s.snows = 3;
    Apply(s);
    CreateScene(hwnd_);
    sceneUp_ = true;
    // One block each for the bears and the flakes, one bitmap per sprite.
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), nBlocksEmpty + 2);
    EXPECT_EQ(vt::gdi::LiveObjectCount(), nObjectsEmpty + 5);
    EXPECT_EQ(nBearCount(), 2);
    EXPECT_EQ(nSnowflakeCount(), 3);
    EXPECT_EQ(lpSnowflakes[2].nCount, 3);
}

TEST_F(SceneLifetime, ProfileCountsBeyondTheDialogAreBounded)
{
    Settings s;
    s.bears = 60000;
    s.snows = 40000;
    OpenScene(32, 24, s);
    EXPECT_EQ(nBearCount(), nSceneCount(60000));
    EXPECT_EQ(nSnowflakeCount(), nSceneCount(40000));
    EXPECT_LE(nBearCount(), 100);
}

TEST_F(SceneLifetime, SkyIsTheUpperHalfLessOneLine)
{
    for (int cy : {480, 481}) {
        SCOPED_TRACE(cy);
        OpenScene(640, cy);
        EXPECT_EQ(rcScreen.right, 640);
        EXPECT_EQ(rcScreen.bottom, cy);
        EXPECT_EQ(rcSky.left, 0);
        EXPECT_EQ(rcSky.top, 0);
        EXPECT_EQ(rcSky.right, 640);
        EXPECT_EQ(rcSky.bottom, 239);
        EXPECT_EQ(rcMountains.top, 240);
        TearDown();
    }
}

TEST_F(SceneLifetime, BackBufferStartsBlackAtScreenSize)
{
    OpenScene(100, 60);
    BITMAP bm;
    ASSERT_NE(GetObject(hbmBack, sizeof(bm), &bm), 0);
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 60);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 100; x += 9) { EXPECT_EQ(GetPixel(hdcBack, (INT)x, (INT)y) & 0xFFFFFF, 0u); }
}

// On the palette device the static colours are released while the scene
// runs and given back at tear-down.
TEST_F(SceneLifetime, PaletteDeviceReleasesAndRestoresStaticColours)
{
    Settings s;
    s.bears = 2;
    s.snows = 3;
    s.scrolling = 1;
    OpenScene(640, 480, s, 8);
    ASSERT_TRUE(GetDeviceCaps(hdcScreen, RASTERCAPS) & RC_PALETTE);
    Frames(120);  // the whole scene through the palette, the logo's reveal included
    EXPECT_EQ(GetSystemPaletteUse(hdcScreen), (UINT)SYSPAL_NOSTATIC);
    // The scene palette is realized: entry 97 of the bears' table is reachable.
    PALETTEENTRY pe;
    ASSERT_EQ(GetPaletteEntries(hPalette, 97, 1, &pe), 1);
    EXPECT_EQ(pe.peRed, 165);
    EXPECT_EQ(pe.peGreen, 33);
    EXPECT_EQ(pe.peBlue, 33);
    EXPECT_EQ(pe.peFlags, 0);
    HDC hdc = GetDC(hwnd_);
    CloseScene();
    EXPECT_EQ(GetSystemPaletteUse(hdc), (UINT)SYSPAL_STATIC);
    ReleaseDC(hwnd_, hdc);
}

// A failure of the first SetSystemPaletteUse would end the program with a
// report, so a scene that comes and goes on true colour never called it; on
// the palette device the same failure is reported and ends the run.
TEST_F(SceneLifetime, TrueColourNeverTouchesThePalette)
{
    OpenScreen(64, 48, 32);
    HDC hdc = GetDC(hwnd_);
    bool bPalette = GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE;
    ReleaseDC(hwnd_, hdc);
    ASSERT_FALSE(bPalette);
    ASSERT_TRUE(vt::faults::Configure("SetSystemPaletteUse,UnrealizeObject,SelectPalette"));
    CreateScene(hwnd_);
    sceneUp_ = true;
    EXPECT_NE(hPalette, 0) << "the palette is still made";
    CloseScene();
    EXPECT_EQ(hPalette, 0);
}

using SceneDeathTest = SceneLifetime;

// A report ends the child at once, with fontconfig's caches (from the message
// box's font) still allocated; the leak checker would turn that ordinary exit
// into a failure of its own, so it is off in the child.
void QuietLeaksAtExit()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
}

TEST_F(SceneDeathTest, FailedPaletteCallsOnThePaletteDeviceEndTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* call : {"SetSystemPaletteUse", "UnrealizeObject", "SelectPalette"}) {
        SCOPED_TRACE(call);
        EXPECT_EXIT(
            {
                QuietLeaksAtExit();
                OpenScreen(64, 48, 8);
                vt::faults::Configure(call);
                CreateScene(hwnd_);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), "");
    }
}

// Every set-up call the scene tests is reported, and the report ends the run.
TEST_F(SceneDeathTest, FailedSetUpCallsAreReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const calls[] = {
        "GetDC",          "CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject", "PatBlt",
        "FindResource",   "LoadResource",       "LockResource",           "CreateDIBitmap", "FreeResource",
        "GlobalAlloc",    "GlobalLock",         "CreatePalette",          "GetObject",    "LoadBitmap",
        "CreateRectRgn",  "CreateRectRgnIndirect", "CombineRgn",          "SelectClipRgn", "BitBlt",
        "StretchBlt",     "CreateBitmap",       "CreatePatternBrush",     "DeleteObject", "DeleteDC",
        "ReleaseDC",      "GlobalFree",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EXIT(
            {
                QuietLeaksAtExit();
                Settings s;
                s.bears = 1;
                s.snows = 1;
                OpenScreen(64, 48);
                Apply(s);
                vt::faults::Configure(call);
                CreateScene(hwnd_);
                SetLogoCounter(9000);  // the pattern step's calls run in the next frame
                AnimateScene();
                DestroyScene(hwnd_);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), "");
    }
}

}  // namespace
}  // namespace scene_test
