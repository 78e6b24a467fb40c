// The screen's damage after a clipped drawing call is exactly what the call
// drew: its rectangle within the clip, however many rectangles the clip has;
// a copy leaves out what the screen already holds from the same source.
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

class ScreenDamage : public ScreenFixture {};

// A clip of many small rectangles (a frame's update region) with a blit that
// covers only part of it: the damage is the blit's rectangle within the clip,
// for a whole-row copy, a copy of parts of rows and a fill.  The source is
// drawn again before each copy, so that none of it is on the screen yet.
TEST_P(ScreenDamage, IsTheCallsRectangleWithinTheClip) {
    MemDC back(screen, 160, 120);
    PatBlt(back.hdc, 0, 0, 160, 120, WHITENESS);
    HRGN clip = CreateRectRgn(0, 50, 160, 70);  // a band of whole rows
    for (int i = 0; i < 12; ++i) {
        int x = (i * 37) % 150, y = (i * 23) % 110;
        HRGN r = CreateRectRgn(x, y, x + 9, y + 7);
        CombineRgn(clip, clip, r, RGN_OR);
        DeleteObject(r);
    }
    ASSERT_EQ(SelectClipRgn(screen, clip), COMPLEXREGION);

    struct Case {
        const char* name;
        RECT rc;
        bool fill;
    } const cases[] = {
        {"whole screen copy", {0, 0, 160, 120}, false},
        {"part of the rows", {20, 30, 130, 100}, false},
        {"fill past the edges", {-10, 40, 90, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatBlt(back.hdc, 0, 0, 160, 120, (&c - cases) % 2 ? BLACKNESS : WHITENESS);
        vt::gdi::TakeScreenDamage();
        INT cx = (INT)(c.rc.right - c.rc.left), cy = (INT)(c.rc.bottom - c.rc.top);
        if (c.fill)
            ASSERT_TRUE(PatBlt(screen, c.rc.left, c.rc.top, cx, cy, BLACKNESS));
        else
            ASSERT_TRUE(BitBlt(screen, c.rc.left, c.rc.top, cx, cy, back.hdc, c.rc.left, c.rc.top, SRCCOPY));
        HRGN expected = CreateRectRgn(c.rc.left, c.rc.top, c.rc.right, c.rc.bottom);
        CombineRgn(expected, expected, clip, RGN_AND);
        vt::gdi::Region damage = vt::gdi::TakeScreenDamage();
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(damage.Contains(x, y), PtInRegion(expected, (INT)x, (INT)y) != 0) << x << "," << y;
        DeleteObject(expected);
    }
    // A blit that meets no part of the clip damages nothing.
    vt::gdi::TakeScreenDamage();
    ASSERT_TRUE(BitBlt(screen, 150, 0, 10, 5, back.hdc, 0, 0, SRCCOPY));
    EXPECT_TRUE(vt::gdi::TakeScreenDamage().Empty());
    SelectClipRgn(screen, 0);
    DeleteObject(clip);
}

INSTANTIATE_TEST_SUITE_P(Formats, ScreenDamage, ::testing::Values(8, 32), DepthName);

}  // namespace
}  // namespace gdi_test
