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
// complex.  A few witnesses are kept, and a rectangle that grows the bounds
// adds the new bounds' corners that neither it nor the old bounds hold; only
// when every witness is covered, or for anything but a union of a
// rectangle, is the region merged and its witnesses found again.
#pragma once

#include <vector>

#include "platform/gdi/object.h"
#include "platform/gdi/region.h"

namespace vt::gdi {

class RegionObject : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Region;
    RegionObject() : GdiObject(kKind) {}
    // Programs make and delete regions by the dozen every frame (an update
    // region is built a rectangle at a time), so the records are recycled.
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n);

    // The region, with every pending rectangle merged.
    const Region& Get();
    void Assign(Region r);
    // A region of one rectangle, or none (an empty one).
    void AssignRect(const IntRect& rc);
    void Offset(int dx, int dy);
    // Unites one rectangle and returns the result's complexity.
    INT UnionRect(const IntRect& rc);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION, exact without merging.
    INT Complexity() const { return complexity_; }
    IntRect Bounds() const { return bounds_; }

private:
    void Settle();
    void Learn();  // complexity, bounds and witnesses of a settled region
    // Keeps the witnesses `rc` misses and adds the corners it brings, for a
    // union of `rc` into a complex region; false when none is left.
    bool KeepWitnesses(const IntRect& rc);

    Region rgn_;
    std::vector<IntRect> pending_;  // only while complex
    INT complexity_ = NULLREGION;   // of the region with its pending rectangles
    IntRect bounds_;
    static constexpr int kWitnesses = 4;
    struct Point {
        int x, y;
    };
    int witnesses_ = 0;  // valid entries of witness_
    Point witness_[kWitnesses] = {};
};

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
INT RegionComplexity(const Region& r);
HRGN CreateRectRgnInner(int l, int t, int r, int b);
// An inverted rectangle is empty.
IntRect RectOf(int l, int t, int r, int b);

}  // namespace vt::gdi
