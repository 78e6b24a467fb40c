// Fills, frames, lines, rectangles and single pixels.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rop.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

// Ternary raster operation codes, in which the pattern stands for 0xF0 and the destination for
// 0xAA. So 0x55 is the inverted destination, and 0x5A is 0xF0 ^ 0xAA, pattern XOR destination.
constexpr uint8_t kPatCopy = 0xF0, kDstInvert = 0x55, kPatInvert = 0x5A;

// Takes surface coordinates, with the DC's origin already added. A true result also promises that
// Target() is not null, which Plot and GetPixel rely on when they dereference it.
bool InClip(DC& dc, int sx, int sy) {
    Surface* s = dc.Target();
    return s && sx >= 0 && sy >= 0 && sx < s->cx && sy < s->cy && dc.EffectiveClip().Contains(sx, sy);
}

// Does no range check of its own, so the point must have passed InClip first. The top byte of a
// 32-bit pixel is masked off, leaving just the colour.
uint32_t GetPixelValue(const Surface& s, int x, int y) {
    const uint8_t* row = s.Row(y);
    switch (s.format) {
    case Format::Mono: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case Format::Index8: return row[x];
    case Format::Rgb32: return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFF;
    }
    return 0;
}

// Draws one logical pixel through the clip; true when it was inside.
bool Plot(DC& dc, int x, int y, uint32_t v) {
    int sx = x + dc.originX, sy = y + dc.originY;
    if (!InClip(dc, sx, sy)) return false;
    dc.Target()->PrepareWrite(IntRect{sx, sy, sx + 1, sy + 1});
    PutPixel(*dc.Target(), sx, sy, v);
    NoteDrawn(dc, IntRect{sx, sy, sx + 1, sy + 1});
    NoteDrawCall(dc, true);
    return true;
}

// The brush lives on the stack and never gets a handle, so there is nothing to select or release.
// Right and bottom are excluded, as in the other fills here.
void FillSolid(DC& dc, int l, int t, int r, int b, COLORREF cr) {
    Brush br;
    br.colour = cr;
    FillLogicalRect(dc, l, t, r, b, &br, kPatCopy);
}

// The pen's line from (x0, y0) to (x1, y1), the end point excluded.
void DrawLine(DC& dc, int x0, int y0, int x1, int y1) {
    Pen* pen = dc.CurPen();
    if (!pen || pen->style == PS_NULL) return;
    int w = pen->width > 1 ? pen->width : 1;
    if (pen->style == PS_SOLID && (x0 == x1 || y0 == y1)) {
        // Straight lines are fills.
        int lo = w / 2;
        // The start pixel is drawn and the end pixel is not, in either direction. From x = 10 to x
        // = 4 the fill is l = 5, r = 11, covering 5 to 10. A line of no length gives l == r, an
        // empty fill.
        if (y0 == y1) {
            int l, r;
            if (x1 > x0) l = x0, r = x1;
            else l = x1 + 1, r = x0 + 1;
            // The width is centred on the line: 3 covers one row either side, while 4 puts its
            // extra row above.
            FillSolid(dc, l, y0 - lo, r, y0 - lo + w, pen->colour);
        } else {
            int t, b;
            if (y1 > y0) t = y0, b = y1;
            else t = y1 + 1, b = y0 + 1;
            FillSolid(dc, x0 - lo, t, x0 - lo + w, b, pen->colour);
        }
        return;
    }
    uint32_t v = PhysicalColour(dc, pen->colour);
    // Bresenham's algorithm with dy kept negative, so that one error term serves all directions.
    // From (0, 0) to (3, 1), err starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1); the
    // loop stops on reaching (3, 1) without drawing it.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int err = dx + dy, n = 0;
    while (x0 != x1 || y0 != y1) {
        // n counts steps from the start of this line, so the pattern begins afresh with each call.
        // PS_DOT draws every other step; the remaining broken styles draw six steps and skip
        // three.
        bool on = pen->style == PS_SOLID || (pen->style == PS_DOT ? (n % 2) == 0 : (n % 9) < 6);
        if (on) {
            if (w == 1) Plot(dc, x0, y0, v);
            else FillSolid(dc, x0 - w / 2, y0 - w / 2, x0 - w / 2 + w, y0 - w / 2 + w, pen->colour);
        }
        ++n;
        // Both tests must use the error from before this step, so it is doubled into e2 before
        // either branch changes err.
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += stepX;
        if (e2 <= dx) err += dx, y0 += stepY;
    }
}

}  // namespace
}  // namespace vt::gdi

