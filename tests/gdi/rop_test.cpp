// Every ROP3: the generic row path against the truth table's definition, the
// fast paths against the generic path, and whole BitBlts on both formats.
#include "platform/gdi/rop.h"

#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;
using vt::gdi::Format;

namespace {

// Checks raster operations in two layers, by comparison with values worked out one byte or pixel
// at a time. The RopRow tests hand random rows straight to the row functions; the generic one is
// checked against RopByte, so it can serve as the reference for the fast ones. The BlitEveryRop
// tests send all 256 codes through BitBlt with a pattern brush and compare with RopValue. The old
// destination is copied before each operation, since it is an operand and is then overwritten.
// Fixed seeds make a failure repeatable.
constexpr size_t kRowBytes = 77;  // words plus a ragged tail

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

}  // namespace

TEST(RopRow, GenericMatchesTruthTableForEveryRop) {
    std::mt19937 rng(1);
    for (int rop = 0; rop < 256; ++rop) {
        auto p = RandomBytes(rng, kRowBytes), s = RandomBytes(rng, kRowBytes), d = RandomBytes(rng, kRowBytes);
        // The row functions work in place: out goes in holding the old bytes, while d keeps them
        // for RopByte.
        auto out = d;
        vt::gdi::RopRowGeneric(uint8_t(rop), out.data(), s.data(), p.data(), kRowBytes);
        for (size_t i = 0; i < kRowBytes; ++i)
            ASSERT_EQ(out[i], vt::gdi::RopByte(uint8_t(rop), p[i], s[i], d[i])) << "rop " << rop << " byte " << i;
    }
}

TEST(RopRow, FastPathsMatchGenericPath) {
    const uint8_t fast[] = {0xCC, 0x88, 0xEE, 0x00, 0xFF, 0xF0, 0x0A, 0xA0};
    std::mt19937 rng(2);
    for (uint8_t rop : fast) {
        EXPECT_TRUE(vt::gdi::RopHasFastPath(rop));
        // Lengths below, at and past eight bytes; 77 (9 * 8 + 5) and 4099 leave remainders, so
        // whole words and tail must both be right.
        for (size_t n : {size_t(1), size_t(7), size_t(8), kRowBytes, size_t(4096 + 3)}) {
            auto p = RandomBytes(rng, n), s = RandomBytes(rng, n), d = RandomBytes(rng, n);
            auto a = d, b = d;
            vt::gdi::RopRow(rop, a.data(), s.data(), p.data(), n);
            vt::gdi::RopRowGeneric(rop, b.data(), s.data(), p.data(), n);
            ASSERT_EQ(a, b) << "rop 0x" << std::hex << int(rop) << " n " << std::dec << n;
        }
    }
    EXPECT_FALSE(vt::gdi::RopHasFastPath(0x66));
}

// Bit 4P + 2S + D of the code is the result for those inputs, so an operand is used if flipping it
// can change the bit picked. The pattern picks the nibble: 0x88 has two equal ones and ignores it,
// 0xA0 does not.
TEST(RopRow, UsageFlags) {
    EXPECT_TRUE(vt::gdi::RopUsesSource(0xCC));
    EXPECT_FALSE(vt::gdi::RopUsesSource(0xF0));
    EXPECT_TRUE(vt::gdi::RopUsesPattern(0xA0));
    EXPECT_FALSE(vt::gdi::RopUsesPattern(0x88));
    EXPECT_FALSE(vt::gdi::RopUsesDest(0x00));
    EXPECT_TRUE(vt::gdi::RopUsesDest(0x55));
}

class BlitEveryRop : public ScreenFixture {};

