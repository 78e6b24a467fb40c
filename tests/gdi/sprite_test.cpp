// Masked sprites, monochrome and colour conversions, and StretchBlt.
#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;
using vt::gdi::Format;

namespace {

uint32_t White(Format f) { return Mask(f); }

// Fills a strip of cx x cy frames (picture half left, mask half right) in
// the layout the sprites use: transparent pixels are black in the picture
// and white in the mask, opaque ones a colour in the picture and either that
// colour or black in the mask.
void MakeStrip(vt::gdi::Surface& s, int cx, std::mt19937& rng) {
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < cx; ++x) {
            bool opaque = rng() % 3 == 0;
            uint32_t p = opaque ? uint32_t(rng()) & Mask(s.format) : 0;
            uint32_t q = opaque ? (rng() % 2 ? p : 0) : White(s.format);
            SetPixelValue(s, x, y, p);
            SetPixelValue(s, cx + x, y, q);
        }
}

// The value a strip pixel takes in a colour destination (monochrome strips
// expand with the back buffer's default black text and white background).
uint32_t AsDest(const vt::gdi::Surface& strip, int x, int y, Format df) {
    uint32_t v = PixelValue(strip, x, y);
    if (strip.format == Format::Mono) return v ? White(df) : 0;
    return v;
}

// A sprite strip of 2cx x cy (monochrome or of the screen's format), made
// with MakeStrip and selected into a memory DC of its own.
struct Strip {
    HDC hdc;
    HBITMAP hbm, old;
    Strip(HDC screen, int cx, int cy, bool mono, std::mt19937& rng)
        : hdc(CreateCompatibleDC(screen)),
          hbm(mono ? CreateBitmap(2 * cx, cy, 1, 1, nullptr) : CreateCompatibleBitmap(screen, 2 * cx, cy)) {
        MakeStrip(SurfaceOf(hbm), cx, rng);
        old = SelectObject(hdc, hbm);
    }
    // Whether the bitmap could be deleted once out of its DC.
    bool Free() {
        SelectObject(hdc, old);
        DeleteDC(hdc);
        return DeleteObject(hbm);
    }
};

}  // namespace

class Sprites : public ScreenFixture {};

// DrawSprite's two blits: SRCAND with the mask half, then SRCPAINT with the
// picture half, give (d AND q) OR p everywhere.
TEST_P(Sprites, MaskedDrawIsAndThenOr) {
    for (bool monoStrip : {false, true}) {
        SCOPED_TRACE(monoStrip ? "monochrome strip" : "screen-format strip");
        std::mt19937 rng(monoStrip ? 5 : 6);
        const int cx = 18, cy = 18, frames = 3;
        MemDC back(screen, 50, 40);
        HDC hdcSprite = CreateCompatibleDC(back.hdc);
        HBITMAP strip = monoStrip ? CreateBitmap(2 * cx, cy * frames, 1, 1, nullptr)
                                  : CreateCompatibleBitmap(screen, 2 * cx, cy * frames);
        vt::gdi::Surface& ss = SurfaceOf(strip);
        ASSERT_EQ(ss.format == Format::Mono, monoStrip);
        MakeStrip(ss, cx, rng);
        vt::gdi::Surface& bs = SurfaceOf(back.hbm);
        Randomise(bs, rng);
        vt::gdi::Surface before = CopyOf(bs);
        const int x0 = 7, y0 = 9, yFrame = cy;  // the second frame
        HBITMAP old = SelectObject(hdcSprite, strip);
        ASSERT_NE(old, 0);
        ASSERT_TRUE(BitBlt(back.hdc, x0, y0, cx, cy, hdcSprite, cx, yFrame, SRCAND));
        ASSERT_TRUE(BitBlt(back.hdc, x0, y0, cx, cy, hdcSprite, 0, yFrame, SRCPAINT));
        ASSERT_EQ(SelectObject(hdcSprite, old), strip);
        for (int y = 0; y < bs.cy; ++y)
            for (int x = 0; x < bs.cx; ++x) {
                uint32_t d = PixelValue(before, x, y), want = d;
                if (x >= x0 && x < x0 + cx && y >= y0 && y < y0 + cy) {
                    uint32_t p = AsDest(ss, x - x0, yFrame + y - y0, bs.format);
                    uint32_t q = AsDest(ss, cx + x - x0, yFrame + y - y0, bs.format);
                    want = ((d & q) | p) & Mask(bs.format);
                }
                ASSERT_EQ(PixelValue(bs, x, y), want) << x << "," << y;
            }
        DeleteDC(hdcSprite);
        EXPECT_TRUE(DeleteObject(strip));
    }
}

