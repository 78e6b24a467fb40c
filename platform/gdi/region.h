// Region: a set of pixels held as pixman's banded rectangles (y-x bands of
// non-overlapping rectangles, sorted), the representation behind HRGN, the
// window manager's visible regions and every DC's clip.
#pragma once

#include <pixman.h>

#include <span>
#include <utility>
#include <vector>

namespace vt::gdi {

struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(const IntRect& o) const {
        return left <= o.left && top <= o.top && o.right <= right && o.bottom <= bottom;
    }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The pixels two rectangles share; empty (all zero) when they share none.
inline IntRect IntersectRects(const IntRect& a, const IntRect& b) {
    const IntRect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                    a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r.Empty() ? IntRect{} : r;
}

// Every coordinate a 16-bit device can name: the clip of a DC that has none.
constexpr IntRect kAllCoordinates{-32768, -32768, 32767, 32767};

class Region {
public:
    Region() { pixman_region32_init(&r_); }
    explicit Region(const IntRect& rc) {
        if (rc.Empty())
            pixman_region32_init(&r_);
        else
            pixman_region32_init_rect(&r_, rc.left, rc.top, unsigned(rc.right - rc.left),
                                      unsigned(rc.bottom - rc.top));
    }
    // The union of any rectangles (they may overlap); empty ones are skipped.
    static Region FromRects(std::span<const IntRect> rects) {
        Region r;
        r.SetRects(rects);
        return r;
    }
    // Becomes the union of `rects` (they may overlap; empty ones are
    // skipped).  The boxes are gathered in scratch kept between calls, so a
    // frame's regions allocate only their own rectangles.
    void SetRects(std::span<const IntRect> rects) {
        std::vector<pixman_box32_t>& boxes = BoxScratch();
        boxes.clear();
        for (const IntRect& rc : rects)
            if (!rc.Empty()) boxes.push_back({rc.left, rc.top, rc.right, rc.bottom});
        SetBoxes(boxes);
    }
    // Adds `rects` to the region in one pass: the region's own boxes and the
    // rectangles are merged together, instead of a union of two regions.
    void UnionRects(std::span<const IntRect> rects) {
        std::vector<pixman_box32_t>& boxes = BoxScratch();
        const auto own = Boxes();
        boxes.assign(own.begin(), own.end());
        for (const IntRect& rc : rects)
            if (!rc.Empty()) boxes.push_back({rc.left, rc.top, rc.right, rc.bottom});
        SetBoxes(boxes);
    }
    Region(const Region& o) {
        pixman_region32_init(&r_);
        pixman_region32_copy(&r_, &o.r_);
    }
    // A move takes the other's rectangles and leaves it empty.  pixman's
    // region is a plain record (extents and a pointer to its rectangles, or
    // to a shared empty block that is never freed), so swapping is safe.
    Region(Region&& o) noexcept {
        pixman_region32_init(&r_);
        std::swap(r_, o.r_);
    }
    Region& operator=(const Region& o) {
        if (this != &o) pixman_region32_copy(&r_, &o.r_);
        return *this;
    }
    Region& operator=(Region&& o) noexcept {
        std::swap(r_, o.r_);
        return *this;
    }
    ~Region() { pixman_region32_fini(&r_); }

    void Clear() {
        pixman_region32_fini(&r_);
        pixman_region32_init(&r_);
    }
    void Set(const IntRect& rc) { *this = Region(rc); }
    void Union(const Region& o) { pixman_region32_union(&r_, &r_, &o.r_); }
    void Union(const IntRect& rc) {
        if (rc.Empty()) return;
        // A rectangle that holds the region, or one the single rectangle
        // already holds, needs no merging.
        if (Empty() || rc.Contains(Bounds())) {
            Set(rc);
        } else if (!(Count() == 1 && Bounds().Contains(rc))) {
            pixman_region32_union_rect(&r_, &r_, rc.left, rc.top, unsigned(rc.right - rc.left),
                                       unsigned(rc.bottom - rc.top));
        }
    }
    void Intersect(const Region& o) {
        // A region of one rectangle (the usual clip or visible region) takes
        // the rectangle's shortcuts below.
        if (o.Count() == 1) {
            Intersect(o.Bounds());
            return;
        }
        pixman_region32_intersect(&r_, &r_, &o.r_);
    }
    void Intersect(const IntRect& rc) {
        // The common cases, a rectangle holding the whole region or a region
        // of one rectangle, need no region operation.
        if (Empty() || rc.Contains(Bounds())) return;
        if (Count() == 1)
            Set(IntersectRects(Bounds(), rc));
        else
            ClipTo(rc);
    }
    void Subtract(const Region& o) { pixman_region32_subtract(&r_, &r_, &o.r_); }
    void Subtract(const IntRect& rc) { Subtract(Region(rc)); }
    void Xor(const Region& o) {
        Region a(*this), b(o);
        a.Subtract(o);
        b.Subtract(*this);
        a.Union(b);
        *this = a;
    }
    void Translate(int dx, int dy) { pixman_region32_translate(&r_, dx, dy); }

    bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r_)); }
    bool Contains(int x, int y) const {
        return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&r_), x, y, nullptr);
    }
    // Empty regions are equal whatever extents pixman left them: an empty
    // result of an intersection, or a translated empty region, keeps some.
    bool Equals(const Region& o) const {
        if (Empty() || o.Empty()) return Empty() && o.Empty();
        return pixman_region32_equal(const_cast<pixman_region32_t*>(&r_),
                                     const_cast<pixman_region32_t*>(&o.r_));
    }
    IntRect Bounds() const {
        const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&r_));
        return Empty() ? IntRect{} : IntRect{e->x1, e->y1, e->x2, e->y2};
    }
    // The bands' rectangles, top to bottom and left to right within a band.
    std::span<const pixman_box32_t> Boxes() const {
        int n = 0;
        const pixman_box32_t* b = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&r_), &n);
        return {b, static_cast<size_t>(n)};
    }
    size_t Count() const { return Boxes().size(); }
    // The pixels it covers.
    int64_t Area() const {
        int64_t a = 0;
        for (const pixman_box32_t& b : Boxes()) a += int64_t(b.x2 - b.x1) * (b.y2 - b.y1);
        return a;
    }

    pixman_region32_t* Raw() { return &r_; }
    const pixman_region32_t* Raw() const { return &r_; }

private:
    // Becomes the union of `boxes` (none empty; region.cpp).
    void SetBoxes(const std::vector<pixman_box32_t>& boxes);
    // Becomes its part within `rc`, for a region of several rectangles that
    // `rc` does not hold (region.cpp).
    void ClipTo(const IntRect& rc);
    static std::vector<pixman_box32_t>& BoxScratch() {
        static std::vector<pixman_box32_t> boxes;
        return boxes;
    }

    pixman_region32_t r_;
};

}  // namespace vt::gdi
