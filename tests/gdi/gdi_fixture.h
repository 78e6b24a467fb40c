// Small helpers shared by the GDI tests: a screen of either format, memory DCs
// with bitmaps, and pixel access through the Win16 calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/win16.h"
#include "tests/support/mem_dc.h"

namespace gdi_test {

using test_support::MemDC;

// The screen of one format, with a screen DC on it.
class ScreenFixture : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(vt::gdi::InitScreen(160, 120, GetParam()));
        screen = vt::gdi::CreateScreenDC();
        ASSERT_NE(screen, 0);
    }
    void TearDown() override { vt::gdi::DestroyScreenDC(screen); }
    HDC screen = 0;
};

inline std::string DepthName(const ::testing::TestParamInfo<int>& info) {
    return "depth" + std::to_string(info.param);
}

}  // namespace gdi_test

#include "platform/gdi/bitmap.h"

namespace gdi_test {

// The pixels behind a bitmap handle, for checks at the level of pixel values.
inline vt::gdi::Surface& SurfaceOf(HBITMAP hbm) {
    vt::gdi::Bitmap* bm = vt::gdi::Lookup<vt::gdi::Bitmap>(hbm);
    EXPECT_NE(bm, nullptr);
    return *bm->surface;
}

// Pixel value at (x, y): a 0/1 bit, an index or 0x00RRGGBB.  Like GDI's own
// reads, it first settles a copy deferred there.
inline uint32_t PixelValue(const vt::gdi::Surface& s, int x, int y) {
    s.PrepareRead(vt::gdi::IntRect{x, y, x + 1, y + 1});
    const uint8_t* row = s.Row(y);
    switch (s.format) {
    case vt::gdi::Format::Mono: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case vt::gdi::Format::Index8: return row[x];
    case vt::gdi::Format::Rgb32: return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFF;
    }
    return 0;
}

inline void StorePixelValue(vt::gdi::Surface& s, int x, int y, uint32_t v) {
    uint8_t* row = s.Row(y);
    switch (s.format) {
    case vt::gdi::Format::Mono:
        if (v & 1) row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
        else row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
        break;
    case vt::gdi::Format::Index8: row[x] = uint8_t(v); break;
    case vt::gdi::Format::Rgb32: reinterpret_cast<uint32_t*>(row)[x] = v & 0x00FFFFFF; break;
    }
}

// A pixel written the way GDI writes one: settled first, reported after.
inline void SetPixelValue(vt::gdi::Surface& s, int x, int y, uint32_t v) {
    const vt::gdi::IntRect px{x, y, x + 1, y + 1};
    s.PrepareWrite(px);
    StorePixelValue(s, x, y, v);
    s.Touch(px);
}

// Random pixel values over a whole surface.
inline void Randomise(vt::gdi::Surface& s, std::mt19937& rng) {
    s.PrepareWriteAll();
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x) StorePixelValue(s, x, y, uint32_t(rng()));
    s.TouchAll();
}

// Bitwise evaluation of a ROP3 truth table on whole pixel values.
inline uint32_t RopValue(uint8_t rop3, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int bit = 0; bit < 32; ++bit) {
        int idx = int(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
        r |= uint32_t((rop3 >> idx) & 1) << bit;
    }
    return r;
}

inline uint32_t Mask(vt::gdi::Format f) {
    return f == vt::gdi::Format::Mono ? 1u : f == vt::gdi::Format::Index8 ? 0xFFu : 0x00FFFFFFu;
}

}  // namespace gdi_test

namespace gdi_test {

// A copy of a surface's pixels (its caches left behind).
inline vt::gdi::Surface CopyOf(const vt::gdi::Surface& s) {
    vt::gdi::Surface c;
    c.format = s.format;
    c.cx = s.cx;
    c.cy = s.cy;
    c.stride = s.stride;
    c.bits = s.bits;
    return c;
}

}  // namespace gdi_test