// The mask half of a sprite (SRCAND) may be held until the picture half
// (SRCPAINT) over the same rectangle, and both done in one pass.  Whatever
// comes between them must find the mask applied, and the picture half must
// still be drawn as if nothing were held: what every bitmap holds (and what
// a read returned) equals the same steps with holding off (with mirrors).
TEST_P(Sprites, WhatComesBetweenTheHalvesSeesTheMaskApplied) {
    const int cx = 18, cy = 18;
    struct Step {
        const char* name;
        // back, the sprite DC (strip selected), another DC, and what reads saw
        void (*run)(HDC back, HDC sprite, HDC other, std::vector<uint32_t>& seen);
    };
    const Step steps[] = {
        {"the picture half", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             BitBlt(b, 7, 9, cx, cy, s, 0, cy, SRCPAINT);
         }},
        {"the picture half elsewhere", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             BitBlt(b, 8, 9, cx, cy, s, 0, cy, SRCPAINT);
         }},
        {"the picture half clipped", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             HRGN rgn = CreateRectRgn(0, 0, 15, 40);
             SelectClipRgn(b, rgn);
             BitBlt(b, 7, 9, cx, cy, s, 0, cy, SRCPAINT);
             SelectClipRgn(b, 0);
             DeleteObject(rgn);
         }},
        {"the picture half after a colour change", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             SetTextColor(b, RGB(200, 0, 0));
             BitBlt(b, 7, 9, cx, cy, s, 0, cy, SRCPAINT);
             SetTextColor(b, RGB(0, 0, 0));
         }},
        {"pixels read", [](HDC b, HDC, HDC, std::vector<uint32_t>& seen) {
             for (int x = 0; x < 40; x += 3) seen.push_back(GetPixel(b, x, 15));
         }},
        {"a copy out, then the picture half", [](HDC b, HDC s, HDC o, std::vector<uint32_t>&) {
             BitBlt(o, 0, 0, 50, 40, b, 0, 0, SRCCOPY);
             BitBlt(b, 7, 9, cx, cy, s, 0, cy, SRCPAINT);
         }},
        {"a stretch out", [](HDC b, HDC, HDC o, std::vector<uint32_t>&) {
             StretchBlt(o, 0, 0, 25, 20, b, 0, 0, 50, 40, SRCCOPY);
         }},
        {"a pixel set in the mask, then the picture half", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             SetPixel(s, cx + 3, cy + 3, RGB(0, 0, 0));
             BitBlt(b, 7, 9, cx, cy, s, 0, cy, SRCPAINT);
         }},
        {"a pixel set under the sprite", [](HDC b, HDC, HDC, std::vector<uint32_t>&) {
             SetPixel(b, 10, 12, RGB(255, 255, 255));
         }},
        {"the strip drawn over", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             PatBlt(s, 0, 0, 2 * cx, 2 * cy, WHITENESS);
             BitBlt(b, 7, 9, cx, cy, s, 0, cy, SRCPAINT);
         }},
        {"the mask half again", [](HDC b, HDC s, HDC, std::vector<uint32_t>&) {
             BitBlt(b, 7, 9, cx, cy, s, cx, 0, SRCAND);
             BitBlt(b, 7, 9, cx, cy, s, 0, 0, SRCPAINT);
         }},
    };
    for (bool monoStrip : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (monoStrip ? ", monochrome strip" : ", screen-format strip"));
            std::vector<uint8_t> result[2];
            std::vector<uint32_t> seen[2];
            for (int holding = 0; holding < 2; ++holding) {
                vt::gdi::EnableMirrors(holding != 0);
                std::mt19937 rng(11);
                MemDC back(screen, 50, 40), other(screen, 50, 40);
                Strip strip(screen, cx, 2 * cy, monoStrip, rng);
                const HDC hdcSprite = strip.hdc;
                Randomise(SurfaceOf(back.hbm), rng);
                Randomise(SurfaceOf(other.hbm), rng);
                ASSERT_TRUE(BitBlt(back.hdc, 7, 9, cx, cy, hdcSprite, cx, cy, SRCAND));
                EXPECT_EQ(vt::gdi::AnyDeferred(), holding != 0);  // held, not yet done
                step.run(back.hdc, hdcSprite, other.hdc, seen[holding]);
                for (HBITMAP h : {back.hbm, other.hbm, strip.hbm}) {
                    SurfaceOf(h).PrepareReadAll();
                    result[holding].insert(result[holding].end(), SurfaceOf(h).bits.begin(),
                                           SurfaceOf(h).bits.end());
                }
                // The strip may end with the mask half still held.
                EXPECT_TRUE(strip.Free());
                SurfaceOf(back.hbm).PrepareReadAll();
                result[holding].insert(result[holding].end(), SurfaceOf(back.hbm).bits.begin(),
                                       SurfaceOf(back.hbm).bits.end());
            }
            vt::gdi::EnableMirrors(true);
            EXPECT_TRUE(result[0] == result[1]);
            EXPECT_EQ(seen[0], seen[1]);
        }
    }
}

