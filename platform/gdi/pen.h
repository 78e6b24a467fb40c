// Pens (HPEN): style, width and colour.
#pragma once

#include "platform/gdi/object.h"
#include "platform/win16.h"

namespace vt::gdi {

class Pen : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Pen;
    Pen() : GdiObject(kKind) {}

    INT style = PS_SOLID;
    INT width = 1;
    COLORREF colour = 0;
};

// Returns 0 for a style other than PS_SOLID, PS_DASH, PS_DOT or PS_NULL; a width below 1 is stored
// as 1.
HPEN CreatePenInner(INT style, INT width, COLORREF cr);
INT GetPenObject(Pen& pen, INT cb, void* out);

}  // namespace vt::gdi
