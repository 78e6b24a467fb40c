// The palette device, palettes, DIB conversion and GetNearestColor.
#include <cstring>

#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;

namespace {

// A 256-colour palette laid out like the scene's: the static colours at
// 0..9 and 246..255, an artwork ramp between them.
std::vector<PALETTEENTRY> ScenePalette(HDC screen) {
    std::vector<PALETTEENTRY> e(256);
    std::vector<PALETTEENTRY> sys(256);
    // The static colours are read from the device, so the copied entries match it exactly. The
    // screen must therefore be set up before this is called.
    GetSystemPaletteEntries(screen, 0, 256, sys.data());
    for (int i = 0; i < 256; ++i) {
        // An artwork entry is computed from its index: for 100 it is (100, 155, 188), since 700 &
        // 0xFF is 188.
        if (i < 10 || i >= 246) e[size_t(i)] = sys[size_t(i)];
        else e[size_t(i)] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE((i * 7) & 0xFF), 0};
        // Clears the flags of the copied system entries too, so that each entry reaches
        // CreatePalette as a plain colour.
        e[size_t(i)].peFlags = 0;
    }
    return e;
}

HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    // The version and the count take 2 bytes each and every entry takes 4, so 256 entries need
    // 1028 bytes. LOGPALETTE itself declares a one-entry array, hence the byte buffer.
    std::vector<uint8_t> buf(4 + 4 * entries.size());
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(entries.size());
    std::memcpy(lp->palPalEntry, entries.data(), 4 * entries.size());
    return CreatePalette(lp);
}

// A packed DIB: header, colour table, rows bottom up (top down for a
// negative height).
struct Dib {
    // Everything lies in one block. The pointers returned by the methods below point into it and
    // hold only while this vector is alive and not resized.
    std::vector<uint8_t> bytes;
    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data()); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
    const uint8_t* Bits() const {
        const BITMAPINFOHEADER* h = Header();
        // A biClrUsed of zero means a full table up to 8 bits per pixel and none above. The pixels
        // thus start at byte 48 for a 1-bit DIB, at 52 for a 4-bit one with 3 colours, and at 40
        // for a 24-bit one.
        size_t n = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? (1u << h->biBitCount) : 0);
        return bytes.data() + 40 + 4 * n;
    }
};

Dib MakeDib(int cx, int cy, int bpp, const std::vector<RGBQUAD>& table, const std::vector<uint32_t>& px,
            bool topDown = false, int clrUsed = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = cx;
    // px is given top row first in either case; the sign of the height only tells the reader how
    // the rows are stored.
    h.biHeight = topDown ? -cy : cy;
    h.biPlanes = 1;
    h.biBitCount = WORD(bpp);
    // When the table is shorter than the full size for the depth, clrUsed must equal its length.
    // Otherwise Bits() would skip entries that were never written and miss the pixels.
    h.biClrUsed = DWORD(clrUsed);
    // Rows are padded to 32 bits: 3 pixels at 1 bit take 4 bytes, and 2 pixels at 24 bits, which
    // is 48 bits, take 8.
    size_t stride = size_t((cx * bpp + 31) / 32) * 4;
    Dib d;
    // resize fills with zeros. The 1-bit and 4-bit cases below rely on that, as they only OR bits
    // into the row.
    d.bytes.resize(40 + 4 * table.size() + stride * size_t(cy));
    std::memcpy(d.bytes.data(), &h, 40);
    if (!table.empty()) std::memcpy(d.bytes.data() + 40, table.data(), 4 * table.size());
    uint8_t* bits = d.bytes.data() + 40 + 4 * table.size();
    for (int y = 0; y < cy; ++y) {
        // In bottom-up order the first picture row goes last: with cy = 2, y = 0 is written to
        // stored row 1.
        uint8_t* row = bits + size_t(topDown ? y : cy - 1 - y) * stride;
        for (int x = 0; x < cx; ++x) {
            uint32_t v = px[size_t(y * cx + x)];
            switch (bpp) {
            // The leftmost pixel is the highest bit, so the pixels 1, 0, 1 give 0xA0.
            case 1: row[x / 8] = uint8_t(row[x / 8] | ((v & 1) << (7 - x % 8))); break;
            // An even x takes the high half of the byte: 2, 1, 0 become 0x21, 0x00.
            case 4: row[x / 2] = uint8_t(row[x / 2] | ((v & 15) << (x % 2 ? 0 : 4))); break;
            case 8: row[x] = uint8_t(v); break;
            case 24:
                // v is read as 0xRRGGBB and stored blue first, the byte order of a 24-bit DIB.
                row[x * 3] = uint8_t(v);
                row[x * 3 + 1] = uint8_t(v >> 8);
                row[x * 3 + 2] = uint8_t(v >> 16);
                break;
            }
        }
    }
    return d;
}

