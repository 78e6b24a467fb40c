// Regions built a rectangle at a time keep their rectangles pending and
// report each union's complexity from a witness pixel.  Seeded random
// sequences of every region call are checked against the same operations
// done at once on plain regions: the results, boxes and every complexity
// CombineRgn and the others return.  A failure names the seed and the step;
// kReplaySeed runs one seed alone.
#include <algorithm>

#include "platform/gdi/object.h"
#include "platform/gdi/hrgn.h"
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

using vt::gdi::IntRect;
using vt::gdi::Region;

constexpr unsigned kReplaySeed = 0;  // nonzero: run only this seed
constexpr unsigned kSeeds = 400;
constexpr int kSteps = 120;
constexpr int kRegions = 3;

INT ComplexityOf(const Region& r) { return vt::gdi::RegionComplexity(r); }

const Region& Held(HRGN h) { return vt::gdi::Lookup<vt::gdi::RegionObject>(h)->Get(); }

// A small rectangle on a 48x48 field, so that unions overlap, touch and cover
// each other often; half of them on a coarse grid, where unions also fill a
// region's last gap exactly; now and then an empty one.
IntRect RandomRect(std::mt19937& rng) {
    if (rng() % 2) {
        std::uniform_int_distribution<int> cell(0, 4), cells(0, 3);
        int l = 8 * cell(rng), t = 8 * cell(rng);
        return {l, t, l + 8 * cells(rng), t + 8 * cells(rng)};
    }
    std::uniform_int_distribution<int> pos(0, 44), len(0, 20);
    int l = pos(rng), t = pos(rng);
    return {l, t, l + len(rng), t + len(rng)};
}

HRGN MakeRgn(const IntRect& rc) { return CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom); }

class RegionUnions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vt::gdi::InitScreen(64, 64, 32)); }
    void TearDown() override { vt::gdi::ShutdownScreen(); }
};

// Runs one seed; returns an empty string or what went wrong at which step.
std::string RunSeed(unsigned seed) {
    std::mt19937 rng(seed);
    HRGN h[kRegions];
    Region model[kRegions];
    for (int i = 0; i < kRegions; ++i) h[i] = CreateRectRgn(0, 0, 0, 0);
    std::string fault;
    for (int step = 0; step < kSteps && fault.empty(); ++step) {
        auto fail = [&](const char* what) { fault = "step " + std::to_string(step) + ": " + what; };
        const int d = int(rng() % kRegions), a = int(rng() % kRegions);
        const unsigned op = rng() % 12;
        if (op < 6) {  // most often: unite a rectangle into a region
            const IntRect rc = RandomRect(rng);
            HRGN piece = MakeRgn(rc);
            INT got = CombineRgn(h[d], h[d], piece, RGN_OR);
            DeleteObject(piece);
            model[d].Union(rc);
            if (got != ComplexityOf(model[d])) fail("union of a rectangle");
        } else if (op < 10) {  // any mode between regions, sharing handles freely
            const int b = int(rng() % kRegions);
            const INT modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY};
            const INT mode = modes[rng() % 5];
            INT got = CombineRgn(h[d], h[a], h[b], mode);
            Region r = model[a];
            switch (mode) {
            case RGN_AND: r.Intersect(model[b]); break;
            case RGN_OR: r.Union(model[b]); break;
            case RGN_XOR: r.Xor(model[b]); break;
            case RGN_DIFF: r.Subtract(model[b]); break;
            default: break;
            }
            model[d] = r;
            if (got != ComplexityOf(model[d])) fail("CombineRgn between regions");
        } else if (op == 10) {
            const int dx = int(rng() % 9) - 4, dy = int(rng() % 9) - 4;
            INT got = OffsetRgn(h[d], (INT)dx, (INT)dy);
            model[d].Translate(dx, dy);
            if (got != ComplexityOf(model[d])) fail("OffsetRgn");
        } else {
            const IntRect rc = RandomRect(rng);
            SetRectRgn(h[d], (INT)rc.left, (INT)rc.top, (INT)rc.right, (INT)rc.bottom);
            model[d].Set(rc);
        }
        // Reads that need no merge, then the merged region itself; the
        // reads alternate so that pending rectangles also meet later unions.
        RECT box;
        const IntRect want = model[d].Bounds();
        if (GetRgnBox(h[d], &box) != ComplexityOf(model[d]) || box.left != want.left || box.top != want.top ||
            box.right != want.right || box.bottom != want.bottom)
            fail("GetRgnBox");
        if (rng() % 3 == 0 && !Held(h[d]).Equals(model[d])) fail("the region");
    }
    for (int i = 0; i < kRegions && fault.empty(); ++i)
        if (!Held(h[i]).Equals(model[i])) fault = "a region at the end";
    for (HRGN r : h) DeleteObject(r);
    return fault;
}

