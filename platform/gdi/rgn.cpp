/*
 * Carries out the region calls on handles and applies regions to device contexts as clips. A call
 * first resolves its handles to objects, and one that does not resolve ends the call with a
 * failure value or, in SetRectRgn, with no effect. The work itself is done by Region or directly
 * by pixman, and the complexity code returned is derived from the rectangle count after the
 * change. On the clip side, each change to a DC's st.clip is followed by InvalidateClip, before
 * EffectiveClip is read.
 */
#include "platform/gdi/rgn.h"

#include "platform/gdi/dc.h"
#include "platform/host/faults.h"

namespace vt::gdi {

INT RegionComplexity(const Region& r) {
    size_t n = r.Count();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Turns any rectangle without area into all zeros, so callers may pass edges in the wrong order:
// (10, 0, 5, 8) gives an empty region, not a swapped one.
IntRect RectOf(int l, int t, int r, int b) {
    if (r <= l || b <= t) return IntRect{};
    return IntRect{l, t, r, b};
}

HRGN CreateRectRgnInner(int l, int t, int r, int b) {
    auto o = std::make_unique<RegionObject>();
    o->rgn.Set(RectOf(l, t, r, b));
    return AddObject(std::move(o));
}

namespace {

RegionObject* LookupRgn(HRGN h) { return Lookup<RegionObject>(h); }

void ToRect(const IntRect& r, RECT* out) {
    out->left = INT(r.left);
    out->top = INT(r.top);
    out->right = INT(r.right);
    out->bottom = INT(r.bottom);
}

// "The whole DC" as a clip in device coordinates.
IntRect Everything() { return IntRect{-32768, -32768, 32767, 32767}; }

}  // namespace

}  // namespace vt::gdi

using namespace vt::gdi;

HRGN WINAPI CreateRectRgn(INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect) {
    VT_FAULT("CreateRectRgn", 0);
    return CreateRectRgnInner(nLeftRect, nTopRect, nRightRect, nBottomRect);
}

HRGN WINAPI CreateRectRgnIndirect(const RECT FAR* lprc) {
    VT_FAULT("CreateRectRgnIndirect", 0);
    if (!lprc) return 0;
    return CreateRectRgnInner(lprc->left, lprc->top, lprc->right, lprc->bottom);
}

void WINAPI SetRectRgn(HRGN hrgn, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect) {
    if (RegionObject* r = LookupRgn(hrgn)) r->rgn.Set(RectOf(nLeftRect, nTopRect, nRightRect, nBottomRect));
}

INT WINAPI CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, INT fnCombineMode) {
    VT_FAULT("CombineRgn", ERROR);
    RegionObject* d = LookupRgn(hrgnDest);
    RegionObject* a = LookupRgn(hrgnSrc1);
    if (!d || !a) return ERROR;
    // Handled before the second source is looked up, so a copy works with any value in hrgnSrc2.
    if (fnCombineMode == RGN_COPY) {
        d->rgn = a->rgn;
        return RegionComplexity(d->rgn);
    }
    RegionObject* b = LookupRgn(hrgnSrc2);
    if (!b) return ERROR;
    // pixman writes straight into the destination, which may be either
    // source: no copies, as a frame unites a region piece by piece.
    switch (fnCombineMode) {
    case RGN_AND: pixman_region32_intersect(d->rgn.Raw(), a->rgn.Raw(), b->rgn.Raw()); break;
    case RGN_OR: pixman_region32_union(d->rgn.Raw(), a->rgn.Raw(), b->rgn.Raw()); break;
    case RGN_DIFF: pixman_region32_subtract(d->rgn.Raw(), a->rgn.Raw(), b->rgn.Raw()); break;
    case RGN_XOR: {
        // Exclusive or takes several steps that reread both sources, so it is built in a local
        // region and assigned last; the destination may be one of them.
        Region r = a->rgn;
        r.Xor(b->rgn);
        d->rgn = r;
        break;
    }
    default: return ERROR;
    }
    return RegionComplexity(d->rgn);
}

INT WINAPI OffsetRgn(HRGN hrgn, INT nXOffset, INT nYOffset) {
    VT_FAULT("OffsetRgn", ERROR);
    RegionObject* r = LookupRgn(hrgn);
    if (!r) return ERROR;
    r->rgn.Translate(nXOffset, nYOffset);
    return RegionComplexity(r->rgn);
}

INT WINAPI GetRgnBox(HRGN hrgn, RECT FAR* lprc) {
    VT_FAULT("GetRgnBox", ERROR);
    RegionObject* r = LookupRgn(hrgn);
    if (!r || !lprc) return ERROR;
    // An empty region yields an all-zero box, whatever extents pixman holds for it.
    ToRect(r->rgn.Bounds(), lprc);
    return RegionComplexity(r->rgn);
}

BOOL WINAPI PtInRegion(HRGN hrgn, INT nXPos, INT nYPos) {
    VT_FAULT("PtInRegion", FALSE);
    RegionObject* r = LookupRgn(hrgn);
    return r && r->rgn.Contains(nXPos, nYPos) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN hrgnSrc1, HRGN hrgnSrc2) {
    VT_FAULT("EqualRgn", ERROR);
    RegionObject* a = LookupRgn(hrgnSrc1);
    RegionObject* b = LookupRgn(hrgnSrc2);
    if (!a || !b) return ERROR;
    return a->rgn.Equals(b->rgn) ? TRUE : FALSE;
}

INT WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    VT_FAULT("SelectClipRgn", ERROR);
    DC* dc = LookupDC(hdc);
    if (!dc) return ERROR;
    // A zero handle removes the clip altogether. That differs from selecting an empty region,
    // which stays in st.clip and lets nothing through.
    if (hrgn == 0) {
        dc->st.clip.reset();
        dc->InvalidateClip();
        return SIMPLEREGION;
    }
    RegionObject* r = LookupRgn(hrgn);
    if (!r) return ERROR;
    dc->st.clip = r->rgn;  // the DC keeps its own copy
    dc->InvalidateClip();
    return RegionComplexity(r->rgn);
}

INT WINAPI IntersectClipRect(HDC hdc, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect) {
    VT_FAULT("IntersectClipRect", ERROR);
    DC* dc = LookupDC(hdc);
    if (!dc) return ERROR;
    // With no clip set, the intersection starts from the whole coordinate range, so the rectangle
    // itself becomes the clip. Later calls can only shrink it.
    Region c = dc->st.clip ? *dc->st.clip : Region(Everything());
    c.Intersect(RectOf(nLeftRect, nTopRect, nRightRect, nBottomRect));
    dc->st.clip = std::move(c);
    dc->InvalidateClip();
    // Reports the effective clip, while SelectClipRgn reports the region it was given.
    return RegionComplexity(dc->EffectiveClip());
}

INT WINAPI GetClipBox(HDC hdc, RECT FAR* lprc) {
    VT_FAULT("GetClipBox", ERROR);
    DC* dc = LookupDC(hdc);
    if (!dc || !lprc) return ERROR;
    const Region& clip = dc->EffectiveClip();
    IntRect b = clip.Bounds();
    // The effective clip is offset by the DC's origin, which is taken off here: with originX 100,
    // a clip from 120 to 200 is reported as 20 to 100. An empty box skips this and stays all zero.
    if (!clip.Empty()) {
        b.left -= dc->originX;
        b.right -= dc->originX;
        b.top -= dc->originY;
        b.bottom -= dc->originY;
    }
    ToRect(b, lprc);
    return RegionComplexity(clip);
}
