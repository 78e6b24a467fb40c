// CreateDIBitmap: packed device-independent bitmaps converted to the format
// of the DC they are made for.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/screen_surface.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

// Writes one already converted pixel value in the surface's own format. It does no bounds check,
// so the caller must keep x below the surface width.
void StorePixel(Surface& s, uint8_t* row, int x, uint32_t v) {
    switch (s.format) {
    case Format::Mono:
        // Bits are only ever set here, never cleared, so the row must start out zero. The leftmost
        // pixel is the high bit: x = 10 gives byte 1, mask 0x80 >> 2 = 0x20.
        if (v) row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
        break;
    case Format::Index8: row[x] = uint8_t(v); break;
    case Format::Rgb32: reinterpret_cast<uint32_t*>(row)[x] = v; break;
    }
}

// Reads a colour-table index from a packed row, leftmost pixel in the high bits. At 4 bits, x = 3
// is the low nibble of byte 1.
uint32_t IndexAt(const uint8_t* row, int x, int bpp) {
    switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

}  // namespace

HBITMAP CreateDIBitmapInner(DC& dc, const BITMAPINFOHEADER& h, bool init, const void* bits,
                            const BITMAPINFO* bmi, UINT colorUse) {
    int bpp = h.biBitCount;
    // The size test turns away the shorter OS/2 core header, whose fields are laid out
    // differently.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
    // Bounding the height here keeps the negation below from overflowing, and bounding the width
    // keeps cx * bpp within an int.
    if (h.biWidth <= 0 || h.biWidth > 32767 || h.biHeight == 0 || h.biHeight < -32767 || h.biHeight > 32767)
        return 0;
    if (colorUse != DIB_RGB_COLORS && colorUse != DIB_PAL_COLORS) return 0;
    const int cx = int(h.biWidth), cy = int(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const bool topDown = h.biHeight < 0;

    // A DC holding a monochrome bitmap makes monochrome bitmaps; every other
    // DC the screen format (a black-and-white DIB included).
    Format f = (!dc.isScreen && dc.TargetFormat() == Format::Mono) ? Format::Mono : ScreenFormat();
    HBITMAP hbm = CreateBitmapInner(f, cx, cy);
    Bitmap* bm = Lookup<Bitmap>(hbm);
    if (!bm) return 0;
    if (!init || !bits) return hbm;
    // The bitmap already exists by now, so this failure has to remove it again or its handle would
    // leak.
    if (bpp <= 8 && !bmi) {
        RemoveObject(hbm);
        return 0;
    }

    // The physical value of each colour-table entry, through the DC's palette.
    std::vector<uint32_t> table;
    if (bpp <= 8) {
        // A biClrUsed of zero means a full table, and a larger count than the depth allows is
        // capped.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
        const uint8_t* t = reinterpret_cast<const uint8_t*>(bmi) + bmi->bmiHeader.biSize;
        // The table has a slot for every index the depth can express, so no pixel can read past
        // it. With 8 bits and biClrUsed = 20, indexes 20 to 255 come out black.
        table.resize(size_t(1) << bpp, PhysicalColourFor(dc, RGB(0, 0, 0), f));
        for (size_t i = 0; i < n; ++i) {
            COLORREF cr;
            if (colorUse == DIB_PAL_COLORS) {
                WORD idx;
                // With DIB_PAL_COLORS the table holds 16-bit palette indexes instead of colours.
                // They are copied out bytewise because the table need not be aligned.
                std::memcpy(&idx, t + i * 2, 2);
                cr = PALETTEINDEX(idx);
            } else {
                // RGBQUAD entries are stored blue, green, red, hence the reversed offsets.
                cr = RGB(t[i * 4 + 2], t[i * 4 + 1], t[i * 4 + 0]);
            }
            table[i] = PhysicalColourFor(dc, cr, f);
        }
    }

    Surface& s = *bm->surface;
    // DIB rows are padded to 32 bits: 10 pixels at 4 bits are 40 bits, which take 8 bytes.
    const size_t stride = size_t((cx * bpp + 31) / 32) * 4;
    const auto* src = static_cast<const uint8_t*>(bits);
    std::unordered_map<uint32_t, uint32_t> nearest;  // true-colour DIBs on a palette device
    for (int y = 0; y < cy; ++y) {
        // A positive height means the rows are stored bottom-up, so with cy = 3 output row 0 reads
        // input row 2.
        const uint8_t* in = src + size_t(topDown ? y : cy - 1 - y) * stride;
        uint8_t* out = s.Row(y);
        if (bpp <= 8) {
            if (f == Format::Index8 && bpp == 8) {
                for (int x = 0; x < cx; ++x) out[x] = uint8_t(table[in[x]]);
            } else if (f == Format::Rgb32 && bpp == 8) {
                auto* o = reinterpret_cast<uint32_t*>(out);
                for (int x = 0; x < cx; ++x) o[x] = table[in[x]];
            } else {
                for (int x = 0; x < cx; ++x) StorePixel(s, out, x, table[IndexAt(in, x, bpp)]);
            }
            continue;
        }
        int step = bpp / 8;
        for (int x = 0; x < cx; ++x) {
            const uint8_t* p = in + size_t(x) * size_t(step);
            // Pixels lie in memory as blue, green, red; the fourth byte of a 32-bit pixel is
            // ignored.
            uint32_t rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            uint32_t v;
            if (f == Format::Rgb32) {
                v = rgb;
            } else {
                // Each distinct colour is matched once and then reused, as the match would
                // otherwise be repeated for every pixel.
                auto it = nearest.find(rgb);
                if (it == nearest.end())
                    it = nearest.emplace(rgb, PhysicalColourFor(dc, RGB(p[2], p[1], p[0]), f)).first;
                v = it->second;
            }
            StorePixel(s, out, x, v);
        }
    }
    s.TouchAll();
    return hbm;
}

}  // namespace vt::gdi

using namespace vt::gdi;

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER FAR* lpbmih, DWORD dwInit,
                              const void FAR* lpvBits, const BITMAPINFO FAR* lpbmi, UINT fnColorUse) {
    VT_FAULT("CreateDIBitmap", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || !lpbmih) return 0;
    return CreateDIBitmapInner(*dc, *lpbmih, (dwInit & CBM_INIT) != 0, lpvBits, lpbmi, fnColorUse);
}