// A DIB colour table has blue first and a palette entry red first, so the members are swapped by
// name.
RGBQUAD Quad(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }

}  // namespace

// Fixes the screen at 8 bits per pixel, because the tests built on it check palette indices.
class PaletteDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vt::gdi::InitScreen(64, 48, 8));
        screen = vt::gdi::CreateScreenDC();
    }
    void TearDown() override { vt::gdi::DestroyScreenDC(screen); }
    // The zero matters when InitScreen fails: the test body is then skipped, but TearDown still
    // runs and reads this member.
    HDC screen = 0;
};

TEST_F(PaletteDevice, CapsAndStaticColours) {
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    // The 20 reserved entries are split into ten at each end of the palette, which is why the
    // samples below stay within 0 to 9 and 246 to 255.
    EXPECT_EQ(GetDeviceCaps(screen, NUMRESERVED), 20);
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 20);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetSystemPaletteUse(screen), UINT(SYSPAL_STATIC));
    struct Static {
        int index;
        BYTE r, g, b;
    } statics[] = {{0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192}, {8, 192, 220, 192},
                   {9, 166, 202, 240},   {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
                   {249, 255, 0, 0},     {252, 0, 0, 255},     {255, 255, 255, 255}};
    PALETTEENTRY sys[256];
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    // Each index is streamed into the message, as a failure inside the loop would not tell which
    // colour was wrong.
    for (const Static& s : statics) {
        EXPECT_EQ(sys[s.index].peRed, s.r) << s.index;
        EXPECT_EQ(sys[s.index].peGreen, s.g) << s.index;
        EXPECT_EQ(sys[s.index].peBlue, s.b) << s.index;
    }
}

