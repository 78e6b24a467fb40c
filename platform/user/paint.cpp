// Painting: update regions per window, WM_PAINT and WM_NCPAINT when they are
// due, BeginPaint/EndPaint, and the screen DCs that GetDC hands out, each
// clipped to what its window shows of the screen.
#include <algorithm>

#include "platform/gdi/wm.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

gdi::IntRect ToInt(const RECT& r) { return gdi::IntRect{r.left, r.top, r.right, r.bottom}; }

// The clip region in screen coordinates. A client DC leaves out the frame, a window DC includes
// it, and between BeginPaint and EndPaint the region shrinks further to the part being repainted.
// A DC whose window is gone gets an empty region, so nothing drawn through it shows.
gdi::Region DCVisible(const DCRecord& rec) {
    Wnd* w = FindWnd(rec.hwnd);
    if (!w) return gdi::Region();
    gdi::Region vis = VisibleRegion(w, !rec.window);
    if (rec.painting) vis.Intersect(rec.paint);
    return vis;
}

// The origin and the clip come from the window's current rectangles, so both go stale when windows
// move, and this must run again.
void ApplyVis(HDC hdc, const DCRecord& rec) {
    Wnd* w = FindWnd(rec.hwnd);
    if (!w) return;
    const RECT& o = rec.window ? w->rcWindow : w->rcClient;
    gdi::SetDCOrigin(hdc, o.left, o.top);
    gdi::SetDCVisRegion(hdc, DCVisible(rec));
}

void AllWindows(Wnd* w, std::vector<Wnd*>& out) {
    out.push_back(w);
    // Bottom to top, parents before children.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) AllWindows(*it, out);
}

}  // namespace

// Programs may hold a DC while windows move, show or hide; every DC in the table gets its origin
// and clip anew.
void LayoutChanged() {
    for (auto& [hdc, rec] : State().dcs) ApplyVis(hdc, rec);
}

// The region is in screen coordinates. Children receive the unclipped region, not the parent's
// share of it, because each one cuts it to its own visible part.
void InvalidateInternal(Wnd* w, const gdi::Region& screenRgn, bool erase, bool children) {
    if (!w || !ReallyVisible(w)) return;
    gdi::Region r = screenRgn;
    r.Intersect(VisibleRegion(w, false));
    // An empty share ends the work only when children are not asked for, as the region may still
    // touch one of them.
    if (r.Empty() && !children) return;
    if (!r.Empty()) {
        w->update.Union(r);
        if (erase) w->erase = true;
        // Damage outside the client area only raises a flag here. With a window top at 10 and its
        // client top at 33, a strip from 10 to 20 leads to WM_NCPAINT but no WM_PAINT.
        gdi::Region nc = r;
        nc.Subtract(ToInt(w->rcClient));
        if (!nc.Empty()) w->ncPaint = true;
    }
    if (children && !(w->style & WS_CLIPCHILDREN) && w != Desktop())
        for (Wnd* c : w->children)
            if (c->Visible()) InvalidateInternal(c, screenRgn, erase, true);
}

void InvalidateScreenArea(const gdi::Region& screenRgn) {
    if (screenRgn.Empty() || !Desktop()) return;
    std::vector<Wnd*> all;
    AllWindows(Desktop(), all);
    for (Wnd* w : all) {
        if (!ReallyVisible(w)) continue;
        gdi::Region r = screenRgn;
        r.Intersect(VisibleRegion(w, false));
        // Windows that do not clip their children also repaint under them.
        if (!(w->style & WS_CLIPCHILDREN) && w != Desktop()) {
            gdi::Region under = screenRgn;
            under.Intersect(ToInt(w->rcClient));
            r.Union(under);
        }
        // No recursion: the list already holds every descendant.
        InvalidateInternal(w, r, true, false);
    }
}

// Sends the WM_NCPAINT messages that are due, then names the first window
// (parents before children) whose client area needs painting.
Wnd* NextWindowToPaint() {
    if (!Desktop()) return nullptr;
    std::vector<Wnd*> all;
    AllWindows(Desktop(), all);
    for (Wnd* w : all) {
        if (!w->ncPaint || !ReallyVisible(w)) continue;
        HWND h = w->hwnd;
        // Cleared before the send, so damage to the frame during the handler sets it again and is
        // not lost.
        w->ncPaint = false;
        SendMessageInternal(h, WM_NCPAINT, 1, 0);
        // The handler may destroy the window, hence the new lookup. Cutting the region to the
        // client area keeps a window with only frame damage from being chosen for WM_PAINT below.
        if (Wnd* again = FindWnd(h)) again->update.Intersect(ToInt(again->rcClient));
    }
    // The handlers may have created, destroyed or reordered windows, so the list is built again.
    all.clear();
    AllWindows(Desktop(), all);
    for (Wnd* w : all) {
        if (!ReallyVisible(w)) {
            w->update.Clear();
            continue;
        }
        // The region stays as it is: the same window is named again until BeginPaint or
        // ValidateRect empties it.
        if (!w->update.Empty()) return w;
    }
    return nullptr;
}

