// The "SCROLLBAR" class (horizontal, and vertical by the same geometry turned)
// and the Win16 scroll functions for SB_CTL.  The bar reports what the user
// does to its parent as WM_HSCROLL / WM_VSCROLL (wParam the code, lParam
// MAKELPARAM(pos, hwnd)) and, as in Windows, moves its thumb only when the
// owner calls SetScrollPos; while the thumb is dragged it follows the mouse.
#include <algorithm>

#include "platform/user/controls/classes.h"
#include "platform/user/controls/ctlcommon.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

constexpr UINT kRepeatTimer = 0x7E01;  // the bar's own timer id
constexpr UINT kRepeatDelayMs = 400;   // before the first repeat
constexpr UINT kRepeatRateMs = 100;

enum class Part { None, LineLeft, LineRight, PageLeft, PageRight, Thumb };

struct ScrollState {
    INT min = 0, max = 100, pos = 0;
    Part pressed = Part::None;  // what the mouse went down on
    bool inside = false;        // the pressed part is under the mouse
    bool timer = false;
    bool repeating = false;
    int mouse = 0;              // last mouse position along the bar
    int dragOffset = 0;         // mouse minus thumb start while dragging
    int dragStart = 0;          // thumb start (pixels) while dragging
    INT dragPos = 0;            // position the drag has reached
    int dragOrigin = 0;         // thumb start (pixels) when the drag began
    INT dragOriginPos = 0;      // position when the drag began
};
ctl::StateTable<ScrollState> g_bars;

bool IsVertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// The bar's geometry along its length: arrow boxes of the bar's thickness at
// both ends, a square thumb between them whose black edges overlap theirs.
struct Geometry {
    int length = 0, thickness = 0;
    int arrow = 0;   // size of each arrow box along the bar
    int travel = 0;  // pixels the thumb's start can move; <0: no thumb
    int ThumbMin() const { return arrow - 1; }
};

Geometry GeometryOf(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    Geometry g;
    bool vert = IsVertical(hwnd);
    g.length = vert ? rc.bottom - rc.top : rc.right - rc.left;
    g.thickness = vert ? rc.right - rc.left : rc.bottom - rc.top;
    g.arrow = std::min(g.thickness, g.length / 2);
    g.travel = g.length - 3 * g.arrow + 2;
    return g;
}

bool HasThumb(const Geometry& g, const ScrollState& st) {
    return g.travel >= 0 && st.max > st.min && g.arrow > 2;
}

int ThumbStart(const Geometry& g, const ScrollState& st) {
    if (st.pressed == Part::Thumb) return st.dragStart;
    long span = long(st.max) - st.min;
    long off = std::clamp<long>(long(st.pos) - st.min, 0, span);
    return g.ThumbMin() + int(off * g.travel / span);
}

Part HitTest(const Geometry& g, const ScrollState& st, int along) {
    if (along < 0 || along >= g.length) return Part::None;
    if (along < g.arrow) return Part::LineLeft;
    if (along >= g.length - g.arrow) return Part::LineRight;
    if (!HasThumb(g, st)) return along < g.length / 2 ? Part::PageLeft : Part::PageRight;
    int start = ThumbStart(g, st);
    if (along < start) return Part::PageLeft;
    if (along >= start + g.arrow) return Part::PageRight;
    return Part::Thumb;
}

