#include "platform/gdi/pen.h"

#include "platform/base/faults.h"

namespace vt::gdi {

HPEN CreatePenInner(INT style, INT width, COLORREF cr) {
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return 0;
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->width = width < 1 ? 1 : width;
    p->colour = cr;
    return AddObject(std::move(p));
}

// There is no LOGPEN in this API; GetObject of a pen reports nothing.
INT GetPenObject(Pen&, INT, void*) { return 0; }

}  // namespace vt::gdi

using namespace vt::gdi;

HPEN WINAPI CreatePen(INT fnPenStyle, INT nWidth, COLORREF clrref) {
    VT_FAULT("CreatePen", 0);
    return CreatePenInner(fnPenStyle, nWidth, clrref);
}