// A CS_OWNDC window gets one client DC, made at the first request and kept; other requests, window
// DCs included, create a new one that ReleaseDCInternal destroys. Returns 0 on failure.
HDC GetDCInternal(Wnd* w, bool window) {
    auto& st = State();
    if (!w) return 0;
    if (!window && (w->cls->style & CS_OWNDC)) {
        if (!w->ownDC) {
            w->ownDC = gdi::CreateScreenDC();
            if (!w->ownDC) return 0;
            st.dcs[w->ownDC] = DCRecord{w->hwnd, false, false, {}};
        }
        ApplyVis(w->ownDC, st.dcs[w->ownDC]);
        return w->ownDC;
    }
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return 0;
    DCRecord rec{w->hwnd, window, false, {}};
    // Must come before the record is moved into the table.
    ApplyVis(hdc, rec);
    st.dcs[hdc] = std::move(rec);
    return hdc;
}

void ReleaseDCInternal(HDC hdc) {
    auto& st = State();
    auto it = st.dcs.find(hdc);
    if (it == st.dcs.end()) return;
    Wnd* w = FindWnd(it->second.hwnd);
    // A window's own DC survives its release; only the paint clip is lifted, widening it to the
    // visible client area again.
    if (w && w->ownDC == hdc) {
        it->second.painting = false;
        it->second.paint.Clear();
        ApplyVis(hdc, it->second);
        return;
    }
    st.dcs.erase(it);
    gdi::DestroyScreenDC(hdc);
}

// Destroys the window's DCs, including its own DC and those the program did not release.
void DropWindowDCs(Wnd* w) {
    auto& st = State();
    for (auto it = st.dcs.begin(); it != st.dcs.end();) {
        if (it->second.hwnd == w->hwnd) {
            gdi::DestroyScreenDC(it->first);
            it = st.dcs.erase(it);
        } else {
            ++it;
        }
    }
    w->ownDC = 0;
}

void FillWithBrush(HDC hdc, const RECT& rc, HBRUSH hbr) {
    if (!hbr || rc.right <= rc.left || rc.bottom <= rc.top) return;
    faults::PlatformScope platform;
    HGDIOBJ old = SelectObject(hdc, hbr);
    if (!old) return;
    PatBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, PATCOPY);
    SelectObject(hdc, old);
}

// The brush a class names: a brush, or a system colour index plus one.
HBRUSH ClassBrush(const WndClass* cls) {
    HBRUSH hbr = cls->hbrBackground;
    if (!hbr) return 0;
    faults::PlatformScope platform;
    LOGBRUSH lb{};
    // A real brush is tried first. Otherwise a small value counts as a colour: COLOR_WINDOW + 1 is
    // 6, which yields the brush for index 5.
    if (GetObject(hbr, sizeof lb, &lb) == sizeof lb) return hbr;
    if (hbr >= 1 && hbr <= COLOR_BTNHIGHLIGHT + 1) return SysColorBrush(hbr - 1);
    return 0;
}

HDC BeginPaintInternal(Wnd* w, PAINTSTRUCT* ps) {
    HWND hwnd = w->hwnd;
    CaretHideForPaint(w);
    if (w->ncPaint) {
        w->ncPaint = false;
        SendMessageInternal(hwnd, WM_NCPAINT, 1, 0);
        if ((w = FindWnd(hwnd)) == nullptr) return 0;
    }
    gdi::Region paint = w->update;
    paint.Intersect(ToInt(w->rcClient));
    bool erase = w->erase;
    // Taken and cleared before WM_ERASEBKGND goes out, so whatever is invalidated from here on
    // waits for the next paint.
    w->update.Clear();
    w->erase = false;
    // What the parent paints covers children that do not clip: they paint
    // again after it, so a child that painted early stays on top.
    if (!(w->style & WS_CLIPCHILDREN))
        for (Wnd* c : w->children)
            if (c->Visible()) InvalidateInternal(c, paint, true, true);
    HDC hdc = GetDCInternal(w, false);
    if (!hdc) return 0;
    auto& rec = State().dcs[hdc];
    rec.painting = true;
    rec.paint = paint;
    // Applied again because GetDCInternal set the clip before the paint region was recorded.
    ApplyVis(hdc, rec);
    *ps = PAINTSTRUCT{};
    ps->hdc = hdc;
    gdi::IntRect b = paint.Bounds();
    // From screen to client coordinates: with the client's left edge at 100, bounds from 130 to
    // 180 become 30 to 80.
    ps->rcPaint = RECT{INT(b.left - w->rcClient.left), INT(b.top - w->rcClient.top), INT(b.right - w->rcClient.left),
                       INT(b.bottom - w->rcClient.top)};
    if (paint.Empty()) ps->rcPaint = RECT{};
    ps->fErase = FALSE;
    // Sent once the DC is clipped, so erasing stays within the paint region. A zero answer leaves
    // fErase TRUE, telling the program to erase for itself.
    if (erase) ps->fErase = SendMessageInternal(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE : TRUE;
    return hdc;
}

void EndPaintInternal(Wnd* w, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDCInternal(ps->hdc);
    if (w) CaretRestoreAfterPaint(w);
}

}  // namespace vt::user