// Draws a rectangle given along/across the bar, turned for a vertical bar.
class BarPainter {
public:
    BarPainter(HDC hdc, bool vert, int thickness) : hdc_(hdc), vert_(vert), thick_(thickness) {}
    void Fill(int a0, int c0, int a1, int c1, COLORREF cr) const {
        if (vert_)
            ctl::Fill(hdc_, c0, a0, c1, a1, cr);
        else
            ctl::Fill(hdc_, a0, c0, a1, c1, cr);
    }
    // A raised grey box from a0 to a1 along the bar, black-edged, full
    // thickness; pressed it is flat with a one-pixel shadow.
    void Box(int a0, int a1, bool pressed) const {
        Fill(a0, 0, a1, thick_, GetSysColor(COLOR_WINDOWFRAME));
        Fill(a0 + 1, 1, a1 - 1, thick_ - 1, GetSysColor(COLOR_BTNFACE));
        if (pressed) {
            Fill(a0 + 1, 1, a1 - 1, 2, GetSysColor(COLOR_BTNSHADOW));
            Fill(a0 + 1, 1, a0 + 2, thick_ - 1, GetSysColor(COLOR_BTNSHADOW));
            return;
        }
        Fill(a0 + 1, 1, a1 - 2, 2, GetSysColor(COLOR_BTNHIGHLIGHT));
        Fill(a0 + 1, 1, a0 + 2, thick_ - 2, GetSysColor(COLOR_BTNHIGHLIGHT));
        Fill(a0 + 1, thick_ - 2, a1 - 1, thick_ - 1, GetSysColor(COLOR_BTNSHADOW));
        Fill(a1 - 2, 1, a1 - 1, thick_ - 1, GetSysColor(COLOR_BTNSHADOW));
    }
    // A solid black triangle pointing towards the start (dir -1) or the end.
    void Arrow(int a0, int a1, int dir, bool pressed) const {
        int shift = pressed ? 1 : 0;
        int mid = (thick_ - 1) / 2 + shift;
        int half = std::max(1, std::min(thick_, a1 - a0) / 4);
        int centre = (a0 + a1 - 1) / 2 + shift;
        int tip = centre + dir * (half / 2);
        for (int i = 0; i < half; ++i) {
            int at = tip - dir * i;
            Fill(at, mid - i, at + 1, mid + i + 1, GetSysColor(COLOR_BTNTEXT));
        }
    }

private:
    HDC hdc_;
    bool vert_;
    int thick_;
};

void Paint(HWND hwnd, HDC hdc, const ScrollState& st) {
    Geometry g = GeometryOf(hwnd);
    if (g.length <= 0 || g.thickness <= 0) return;
    BarPainter p(hdc, IsVertical(hwnd), g.thickness);
    // Track: grey between black edges; a held page area shows dark.
    p.Fill(0, 0, g.length, g.thickness, GetSysColor(COLOR_WINDOWFRAME));
    p.Fill(g.arrow, 1, g.length - g.arrow, g.thickness - 1, GetSysColor(COLOR_BTNFACE));
    bool thumb = HasThumb(g, st);
    int start = thumb ? ThumbStart(g, st) : g.length / 2;
    if (st.inside && st.pressed == Part::PageLeft)
        p.Fill(g.arrow, 1, start, g.thickness - 1, RGB(63, 63, 63));
    if (st.inside && st.pressed == Part::PageRight)
        p.Fill(thumb ? start + g.arrow : start, 1, g.length - g.arrow, g.thickness - 1,
               RGB(63, 63, 63));
    bool leftDown = st.inside && st.pressed == Part::LineLeft;
    bool rightDown = st.inside && st.pressed == Part::LineRight;
    p.Box(0, g.arrow, leftDown);
    p.Arrow(0, g.arrow, -1, leftDown);
    p.Box(g.length - g.arrow, g.length, rightDown);
    p.Arrow(g.length - g.arrow, g.length, 1, rightDown);
    if (thumb) p.Box(start, start + g.arrow, false);
}

void Redraw(HWND hwnd) { ctl::Redraw(hwnd); }

// Tells the parent; true while the bar still exists afterwards.
bool SendScroll(HWND hwnd, WORD code, INT pos) {
    UINT msg = IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    ctl::SendToParent(hwnd, msg, code, MAKELPARAM(WORD(pos), hwnd));
    return g_bars.Find(hwnd) != nullptr;
}

WORD CodeOf(Part part) {
    switch (part) {
        case Part::LineLeft: return SB_LINELEFT;
        case Part::LineRight: return SB_LINERIGHT;
        case Part::PageLeft: return SB_PAGELEFT;
        case Part::PageRight: return SB_PAGERIGHT;
        default: return SB_ENDSCROLL;
    }
}

int AlongOf(HWND hwnd, LPARAM lParam) {
    return IsVertical(hwnd) ? INT(HIWORD(lParam)) : INT(LOWORD(lParam));
}

int AcrossOf(HWND hwnd, LPARAM lParam) {
    return IsVertical(hwnd) ? INT(LOWORD(lParam)) : INT(HIWORD(lParam));
}

