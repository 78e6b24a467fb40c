// Brushes (HBRUSH): solid colours, hollow, and 8 x 8 monochrome patterns.
#pragma once

#include <array>

#include "platform/gdi/object.h"
#include "platform/win16.h"

namespace vt::gdi {

class Brush : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Brush;
    Brush() : GdiObject(kKind) {}

    UINT style = BS_SOLID;
    COLORREF colour = 0;
    // BS_PATTERN: rows top down, bit 7 the leftmost pixel; 1 bits take the
    // DC's background colour and 0 bits its text colour on a colour surface.
    std::array<uint8_t, 8> pattern{};
};

HBRUSH CreateSolidBrushInner(COLORREF cr);
HBRUSH CreatePatternBrushInner(HBITMAP hbm);
INT GetBrushObject(Brush& br, INT cb, void* out);

}  // namespace vt::gdi
