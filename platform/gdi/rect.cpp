// The rectangle helpers.  They are USER calls in Windows; they live here with
// the rest of the geometry.  Arithmetic is 16-bit, as the callers expect.
#include <algorithm>

#include "platform/win16.h"

namespace {

// Wraps a sum to signed 16 bits: 32768 becomes -32768.
INT W(int v) { return INT(int16_t(uint16_t(v))); }

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void WINAPI SetRect(RECT FAR* lprc, INT nLeft, INT nTop, INT nRight, INT nBottom) {
    if (!lprc) return;
    *lprc = RECT{nLeft, nTop, nRight, nBottom};
}

void WINAPI SetRectEmpty(RECT FAR* lprc) {
    if (lprc) *lprc = RECT{0, 0, 0, 0};
}

void WINAPI CopyRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc) {
    if (lprcDst && lprcSrc) *lprcDst = *lprcSrc;
}

// A null pointer counts as an empty rectangle.
BOOL WINAPI IsRectEmpty(const RECT FAR* lprc) { return !lprc || Empty(*lprc) ? TRUE : FALSE; }

// Compares coordinates only, so two empty rectangles at different places are unequal.
BOOL WINAPI EqualRect(const RECT FAR* a, const RECT FAR* b) {
    if (!a || !b) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI IntersectRect(RECT FAR* lprcDst, const RECT FAR* a, const RECT FAR* b) {
    if (!lprcDst) return FALSE;
    if (!a || !b) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // Built apart from the destination, which may therefore be one of the sources. Rectangles that
    // only touch give nothing: right edge 10 against left edge 10 leaves left = right = 10, which
    // is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (Empty(r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(RECT FAR* lprcDst, const RECT FAR* a, const RECT FAR* b) {
    if (!lprcDst || !a || !b) return FALSE;
    // An empty rectangle is left out of the union; otherwise its coordinates would stretch the
    // bounding box.
    bool ea = Empty(*a), eb = Empty(*b);
    if (ea && eb) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) *lprcDst = *b;
    else if (eb) *lprcDst = *a;
    else
        *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL WINAPI SubtractRect(RECT FAR* lprcDst, const RECT FAR* a, const RECT FAR* b) {
    if (!lprcDst || !a || !b) return FALSE;
    RECT r = *a;
    RECT i;
    // Only a piece that cuts a whole side off leaves a rectangle.
    if (IntersectRect(&i, a, b)) {
        // The piece spans the full height, so a side can go: 0..10 less 0..4 leaves 4..10. A piece
        // from 2 to 4 touches neither side and changes nothing. When b covers a, left moves to the
        // right edge and the result is empty.
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left) r.left = i.right;
            else if (i.right == r.right) r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top) r.top = i.bottom;
            else if (i.bottom == r.bottom) r.bottom = i.top;
        }
    }
    if (Empty(r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

// Each edge wraps on its own, so a rectangle near the limit can turn inverted: 32760..32767 moved
// by 5 becomes 32765..-32764, which then counts as empty.
void WINAPI OffsetRect(RECT FAR* lprc, INT x, INT y) {
    if (!lprc) return;
    lprc->left = W(lprc->left + x);
    lprc->right = W(lprc->right + x);
    lprc->top = W(lprc->top + y);
    lprc->bottom = W(lprc->bottom + y);
}

// Negative amounts shrink the rectangle. Shrinking by more than half inverts it: 0..10 with -6
// becomes 6..4, which counts as empty.
void WINAPI InflateRect(RECT FAR* lprc, INT xAmt, INT yAmt) {
    if (!lprc) return;
    lprc->left = W(lprc->left - xAmt);
    lprc->right = W(lprc->right + xAmt);
    lprc->top = W(lprc->top - yAmt);
    lprc->bottom = W(lprc->bottom + yAmt);
}

// The right and bottom edges lie outside, so an empty rectangle contains no point.
BOOL WINAPI PtInRect(const RECT FAR* lprc, POINT pt) {
    if (!lprc) return FALSE;
    return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom ? TRUE : FALSE;
}