// The scene's set-up: NOSTATIC, select and realize the palette, then convert
// an 8-bit DIB through the screen DC.  Black lands on index 0 and white on
// 255, so masks work bitwise; the other colours keep their own index.
TEST_F(PaletteDevice, DibConvertedThroughRealizedPalette) {
    auto entries = ScenePalette(screen);
    HPALETTE pal = MakePalette(entries);
    ASSERT_NE(pal, 0);
    // The call returns the mode it replaces. Without the static colours only black and white stay
    // reserved, so the mode has to change before the palette is realized.
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), UINT(SYSPAL_STATIC));
    // Makes the next RealizePalette map the palette afresh instead of reusing an earlier mapping.
    EXPECT_TRUE(UnrealizeObject(pal));
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    ASSERT_NE(old, 0);
    // The result is dropped on purpose: it clears the damage gathered so far, so the check below
    // sees only what RealizePalette causes.
    vt::gdi::TakeScreenDamage();
    RealizePalette(screen);
    // The palette changed the system palette: the whole screen is damaged.
    EXPECT_TRUE(vt::gdi::TakeScreenDamage().Equals(vt::gdi::Region(vt::gdi::IntRect{0, 0, 64, 48})));

    std::vector<RGBQUAD> table;
    // The DIB's table repeats the palette entry by entry, so a correct conversion leaves each
    // pixel value equal to its source index.
    for (const auto& e : entries) table.push_back(Quad(e));
    // Two rows of four that mix black, white, static colours (246, 9) and artwork colours (100,
    // 17, 200).
    std::vector<uint32_t> px = {0, 255, 100, 17, 246, 9, 200, 0};
    for (bool topDown : {false, true}) {
        Dib dib = MakeDib(4, 2, 8, table, px, topDown);
        HBITMAP hbm = CreateDIBitmap(screen, dib.Header(), CBM_INIT, dib.Bits(), dib.Info(), DIB_RGB_COLORS);
        ASSERT_NE(hbm, 0);
        vt::gdi::Surface& s = SurfaceOf(hbm);
        ASSERT_EQ(s.format, vt::gdi::Format::Index8);
        // Pixels are numbered row by row: i = 5 is x = 1, y = 1 and must hold 9. The expected
        // values are the same for both row orders.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelValue(s, i % 4, i / 4), px[size_t(i)]) << i;
        BITMAP bm{};
        EXPECT_EQ(GetObject(hbm, sizeof bm, &bm), INT(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 4);
        EXPECT_EQ(bm.bmHeight, 2);
        EXPECT_EQ(bm.bmBitsPixel, 8);
        EXPECT_TRUE(DeleteObject(hbm));
    }
    // A 24-bit DIB maps each colour to the nearest entry: pure white to 255.
    Dib rgb = MakeDib(2, 1, 24, {}, {0xFFFFFF, 0x000000});
    HBITMAP hbm = CreateDIBitmap(screen, rgb.Header(), CBM_INIT, rgb.Bits(), rgb.Info(), DIB_RGB_COLORS);
    ASSERT_NE(hbm, 0);
    EXPECT_EQ(PixelValue(SurfaceOf(hbm), 0, 0), 255u);
    EXPECT_EQ(PixelValue(SurfaceOf(hbm), 1, 0), 0u);
    DeleteObject(hbm);

    // A selected palette is not deleted; back to static, deselected, it is.
    EXPECT_FALSE(DeleteObject(pal));
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_STATIC), UINT(SYSPAL_NOSTATIC));
    // Putting the old palette back is what releases pal; the same DeleteObject call failed three
    // lines earlier.
    SelectPalette(screen, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    PALETTEENTRY e1;
    GetSystemPaletteEntries(screen, 1, 1, &e1);
    EXPECT_EQ(e1.peRed, 128);
}

// Monochrome DIBs with a black and white table become monochrome bitmaps only
// for a monochrome DC; a 4-bit DIB with biClrUsed converts through its table.
TEST_F(PaletteDevice, MonochromeAndFourBitDibs) {
    std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // The rows are 1 0 1 and 0 0 1, and index 1 is white in the table. On the screen format a set
    // bit therefore becomes index 255.
    Dib mono = MakeDib(3, 2, 1, bw, {1, 0, 1, 0, 0, 1});
    HBITMAP onScreen = CreateDIBitmap(screen, mono.Header(), CBM_INIT, mono.Bits(), mono.Info(), DIB_RGB_COLORS);
    ASSERT_NE(onScreen, 0);
    EXPECT_EQ(SurfaceOf(onScreen).format, vt::gdi::Format::Index8);
    EXPECT_EQ(PixelValue(SurfaceOf(onScreen), 0, 0), 255u);
    EXPECT_EQ(PixelValue(SurfaceOf(onScreen), 1, 0), 0u);
    // A new memory DC holds a monochrome bitmap even when made from a colour screen, so the same
    // DIB keeps its single bits here.
    HDC memMono = CreateCompatibleDC(screen);
    HBITMAP onMono = CreateDIBitmap(memMono, mono.Header(), CBM_INIT, mono.Bits(), mono.Info(), DIB_RGB_COLORS);
    ASSERT_NE(onMono, 0);
    EXPECT_EQ(SurfaceOf(onMono).format, vt::gdi::Format::Mono);
    EXPECT_EQ(PixelValue(SurfaceOf(onMono), 2, 1), 1u);
    EXPECT_EQ(PixelValue(SurfaceOf(onMono), 1, 1), 0u);

    std::vector<RGBQUAD> four = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};  // black, red, white
    // The last argument gives the real table length. With 0 a 4-bit DIB would be taken to have 16
    // entries, and the pixels would be looked for 52 bytes too far on.
    Dib d4 = MakeDib(3, 1, 4, four, {2, 1, 0}, false, 3);
    HBITMAP hbm4 = CreateDIBitmap(screen, d4.Header(), CBM_INIT, d4.Bits(), d4.Info(), DIB_RGB_COLORS);
    ASSERT_NE(hbm4, 0);
    EXPECT_EQ(PixelValue(SurfaceOf(hbm4), 0, 0), 255u);
    EXPECT_EQ(PixelValue(SurfaceOf(hbm4), 1, 0), 249u);  // the static red
    EXPECT_EQ(PixelValue(SurfaceOf(hbm4), 2, 0), 0u);
    DeleteDC(memMono);
    for (HBITMAP h : {onScreen, onMono, hbm4}) EXPECT_TRUE(DeleteObject(h));
    // Unsupported forms fail cleanly.
    BITMAPINFOHEADER bad = *mono.Header();
    bad.biCompression = 1;
    EXPECT_EQ(CreateDIBitmap(screen, &bad, CBM_INIT, mono.Bits(), mono.Info(), DIB_RGB_COLORS), 0);
    // Starts again from the good header so that the depth is the only thing wrong in the second
    // attempt.
    bad = *mono.Header();
    bad.biBitCount = 7;
    EXPECT_EQ(CreateDIBitmap(screen, &bad, CBM_INIT, mono.Bits(), mono.Info(), DIB_RGB_COLORS), 0);
}