// Where a fill left the back buffer black, the image blit that completes a
// held mask blit copies the image alone.  Every write between the fill and
// the sprite must be seen: the back buffer comes out as with holding off.
TEST_P(Sprites, WritesAfterABlackFillAreSeenByTheSprite) {
    const int cx = 18, cy = 18;
    struct Step {
        const char* name;
        void (*run)(HDC back, HDC other);
    };
    const Step steps[] = {
        {"nothing", [](HDC, HDC) {}},
        {"a pixel set", [](HDC b, HDC) { SetPixel(b, 12, 14, RGB(255, 255, 255)); }},
        {"a white fill over part", [](HDC b, HDC) { PatBlt(b, 10, 0, 5, 60, WHITENESS); }},
        {"a small copy in", [](HDC b, HDC o) { BitBlt(b, 9, 12, 6, 6, o, 3, 3, SRCCOPY); }},
        {"a wide copy in", [](HDC b, HDC o) { BitBlt(b, 0, 0, 540, 40, o, 0, 0, SRCCOPY); }},
        {"a wide copy in, read back", [](HDC b, HDC o) {
             BitBlt(b, 0, 0, 540, 40, o, 0, 0, SRCCOPY);
             GetPixel(b, 8, 10);
         }},
        {"a stretch in", [](HDC b, HDC o) { StretchBlt(b, 0, 0, 30, 30, o, 0, 0, 60, 60, SRCCOPY); }},
        {"another black fill beside", [](HDC b, HDC) { PatBlt(b, 20, 0, 30, 30, BLACKNESS); }},
        {"a fill through a clip", [](HDC b, HDC) {
             HRGN rgn = CreateRectRgn(0, 0, 12, 60);
             SelectClipRgn(b, rgn);
             PatBlt(b, 0, 0, 40, 40, BLACKNESS);
             SelectClipRgn(b, 0);
             DeleteObject(rgn);
             PatBlt(b, 14, 0, 4, 40, WHITENESS);
         }},
    };
    for (bool monoStrip : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (monoStrip ? ", monochrome strip" : ", screen-format strip"));
            std::vector<uint8_t> result[2];
            for (int holding = 0; holding < 2; ++holding) {
                vt::gdi::EnableMirrors(holding != 0);
                std::mt19937 rng(12);
                MemDC back(screen, 540, 60), other(screen, 700, 60);
                Strip strip(screen, cx, cy, monoStrip, rng);
                const HDC hdcSprite = strip.hdc;
                Randomise(SurfaceOf(back.hbm), rng);
                Randomise(SurfaceOf(other.hbm), rng);
                ASSERT_TRUE(PatBlt(back.hdc, 3, 5, cx, cy, BLACKNESS));  // where the sprite was
                step.run(back.hdc, other.hdc);
                ASSERT_TRUE(BitBlt(back.hdc, 7, 9, cx, cy, hdcSprite, cx, 0, SRCAND));
                ASSERT_TRUE(BitBlt(back.hdc, 7, 9, cx, cy, hdcSprite, 0, 0, SRCPAINT));
                SurfaceOf(back.hbm).PrepareReadAll();
                result[holding] = SurfaceOf(back.hbm).bits;
                strip.Free();
            }
            vt::gdi::EnableMirrors(true);
            EXPECT_TRUE(result[0] == result[1]);
        }
    }
}

