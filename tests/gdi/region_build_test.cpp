// A region made from a list of rectangles, or cut to a rectangle, is built
// by a sweep of its own for short lists and handed to pixman as finished
// bands.  Seeded random lists
// (overlapping, touching, nested, repeated, negative, wide) are checked
// against pixman's own unions of the same rectangles: the same boxes in the
// same order, the same extents, and a region pixman accepts and can operate
// on further.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/gdi/region.h"

namespace gdi_test {
namespace {

using vt::gdi::IntRect;
using vt::gdi::Region;

// The union done by pixman a rectangle at a time.
Region PixmanUnion(const std::vector<IntRect>& rects) {
    Region r;
    for (const IntRect& rc : rects)
        if (!rc.Empty())
            pixman_region32_union_rect(r.Raw(), r.Raw(), rc.left, rc.top, unsigned(rc.right - rc.left),
                                       unsigned(rc.bottom - rc.top));
    return r;
}

std::string Describe(const Region& r) {
    std::string s;
    for (const pixman_box32_t& b : r.Boxes())
        s += "(" + std::to_string(b.x1) + "," + std::to_string(b.y1) + "," + std::to_string(b.x2) + "," +
             std::to_string(b.y2) + ")";
    return s.empty() ? "empty" : s;
}

// Same boxes in the same order and the same extents, and valid for pixman.
void ExpectSame(const Region& got, const Region& want, const std::string& what) {
    EXPECT_EQ(Describe(got), Describe(want)) << what;
    EXPECT_TRUE(pixman_region32_selfcheck(const_cast<pixman_region32_t*>(got.Raw()))) << what;
    if (!want.Empty()) {
        const IntRect g = got.Bounds(), w = want.Bounds();
        EXPECT_TRUE(g.left == w.left && g.top == w.top && g.right == w.right && g.bottom == w.bottom) << what;
    }
}

IntRect RandomRect(std::mt19937& rng, int field) {
    switch (rng() % 4) {
    case 0: {  // on a grid, so that edges meet and rectangles touch
        std::uniform_int_distribution<int> cell(0, field / 8), cells(0, 4);
        const int l = 8 * cell(rng) - field / 2, t = 8 * cell(rng) - field / 2;
        return {l, t, l + 8 * cells(rng), t + 8 * cells(rng)};
    }
    case 1: {  // a full-width band, as the mountains are
        std::uniform_int_distribution<int> pos(-field / 2, field / 2), len(1, 30);
        const int t = pos(rng);
        return {-field, t, field, t + len(rng)};
    }
    case 2: {  // one pixel, as the stars are
        std::uniform_int_distribution<int> pos(-field / 2, field / 2);
        const int l = pos(rng), t = pos(rng);
        return {l, t, l + 1, t + 1};
    }
    default: {  // anywhere, sometimes empty or inverted
        std::uniform_int_distribution<int> pos(-field, field), len(-4, 60);
        const int l = pos(rng), t = pos(rng);
        return {l, t, l + len(rng), t + len(rng)};
    }
    }
}

TEST(RegionBuild, RandomListsMatchPixmansUnion)
{
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        const int field = 16 << (seed % 5);
        const size_t n = 1 + rng() % 90;  // both sides of the sweep's limit
        std::vector<IntRect> rects;
        for (size_t i = 0; i < n; ++i) rects.push_back(RandomRect(rng, field));
        if (seed % 7 == 0) rects.push_back(rects.front());  // a repeat
        const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(rects.size()) + " rects";
        const Region want = PixmanUnion(rects);
        const Region got = Region::FromRects(rects);
        ExpectSame(got, want, what);
        // Built on an existing region too, as a region's pending rectangles are.
        Region grown(IntRect{0, 0, field / 2, field / 2});
        grown.UnionRects(rects);
        std::vector<IntRect> all = rects;
        all.push_back({0, 0, field / 2, field / 2});
        ExpectSame(grown, PixmanUnion(all), what + ", grown");
        // Cut to a rectangle, as a clip is cut to its surface.
        const IntRect cut = RandomRect(rng, field);
        Region clipped = got;
        clipped.Intersect(cut);
        Region model = want;
        pixman_region32_intersect(model.Raw(), model.Raw(), Region(cut).Raw());
        ExpectSame(clipped, model, what + ", cut");
        if (HasFailure()) return;
    }
}

// What pixman does next with a region built here: it must own, grow and free
// its rectangles as if it had made them.
TEST(RegionBuild, BuiltRegionsWorkInPixmansOperations)
{
    const std::vector<IntRect> rects{{0, 0, 10, 10}, {5, 5, 20, 12}, {30, 0, 40, 40}, {0, 30, 8, 50}};
    Region r = Region::FromRects(rects);
    ASSERT_EQ(r.Count(), 10u) << Describe(r);  // six bands
    r.Union(IntRect{-5, 45, 100, 60});
    r.Intersect(IntRect{2, 2, 35, 55});
    r.Subtract(IntRect{6, 6, 7, 7});
    Region copy = r;
    std::vector<IntRect> again = rects;
    again.push_back({-5, 45, 100, 60});
    Region want = PixmanUnion(again);
    want.Intersect(Region(IntRect{2, 2, 35, 55}));
    want.Subtract(Region(IntRect{6, 6, 7, 7}));
    ExpectSame(copy, want, "after union, intersection and subtraction");
    EXPECT_TRUE(copy.Equals(want));
}

// Degenerate lists: nothing, only empty rectangles, one rectangle, and
// rectangles that merge into one.
TEST(RegionBuild, DegenerateLists)
{
    const struct {
        std::vector<IntRect> rects;
        size_t boxes;
    } cases[] = {
        {{}, 0},
        {{{5, 5, 5, 9}, {3, 3, 1, 1}}, 0},
        {{{1, 2, 3, 4}}, 1},
        {{{0, 0, 10, 5}, {0, 5, 10, 9}}, 1},   // stacked, same columns
        {{{0, 0, 5, 5}, {5, 0, 10, 5}}, 1},    // side by side, touching
        {{{0, 0, 10, 10}, {2, 2, 4, 4}}, 1},   // nested
        {{{0, 0, 4, 4}, {6, 0, 9, 4}}, 2},     // a gap
    };
    for (const auto& c : cases) {
        const Region got = Region::FromRects(c.rects);
        EXPECT_EQ(got.Count(), c.boxes) << Describe(got);
        ExpectSame(got, PixmanUnion(c.rects), Describe(got));
    }
}

}  // namespace
}  // namespace gdi_test