TEST_F(PaletteDevice, SystemPaletteUseAndFailures) {
    EXPECT_EQ(SetSystemPaletteUse(screen, 7), UINT(SYSPAL_ERROR));
    EXPECT_EQ(SetSystemPaletteUse(0, SYSPAL_NOSTATIC), UINT(SYSPAL_ERROR));
    // Still reports the static mode as the previous one, which shows that the two failed calls
    // changed nothing.
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), UINT(SYSPAL_STATIC));
    EXPECT_EQ(GetSystemPaletteUse(screen), UINT(SYSPAL_NOSTATIC));
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_STATIC), UINT(SYSPAL_NOSTATIC));
    // The one entry fits the declared array, so no buffer is needed, and the version is what sets
    // it apart from the palettes MakePalette builds.
    LOGPALETTE lp{0x200, 1, {{1, 2, 3, 0}}};
    EXPECT_EQ(CreatePalette(&lp), 0);  // only version 0x300
}

class NearestColour : public ScreenFixture {};

// A palette-index colour is the colour of that entry of the DC's palette, on
// both formats; on true colour every RGB is its own nearest.
TEST_P(NearestColour, PaletteIndexColours) {
    std::vector<PALETTEENTRY> entries = {{10, 20, 30, 0}, {200, 100, 50, 0}, {255, 255, 255, 0}};
    HPALETTE pal = MakePalette(entries);
    // The index lookups below use the palette selected in the DC, so it must be in place before
    // them.
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    for (int i = 0; i < 3; ++i) {
        const PALETTEENTRY& e = entries[size_t(i)];
        EXPECT_EQ(GetNearestColor(screen, PALETTEINDEX(i)), RGB(e.peRed, e.peGreen, e.peBlue)) << i;
    }
    PALETTEENTRY got[3];
    // Asks for five entries from index 1 of a three-entry palette. Only two are left, so two are
    // copied and got[0] is entry 1.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, got), 2u);
    EXPECT_EQ(got[0].peRed, 200);
    // Besides allowing the deletion, this brings back the default palette, which the 8-bit checks
    // below depend on.
    SelectPalette(screen, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    if (GetParam() == 32) {
        EXPECT_EQ(GetNearestColor(screen, RGB(1, 2, 3)), RGB(1, 2, 3));
        EXPECT_FALSE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    } else {
        // The default palette's entries are the static colours.
        EXPECT_EQ(GetNearestColor(screen, RGB(250, 5, 5)), RGB(255, 0, 0));
        // The default palette has 20 entries, so 19 is the last one, white, although white sits at
        // 255 in the system palette.
        EXPECT_EQ(GetNearestColor(screen, PALETTEINDEX(19)), RGB(255, 255, 255));
    }
    EXPECT_EQ(GetNearestColor(0, RGB(1, 2, 3)), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Formats, NearestColour, ::testing::Values(8, 32), DepthName);