using namespace vt::user;

void WINAPI InvalidateRect(HWND hwnd, const RECT FAR* lprc, BOOL fErase) {
    VT_USER_ENTRY("InvalidateRect", );
    if (!hwnd) {
        // A null handle repaints every visible window, with erasing whatever fErase says.
        InvalidateScreenArea(vt::gdi::Region(vt::gdi::IntRect{0, 0, 32767, 32767}));
        return;
    }
    Wnd* w = FindWnd(hwnd);
    if (!w) return;
    RECT c = w->rcClient;
    vt::gdi::IntRect r{c.left, c.top, c.right, c.bottom};
    if (lprc) {
        vt::gdi::IntRect g{c.left + lprc->left, c.top + lprc->top, c.left + lprc->right, c.top + lprc->bottom};
        // Clipped to the client area: with the client at 100 to 300, a rectangle from -10 to 50
        // becomes 100 to 150.
        r = vt::gdi::IntRect{std::max(r.left, g.left), std::max(r.top, g.top), std::min(r.right, g.right),
                             std::min(r.bottom, g.bottom)};
        if (r.Empty()) return;
    }
    InvalidateInternal(w, vt::gdi::Region(r), fErase != 0, true);
}

void WINAPI ValidateRect(HWND hwnd, const RECT FAR* lprc) {
    VT_USER_ENTRY("ValidateRect", );
    Wnd* w = FindWnd(hwnd);
    if (!w) return;
    if (!lprc) {
        w->update.Clear();
        w->erase = false;
        return;
    }
    RECT c = w->rcClient;
    w->update.Subtract(vt::gdi::IntRect{c.left + lprc->left, c.top + lprc->top, c.left + lprc->right,
                                        c.top + lprc->bottom});
    // While part of the region remains, its background is still due, so the flag stays.
    if (w->update.Empty()) w->erase = false;
}

HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* lpps) {
    VT_USER_ENTRY("BeginPaint", 0);
    Wnd* w = FindWnd(hwnd);
    if (!w || !lpps) return 0;
    return BeginPaintInternal(w, lpps);
}

void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps) {
    VT_USER_ENTRY("EndPaint", );
    if (!lpps) return;
    auto& dcs = State().dcs;
    auto it = dcs.find(lpps->hdc);
    if (it == dcs.end() || it->second.hwnd != hwnd) return;
    EndPaintInternal(FindWnd(hwnd), lpps);
}

HDC WINAPI GetDC(HWND hwnd) {
    VT_USER_ENTRY("GetDC", 0);
    if (!hwnd) {
        // The whole screen, over every window.
        HDC hdc = vt::gdi::CreateScreenDC();
        // Recorded without a window and without ApplyVis, so no window's clip is set on it.
        if (hdc) State().dcs[hdc] = DCRecord{0, true, false, {}};
        return hdc;
    }
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    return GetDCInternal(w, false);
}

INT WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    VT_USER_ENTRY("ReleaseDC", 0);
    auto& dcs = State().dcs;
    auto it = dcs.find(hdc);
    if (it == dcs.end() || it->second.hwnd != hwnd) return 0;
    // A DC from BeginPaint is refused here; EndPaint has to release it.
    if (it->second.painting) return 0;
    if (!hwnd) {
        dcs.erase(it);
        vt::gdi::DestroyScreenDC(hdc);
        return 1;
    }
    ReleaseDCInternal(hdc);
    return 1;
}

// Sends WM_PAINT straight to the procedure, ahead of anything queued, and only if client damage
// remains once the frame is drawn.
void WINAPI UpdateWindow(HWND hwnd) {
    VT_USER_ENTRY("UpdateWindow", );
    Wnd* w = FindWnd(hwnd);
    if (!w || !ReallyVisible(w)) return;
    if (w->ncPaint) {
        w->ncPaint = false;
        SendMessageInternal(hwnd, WM_NCPAINT, 1, 0);
        if ((w = FindWnd(hwnd)) == nullptr) return;
    }
    RECT c = w->rcClient;
    w->update.Intersect(vt::gdi::IntRect{c.left, c.top, c.right, c.bottom});
    if (!w->update.Empty()) SendMessageInternal(hwnd, WM_PAINT, 0, 0);
}
