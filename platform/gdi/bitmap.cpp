/*
 * Creates bitmaps and describes them to callers. Both exported creation calls check their sizes
 * and pick a format, then go through CreateBitmapInner, which makes the surface and hands its
 * ownership to a Bitmap in the object table. A zero handle means failure throughout.
 */
#include "platform/gdi/bitmap.h"

#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/screen_surface.h"
#include "platform/base/faults.h"

namespace vt::gdi {

HBITMAP CreateBitmapInner(Format f, int cx, int cy) {
    auto s = Surface::Create(f, cx, cy);
    if (!s) return 0;
    return AddObject(std::make_unique<Bitmap>(std::move(s)));
}

HBITMAP DefaultBitmapHandle() {
    // Made on the first call; later calls return the same handle.
    static HBITMAP h = AddObject(std::make_unique<Bitmap>(Surface::Create(Format::Mono, 1, 1)), true);
    return h;
}

HBITMAP CreateCompatibleBitmapInner(HDC hdc, int cx, int cy) {
    DC* dc = LookupDC(hdc);
    // Negative sizes are refused before the empty case, so -1 x 0 gives 0, not a 1 x 1 bitmap.
    if (!dc || cx < 0 || cy < 0) return 0;
    // Windows answers an empty size with a 1 x 1 monochrome bitmap.
    if (cx == 0 || cy == 0) return CreateBitmapInner(Format::Mono, 1, 1);
    // A memory DC holding a monochrome bitmap (its default one included)
    // makes monochrome bitmaps; everything else the screen format.
    Format f = (!dc->isScreen && dc->TargetFormat() == Format::Mono) ? Format::Mono : ScreenFormat();
    return CreateBitmapInner(f, cx, cy);
}

// A null buffer asks for the size needed; a buffer too small for the whole structure gets nothing
// and returns 0.
INT GetBitmapObject(Bitmap& bm, INT cb, void* out) {
    if (!out) return INT(sizeof(BITMAP));
    if (cb < INT(sizeof(BITMAP))) return 0;
    const Surface& s = *bm.surface;
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = INT(s.cx);
    b.bmHeight = INT(s.cy);
    // Rows are rounded up to 16 bits: 17 monochrome pixels give (17 + 15) / 16 * 2 = 4 bytes.
    b.bmWidthBytes = INT((s.cx * BitsPerPixel(s.format) + 15) / 16 * 2);
    b.bmPlanes = 1;
    b.bmBitsPixel = BYTE(BitsPerPixel(s.format));
    b.bmBits = nullptr;
    std::memcpy(out, &b, sizeof b);
    return INT(sizeof(BITMAP));
}

}  // namespace vt::gdi

using namespace vt::gdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, INT nWidth, INT nHeight) {
    VT_FAULT("CreateCompatibleBitmap", 0);
    return CreateCompatibleBitmapInner(hdc, nWidth, nHeight);
}

HBITMAP WINAPI CreateBitmap(INT nWidth, INT nHeight, UINT cbPlanes, UINT cbBits, const void FAR* lpvBits) {
    VT_FAULT("CreateBitmap", 0);
    if (nWidth < 0 || nHeight < 0) return 0;
    if (nWidth == 0 || nHeight == 0) return CreateBitmapInner(Format::Mono, 1, 1);
    Format f;
    unsigned bits = cbPlanes * cbBits;
    if (bits == 1) f = Format::Mono;
    else if (cbPlanes == 1 && cbBits == 8) f = Format::Index8;
    else if (cbPlanes == 1 && cbBits == 32) f = Format::Rgb32;
    else return 0;
    HBITMAP h = CreateBitmapInner(f, nWidth, nHeight);
    Bitmap* bm = Lookup<Bitmap>(h);
    if (bm && lpvBits) {
        // The caller's rows are WORD aligned, as Windows lays them out.
        size_t srcStride = size_t((nWidth * int(bits) + 15) / 16 * 2);
        // The two strides may differ, so each copy stops at the shorter row and neither buffer is
        // overrun.
        size_t n = std::min(srcStride, bm->surface->stride);
        const auto* src = static_cast<const uint8_t*>(lpvBits);
        for (int y = 0; y < nHeight; ++y) std::memcpy(bm->surface->Row(y), src + size_t(y) * srcStride, n);
        // The rows were written directly, so the surface has to be told that its pixels changed.
        bm->surface->TouchAll();
    }
    return h;
}
