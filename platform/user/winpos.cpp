// Where windows are: rectangles, z-order, showing and hiding, moving, and
// the visible region each window may draw in.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

// Defined in window.cpp; it sets the rectangles of w alone, so whoever moves a window must shift
// its descendants too.
void SetWindowRects(Wnd* w, int x, int y, int cx, int cy);

namespace {

gdi::IntRect ToInt(const RECT& r) { return gdi::IntRect{r.left, r.top, r.right, r.bottom}; }

gdi::IntRect ScreenRect() { return gdi::IntRect{0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()}; }

// Moves a top-level window to the top of its band, with the windows it owns
// above it.
void BringToTop(Wnd* w, int depth = 0) {
    Wnd* parent = w->parent;
    // The depth limit ends the recursion when owners form a loop.
    if (!parent || depth > 16) return;
    auto& kids = parent->children;
    kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
    auto pos = kids.begin();
    if (!w->Topmost())
        while (pos != kids.end() && (*pos)->Topmost()) ++pos;
    kids.insert(pos, w);
    if (w->Child()) return;
    std::vector<Wnd*> owned;
    // Scanned from the back, because each owned window is put on top of the last. From [A, B, w]
    // with A and B owned, raising w gives [w, A, B]; raising B and then A gives [A, B, w], their
    // old order. The list is filled first, since the recursion edits kids.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if ((*it)->owner == w->hwnd) owned.push_back(*it);
    for (Wnd* o : owned) BringToTop(o, depth + 1);
}

}  // namespace

gdi::Region VisibleRegion(const Wnd* w, bool client) {
    gdi::Region r;
    // A hidden window, or one under a hidden ancestor, has an empty region, so callers that change
    // WS_VISIBLE must ask while the bit is set.
    if (!w || !ReallyVisible(w)) return r;
    r.Set(ToInt(client ? w->rcClient : w->rcWindow));
    r.Intersect(ScreenRect());
    // A child shows only inside the client area of each ancestor; the desktop is left out because
    // ScreenRect has already bounded the region.
    for (const Wnd* p = w->parent; p && p != Desktop(); p = p->parent) r.Intersect(ToInt(p->rcClient));
    // At each level, siblings ahead of cur in the list lie above it and are cut out; the break at
    // cur spares those below. Top-level windows are always cut this way, children only with
    // WS_CLIPSIBLINGS.
    for (const Wnd* cur = w; cur->parent; cur = cur->parent) {
        const Wnd* par = cur->parent;
        bool clip = par == Desktop() || (cur->style & WS_CLIPSIBLINGS);
        if (!clip) continue;
        for (const Wnd* sib : par->children) {
            if (sib == cur) break;
            if (sib->Visible()) r.Subtract(ToInt(sib->rcWindow));
        }
    }
    if ((w->style & WS_CLIPCHILDREN) || w == Desktop())
        for (const Wnd* c : w->children)
            if (c->Visible()) r.Subtract(ToInt(c->rcWindow));
    return r;
}

void RaiseWindow(Wnd* w) {
    if (!w || w->Child() || w == Desktop()) return;
    gdi::Region before = VisibleRegion(w, false);
    BringToTop(w);
    gdi::Region after = VisibleRegion(w, false);
    // Only what the raise uncovered needs painting: if the left half showed before and the whole
    // window does now, just the right half is invalidated.
    after.Subtract(before);
    if (!after.Empty()) InvalidateInternal(w, after, true, true);
    LayoutChanged();
}