using namespace vt::gdi;

INT WINAPI FillRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr) {
    VT_FAULT("FillRect", 0);
    DC* dc = LookupDC(hdc);
    Brush* br = Lookup<Brush>(hbr);
    if (!dc || !lprc || !br) return 0;
    return FillLogicalRect(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom, br, kPatCopy) ? 1 : 0;
}

INT WINAPI FrameRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr) {
    VT_FAULT("FrameRect", 0);
    DC* dc = LookupDC(hdc);
    Brush* br = Lookup<Brush>(hbr);
    if (!dc || !lprc || !br) return 0;
    int l = lprc->left, t = lprc->top, r = lprc->right, b = lprc->bottom;
    // An empty or inverted rectangle draws nothing but still counts as success.
    if (r <= l || b <= t) return 1;
    FillLogicalRect(*dc, l, t, r, t + 1, br, kPatCopy);
    FillLogicalRect(*dc, l, b - 1, r, b, br, kPatCopy);
    // The sides leave out the top and bottom rows, which already include the corners.
    FillLogicalRect(*dc, l, t + 1, l + 1, b - 1, br, kPatCopy);
    FillLogicalRect(*dc, r - 1, t + 1, r, b - 1, br, kPatCopy);
    return 1;
}

void WINAPI InvertRect(HDC hdc, const RECT FAR* lprc) {
    DC* dc = LookupDC(hdc);
    if (!dc || !lprc) return;
    // This operation depends on the destination alone, so no brush is passed. Inverting the same
    // rectangle twice restores it.
    FillLogicalRect(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom, nullptr, kDstInvert);
}

void WINAPI DrawFocusRect(HDC hdc, const RECT FAR* lprc) {
    DC* dc = LookupDC(hdc);
    if (!dc || !lprc) return;
    int l = lprc->left, t = lprc->top, r = lprc->right, b = lprc->bottom;
    if (r <= l || b <= t) return;
    // A dotted frame drawn by inverting every other pixel, so that drawing it
    // twice takes it away again.  Black and white make the pattern's 1 bits
    // all-ones whatever the DC's colours.
    Brush dots;
    dots.style = BS_PATTERN;
    // Alternating rows of 10101010 and 01010101 make a checkerboard, so horizontal and vertical
    // edges both come out dotted.
    for (int i = 0; i < 8; ++i) dots.pattern[size_t(i)] = (i & 1) ? 0x55 : 0xAA;
    COLORREF text = dc->st.textColour, bk = dc->st.bkColour;
    dc->st.textColour = RGB(0, 0, 0);
    dc->st.bkColour = RGB(255, 255, 255);
    FillLogicalRect(*dc, l, t, r, t + 1, &dots, kPatInvert);
    // In a rectangle one pixel high the bottom row is the top row, and a second XOR would erase
    // it. The right edge is guarded likewise for a width of one.
    if (b - 1 > t) FillLogicalRect(*dc, l, b - 1, r, b, &dots, kPatInvert);
    FillLogicalRect(*dc, l, t + 1, l + 1, b - 1, &dots, kPatInvert);
    if (r - 1 > l) FillLogicalRect(*dc, r - 1, t + 1, r, b - 1, &dots, kPatInvert);
    // The colours were changed in the DC itself, so they must be put back before returning.
    dc->st.textColour = text;
    dc->st.bkColour = bk;
}

