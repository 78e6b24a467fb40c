// The handle table and the object rules: selection, deletion, stale and
// wrong-kind handles.
#include <functional>

#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;

// Exercises handle-based drawing calls on a screen DC and on memory DCs made from it, and then the
// plain rectangle helpers. The device tests run once at 8 and once at 32 bits per pixel, while the
// rectangle test needs no DC. Their common thread is holding: an object selected into a DC, or
// kept in a saved state, refuses deletion until it is replaced or that DC is gone. So the tests
// keep what SelectObject returns, put it back, and only then delete. Creation and deletion are
// balanced in each test, because one of them compares the count of live objects before and after.
class Objects : public ScreenFixture {};

TEST_P(Objects, CompatibleBitmapsFollowTheDC) {
    HDC mem = CreateCompatibleDC(0);
    ASSERT_NE(mem, 0);
    BITMAP bm{};
    // A fresh memory DC holds the 1 x 1 monochrome default bitmap, so its
    // compatible bitmaps are monochrome, as in Windows.
    HBITMAP mono = CreateCompatibleBitmap(mem, 33, 5);
    ASSERT_EQ(GetObject(mono, sizeof bm, &bm), INT(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // 33 pixels at one bit each need three 16-bit words, which makes 6 bytes; packing to whole
    // bytes would give 5.
    EXPECT_EQ(bm.bmWidthBytes, 6);  // rows of 16 bits
    HBITMAP colour = CreateCompatibleBitmap(screen, 33, 5);
    ASSERT_EQ(GetObject(colour, sizeof bm, &bm), INT(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, GetParam());
    EXPECT_EQ(bm.bmWidth, 33);
    // The previous bitmap comes back here and must be kept: selecting it again further down is
    // what releases colour from mem.
    HBITMAP def = SelectObject(mem, colour);
    ASSERT_NE(def, 0);
    ASSERT_EQ(GetObject(def, sizeof bm, &bm), INT(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP colour2 = CreateCompatibleBitmap(mem, 4, 4);  // now a colour DC
    ASSERT_EQ(GetObject(colour2, sizeof bm, &bm), INT(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, GetParam());

    // A selected bitmap is neither deleted nor selected into a second DC.
    EXPECT_FALSE(DeleteObject(colour));
    HDC other = CreateCompatibleDC(screen);
    // Refused only because mem still holds colour. The same call succeeds below, once def is back
    // in mem.
    EXPECT_EQ(SelectObject(other, colour), 0);
    // Screen DCs take no bitmaps.
    EXPECT_EQ(SelectObject(screen, colour2), 0);
    EXPECT_EQ(SelectObject(mem, def), colour);
    EXPECT_NE(SelectObject(other, colour), 0);
    EXPECT_TRUE(DeleteDC(other));  // deleting the DC frees its bitmap
    // A bitmap of another device's format is not selected.
    HBITMAP foreign = CreateBitmap(4, 4, 1, GetParam() == 8 ? 32 : 8, nullptr);
    ASSERT_NE(foreign, 0);
    EXPECT_EQ(SelectObject(mem, foreign), 0);
    // Here creation itself fails, unlike the bitmap above, which exists but cannot be selected.
    EXPECT_EQ(CreateBitmap(4, 4, 1, 24, nullptr), 0);
    for (HBITMAP h : {mono, colour, colour2, foreign}) EXPECT_TRUE(DeleteObject(h));
    EXPECT_TRUE(DeleteDC(mem));
}

TEST_P(Objects, SelectionDeletionAndCounts) {
    // Both baselines are taken before the test creates anything, so the comparison at the end
    // shows a leak of any object made in between.
    size_t live = vt::gdi::LiveObjectCount();
    int freePct = vt::gdi::FreeGdiPercent();
    EXPECT_GT(freePct, 50);
    EXPECT_LE(freePct, 100);
    HDC mem = CreateCompatibleDC(screen);
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    HFONT font = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    // The four are the DC, brush, pen and font. The default bitmap of the memory DC adds nothing
    // to the count.
    EXPECT_EQ(vt::gdi::LiveObjectCount(), live + 4);
    // SelectObject replaces the object of the same kind and returns it, so each first selection
    // reveals the stock object a new DC starts with.
    HBRUSH oldBr = SelectObject(mem, br);
    EXPECT_EQ(oldBr, GetStockObject(WHITE_BRUSH));
    HPEN oldPen = SelectObject(mem, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    HFONT oldFont = SelectObject(mem, font);
    EXPECT_EQ(oldFont, GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ h : {HGDIOBJ(br), HGDIOBJ(pen), HGDIOBJ(font)}) EXPECT_FALSE(DeleteObject(h));
    // SaveDC keeps the selection; RestoreDC brings it back.
    ASSERT_EQ(SaveDC(mem), 1);
    // This changes the current state only. The state saved one line earlier still refers to br, so
    // the brush stays held although it is no longer the current one.
    SelectObject(mem, oldBr);
    EXPECT_FALSE(DeleteObject(br));  // still held by the saved state
    // -1 means the most recently saved state. Popping it makes br current again, which the next
    // line checks and undoes in one call.
    EXPECT_TRUE(RestoreDC(mem, -1));
    EXPECT_EQ(SelectObject(mem, oldBr), br);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldFont);
    for (HGDIOBJ h : {HGDIOBJ(br), HGDIOBJ(pen), HGDIOBJ(font)}) EXPECT_TRUE(DeleteObject(h));
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    // With a null buffer GetObject only reports a size, so a non-zero result shows that the handle
    // still names an object.
    EXPECT_NE(GetObject(GetStockObject(BLACK_BRUSH), 0, nullptr), 0);
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_EQ(vt::gdi::LiveObjectCount(), live);
    EXPECT_EQ(vt::gdi::FreeGdiPercent(), freePct);
}

// Zero, stale and wrong-kind handles make every call fail the way Windows
// reports it, without touching anything.
TEST_P(Objects, BadHandlesFail) {
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP hbm = CreateCompatibleBitmap(screen, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    // The stale handles must stay stale until the cases have run. A new object created after this
    // point and kept alive could be given the same value and turn a failing call into a working
    // one.
    HDC staleDC = CreateCompatibleDC(screen);
    ASSERT_TRUE(DeleteDC(staleDC));
    HBITMAP staleBm = CreateBitmap(8, 8, 1, 1, nullptr);
    ASSERT_TRUE(DeleteObject(staleBm));
    RECT rc{0, 0, 2, 2};
    // One row ties a bad handle to a call and to the value that call returns on failure. The
    // handle is a parameter of the call, so the same lambda text serves each kind of bad handle.
    struct Case {
        const char* what;
        HANDLE bad;
        std::function<long(HANDLE)> call;
        // Failure values differ by call: 0 for most, ERROR for those that return a region type,
        // and all bits set for SetPixel.
        long failure;
    };
    std::vector<Case> cases;
    // The four are a null handle, a deleted DC, a live object of the wrong kind, and a number that
    // no call here has returned.
    for (HANDLE badDC : {HANDLE(0), HANDLE(staleDC), HANDLE(brush), HANDLE(0x7FFF)}) {
        // The lambdas capture locals by reference and run later, so mem, rc, brush and rgn must
        // stay alive and unchanged until the loop over the cases is done.
        cases.push_back({"BitBlt dest", badDC, [&](HANDLE h) { return BitBlt(h, 0, 0, 2, 2, mem, 0, 0, SRCCOPY); }, 0});
        cases.push_back({"BitBlt source", badDC, [&](HANDLE h) { return BitBlt(mem, 0, 0, 2, 2, h, 0, 0, SRCCOPY); }, 0});
        cases.push_back({"StretchBlt", badDC, [&](HANDLE h) { return StretchBlt(mem, 0, 0, 2, 2, h, 0, 0, 4, 4, SRCCOPY); }, 0});
        cases.push_back({"PatBlt", badDC, [&](HANDLE h) { return PatBlt(h, 0, 0, 2, 2, BLACKNESS); }, 0});
        cases.push_back({"SelectObject", badDC, [&](HANDLE h) { return SelectObject(h, brush); }, 0});
        cases.push_back({"DeleteDC", badDC, [&](HANDLE h) { return DeleteDC(h); }, 0});
        cases.push_back({"FillRect", badDC, [&](HANDLE h) { return FillRect(h, &rc, brush); }, 0});
        cases.push_back({"TextOut", badDC, [&](HANDLE h) { return TextOut(h, 0, 0, "x", 1); }, 0});
        cases.push_back({"SelectClipRgn", badDC, [&](HANDLE h) { return SelectClipRgn(h, rgn); }, ERROR});
        // Both sides pass through the same cast to long, so they compare equal whether long has 32
        // or 64 bits.
        cases.push_back({"SetPixel", badDC, [&](HANDLE h) { return long(SetPixel(h, 0, 0, 0)); }, long(0xFFFFFFFF)});
        cases.push_back({"GetDeviceCaps", badDC, [&](HANDLE h) { return GetDeviceCaps(h, BITSPIXEL); }, 0});
        cases.push_back({"CreateCompatibleBitmap", badDC, [&](HANDLE h) { return CreateCompatibleBitmap(h, 2, 2); }, 0});
        cases.push_back({"RealizePalette", badDC, [&](HANDLE h) { return long(RealizePalette(h)); }, 0});
        cases.push_back({"SetBkMode", badDC, [&](HANDLE h) { return SetBkMode(h, OPAQUE); }, 0});
        cases.push_back({"GetTextExtent", badDC, [&](HANDLE h) { return long(GetTextExtent(h, "ab", 2)); }, 0});
    }
    // The live handle of the wrong kind is now mem, a DC, which none of these calls accepts as an
    // object.
    for (HANDLE badObj : {HANDLE(0), HANDLE(staleBm), HANDLE(mem), HANDLE(0x7FFF)}) {
        cases.push_back({"SelectObject object", badObj, [&](HANDLE h) { return SelectObject(mem, h); }, 0});
        cases.push_back({"DeleteObject", badObj, [&](HANDLE h) { return DeleteObject(h); }, 0});
        cases.push_back({"GetObject", badObj, [&](HANDLE h) { BITMAP b; return GetObject(h, sizeof b, &b); }, 0});
        cases.push_back({"FillRect brush", badObj, [&](HANDLE h) { return FillRect(mem, &rc, h); }, 0});
        cases.push_back({"CreatePatternBrush", badObj, [&](HANDLE h) { return CreatePatternBrush(h); }, 0});
        // rgn serves as target and second source, leaving the first source as the only bad
        // argument.
        cases.push_back({"CombineRgn", badObj, [&](HANDLE h) { return CombineRgn(rgn, h, rgn, RGN_OR); }, ERROR});
        cases.push_back({"SelectPalette", badObj, [&](HANDLE h) { return SelectPalette(mem, h, FALSE); }, 0});
        cases.push_back({"GetPaletteEntries", badObj, [&](HANDLE h) { PALETTEENTRY e; return long(GetPaletteEntries(h, 0, 1, &e)); }, 0});
        cases.push_back({"UnrealizeObject", badObj, [&](HANDLE h) { return UnrealizeObject(h); }, 0});
    }
    // A brush handle is not a region, and a region not a bitmap.
    cases.push_back({"GetRgnBox of a brush", brush, [&](HANDLE h) { RECT r; return GetRgnBox(h, &r); }, ERROR});
    cases.push_back({"CreatePatternBrush of a region", rgn, [&](HANDLE h) { return CreatePatternBrush(h); }, 0});
    // Some cases pass the live brush to DeleteDC and the live mem to DeleteObject. Both must
    // survive, since later cases and the checks below still use them.
    for (const Case& c : cases) EXPECT_EQ(c.call(c.bad), c.failure) << c.what << " with handle " << c.bad;
    // Nothing was harmed.
    EXPECT_NE(SelectObject(mem, hbm), 0);
    EXPECT_TRUE(PatBlt(mem, 0, 0, 4, 4, WHITENESS));
    EXPECT_EQ(GetPixel(mem, 3, 3), RGB(255, 255, 255));
    // The DC goes first because it still holds hbm, which could not be deleted otherwise.
    DeleteDC(mem);
    for (HGDIOBJ h : {HGDIOBJ(hbm), HGDIOBJ(brush), HGDIOBJ(rgn)}) EXPECT_TRUE(DeleteObject(h));
}

TEST_P(Objects, LinesShapesAndFills) {
    MemDC m(screen, 20, 20);
    RECT all{0, 0, 20, 20};
    FillRect(m.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    MoveTo(m.hdc, 2, 2);
    EXPECT_TRUE(LineTo(m.hdc, 10, 2));  // the end point is not drawn
    EXPECT_EQ(GetPixel(m.hdc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 9, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 10, 2), RGB(255, 255, 255));
    // MoveTo returns the old position with x in the low word. LineTo had moved it to (10, 2), even
    // though that pixel stayed white.
    EXPECT_EQ(LOWORD(MoveTo(m.hdc, 0, 0)), 10);
    LineTo(m.hdc, 5, 5);
    EXPECT_EQ(GetPixel(m.hdc, 3, 3), RGB(0, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive, so the frame's last corner is (14, 17). The frame is one
    // pixel wide, which leaves (6, 9) white.
    RECT r{5, 8, 15, 18};
    FrameRect(m.hdc, &r, red);
    EXPECT_EQ(GetPixel(m.hdc, 5, 8), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 14, 17), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 6, 9), RGB(255, 255, 255));
    InvertRect(m.hdc, &r);
    EXPECT_EQ(GetPixel(m.hdc, 6, 9), RGB(0, 0, 0));
    // Inversion works on pixel values: on the palette device red (249)
    // becomes index 6.
    EXPECT_EQ(GetPixel(m.hdc, 5, 8), GetParam() == 8 ? RGB(0, 128, 128) : RGB(0, 255, 255));
    InvertRect(m.hdc, &r);
    // The frame covers columns 1 to 3 and rows 12 to 15, all white so far. Of the frame pixels
    // checked, those with an even x + y are inverted: 2 + 12 and 1 + 13 are 14, while 1 + 12 is
    // 13.
    RECT f{1, 12, 4, 16};
    DrawFocusRect(m.hdc, &f);
    EXPECT_EQ(GetPixel(m.hdc, 1, 12), RGB(255, 255, 255));  // every other pixel inverted
    EXPECT_EQ(GetPixel(m.hdc, 2, 12), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 1, 13), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 2, 13), RGB(255, 255, 255));  // inside the frame
    DrawFocusRect(m.hdc, &f);  // twice takes it away
    EXPECT_EQ(GetPixel(m.hdc, 2, 12), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.hdc, 1, 13), RGB(255, 255, 255));
    HBRUSH old = SelectObject(m.hdc, red);
    // The outline uses the DC's pen and the inside its brush. Pixel (1, 1) was black from the
    // diagonal line, so red there proves that the fill overwrote it.
    EXPECT_TRUE(Rectangle(m.hdc, 0, 0, 4, 4));
    EXPECT_EQ(GetPixel(m.hdc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, 1, 1), RGB(255, 0, 0));
    SelectObject(m.hdc, old);
    EXPECT_TRUE(DeleteObject(red));
    // Valid columns are 0 to 19. The failure value cannot be mistaken for a colour, because RGB
    // leaves the top byte zero.
    EXPECT_EQ(SetPixel(m.hdc, 20, 0, RGB(1, 1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(SetPixel(m.hdc, -1, 5, RGB(1, 1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(m.hdc, 20, 0), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Formats, Objects, ::testing::Values(8, 32), DepthName);

TEST(Rectangles, Helpers) {
    RECT a, b, c;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, 5, 15, 15);
    // The overlap takes the larger left and top and the smaller right and bottom, giving (5, 5,
    // 10, 10).
    EXPECT_TRUE(IntersectRect(&c, &a, &b));
    EXPECT_EQ(c.left, 5);
    EXPECT_EQ(c.right, 10);
    SetRect(&b, 10, 0, 20, 10);  // touching edges do not intersect
    EXPECT_FALSE(IntersectRect(&c, &a, &b));
    EXPECT_TRUE(IsRectEmpty(&c));
    EXPECT_TRUE(UnionRect(&c, &a, &b));
    EXPECT_EQ(c.right, 20);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // Left and top edges belong to the rectangle, right and bottom edges do not: x = 10 is already
    // outside a.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&a, POINT{5, 10}));
    CopyRect(&c, &a);
    EXPECT_TRUE(EqualRect(&c, &a));
    // The steps build on each other: (0, 0, 10, 10) moves to (3, -2, 13, 8), and inflating by 1
    // then gives (2, -3, 14, 9).
    OffsetRect(&c, 3, -2);
    EXPECT_EQ(c.top, -2);
    InflateRect(&c, 1, 1);
    EXPECT_EQ(c.left, 2);
    EXPECT_EQ(c.bottom, 9);
    // b spans the full height of a, so what remains is a single rectangle, (4, 0, 10, 10).
    SetRect(&b, 0, 0, 4, 10);
    EXPECT_TRUE(SubtractRect(&c, &a, &b));
    EXPECT_EQ(c.left, 4);
    SetRectEmpty(&c);
    EXPECT_TRUE(IsRectEmpty(&c));
    // 32767 is the largest 16-bit coordinate, so adding 1 lands on the smallest one.
    SetRect(&a, 32767, 0, 32767, 1);
    OffsetRect(&a, 1, 0);  // 16-bit wrap
    EXPECT_EQ(a.left, -32768);
}