void ShowWindowInternal(Wnd* w, bool show, bool activate) {
    HWND hwnd = w->hwnd;
    // Without a change of state there is no WM_SHOWWINDOW and no repainting, but showing a visible
    // top-level window can still activate it.
    if (show == w->Visible()) {
        if (show && activate && !w->Child()) ActivateWindowInternal(w, WA_ACTIVE);
        return;
    }
    // Sent before the style changes, so the procedure still finds the old state. It may destroy
    // the window, hence the new lookup.
    SendMessageInternal(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if ((w = FindWnd(hwnd)) == nullptr) return;
    if (show) {
        w->style |= WS_VISIBLE;
        if (!w->Child()) BringToTop(w);
        gdi::Region all = VisibleRegion(w, false);
        InvalidateInternal(w, all, true, true);
        LayoutChanged();
        if (activate && !w->Child() && !(w->style & WS_DISABLED)) ActivateWindowInternal(w, WA_ACTIVE);
    } else {
        // Taken while the window still counts as visible. Once the bit is cleared, the same area
        // is invalidated in the windows that now show there.
        gdi::Region was = VisibleRegion(w, false);
        w->style &= ~WS_VISIBLE;
        LayoutChanged();
        InvalidateScreenArea(was);
        ForgetWindow(w);
    }
}

void MoveWindowInternal(Wnd* w, int x, int y, int cx, int cy, bool repaint) {
    HWND hwnd = w->hwnd;
    gdi::Region was = VisibleRegion(w, false);
    RECT oldClient = w->rcClient;
    int dx = 0, dy = 0;
    {
        int ox = w->Child() && w->parent ? w->parent->rcClient.left : 0;
        int oy = w->Child() && w->parent ? w->parent->rcClient.top : 0;
        RECT oldWin = w->rcWindow;
        SetWindowRects(w, x, y, cx, cy);
        dx = w->rcWindow.left - oldWin.left;
        dy = w->rcWindow.top - oldWin.top;
        (void)ox;
        (void)oy;
    }
    // Children move with their parent.
    std::vector<Wnd*> stack(w->children.begin(), w->children.end());
    // Rectangles are in screen coordinates, so descendants at every depth shift by the same dx and
    // dy, along with their pending update regions. A parent moved from 100 to 130 shifts them all
    // by 30.
    while (!stack.empty()) {
        Wnd* c = stack.back();
        stack.pop_back();
        OffsetRect(&c->rcWindow, INT(dx), INT(dy));
        OffsetRect(&c->rcClient, INT(dx), INT(dy));
        c->update.Translate(dx, dy);
        stack.insert(stack.end(), c->children.begin(), c->children.end());
    }
    w->update.Translate(dx, dy);
    LayoutChanged();
    if (w->Visible() && repaint) {
        InvalidateScreenArea(was);
        InvalidateInternal(w, VisibleRegion(w, false), true, true);
    }
    RECT rc = w->rcClient;
    // The client sizes are compared, so a pure move sends WM_MOVE alone, and a resize with the top
    // left corner fixed sends WM_SIZE alone.
    if (rc.right - rc.left != oldClient.right - oldClient.left || rc.bottom - rc.top != oldClient.bottom - oldClient.top)
        SendMessageInternal(hwnd, WM_SIZE, 0, MAKELONG(rc.right - rc.left, rc.bottom - rc.top));
    if ((w = FindWnd(hwnd)) == nullptr) return;
    if (dx || dy) {
        int px = w->Child() && w->parent ? w->parent->rcClient.left : 0;
        int py = w->Child() && w->parent ? w->parent->rcClient.top : 0;
        SendMessageInternal(hwnd, WM_MOVE, 0, MAKELONG(rc.left - px, rc.top - py));
    }
}

// The deepest visible window under a screen point.  A child that answers
// WM_NCHITTEST with HTTRANSPARENT (a group box, a static) lets the point
// through to the windows beneath it, as in Windows: the controls inside a
// group box come after it in the z-order and must still take clicks.
Wnd* WindowAt(POINT pt) {
    Wnd* w = Desktop();
    if (!w) return nullptr;
    for (;;) {
        Wnd* hit = nullptr;
        // The front of the list is the top, so the first match wins. Right and bottom edges lie
        // outside: a window from 0 to 100 takes 99 but not 100.
        for (Wnd* c : w->children) {
            if (!c->Visible()) continue;
            RECT r = c->rcWindow;
            if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
                if (c->Child() &&
                    SendMessageInternal(c->hwnd, WM_NCHITTEST, 0, MAKELONG(pt.x, pt.y)) == HTTRANSPARENT)
                    continue;
                hit = c;
                break;
            }
        }
        if (!hit) return w;
        // A child only counts inside its parent's client area.
        RECT pc = w->rcClient;
        if (w != Desktop() && !(pt.x >= pc.left && pt.x < pc.right && pt.y >= pc.top && pt.y < pc.bottom))
            return w;
        w = hit;
    }
}

}  // namespace vt::user

using namespace vt::user;

BOOL WINAPI ShowWindow(HWND hwnd, INT nCmdShow) {
    VT_USER_ENTRY("ShowWindow", FALSE);
    Wnd* w = FindWnd(hwnd);
    if (!w || w == Desktop()) return FALSE;
    BOOL was = w->Visible() ? TRUE : FALSE;
    switch (nCmdShow) {
        case SW_HIDE: ShowWindowInternal(w, false, false); break;
        case SW_SHOWNA: ShowWindowInternal(w, true, false); break;
        // Commands other than SW_HIDE and SW_SHOWNA all show the window, and activate it unless it
        // is a child.
        default: ShowWindowInternal(w, true, !w->Child()); break;
    }
    return was;
}

