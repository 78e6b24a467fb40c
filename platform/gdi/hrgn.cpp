#include "platform/gdi/hrgn.h"

#include "platform/gdi/dc.h"
#include "platform/base/faults.h"

namespace vt::gdi {

INT RegionComplexity(const Region& r) {
    size_t n = r.Count();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

IntRect RectOf(int l, int t, int r, int b) {
    if (r <= l || b <= t) return IntRect{};
    return IntRect{l, t, r, b};
}

namespace {

IntRect BoundsOf(const IntRect& a, const IntRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Freed region records, kept for the next ones; never destroyed, so that a
// region deleted during the program's exit still finds it.  Under the
// address sanitizer every record is freed, so that a use after its deletion
// is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolRegions = false;
#else
constexpr bool kPoolRegions = true;
#endif
constexpr size_t kPooledRegions = 64;
std::vector<void*>& RegionPool() {
    static auto* pool = new std::vector<void*>();
    return *pool;
}

}  // namespace

void* RegionObject::operator new(size_t n) {
    std::vector<void*>& pool = RegionPool();
    if (n != sizeof(RegionObject) || pool.empty()) return ::operator new(n);
    void* p = pool.back();
    pool.pop_back();
    return p;
}

void RegionObject::operator delete(void* p, size_t n) {
    std::vector<void*>& pool = RegionPool();
    if (!kPoolRegions || n != sizeof(RegionObject) || pool.size() >= kPooledRegions) {
        ::operator delete(p);
        return;
    }
    if (pool.capacity() < kPooledRegions) pool.reserve(kPooledRegions);
    pool.push_back(p);
}

const Region& RegionObject::Get() {
    Settle();
    return rgn_;
}

void RegionObject::Assign(Region r) {
    rgn_ = std::move(r);
    pending_.clear();
    Learn();
}

// What Learn would find, known from the rectangle.
void RegionObject::AssignRect(const IntRect& rc) {
    rgn_.Set(rc);
    pending_.clear();
    complexity_ = rc.Empty() ? NULLREGION : SIMPLEREGION;
    bounds_ = rc.Empty() ? IntRect{} : rc;
    witnesses_ = 0;
}

INT RegionObject::UnionRect(const IntRect& rc) {
    if (rc.Empty()) return complexity_;
    if (complexity_ == NULLREGION || rc.Contains(bounds_)) {
        AssignRect(rc);
    } else if (complexity_ == COMPLEXREGION && KeepWitnesses(rc)) {
        // A witness stays inside the growing bounds and outside the region,
        // so the region stays complex.  A bound on what waits keeps a
        // program that never reads its region from growing it forever.
        if (pending_.empty()) pending_.reserve(32);
        pending_.push_back(rc);
        bounds_ = BoundsOf(bounds_, rc);
        if (pending_.size() >= 1024) Settle();
    } else {
        Settle();
        rgn_.Union(rc);
        Learn();
    }
    return complexity_;
}

void RegionObject::Offset(int dx, int dy) {
    Settle();
    rgn_.Translate(dx, dy);
    Learn();
}

void RegionObject::Settle() {
    if (pending_.empty()) return;
    rgn_.UnionRects(pending_);
    pending_.clear();
    Learn();
}

bool RegionObject::KeepWitnesses(const IntRect& rc) {
    int kept = 0;
    for (int i = 0; i < witnesses_; ++i)
        if (!rc.Contains(witness_[i].x, witness_[i].y)) witness_[kept++] = witness_[i];
    witnesses_ = kept;
    // A corner of the grown bounds outside the old bounds holds nothing of
    // the region so far; outside `rc` too, it is a gap of the result.
    const IntRect grown = BoundsOf(bounds_, rc);
    const Point corners[4] = {{grown.left, grown.top},
                              {grown.right - 1, grown.top},
                              {grown.left, grown.bottom - 1},
                              {grown.right - 1, grown.bottom - 1}};
    for (const Point& p : corners) {
        if (witnesses_ == kWitnesses) break;
        if (!bounds_.Contains(p.x, p.y) && !rc.Contains(p.x, p.y)) witness_[witnesses_++] = p;
    }
    return witnesses_ > 0;
}

// pixman keeps a region in bands of boxes and merges touching boxes and
// equal neighbouring bands, so a complex region has a gap somewhere: before,
// between or after the boxes of a band, or between two bands.  The first few
// gaps found, one a band at most, are the witnesses.
void RegionObject::Learn() {
    complexity_ = RegionComplexity(rgn_);
    bounds_ = rgn_.Bounds();
    witnesses_ = 0;
    if (complexity_ != COMPLEXREGION) return;
    auto witness = [this](int x, int y) {
        witness_[witnesses_++] = Point{x, y};
        return witnesses_ == kWitnesses;
    };
    const auto boxes = rgn_.Boxes();
    int nextY = bounds_.top;
    for (size_t i = 0; i < boxes.size();) {
        const int y1 = boxes[i].y1;
        if (y1 > nextY && witness(bounds_.left, nextY)) return;
        int x = bounds_.left;  // the first pixel of the band not yet known covered
        bool gap = false;
        for (; i < boxes.size() && boxes[i].y1 == y1; ++i) {
            if (!gap && boxes[i].x1 > x) gap = true;
            if (!gap) x = boxes[i].x2;
        }
        if ((gap || x < bounds_.right) && witness(x, y1)) return;
        nextY = boxes[i - 1].y2;
    }
}

HRGN CreateRectRgnInner(int l, int t, int r, int b) {
    auto o = std::make_unique<RegionObject>();
    o->AssignRect(RectOf(l, t, r, b));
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
IntRect Everything() { return kAllCoordinates; }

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
    if (RegionObject* r = LookupRgn(hrgn)) r->AssignRect(RectOf(nLeftRect, nTopRect, nRightRect, nBottomRect));
}

INT WINAPI CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, INT fnCombineMode) {
    VT_FAULT("CombineRgn", ERROR);
    RegionObject* d = LookupRgn(hrgnDest);
    RegionObject* a = LookupRgn(hrgnSrc1);
    if (!d || !a) return ERROR;
    if (fnCombineMode == RGN_COPY) {
        if (d != a) d->Assign(a->Get());
        return d->Complexity();
    }
    RegionObject* b = LookupRgn(hrgnSrc2);
    if (!b) return ERROR;
    // Uniting a rectangle into a region, the way regions are built.
    if (fnCombineMode == RGN_OR && d == a && b->Complexity() != COMPLEXREGION) return d->UnionRect(b->Bounds());
    const pixman_region32_t* ra = a->Get().Raw();
    const pixman_region32_t* rb = b->Get().Raw();
    Region r;  // the sources stay intact while the result is made
    switch (fnCombineMode) {
    case RGN_AND: pixman_region32_intersect(r.Raw(), ra, rb); break;
    case RGN_OR: pixman_region32_union(r.Raw(), ra, rb); break;
    case RGN_DIFF: pixman_region32_subtract(r.Raw(), ra, rb); break;
    case RGN_XOR:
        r = a->Get();
        r.Xor(b->Get());
        break;
    default: return ERROR;
    }
    d->Assign(std::move(r));
    return d->Complexity();
}

INT WINAPI OffsetRgn(HRGN hrgn, INT nXOffset, INT nYOffset) {
    VT_FAULT("OffsetRgn", ERROR);
    RegionObject* r = LookupRgn(hrgn);
    if (!r) return ERROR;
    r->Offset(nXOffset, nYOffset);
    return r->Complexity();
}

INT WINAPI GetRgnBox(HRGN hrgn, RECT FAR* lprc) {
    VT_FAULT("GetRgnBox", ERROR);
    RegionObject* r = LookupRgn(hrgn);
    if (!r || !lprc) return ERROR;
    ToRect(r->Bounds(), lprc);
    return r->Complexity();
}

BOOL WINAPI PtInRegion(HRGN hrgn, INT nXPos, INT nYPos) {
    VT_FAULT("PtInRegion", FALSE);
    RegionObject* r = LookupRgn(hrgn);
    return r && r->Get().Contains(nXPos, nYPos) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN hrgnSrc1, HRGN hrgnSrc2) {
    VT_FAULT("EqualRgn", ERROR);
    RegionObject* a = LookupRgn(hrgnSrc1);
    RegionObject* b = LookupRgn(hrgnSrc2);
    if (!a || !b) return ERROR;
    return a->Get().Equals(b->Get()) ? TRUE : FALSE;
}

INT WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    VT_FAULT("SelectClipRgn", ERROR);
    DC* dc = LookupDC(hdc);
    if (!dc) return ERROR;
    if (hrgn == 0) {
        dc->st.clip.reset();
        dc->InvalidateClip();
        return SIMPLEREGION;
    }
    RegionObject* r = LookupRgn(hrgn);
    if (!r) return ERROR;
    dc->st.clip = r->Get();  // the DC keeps its own copy
    dc->InvalidateClip();
    return r->Complexity();
}

INT WINAPI IntersectClipRect(HDC hdc, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect) {
    VT_FAULT("IntersectClipRect", ERROR);
    DC* dc = LookupDC(hdc);
    if (!dc) return ERROR;
    Region c = dc->st.clip ? *dc->st.clip : Region(Everything());
    c.Intersect(RectOf(nLeftRect, nTopRect, nRightRect, nBottomRect));
    dc->st.clip = std::move(c);
    dc->InvalidateClip();
    return RegionComplexity(dc->EffectiveClip());
}

INT WINAPI GetClipBox(HDC hdc, RECT FAR* lprc) {
    VT_FAULT("GetClipBox", ERROR);
    DC* dc = LookupDC(hdc);
    if (!dc || !lprc) return ERROR;
    const Region& clip = dc->EffectiveClip();
    IntRect b = clip.Bounds();
    if (!clip.Empty()) {
        b.left -= dc->originX;
        b.right -= dc->originX;
        b.top -= dc->originY;
        b.bottom -= dc->originY;
    }
    ToRect(b, lprc);
    return RegionComplexity(clip);
}
