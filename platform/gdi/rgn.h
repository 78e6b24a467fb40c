// Regions (HRGN): a Region in the handle table.
#pragma once

#include "platform/gdi/object.h"
#include "platform/gdi/region.h"

namespace vt::gdi {

class RegionObject : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Region;
    RegionObject() : GdiObject(kKind) {}

    Region rgn;
};

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
INT RegionComplexity(const Region& r);
HRGN CreateRectRgnInner(int l, int t, int r, int b);
// An inverted rectangle is empty.
IntRect RectOf(int l, int t, int r, int b);

}  // namespace vt::gdi
