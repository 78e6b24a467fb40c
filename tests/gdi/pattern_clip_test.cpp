// The logo's two pattern raster operations, and clipping.
#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;

namespace {

// A partly set 8 x 8 pattern as CreateBitmap takes it (rows of 16 bits, the
// low byte in memory first, bit 7 leftmost).
const WORD kPattern[8] = {0x81, 0x42, 0x24, 0x18, 0x0F, 0xF0, 0x00, 0xAA};

bool PatternBit(int x, int y) { return (kPattern[y & 7] >> (7 - (x & 7))) & 1; }

}  // namespace

class PatternRops : public ScreenFixture {};

// 0xA000C9 keeps the destination under set cells (destination AND pattern);
// 0x0A0329 blacks out the set cells (destination AND NOT pattern).  The
// pattern repeats from the DC's origin, also for a screen DC placed away
// from the screen's corner.
TEST_P(PatternRops, AndAndAndNotRepeatFromOrigin) {
    struct Case {
        DWORD rop;
        bool keepOnSet;
    } cases[] = {{0xA000C9, true}, {0x0A0329, false}};
    for (int originX : {0, 3}) {
        vt::gdi::SetDCOrigin(screen, originX, 2 * originX);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "rop " << std::hex << c.rop << " origin " << originX);
            RECT all{0, 0, 60, 40};
            FillRect(screen, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
            HBITMAP hbm = CreateBitmap(8, 8, 1, 1, kPattern);
            HBRUSH br = CreatePatternBrush(hbm);
            ASSERT_NE(br, 0);
            EXPECT_TRUE(DeleteObject(hbm));  // the brush keeps its own copy
            HBRUSH old = SelectObject(screen, br);
            ASSERT_TRUE(PatBlt(screen, 5, 4, 30, 20, c.rop));
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    bool inside = x >= 5 && x < 35 && y >= 4 && y < 24;
                    bool white = !inside || PatternBit(x, y) == c.keepOnSet;
                    ASSERT_EQ(GetPixel(screen, x, y), white ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
                }
            SelectObject(screen, old);
            EXPECT_TRUE(DeleteObject(br));
        }
    }
}

class Clipping : public ScreenFixture {};

