// Bitmaps (HBITMAP): a surface, and the DC it is selected into.
#pragma once

#include "platform/gdi/object.h"
#include "platform/gdi/surface.h"

namespace vt::gdi {

class Bitmap : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Bitmap;
    explicit Bitmap(std::unique_ptr<Surface> s) : GdiObject(kKind), surface(std::move(s)) {}

    std::unique_ptr<Surface> surface;
    HDC selectedInto = 0;  // a bitmap is selected into one DC at most
};

// A zero-filled bitmap; 0 when the size is unreasonable or the table is full.
HBITMAP CreateBitmapInner(Format f, int cx, int cy);
HBITMAP CreateCompatibleBitmapInner(HDC hdc, int cx, int cy);
// The stock 1 x 1 monochrome bitmap every new memory DC holds.
HBITMAP DefaultBitmapHandle();
INT GetBitmapObject(Bitmap& bm, INT cb, void* out);

}  // namespace vt::gdi