DWORD WINAPI MoveTo(HDC hdc, INT nXPos, INT nYPos) {
    VT_FAULT("MoveTo", 0);
    DC* dc = LookupDC(hdc);
    if (!dc) return 0;
    POINT old = dc->st.pos;
    dc->st.pos = POINT{nXPos, nYPos};
    // The old position is packed with x in the low word and y in the high word. A result of 0 may
    // therefore mean (0, 0) as well as a bad DC.
    return DWORD(MAKELONG(old.x, old.y));
}

BOOL WINAPI LineTo(HDC hdc, INT nXEnd, INT nYEnd) {
    VT_FAULT("LineTo", FALSE);
    DC* dc = LookupDC(hdc);
    if (!dc) return FALSE;
    DrawLine(*dc, dc->st.pos.x, dc->st.pos.y, nXEnd, nYEnd);
    // The position moves even if the pen drew nothing. The end pixel was left out, so a following
    // LineTo starts by drawing it.
    dc->st.pos = POINT{nXEnd, nYEnd};
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect) {
    VT_FAULT("Rectangle", FALSE);
    DC* dc = LookupDC(hdc);
    if (!dc) return FALSE;
    // The corners may come in any order, so they are sorted before right and bottom are treated as
    // excluded.
    int l = std::min(nLeftRect, nRightRect), r = std::max(nLeftRect, nRightRect);
    int t = std::min(nTopRect, nBottomRect), b = std::max(nTopRect, nBottomRect);
    Pen* pen = dc->CurPen();
    bool framed = pen && pen->style != PS_NULL;
    if (Brush* br = dc->CurBrush(); br && br->style != BS_NULL) {
        // With a frame the interior shrinks by a pixel on each side: for 0 to 10 the frame lies on
        // 0 and 9 and the brush fills 1 to 8. Without one the brush covers 0 to 8.
        if (framed) FillLogicalRect(*dc, l + 1, t + 1, r - 1, b - 1, br, kPatCopy);
        else FillLogicalRect(*dc, l, t, r - 1, b - 1, br, kPatCopy);
    }
    if (framed && r > l && b > t) {
        FillSolid(*dc, l, t, r, t + 1, pen->colour);
        FillSolid(*dc, l, b - 1, r, b, pen->colour);
        FillSolid(*dc, l, t + 1, l + 1, b - 1, pen->colour);
        FillSolid(*dc, r - 1, t + 1, r, b - 1, pen->colour);
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, INT nXPos, INT nYPos, COLORREF clrref) {
    VT_FAULT("SetPixel", 0xFFFFFFFF);
    DC* dc = LookupDC(hdc);
    if (!dc || !dc->Target()) return 0xFFFFFFFF;
    uint32_t v = PhysicalColour(*dc, clrref);
    // A point outside the bitmap or the clip draws nothing; that is no failure
    // to the caller, who is told -1.
    if (!Plot(*dc, nXPos, nYPos, v)) return 0xFFFFFFFF;
    // Converts the stored value back, so the caller learns the colour really drawn, which can
    // differ from clrref on a palette or monochrome target.
    return PixelToColour(dc->TargetFormat(), v);
}

COLORREF WINAPI GetPixel(HDC hdc, INT nXPos, INT nYPos) {
    VT_FAULT("GetPixel", 0xFFFFFFFF);
    DC* dc = LookupDC(hdc);
    if (!dc) return 0xFFFFFFFF;
    int sx = nXPos + dc->originX, sy = nYPos + dc->originY;
    // A pixel that exists but is clipped away is reported as -1 too, just like one outside the
    // surface.
    if (!InClip(*dc, sx, sy)) return 0xFFFFFFFF;
    Surface& s = *dc->Target();
    // The surface must be readied for reading before GetPixelValue goes straight to its row
    // memory.
    s.PrepareRead(IntRect{sx, sy, sx + 1, sy + 1});
    return PixelToColour(s.format, GetPixelValue(s, sx, sy));
}