TEST_F(RegionUnions, EveryCallAgreesWithRegionsMadeAtOnce) {
    for (unsigned seed = kReplaySeed ? kReplaySeed : 1; seed <= (kReplaySeed ? kReplaySeed : kSeeds); ++seed) {
        const std::string fault = RunSeed(seed);
        ASSERT_TRUE(fault.empty()) << "seed " << seed << ", " << fault;
    }
}

// A union that fills the last hole of a complex region makes it simple, and
// so does one that covers it; a union that misses the holes keeps it complex.
TEST_F(RegionUnions, FillingTheHolesMakesARegionSimple) {
    HRGN h = CreateRectRgn(0, 0, 10, 10);
    struct Case {
        IntRect rc;
        INT want;
    } cases[] = {
        {{20, 0, 30, 10}, COMPLEXREGION},   // beside it, with a gap
        {{0, 20, 5, 25}, COMPLEXREGION},    // far below
        {{10, 0, 20, 10}, COMPLEXREGION},   // the gap filled; the square below remains
        {{0, 10, 30, 20}, COMPLEXREGION},   // the middle filled; the bottom is still narrow
        {{6, 20, 30, 25}, COMPLEXREGION},   // the bottom widened past a one-pixel gap
        {{5, 20, 6, 25}, SIMPLEREGION},     // the last gap filled
        {{0, 25, 30, 30}, SIMPLEREGION},    // grows the rectangle downwards
        {{0, 0, 40, 40}, SIMPLEREGION},     // covers it all
        {{50, 50, 50, 60}, SIMPLEREGION},   // empty: nothing changes
    };
    for (const Case& c : cases) {
        HRGN piece = MakeRgn(c.rc);
        EXPECT_EQ(CombineRgn(h, h, piece, RGN_OR), c.want) << c.rc.left << "," << c.rc.top;
        DeleteObject(piece);
    }
    RECT box;
    EXPECT_EQ(GetRgnBox(h, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 40);
    EXPECT_EQ(box.right, 40);
    DeleteObject(h);
}

// Thousands of unions without a read stay bounded and come out whole.
TEST_F(RegionUnions, ManyUnionsWithoutARead) {
    HRGN h = CreateRectRgn(0, 0, 1, 1);
    Region model(IntRect{0, 0, 1, 1});
    for (int i = 0; i < 5000; ++i) {
        const IntRect rc{2 * (i % 100), 2 * (i / 100), 2 * (i % 100) + 1, 2 * (i / 100) + 1};
        HRGN piece = MakeRgn(rc);
        ASSERT_EQ(CombineRgn(h, h, piece, RGN_OR), i == 0 ? SIMPLEREGION : COMPLEXREGION) << i;
        DeleteObject(piece);
        model.Union(rc);
    }
    EXPECT_TRUE(Held(h).Equals(model));
    DeleteObject(h);
}

// Regression: pixman leaves an empty result with the extents it had, so two
// empty regions made different ways compared unequal.
TEST_F(RegionUnions, EmptyRegionsAreEqualHoweverMade) {
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 20, 30, 30);
    HRGN disjoint = CreateRectRgn(0, 0, 0, 0), self = CreateRectRgn(3, 3, 9, 9), moved = CreateRectRgn(0, 0, 0, 0);
    HRGN inverted = CreateRectRgn(5, 5, 2, 2);
    EXPECT_EQ(CombineRgn(disjoint, a, b, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(self, self, self, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(moved, a, a, RGN_XOR), NULLREGION);
    EXPECT_EQ(OffsetRgn(moved, 7, 7), NULLREGION);
    for (HRGN h : {disjoint, self, moved, inverted}) EXPECT_TRUE(EqualRgn(h, none));
    EXPECT_FALSE(EqualRgn(a, none));
    for (HRGN h : {none, a, b, disjoint, self, moved, inverted}) DeleteObject(h);
}

}  // namespace
}  // namespace gdi_test
