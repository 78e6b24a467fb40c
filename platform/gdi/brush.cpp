/*
 * Builds brush objects from a colour, a monochrome bitmap or a LOGBRUSH and returns the handle
 * AddObject gives them. The API entry points run their VT_FAULT check first and then go to the
 * shared Inner functions, so CreateBrushIndirect and the direct calls make the same brush.
 */
#include "platform/gdi/brush.h"

#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/base/faults.h"

namespace vt::gdi {

HBRUSH CreateSolidBrushInner(COLORREF cr) {
    auto b = std::make_unique<Brush>();
    b->style = BS_SOLID;
    b->colour = cr;
    return AddObject(std::move(b));
}

HBRUSH CreatePatternBrushInner(HBITMAP hbm) {
    Bitmap* bm = Lookup<Bitmap>(hbm);
    if (!bm || bm->surface->format != Format::Mono) return 0;
    // The brush keeps its own copy: the bitmap may be deleted right after.
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    const Surface& s = *bm->surface;
    // Coordinates wrap at the bitmap's size, so a smaller bitmap repeats and a larger one gives
    // its top left 8 x 8 pixels.
    for (int y = 0; y < 8; ++y) {
        const uint8_t* row = s.Row(y % s.cy);
        uint8_t v = 0;
        for (int x = 0; x < 8; ++x) {
            int sx = x % s.cx;
            // With a bitmap 3 wide, x = 4 reads sx = 1, bit 6 of the row, and sets bit 3 of v.
            v = uint8_t(v | (((row[sx >> 3] >> (7 - (sx & 7))) & 1) << (7 - x)));
        }
        b->pattern[size_t(y)] = v;
    }
    return AddObject(std::move(b));
}

// A null out asks for the size needed; a short buffer gets 0 and is left untouched.
INT GetBrushObject(Brush& br, INT cb, void* out) {
    if (!out) return INT(sizeof(LOGBRUSH));
    if (cb < INT(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb{};
    lb.lbStyle = br.style;
    lb.lbColor = br.colour;
    lb.lbHatch = 0;
    std::memcpy(out, &lb, sizeof lb);
    return INT(sizeof(LOGBRUSH));
}

}  // namespace vt::gdi

using namespace vt::gdi;

HBRUSH WINAPI CreateSolidBrush(COLORREF clrref) {
    VT_FAULT("CreateSolidBrush", 0);
    return CreateSolidBrushInner(clrref);
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbmp) {
    VT_FAULT("CreatePatternBrush", 0);
    return CreatePatternBrushInner(hbmp);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH FAR* lplb) {
    VT_FAULT("CreateBrushIndirect", 0);
    if (!lplb) return 0;
    switch (lplb->lbStyle) {
    case BS_SOLID: return CreateSolidBrushInner(lplb->lbColor);
    case BS_NULL: {
        auto b = std::make_unique<Brush>();
        b->style = BS_NULL;
        return AddObject(std::move(b));
    }
    case BS_PATTERN: return CreatePatternBrushInner(HBITMAP(lplb->lbHatch));
    default: return 0;
    }
}