// Windows 3.1's rule for a dragged thumb: while the pointer is more than
// twice the bar's thickness to either side of the bar, the thumb goes back to
// where the drag began, and comes back to the pointer when it returns.  Along
// the bar, beyond its ends, the thumb stays at the end.
bool TooFarFromBar(const Geometry& g, int across) {
    int margin = 2 * g.thickness;
    return across < -margin || across >= g.thickness + margin;
}

void StopTimer(HWND hwnd, ScrollState& st) {
    if (st.timer) KillSystemTimer(hwnd, kRepeatTimer);
    st.timer = st.repeating = false;
}

void OnButtonDown(HWND hwnd, ScrollState& st, LPARAM lParam) {
    Geometry g = GeometryOf(hwnd);
    int along = AlongOf(hwnd, lParam);
    Part part = HitTest(g, st, along);
    if (part == Part::None) return;
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
    ScrollState* now = g_bars.Find(hwnd);
    if (!now) return;
    SetCapture(hwnd);
    now->mouse = along;
    if (part == Part::Thumb) {
        int start = ThumbStart(g, *now);
        now->pressed = Part::Thumb;
        now->dragStart = start;
        now->dragOffset = along - start;
        now->dragPos = now->pos;
        now->dragOrigin = start;
        now->dragOriginPos = now->pos;
        now->inside = true;
        return;
    }
    now->pressed = part;
    now->inside = true;
    Redraw(hwnd);
    now->timer = SetSystemTimer(hwnd, kRepeatTimer, kRepeatDelayMs) != 0;
    SendScroll(hwnd, CodeOf(part), 0);
}

void OnDrag(HWND hwnd, ScrollState& st, int along) {
    Geometry g = GeometryOf(hwnd);
    if (g.travel <= 0) return;
    int start = std::clamp(along - st.dragOffset, g.ThumbMin(), g.ThumbMin() + g.travel);
    long span = long(st.max) - st.min;
    INT pos = INT(st.min + ((long(start) - g.ThumbMin()) * span + g.travel / 2) / g.travel);
    bool moved = start != st.dragStart;
    st.dragStart = start;
    if (moved) Redraw(hwnd);
    if (pos != st.dragPos) {
        st.dragPos = pos;
        SendScroll(hwnd, SB_THUMBTRACK, pos);
    }
}

void SnapBack(HWND hwnd, ScrollState& st) {
    bool moved = st.dragStart != st.dragOrigin;
    st.dragStart = st.dragOrigin;
    if (moved) Redraw(hwnd);
    if (st.dragPos != st.dragOriginPos) {
        st.dragPos = st.dragOriginPos;
        SendScroll(hwnd, SB_THUMBTRACK, st.dragPos);
    }
}

void OnMouseMove(HWND hwnd, ScrollState& st, LPARAM lParam) {
    if (st.pressed == Part::None) return;
    int along = AlongOf(hwnd, lParam);
    st.mouse = along;
    Geometry g = GeometryOf(hwnd);
    if (st.pressed == Part::Thumb) {
        if (TooFarFromBar(g, AcrossOf(hwnd, lParam))) return SnapBack(hwnd, st);
        return OnDrag(hwnd, st, along);
    }
    bool inside = HitTest(g, st, along) == st.pressed;
    if (inside != st.inside) {
        st.inside = inside;
        Redraw(hwnd);
    }
}

void OnButtonUp(HWND hwnd, ScrollState& st) {
    if (st.pressed == Part::None) return;
    Part part = st.pressed;
    INT dragPos = st.dragPos;
    StopTimer(hwnd, st);
    st.pressed = Part::None;
    st.inside = false;
    ReleaseCapture();
    Redraw(hwnd);
    if (part == Part::Thumb && !SendScroll(hwnd, SB_THUMBPOSITION, dragPos)) return;
    SendScroll(hwnd, SB_ENDSCROLL, 0);
}

