// A region's rectangle operations (Union and Intersect with one rectangle,
// several rectangles united at once) take shortcuts for their common cases:
// a rectangle holding the whole region, a region of one rectangle.  Seeded
// random regions check each against pixman's own operation, box for box;
// and a DC's clip, which is the selected clip itself when the surface and
// the visible region hold it, against the intersection made in full.
#include <random>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

using vt::gdi::IntRect;
using vt::gdi::Region;

constexpr unsigned kSeeds = 300;

// Rectangles on a 64x64 field, some of them covering it all, some empty or
// inverted, so that every shortcut and its edges come up.
IntRect RandomRect(std::mt19937& rng) {
    switch (rng() % 8) {
    case 0: return {-8, -8, 72, 72};  // holds anything made on the field
    case 1: return {int(rng() % 64), int(rng() % 64), int(rng() % 64), int(rng() % 64)};  // may be inverted
    default: {
        std::uniform_int_distribution<int> pos(0, 56), len(1, 24);
        const int l = pos(rng), t = pos(rng);
        return {l, t, l + len(rng), t + len(rng)};
    }
    }
}

// Empty, one rectangle, or the union of a few.
Region RandomRegion(std::mt19937& rng) {
    const unsigned n = rng() % 5;
    Region r;
    for (unsigned i = 0; i < n; ++i) {
        const IntRect rc = RandomRect(rng);
        if (!rc.Empty())
            pixman_region32_union_rect(r.Raw(), r.Raw(), rc.left, rc.top, unsigned(rc.right - rc.left),
                                       unsigned(rc.bottom - rc.top));
    }
    return r;
}

// The same pixel set in the same boxes (empty regions, whatever their extents).
bool SameBoxes(const Region& a, const Region& b) {
    if (a.Empty() || b.Empty()) return a.Empty() && b.Empty();
    return pixman_region32_equal(const_cast<pixman_region32_t*>(a.Raw()), const_cast<pixman_region32_t*>(b.Raw()));
}

TEST(RegionRectangles, UnionAndIntersectAgreeWithPixman) {
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(seed);
        const Region start = RandomRegion(rng);
        const IntRect rc = RandomRect(rng);

        Region got = start, want = start;
        got.Union(rc);
        if (!rc.Empty())
            pixman_region32_union_rect(want.Raw(), want.Raw(), rc.left, rc.top, unsigned(rc.right - rc.left),
                                       unsigned(rc.bottom - rc.top));
        ASSERT_TRUE(SameBoxes(got, want)) << "union, seed " << seed;

        got = start;
        want = start;
        got.Intersect(rc);
        Region r(rc);
        pixman_region32_intersect(want.Raw(), want.Raw(), r.Raw());
        ASSERT_TRUE(SameBoxes(got, want)) << "intersection, seed " << seed;
        // A result is a region like any other: later operations build on it.
        got.Union(IntRect{0, 0, 4, 4});
        pixman_region32_union_rect(want.Raw(), want.Raw(), 0, 0, 4, 4);
        ASSERT_TRUE(SameBoxes(got, want)) << "after the intersection, seed " << seed;
    }
}

// A region of many boxes cut by a rectangle: bands that the cut leaves
// alike must join, bands it empties must go, as in pixman's intersection.
TEST(RegionRectangles, ManyBoxesCutByARectangleAgreeWithPixman) {
    struct Case {
        const char* name;
        std::vector<IntRect> rects;
        IntRect cut;
    };
    const Case cases[] = {
        {"bands alike after the cut join", {{0, 0, 10, 5}, {20, 0, 30, 5}, {0, 5, 10, 10}, {20, 5, 40, 10}}, {-5, -5, 25, 20}},
        {"a band cut away between two", {{0, 0, 10, 5}, {30, 5, 40, 8}, {0, 8, 10, 12}}, {0, 0, 20, 20}},
        {"the cut meets no box", {{0, 0, 10, 5}, {30, 5, 40, 8}}, {12, 0, 28, 20}},
        {"the cut holds some boxes whole", {{0, 0, 10, 5}, {20, 2, 30, 9}, {5, 7, 25, 12}}, {-1, 1, 31, 11}},
    };
    for (const Case& c : cases) {
        const Region start = Region::FromRects(c.rects);
        Region got = start, want = start;
        got.Intersect(c.cut);
        Region r(c.cut);
        pixman_region32_intersect(want.Raw(), want.Raw(), r.Raw());
        EXPECT_TRUE(SameBoxes(got, want)) << c.name;
    }
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(seed);
        std::vector<IntRect> rects(2 + rng() % 40);
        for (IntRect& rc : rects) rc = RandomRect(rng);
        const Region start = Region::FromRects(rects);
        const IntRect cut = RandomRect(rng);
        Region got = start, want = start;
        got.Intersect(cut);
        Region r(cut);
        pixman_region32_intersect(want.Raw(), want.Raw(), r.Raw());
        ASSERT_TRUE(SameBoxes(got, want)) << "seed " << seed;
        got.Union(IntRect{0, 0, 4, 4});
        pixman_region32_union_rect(want.Raw(), want.Raw(), 0, 0, 4, 4);
        ASSERT_TRUE(SameBoxes(got, want)) << "after the cut, seed " << seed;
    }
}