// Monochrome to colour takes the destination's text colour for 0 bits and its
// background colour for 1 bits; colour to monochrome makes the source's
// background colour 1 and everything else 0.
TEST_P(Sprites, MonochromeColourConversions) {
    const uint8_t rows[2][2] = {{0xA5, 0xC3}, {0x0F, 0x70}};  // 16 pixels a row, bit 7 leftmost
    HBITMAP hbmMono = CreateBitmap(16, 2, 1, 1, rows);
    HDC hdcMono = CreateCompatibleDC(screen);
    HBITMAP oldMono = SelectObject(hdcMono, hbmMono);
    MemDC colour(screen, 16, 2);
    SetTextColor(colour.hdc, RGB(255, 0, 0));
    SetBkColor(colour.hdc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(colour.hdc, 0, 0, 16, 2, hdcMono, 0, 0, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            bool bit = (rows[y][x / 8] >> (7 - (x & 7))) & 1;
            EXPECT_EQ(GetPixel(colour.hdc, x, y), bit ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x << "," << y;
        }
    // Back to monochrome: the source's background colour (blue) becomes 1.
    SetBkColor(colour.hdc, RGB(0, 0, 255));
    SetPixel(colour.hdc, 0, 0, RGB(0, 255, 0));
    HBITMAP hbmBack = CreateBitmap(16, 2, 1, 1, nullptr);
    SelectObject(hdcMono, hbmBack);
    ASSERT_TRUE(BitBlt(hdcMono, 0, 0, 16, 2, colour.hdc, 0, 0, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            bool isBk = GetPixel(colour.hdc, x, y) == RGB(0, 0, 255);
            EXPECT_EQ(GetPixel(hdcMono, x, y), isBk ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
        }
    SelectObject(hdcMono, oldMono);
    DeleteDC(hdcMono);
    EXPECT_TRUE(DeleteObject(hbmMono));
    EXPECT_TRUE(DeleteObject(hbmBack));
}

// Shrinking in the default BLACKONWHITE mode ANDs the dropped pixels: one
// black pixel among white ones keeps its destination pixel black.  Growing
// repeats each pixel.
TEST_P(Sprites, StretchShrinksByAndAndGrowsByRepeat) {
    MemDC src(screen, 8, 4), dst(screen, 24, 12);
    RECT all{0, 0, 8, 4};
    FillRect(src.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetPixel(src.hdc, 3, 1, RGB(0, 0, 0));
    EXPECT_EQ(GetStretchBltMode(dst.hdc), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(dst.hdc, 0, 0, 4, 2, src.hdc, 0, 0, 8, 4, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(dst.hdc, x, y), (x == 1 && y == 0) ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
    ASSERT_TRUE(StretchBlt(dst.hdc, 0, 0, 24, 12, src.hdc, 0, 0, 8, 4, SRCCOPY));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(GetPixel(dst.hdc, x, y), (x / 3 == 3 && y / 3 == 1) ? RGB(0, 0, 0) : RGB(255, 255, 255))
                << x << "," << y;
}

// Each stretch mode when shrinking 2:1 both ways: AND keeps a black pixel
// of the span, OR only a span black throughout, COLORONCOLOR the span's
// first pixel.  Regression: COLORONCOLOR once gave every pixel all ones.
TEST_P(Sprites, StretchModesGatherAsNamed) {
    MemDC src(screen, 8, 4), dst(screen, 4, 2);
    RECT all{0, 0, 8, 4};
    FillRect(src.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetPixel(src.hdc, 2, 0, RGB(0, 0, 0));  // the first pixel of span (1, 0)
    SetPixel(src.hdc, 5, 3, RGB(0, 0, 0));  // the last pixel of span (2, 1)
    RECT black{6, 0, 8, 2};                 // span (3, 0) black throughout
    FillRect(src.hdc, &black, (HBRUSH)GetStockObject(BLACK_BRUSH));
    struct Case {
        int mode;
        std::vector<POINT> black;
    };
    const Case cases[] = {{BLACKONWHITE, {{1, 0}, {2, 1}, {3, 0}}},
                          {WHITEONBLACK, {{3, 0}}},
                          {COLORONCOLOR, {{1, 0}, {3, 0}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(SetStretchBltMode(dst.hdc, c.mode));
        ASSERT_TRUE(StretchBlt(dst.hdc, 0, 0, 4, 2, src.hdc, 0, 0, 8, 4, SRCCOPY));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                bool want = std::any_of(c.black.begin(), c.black.end(),
                                        [&](const POINT& p) { return p.x == x && p.y == y; });
                EXPECT_EQ(GetPixel(dst.hdc, x, y), want ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
            }
    }
}

// The logo's reveal: mask and image squeezed into a narrower rectangle with
// SRCAND then SRCPAINT.  Each destination column gathers a span of source
// columns; the AND of the mask span and of the image span give
// (d AND q') OR p'.
TEST_P(Sprites, MaskedImageSqueezedIntoNarrowerRectangle) {
    std::mt19937 rng(7);
    const int half = 20, cy = 6, w = 7;
    MemDC logo(screen, 2 * half, cy), back(screen, 30, 10);
    vt::gdi::Surface& ls = SurfaceOf(logo.hbm);
    MakeStrip(ls, half, rng);
    vt::gdi::Surface& bs = SurfaceOf(back.hbm);
    Randomise(bs, rng);
    vt::gdi::Surface before = CopyOf(bs);
    ASSERT_TRUE(StretchBlt(back.hdc, 2, 3, w, cy, logo.hdc, half, 0, half, cy, SRCAND));
    ASSERT_TRUE(StretchBlt(back.hdc, 2, 3, w, cy, logo.hdc, 0, 0, half, cy, SRCPAINT));
    for (int y = 0; y < bs.cy; ++y)
        for (int x = 0; x < bs.cx; ++x) {
            uint32_t d = PixelValue(before, x, y), want = d;
            if (x >= 2 && x < 2 + w && y >= 3 && y < 3 + cy) {
                int j = x - 2, first = j * half / w, last = std::max(first + 1, (j + 1) * half / w);
                uint32_t p = Mask(bs.format), q = Mask(bs.format);
                for (int c = first; c < last; ++c) {
                    p &= PixelValue(ls, c, y - 3);
                    q &= PixelValue(ls, half + c, y - 3);
                }
                want = ((d & q) | p) & Mask(bs.format);
            }
            ASSERT_EQ(PixelValue(bs, x, y), want) << x << "," << y;
        }
}

// Two rectangles in one surface that overlap copy as if the source were read
// first, in every direction.
TEST_P(Sprites, OverlappingBlitWithinOneSurface) {
    std::mt19937 rng(8);
    for (auto [dx, dy] : {std::pair{3, 2}, std::pair{-3, -2}, std::pair{5, -1}, std::pair{-1, 4}}) {
        MemDC m(screen, 30, 20);
        vt::gdi::Surface& s = SurfaceOf(m.hbm);
        Randomise(s, rng);
        vt::gdi::Surface before = CopyOf(s);
        ASSERT_TRUE(BitBlt(m.hdc, 8 + dx, 6 + dy, 12, 9, m.hdc, 8, 6, SRCCOPY));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(PixelValue(s, 8 + dx + x, 6 + dy + y), PixelValue(before, 8 + x, 6 + y))
                    << "shift " << dx << "," << dy << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Sprites, ::testing::Values(8, 32), DepthName);