// A clip region of several rectangles: only its pixels change.
TEST_P(Clipping, RegionOfSeveralRectangles) {
    MemDC m(screen, 40, 30);
    PatBlt(m.hdc, 0, 0, 40, 30, BLACKNESS);
    HRGN a = CreateRectRgn(2, 2, 10, 8), b = CreateRectRgn(20, 5, 30, 25), c = CreateRectRgn(5, 20, 12, 28);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(a, a, c, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(SelectClipRgn(m.hdc, a), COMPLEXREGION);
    // The DC keeps its own copy: changing the region afterwards does nothing.
    SetRectRgn(a, 0, 0, 1, 1);
    ASSERT_TRUE(PatBlt(m.hdc, 0, 0, 40, 30, WHITENESS));
    auto in = [](int x, int y) {
        return (x >= 2 && x < 10 && y >= 2 && y < 8) || (x >= 20 && x < 30 && y >= 5 && y < 25) ||
               (x >= 5 && x < 12 && y >= 20 && y < 28);
    };
    SelectClipRgn(m.hdc, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(GetPixel(m.hdc, x, y), in(x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
    RECT box;
    EXPECT_EQ(GetClipBox(m.hdc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(IntersectClipRect(m.hdc, 10, 10, 20, 15), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(m.hdc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 15);
    for (HRGN r : {a, b, c}) EXPECT_TRUE(DeleteObject(r));
}

// A blit partly outside the destination (and from partly outside the
// source) draws the part that exists and nothing else.
TEST_P(Clipping, BlitPartlyOutside) {
    MemDC src(screen, 10, 10), dst(screen, 20, 20);
    PatBlt(src.hdc, 0, 0, 10, 10, WHITENESS);
    PatBlt(dst.hdc, 0, 0, 20, 20, BLACKNESS);
    ASSERT_TRUE(BitBlt(dst.hdc, -4, 15, 10, 10, src.hdc, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(dst.hdc, 12, 0, 10, 10, src.hdc, 5, 5, SRCCOPY));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool white = (x < 6 && y >= 15) || (x >= 12 && x < 17 && y < 5);
            ASSERT_EQ(GetPixel(dst.hdc, x, y), white ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
        }
    // Wholly outside: nothing to do, and no failure.
    EXPECT_TRUE(BitBlt(dst.hdc, 100, 100, 10, 10, src.hdc, 0, 0, SRCCOPY));
    EXPECT_TRUE(PatBlt(dst.hdc, -50, -50, 10, 10, BLACKNESS));
}

// A screen DC draws only inside its visible region, through its origin, and
// what it draws is recorded as screen damage.
TEST_P(Clipping, ScreenDCVisibleRegionOriginAndDamage) {
    vt::gdi::TakeScreenDamage();
    vt::gdi::Region vis(vt::gdi::IntRect{10, 10, 50, 40});
    vis.Union(vt::gdi::IntRect{60, 10, 70, 20});
    vt::gdi::SetDCVisRegion(screen, vis);
    vt::gdi::SetDCOrigin(screen, 10, 10);
    uint64_t draws = vt::gdi::ScreenDrawCount();
    ASSERT_TRUE(PatBlt(screen, 0, 0, 200, 200, WHITENESS));
    // One call counts as one drawing, however many rectangles it touches
    // (a regression: each clip rectangle used to count).
    EXPECT_EQ(vt::gdi::ScreenDrawCount(), draws + 1);
    vt::gdi::Region damage = vt::gdi::TakeScreenDamage();
    EXPECT_TRUE(damage.Equals(vis));
    EXPECT_TRUE(vt::gdi::TakeScreenDamage().Empty());
    std::vector<uint32_t> px(160 * 120);
    vt::gdi::ReadScreenRgb(vt::gdi::IntRect{0, 0, 160, 120}, px.data(), 160);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(px[size_t(y * 160 + x)], vis.Contains(x, y) ? 0xFFFFFFu : 0u) << x << "," << y;
    // SetPixel outside the visible region: nothing drawn, -1, no failure.
    EXPECT_EQ(SetPixel(screen, 45, 0, RGB(255, 0, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(SetPixel(screen, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(screen, 0, 0), RGB(255, 0, 0));
}

TEST(Regions, CombineModesAndQueries) {
    struct Case {
        INT mode;
        INT result;
        vt::gdi::IntRect box;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},   {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},  {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result) << "mode " << c.mode;
        RECT box;
        EXPECT_EQ(GetRgnBox(d, &box), c.result);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        for (HRGN r : {a, b, d}) DeleteObject(r);
    }
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(0, 0, 10, 10), e = CreateRectRgn(3, 3, 3, 9);
    EXPECT_TRUE(EqualRgn(a, b));
    EXPECT_EQ(CombineRgn(e, a, b, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(e, a, b, 99), ERROR);
    EXPECT_TRUE(PtInRegion(a, 0, 0));
    EXPECT_FALSE(PtInRegion(a, 10, 5));
    EXPECT_EQ(OffsetRgn(a, 5, 0), SIMPLEREGION);
    EXPECT_FALSE(EqualRgn(a, b));
    EXPECT_TRUE(PtInRegion(a, 14, 5));
    RECT r{1, 2, 3, 4};
    HRGN f = CreateRectRgnIndirect(&r);
    RECT box;
    EXPECT_EQ(GetRgnBox(f, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 3);
    for (HRGN h : {a, b, e, f}) EXPECT_TRUE(DeleteObject(h));
}

INSTANTIATE_TEST_SUITE_P(Formats, PatternRops, ::testing::Values(8, 32), DepthName);
INSTANTIATE_TEST_SUITE_P(Formats, Clipping, ::testing::Values(8, 32), DepthName);