// Auto-repeat while an arrow or a page area is held under the mouse; a page
// area stops once the thumb has reached the pointer.
void OnRepeat(HWND hwnd, ScrollState& st) {
    if (st.pressed == Part::None || st.pressed == Part::Thumb) return StopTimer(hwnd, st);
    if (!st.repeating) {
        st.repeating = true;
        SetSystemTimer(hwnd, kRepeatTimer, kRepeatRateMs);
    }
    Geometry g = GeometryOf(hwnd);
    if (HitTest(g, st, st.mouse) != st.pressed) {
        if (st.inside) {
            st.inside = false;
            Redraw(hwnd);
        }
        return;
    }
    if (!st.inside) {
        st.inside = true;
        Redraw(hwnd);
    }
    SendScroll(hwnd, CodeOf(st.pressed), 0);
}

LRESULT OnKey(HWND hwnd, UINT msg, WPARAM vk) {
    WORD code;
    switch (vk) {
        case VK_LEFT:
        case VK_UP: code = SB_LINELEFT; break;
        case VK_RIGHT:
        case VK_DOWN: code = SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGELEFT; break;
        case VK_NEXT: code = SB_PAGERIGHT; break;
        case VK_HOME: code = SB_LEFT; break;
        case VK_END: code = SB_RIGHT; break;
        default: return -1;
    }
    SendScroll(hwnd, msg == WM_KEYDOWN ? code : WORD(SB_ENDSCROLL), 0);
    return 0;
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    if (msg == WM_NCCREATE) {
        g_bars.Create(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    ScrollState* st = g_bars.Find(hwnd);
    if (msg == WM_NCDESTROY) {
        if (st) {
            StopTimer(hwnd, *st);
            if (st->pressed != Part::None) ReleaseCapture();
        }
        g_bars.Erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: return ctl::PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *st); });
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (IsWindowEnabled(hwnd)) OnButtonDown(hwnd, *st, lParam);
            return 0;
        case WM_MOUSEMOVE: OnMouseMove(hwnd, *st, lParam); return 0;
        case WM_LBUTTONUP: OnButtonUp(hwnd, *st); return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer) OnRepeat(hwnd, *st);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (OnKey(hwnd, msg, wParam) == 0) return 0;
            break;
        case WM_ENABLE: Redraw(hwnd); return 0;
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The scroll bar control a Win16 scroll call names, or null: window scroll
// bars (SB_HORZ, SB_VERT) are not part of this system.
ScrollState* ControlBar(HWND hwnd, INT fnBar) {
    if (fnBar != SB_CTL || !IsWindow(hwnd)) return nullptr;
    return g_bars.Find(hwnd);
}

}  // namespace

void RegisterScrollBarClass() { RegisterControlClass("SCROLLBAR", ScrollBarProc, IDC_ARROW); }

}  // namespace vt::user

using vt::user::ControlBar;

INT WINAPI SetScrollPos(HWND hwnd, INT fnBar, INT nPos, BOOL fRepaint) {
    VT_USER_ENTRY("SetScrollPos", 0);
    auto* st = ControlBar(hwnd, fnBar);
    if (!st) return 0;
    INT old = st->pos;
    st->pos = std::clamp(nPos, st->min, st->max);
    if (fRepaint) vt::user::Redraw(hwnd);
    return old;
}

INT WINAPI GetScrollPos(HWND hwnd, INT fnBar) {
    VT_USER_ENTRY("GetScrollPos", 0);
    auto* st = ControlBar(hwnd, fnBar);
    return st ? st->pos : 0;
}

void WINAPI SetScrollRange(HWND hwnd, INT fnBar, INT nMin, INT nMax, BOOL fRedraw) {
    VT_USER_ENTRY("SetScrollRange", );
    auto* st = ControlBar(hwnd, fnBar);
    if (!st || nMin > nMax) return;
    st->min = nMin;
    st->max = nMax;
    st->pos = std::clamp(st->pos, nMin, nMax);
    if (fRedraw) vt::user::Redraw(hwnd);
}

void WINAPI GetScrollRange(HWND hwnd, INT fnBar, LPINT lpnMinPos, LPINT lpnMaxPos) {
    VT_USER_ENTRY("GetScrollRange", );
    auto* st = ControlBar(hwnd, fnBar);
    if (!lpnMinPos || !lpnMaxPos) return;
    *lpnMinPos = st ? st->min : 0;
    *lpnMaxPos = st ? st->max : 0;
}
