// CombineRgn with its destination also a source: the result is the same as
// into a separate region, for every mode and every way of sharing handles.
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

// Two overlapping regions of several rectangles each.
HRGN MakeA() {
    HRGN h = CreateRectRgn(0, 0, 20, 10);
    HRGN p = CreateRectRgn(5, 15, 12, 30);
    CombineRgn(h, h, p, RGN_OR);
    DeleteObject(p);
    return h;
}
HRGN MakeB() {
    HRGN h = CreateRectRgn(10, 5, 30, 20);
    HRGN p = CreateRectRgn(0, 25, 8, 28);
    CombineRgn(h, h, p, RGN_OR);
    DeleteObject(p);
    return h;
}

void ExpectSamePixels(HRGN got, HRGN want) {
    EXPECT_TRUE(EqualRgn(got, want));
    for (int y = -1; y < 32; ++y)
        for (int x = -1; x < 32; ++x)
            ASSERT_EQ(PtInRegion(got, (INT)x, (INT)y) != 0, PtInRegion(want, (INT)x, (INT)y) != 0) << x << "," << y;
}

TEST(RegionAliasing, DestinationMayBeEitherSource) {
    ASSERT_TRUE(vt::gdi::InitScreen(160, 120, 32));
    for (INT mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
        SCOPED_TRACE(mode);
        HRGN a = MakeA(), b = MakeB(), want = CreateRectRgn(0, 0, 0, 0);
        INT wantResult = CombineRgn(want, a, b, mode);
        ASSERT_NE(wantResult, ERROR);

        HRGN d1 = MakeA(), s1 = MakeB();  // destination is the first source
        EXPECT_EQ(CombineRgn(d1, d1, s1, mode), wantResult);
        ExpectSamePixels(d1, want);

        HRGN s2 = MakeA(), d2 = MakeB();  // destination is the second source
        EXPECT_EQ(CombineRgn(d2, s2, d2, mode), wantResult);
        ExpectSamePixels(d2, want);

        // One region with itself: AND and OR keep it, XOR and DIFF empty it.
        HRGN self = MakeA(), selfWant = MakeA();
        INT selfResult = CombineRgn(self, self, self, mode);
        if (mode == RGN_XOR || mode == RGN_DIFF) {
            EXPECT_EQ(selfResult, NULLREGION);
            SetRectRgn(selfWant, 0, 0, 0, 0);
        } else {
            EXPECT_EQ(selfResult, COMPLEXREGION);
        }
        ExpectSamePixels(self, selfWant);
        for (HRGN h : {a, b, want, d1, s1, s2, d2, self, selfWant}) DeleteObject(h);
    }
    vt::gdi::ShutdownScreen();
}

}  // namespace
}  // namespace gdi_test