// Each ROP through BitBlt onto random pixels with a random 8 x 8 pattern
// brush: every destination pixel must be the truth table applied to the
// pattern, source and destination values it started from.
TEST_P(BlitEveryRop, MatchesTruthTable) {
    const int cx = 37, cy = 11;
    std::mt19937 rng(3);
    MemDC dst(screen, cx, cy), src(screen, cx, cy);
    vt::gdi::Surface& ds = SurfaceOf(dst.hbm);
    vt::gdi::Surface& ss = SurfaceOf(src.hbm);
    Randomise(ss, rng);
    WORD pat[8];
    for (auto& w : pat) w = WORD(rng() & 0xFF);
    HBITMAP hbmPat = CreateBitmap(8, 8, 1, 1, pat);
    HBRUSH brush = CreatePatternBrush(hbmPat);
    ASSERT_NE(brush, 0);
    HBRUSH oldBrush = SelectObject(dst.hdc, brush);
    SetTextColor(dst.hdc, RGB(0, 0, 128));
    SetBkColor(dst.hdc, RGB(255, 255, 0));
    const bool pal = GetParam() == 8;
    // The brush's colours as stored pixels, text colour for 0 bits and background for 1 bits:
    // palette indices at 8 bits, 0xRRGGBB at 32, where COLORREF has red lowest.
    const uint32_t c0 = pal ? 4 : 0x000080, c1 = pal ? 251 : 0xFFFF00;
    const uint32_t m = Mask(ds.format);
    std::vector<uint32_t> before(size_t(cx * cy));
    for (int rop = 0; rop < 256; ++rop) {
        // Fresh pixels for each code: 0x00 leaves the surface flat, and the next code would then
        // meet only one destination value.
        Randomise(ds, rng);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) before[size_t(y * cx + x)] = PixelValue(ds, x, y);
        ASSERT_TRUE(BitBlt(dst.hdc, 0, 0, cx, cy, src.hdc, 0, 0, DWORD(rop) << 16));
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                // Bit 7 is leftmost and the pattern repeats from the surface origin: x = 9 gives x
                // & 7 = 1, hence bit 6.
                uint32_t p = ((pat[y & 7] >> (7 - (x & 7))) & 1) ? c1 : c0;
                uint32_t want = RopValue(uint8_t(rop), p, PixelValue(ss, x, y), before[size_t(y * cx + x)]) & m;
                ASSERT_EQ(PixelValue(ds, x, y), want) << "rop 0x" << std::hex << rop << std::dec << " at " << x << "," << y;
            }
    }
    SelectObject(dst.hdc, oldBrush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(hbmPat));
}

// The same on monochrome bitmaps, at an unaligned position, where the raster
// engine works on shifted bits.
TEST_P(BlitEveryRop, MonochromeUnalignedMatchesTruthTable) {
    const int cx = 45, cy = 5;
    std::mt19937 rng(4);
    MemDC dst(screen, 64, cy, true), src(screen, 64, cy, true);
    vt::gdi::Surface& ds = SurfaceOf(dst.hbm);
    vt::gdi::Surface& ss = SurfaceOf(src.hbm);
    Randomise(ss, rng);
    WORD pat[8];
    for (auto& w : pat) w = WORD(rng() & 0xFF);
    HBITMAP hbmPat = CreateBitmap(8, 8, 1, 1, pat);
    HBRUSH brush = CreatePatternBrush(hbmPat);
    HBRUSH oldBrush = SelectObject(dst.hdc, brush);
    std::vector<uint32_t> before(size_t(64 * cy));
    for (int rop = 0; rop < 256; ++rop) {
        Randomise(ds, rng);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < 64; ++x) before[size_t(y * 64 + x)] = PixelValue(ds, x, y);
        // Destination columns 3 to 47 take source columns 11 to 55. The check covers all 64
        // columns, so 0 to 2 and 48 to 63 must keep their old bits.
        ASSERT_TRUE(BitBlt(dst.hdc, 3, 0, cx, cy, src.hdc, 11, 0, DWORD(rop) << 16));
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t d = before[size_t(y * 64 + x)];
                uint32_t want = d;
                if (x >= 3 && x < 3 + cx) {
                    // The pattern bit is the operand itself here, with no colours in between.
                    uint32_t p = (pat[y & 7] >> (7 - (x & 7))) & 1;
                    want = RopValue(uint8_t(rop), p, PixelValue(ss, x - 3 + 11, y), d) & 1;
                }
                ASSERT_EQ(PixelValue(ds, x, y), want) << "rop 0x" << std::hex << rop << std::dec << " at " << x << "," << y;
            }
    }
    SelectObject(dst.hdc, oldBrush);
    DeleteObject(brush);
    DeleteObject(hbmPat);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlitEveryRop, ::testing::Values(8, 32), DepthName);
