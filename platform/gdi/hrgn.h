// Regions (HRGN): a Region in the handle table.
//
// Programs build regions a rectangle at a time (a frame unites two dozen
// sprite rectangles into its update region), and each union through pixman
// allocates and merges every band again.  So a union of one rectangle into a
// complex region is usually only recorded, and the pending rectangles are
// merged in one pass when the region is next read.  CombineRgn must still
// report the exact complexity of every result; that stays known without
// merging through a witness, a pixel inside the region's bounds that is not
// in the region: a rectangle that misses the witness leaves the region
// complex.  A rectangle that covers it, or anything but a union of a
// rectangle, merges first and finds a new witness.
#pragma once

#include <vector>

#include "platform/gdi/object.h"
#include "platform/gdi/region.h"

namespace vt::gdi {

class RegionObject : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Region;
    RegionObject() : GdiObject(kKind) {}

    // The region, with every pending rectangle merged.
    const Region& Get();
    void Assign(Region r);
    void Offset(int dx, int dy);
    // Unites one rectangle and returns the result's complexity.
    INT UnionRect(const IntRect& rc);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION, exact without merging.
    INT Complexity() const { return complexity_; }
    IntRect Bounds() const { return bounds_; }

private:
    void Settle();
    void Learn();  // complexity, bounds and witness of a settled region

    Region rgn_;
    std::vector<IntRect> pending_;  // only while complex
    INT complexity_ = NULLREGION;   // of the region with its pending rectangles
    IntRect bounds_;
    bool hasWitness_ = false;
    int witnessX_ = 0, witnessY_ = 0;
};

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
INT RegionComplexity(const Region& r);
HRGN CreateRectRgnInner(int l, int t, int r, int b);
// An inverted rectangle is empty.
IntRect RectOf(int l, int t, int r, int b);

}  // namespace vt::gdi