TEST(RegionRectangles, RectanglesUnitedAtOnceAgreeWithUnionsOneByOne) {
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(seed);
        const Region start = RandomRegion(rng);
        std::vector<IntRect> rects(rng() % 40);
        for (IntRect& rc : rects) rc = RandomRect(rng);

        Region want = start;
        for (const IntRect& rc : rects) {
            const Region piece(rc);
            pixman_region32_union(want.Raw(), want.Raw(), piece.Raw());
        }
        Region got = start;
        got.UnionRects(rects);
        ASSERT_TRUE(SameBoxes(got, want)) << "seed " << seed;
        Region fresh = Region::FromRects(rects);
        Region alone;
        for (const IntRect& rc : rects) {
            const Region piece(rc);
            pixman_region32_union(alone.Raw(), alone.Raw(), piece.Raw());
        }
        ASSERT_TRUE(SameBoxes(fresh, alone)) << "seed " << seed;
    }
}

class ClipShortcut : public ScreenFixture {};

// Every mix of visible region (one rectangle or several), selected clip
// (inside the visible part or reaching out of it, or beyond the screen) and
// origin: the DC's clip is the visible region, the screen and the clip
// moved by the origin, intersected.
TEST_P(ClipShortcut, TheClipIsTheIntersectionMadeInFull) {
    const int cx = vt::gdi::ScreenWidth(), cy = vt::gdi::ScreenHeight();
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(seed);
        Region vis = rng() % 2 ? Region(IntRect{0, 0, cx, cy}) : RandomRegion(rng);
        const Region clip = RandomRegion(rng);
        const int ox = rng() % 3 ? 0 : int(rng() % 20) - 10, oy = rng() % 3 ? 0 : int(rng() % 20) - 10;
        vt::gdi::SetDCVisRegion(screen, vis);
        vt::gdi::SetDCOrigin(screen, ox, oy);
        HRGN h = CreateRectRgn(0, 0, 0, 0);
        for (const pixman_box32_t& b : clip.Boxes()) {
            HRGN piece = CreateRectRgn(b.x1, b.y1, b.x2, b.y2);
            CombineRgn(h, h, piece, RGN_OR);
            DeleteObject(piece);
        }
        ASSERT_NE(SelectClipRgn(screen, h), ERROR);
        DeleteObject(h);

        Region want(IntRect{0, 0, cx, cy});
        pixman_region32_intersect(want.Raw(), want.Raw(), vis.Raw());
        Region moved = clip;
        pixman_region32_translate(moved.Raw(), ox, oy);
        pixman_region32_intersect(want.Raw(), want.Raw(), moved.Raw());
        const Region& got = vt::gdi::LookupDC(screen)->EffectiveClip();
        ASSERT_TRUE(SameBoxes(got, want)) << "seed " << seed;
        // And what the clip lets through is what a fill draws.
        vt::gdi::TakeScreenDamage();
        ASSERT_TRUE(PatBlt(screen, -ox - 10, -oy - 10, cx + 20, cy + 20, WHITENESS));
        ASSERT_TRUE(vt::gdi::TakeScreenDamage().Equals(want)) << "seed " << seed;
        ASSERT_TRUE(PatBlt(screen, -ox - 10, -oy - 10, cx + 20, cy + 20, BLACKNESS));
    }
    SelectClipRgn(screen, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClipShortcut, ::testing::Values(8, 32), DepthName);

}  // namespace
}  // namespace gdi_test