void WINAPI MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL fRepaint) {
    VT_USER_ENTRY("MoveWindow", );
    Wnd* w = FindWnd(hwnd);
    if (!w || w == Desktop()) return;
    MoveWindowInternal(w, x, y, cx, cy, fRepaint != 0);
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, INT x, INT y, INT cx, INT cy, UINT fuFlags) {
    VT_USER_ENTRY("SetWindowPos", FALSE);
    Wnd* w = FindWnd(hwnd);
    if (!w || w == Desktop()) return FALSE;
    if (!(fuFlags & SWP_NOZORDER) && !w->Child()) {
        // Set before RaiseWindow, because BringToTop picks the band from this flag.
        if (hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        if (hwndInsertAfter == HWND_BOTTOM) {
            auto& kids = w->parent->children;
            kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
            kids.push_back(w);
            LayoutChanged();
        } else {
            RaiseWindow(w);
        }
    }
    if (!(fuFlags & SWP_NOMOVE) || !(fuFlags & SWP_NOSIZE)) {
        int ox = w->Child() && w->parent ? w->parent->rcClient.left : 0;
        int oy = w->Child() && w->parent ? w->parent->rcClient.top : 0;
        RECT r = w->rcWindow;
        // MoveWindowInternal adds the parent's client origin to a child's position, so a position
        // to be kept is first made relative: left edge 130 with origin 100 is passed as 30.
        int nx = (fuFlags & SWP_NOMOVE) ? r.left - ox : x;
        int ny = (fuFlags & SWP_NOMOVE) ? r.top - oy : y;
        int ncx = (fuFlags & SWP_NOSIZE) ? r.right - r.left : cx;
        int ncy = (fuFlags & SWP_NOSIZE) ? r.bottom - r.top : cy;
        MoveWindowInternal(w, nx, ny, ncx, ncy, !(fuFlags & SWP_NOREDRAW));
    }
    // Handlers of WM_SIZE or WM_MOVE may have destroyed the window.
    if ((w = FindWnd(hwnd)) == nullptr) return FALSE;
    if (fuFlags & SWP_SHOWWINDOW) ShowWindowInternal(w, true, !(fuFlags & SWP_NOACTIVATE) && !w->Child());
    if (fuFlags & SWP_HIDEWINDOW) ShowWindowInternal(w, false, false);
    return TRUE;
}

void WINAPI GetClientRect(HWND hwnd, RECT FAR* lprc) {
    if (!lprc) return;
    Wnd* w = FindWnd(hwnd);
    if (!w) {
        *lprc = RECT{};
        return;
    }
    *lprc = RECT{0, 0, INT(w->rcClient.right - w->rcClient.left), INT(w->rcClient.bottom - w->rcClient.top)};
}

void WINAPI GetWindowRect(HWND hwnd, RECT FAR* lprc) {
    if (!lprc) return;
    Wnd* w = FindWnd(hwnd);
    *lprc = w ? w->rcWindow : RECT{};
}

void WINAPI ClientToScreen(HWND hwnd, POINT FAR* lppt) {
    Wnd* w = FindWnd(hwnd);
    if (!w || !lppt) return;
    // rcClient is in screen coordinates, so its corner is the whole offset: (10, 5) in a client
    // area at (100, 50) becomes (110, 55). ScreenToClient takes the same corner away.
    lppt->x = INT(lppt->x + w->rcClient.left);
    lppt->y = INT(lppt->y + w->rcClient.top);
}

void WINAPI ScreenToClient(HWND hwnd, POINT FAR* lppt) {
    Wnd* w = FindWnd(hwnd);
    if (!w || !lppt) return;
    lppt->x = INT(lppt->x - w->rcClient.left);
    lppt->y = INT(lppt->y - w->rcClient.top);
}

HWND WINAPI WindowFromPoint(POINT pt) {
    // WindowAt falls back to the desktop, so 0 comes back only when there is no desktop.
    Wnd* w = WindowAt(pt);
    // Hidden and disabled windows are not found, as Windows documents it.
    while (w && w != Desktop() && (w->style & WS_DISABLED) && w->Child()) w = w->parent;
    return w ? w->hwnd : 0;
}
