// The non-client area in the Windows 3.1 look: the black border, the thick
// modal frame of dialogs, the sizing frame of WS_THICKFRAME windows, the
// caption bar with its centred title, the system-menu box and the minimize
// and maximize boxes, the menu bar; hit testing of those parts, and a press
// on a caption box followed until the button comes up.
#include <algorithm>

#include "platform/gdi/wm.h"
#include "platform/user/menubar.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

constexpr int kBorder = 1;
constexpr int kFrameBand = 3;  // the coloured band of the modal frame
constexpr int kCaptionBar = 18;
constexpr int kSizeFrame = kSizingFrame;
// The sizing corners reach this far along each edge from the corner, as far
// as the caption's height reaches into the frame (the frame's notches mark it).
constexpr int kCornerReach = kSizeFrame + kCaptionBar;

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

bool ModalFrame(DWORD style, DWORD exStyle, bool dialog) {
    if (exStyle & WS_EX_DLGMODALFRAME) return true;
    if (dialog && (style & DS_MODALFRAME)) return true;
    return (style & WS_DLGFRAME) && !(style & WS_BORDER) && !(style & WS_THICKFRAME);
}

// A modal frame wins over a sizing frame, as 3.1 drew dialogs.
bool SizingFrame(DWORD style, DWORD exStyle, bool dialog) {
    return (style & WS_THICKFRAME) && !ModalFrame(style, exStyle, dialog);
}

int OuterEdge(DWORD style, DWORD exStyle, bool dialog) {
    if (ModalFrame(style, exStyle, dialog)) return kBorder + kFrameBand + kBorder;
    if (SizingFrame(style, exStyle, dialog)) return kSizeFrame;
    if (style & WS_BORDER) return kBorder;
    return 0;
}

void Fill(HDC hdc, int l, int t, int r, int b, COLORREF cr) {
    if (r <= l || b <= t) return;
    HBRUSH hbr = CreateSolidBrush(cr);
    if (!hbr) return;
    HGDIOBJ old = SelectObject(hdc, hbr);
    PatBlt(hdc, l, t, r - l, b - t, PATCOPY);
    if (old) SelectObject(hdc, old);
    DeleteObject(hbr);
}

void FrameBox(HDC hdc, int l, int t, int r, int b, COLORREF cr) {
    Fill(hdc, l, t, r, t + 1, cr);
    Fill(hdc, l, b - 1, r, b, cr);
    Fill(hdc, l, t, l + 1, b, cr);
    Fill(hdc, r - 1, t, r, b, cr);
}

struct CaptionLayout {
    RECT bar{};      // window coordinates
    RECT sysMenu{};  // window coordinates, empty without WS_SYSMENU
    RECT minBox{};   // window coordinates, empty without WS_MINIMIZEBOX
    RECT maxBox{};   // window coordinates, empty without WS_MAXIMIZEBOX
    int textLeft = 0, textRight = 0;  // where the title may go
};

// The caption's boxes belong to top-level windows only (on a child the
// style bits are WS_GROUP and WS_TABSTOP).
bool HasBox(const Wnd* w, DWORD box) { return !(w->style & WS_CHILD) && (w->style & box); }

CaptionLayout LayoutCaption(const Wnd* w) {
    CaptionLayout c;
    if (!HasCaption(w->style)) return c;
    int outer = std::max(kBorder, OuterEdge(w->style, w->exStyle, IsDialog(w)));
    int width = w->rcWindow.right - w->rcWindow.left;
    c.bar = RECT{INT(outer), INT(outer), INT(width - outer), INT(outer + kCaptionBar)};
    c.textLeft = c.bar.left;
    c.textRight = c.bar.right;
    if (w->style & WS_SYSMENU) {
        c.sysMenu = RECT{c.bar.left, c.bar.top, INT(c.bar.left + kCaptionBar), c.bar.bottom};
        c.textLeft = c.sysMenu.right + 1;
    }
    // From the right: the maximize box, then the minimize box, each with a
    // black line on its left.
    int right = c.bar.right;
    if (HasBox(w, WS_MAXIMIZEBOX)) {
        c.maxBox = RECT{INT(right - kCaptionBar), c.bar.top, INT(right), c.bar.bottom};
        right -= kCaptionBar + 1;
    }
    if (HasBox(w, WS_MINIMIZEBOX)) {
        c.minBox = RECT{INT(right - kCaptionBar), c.bar.top, INT(right), c.bar.bottom};
        right -= kCaptionBar + 1;
    }
    c.textRight = std::max(c.textLeft, right);
    return c;
}

}  // namespace

Insets NonClientInsets(DWORD style, DWORD exStyle, bool dialog) {
    Insets in;
    int edge = OuterEdge(style, exStyle, dialog);
    in.left = in.right = in.top = in.bottom = edge;
    if (HasCaption(style)) in.top += kCaptionBar + 1;
    return in;
}

bool HasModalFrame(const Wnd* w) { return ModalFrame(w->style, w->exStyle, IsDialog(w)); }

namespace {

// The sizing frame: its band in the border colour between two black lines,
// and across the band the notches that mark where the corners begin.
void DrawSizingFrame(HDC hdc, int cx, int cy, bool active) {
    COLORREF line = SysColor(COLOR_WINDOWFRAME);
    COLORREF band = SysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    FrameBox(hdc, 0, 0, cx, cy, line);
    for (int i = 1; i < kSizeFrame - 1; ++i) FrameBox(hdc, i, i, cx - i, cy - i, band);
    FrameBox(hdc, kSizeFrame - 1, kSizeFrame - 1, cx - kSizeFrame + 1, cy - kSizeFrame + 1, line);
    if (cx <= 2 * kCornerReach || cy <= 2 * kCornerReach) return;
    for (int x : {kCornerReach - 1, cx - kCornerReach}) {
        Fill(hdc, x, 0, x + 1, kSizeFrame, line);
        Fill(hdc, x, cy - kSizeFrame, x + 1, cy, line);
    }
    for (int y : {kCornerReach - 1, cy - kCornerReach}) {
        Fill(hdc, 0, y, kSizeFrame, y + 1, line);
        Fill(hdc, cx - kSizeFrame, y, cx, y + 1, line);
    }
}

}  // namespace

namespace {

// A black triangle of `rows` rows, its point up (dir -1) or down, centred on
// x and starting at row y.
void Triangle(HDC hdc, int cx, int y, int rows, int dir) {
    for (int i = 0; i < rows; ++i) {
        int half = dir < 0 ? i : rows - 1 - i;
        Fill(hdc, cx - half, y + i, cx + half + 1, y + i + 1, SysColor(COLOR_BTNTEXT));
    }
}

// The caption box held down by the mouse, drawn pushed while the pointer is
// over it.
struct PressedBox {
    HWND hwnd = 0;
    LRESULT hit = HTNOWHERE;
    bool inside = false;
};
PressedBox g_pressed;

// A caption box as 3.1 drew the minimize and maximize boxes: a black line on
// its left, a raised grey face (white top and left, a two-pixel shadow bottom
// and right) and its arrows: down to minimize, up to maximize, both to
// restore a maximized window; pushed, a one-pixel shadow top and left and the
// arrows a pixel down and right.
void DrawCaptionBox(HDC hdc, const RECT& r, int kind, bool pushed) {
    int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    Fill(hdc, l - 1, t, l, b, SysColor(COLOR_WINDOWFRAME));
    Fill(hdc, l, t, rt, b, SysColor(COLOR_BTNFACE));
    if (pushed) {
        Fill(hdc, l, t, rt, t + 1, SysColor(COLOR_BTNSHADOW));
        Fill(hdc, l, t, l + 1, b, SysColor(COLOR_BTNSHADOW));
    } else {
        Fill(hdc, l, t, rt - 1, t + 1, SysColor(COLOR_BTNHIGHLIGHT));
        Fill(hdc, l, t, l + 1, b - 1, SysColor(COLOR_BTNHIGHLIGHT));
        Fill(hdc, rt - 2, t + 1, rt, b, SysColor(COLOR_BTNSHADOW));
        Fill(hdc, l + 1, b - 2, rt, b, SysColor(COLOR_BTNSHADOW));
    }
    int shift = pushed ? 1 : 0;
    int cx = l + (rt - l - 2) / 2 + shift;
    int mid = t + (b - t - 2) / 2 + shift;
    if (kind == HTMINBUTTON) {
        Triangle(hdc, cx, mid - 1, 4, 1);
    } else if (kind == HTMAXBUTTON) {
        Triangle(hdc, cx, mid - 2, 4, -1);
    } else {
        Triangle(hdc, cx, mid - 5, 4, -1);
        Triangle(hdc, cx, mid + 1, 4, 1);
    }
}

// The system-menu box: grey, a black line on its right, and its bar: white,
// outlined, with a shadow.  While its menu is open the box shows inverted,
// as 3.1 did.
void DrawSystemMenuBox(HDC hdc, const Wnd* w, const RECT& s) {
    Fill(hdc, s.left, s.top, s.right, s.bottom, SysColor(COLOR_BTNFACE));
    Fill(hdc, s.right, s.top, s.right + 1, s.bottom, SysColor(COLOR_WINDOWFRAME));
    int bx = s.left + 3, by = s.top + (kCaptionBar - 5) / 2, bw = kCaptionBar - 6, bh = 4;
    Fill(hdc, bx + 1, by + 1, bx + bw + 1, by + bh + 1, SysColor(COLOR_BTNSHADOW));
    FrameBox(hdc, bx, by, bx + bw, by + bh, SysColor(COLOR_WINDOWFRAME));
    Fill(hdc, bx + 1, by + 1, bx + bw - 1, by + bh - 1, SysColor(COLOR_BTNHIGHLIGHT));
    if (SystemMenuOpenFor(w)) PatBlt(hdc, s.left, s.top, s.right - s.left, s.bottom - s.top, DSTINVERT);
}

// The title, centred between the boxes and clipped to that space.
void DrawTitle(HDC hdc, const Wnd* w, const CaptionLayout& c, bool active) {
    if (w->title.empty()) return;
    HGDIOBJ oldFont = SelectObject(hdc, gdi::SystemFont());
    SetTextColor(hdc, SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SetBkMode(hdc, TRANSPARENT);
    DWORD ext = GetTextExtent(hdc, w->title.c_str(), INT(w->title.size()));
    int tw = LOWORD(ext), th = HIWORD(ext);
    int avail = c.textRight - c.textLeft;
    int tx = c.textLeft + std::max(0, (avail - tw) / 2);
    int ty = c.bar.top + (kCaptionBar - th) / 2;
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, c.textLeft, c.bar.top, c.textRight, c.bar.bottom);
    TextOut(hdc, tx, ty, w->title.c_str(), INT(w->title.size()));
    if (saved) RestoreDC(hdc, -1);
    if (oldFont) SelectObject(hdc, oldFont);
}

void DrawCaption(HDC hdc, const Wnd* w, bool active) {
    CaptionLayout c = LayoutCaption(w);
    Fill(hdc, c.bar.left, c.bar.top, c.bar.right, c.bar.bottom,
         SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // The line between the caption and the client area.
    Fill(hdc, c.bar.left, c.bar.bottom, c.bar.right, c.bar.bottom + 1, SysColor(COLOR_WINDOWFRAME));
    if (w->style & WS_SYSMENU) DrawSystemMenuBox(hdc, w, c.sysMenu);
    auto pushed = [&](LRESULT hit) { return g_pressed.hwnd == w->hwnd && g_pressed.hit == hit && g_pressed.inside; };
    if (HasBox(w, WS_MINIMIZEBOX)) DrawCaptionBox(hdc, c.minBox, HTMINBUTTON, pushed(HTMINBUTTON));
    if (HasBox(w, WS_MAXIMIZEBOX))
        DrawCaptionBox(hdc, c.maxBox, (w->style & WS_MAXIMIZE) ? 0 : HTMAXBUTTON, pushed(HTMAXBUTTON));
    DrawTitle(hdc, w, c, active);
}

}  // namespace

void DrawNonClient(Wnd* w) {
    Insets in = NonClientInsets(w->style, w->exStyle, IsDialog(w));
    in.top += MenuBarHeight(w);
    if (!in.left && !in.top && !in.right && !in.bottom) return;
    faults::PlatformScope platform;
    HDC hdc = GetDCInternal(w, true);
    if (!hdc) return;
    int cx = w->rcWindow.right - w->rcWindow.left, cy = w->rcWindow.bottom - w->rcWindow.top;
    bool active = w->ncActive;
    if (SizingFrame(w->style, w->exStyle, IsDialog(w)))
        DrawSizingFrame(hdc, cx, cy, active);
    else if (in.left)
        FrameBox(hdc, 0, 0, cx, cy, SysColor(COLOR_WINDOWFRAME));
    if (HasModalFrame(w)) {
        COLORREF band = SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        for (int i = 1; i <= kFrameBand; ++i) FrameBox(hdc, i, i, cx - i, cy - i, band);
        // A lighter line inside the band gives the frame its raised look.
        FrameBox(hdc, kFrameBand + 1, kFrameBand + 1, cx - kFrameBand - 1, cy - kFrameBand - 1,
                 SysColor(COLOR_WINDOWFRAME));
    }
    if (HasCaption(w->style)) DrawCaption(hdc, w, active);
    PaintMenuBar(w, hdc);
    ReleaseDCInternal(hdc);
}

RECT SystemMenuBoxRect(const Wnd* w) {
    RECT r = LayoutCaption(w).sysMenu;
    if (r.right <= r.left) return RECT{};
    OffsetRect(&r, w->rcWindow.left, w->rcWindow.top);
    return r;
}

RECT CaptionBarRect(const Wnd* w) {
    RECT r = LayoutCaption(w).bar;
    if (r.right <= r.left) return RECT{};
    OffsetRect(&r, w->rcWindow.left, w->rcWindow.top);
    return r;
}

namespace {

// Which edge or corner of the sizing frame a point (window coordinates) of
// the frame lies on.
LRESULT SizingHit(const Wnd* w, POINT p) {
    int cx = w->rcWindow.right - w->rcWindow.left, cy = w->rcWindow.bottom - w->rcWindow.top;
    bool left = p.x < kCornerReach, right = p.x >= cx - kCornerReach;
    bool top = p.y < kCornerReach, bottom = p.y >= cy - kCornerReach;
    bool onLeft = p.x < kSizeFrame, onRight = p.x >= cx - kSizeFrame;
    bool onTop = p.y < kSizeFrame, onBottom = p.y >= cy - kSizeFrame;
    if ((onTop || onLeft) && top && left) return HTTOPLEFT;
    if ((onTop || onRight) && top && right) return HTTOPRIGHT;
    if ((onBottom || onLeft) && bottom && left) return HTBOTTOMLEFT;
    if ((onBottom || onRight) && bottom && right) return HTBOTTOMRIGHT;
    if (onLeft) return HTLEFT;
    if (onRight) return HTRIGHT;
    if (onTop) return HTTOP;
    if (onBottom) return HTBOTTOM;
    return HTBORDER;
}

}  // namespace

LRESULT NonClientHitTest(Wnd* w, POINT pt) {
    auto in = [](const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    if (in(w->rcClient, pt)) return HTCLIENT;
    if (!in(w->rcWindow, pt)) return HTNOWHERE;
    CaptionLayout c = LayoutCaption(w);
    POINT local{INT(pt.x - w->rcWindow.left), INT(pt.y - w->rcWindow.top)};
    if (w->style & WS_SYSMENU && in(c.sysMenu, local)) return HTSYSMENU;
    if (HasBox(w, WS_MINIMIZEBOX) && in(c.minBox, local)) return HTMINBUTTON;
    if (HasBox(w, WS_MAXIMIZEBOX) && in(c.maxBox, local)) return HTMAXBUTTON;
    if (HasCaption(w->style) && in(c.bar, local)) return HTCAPTION;
    if (in(MenuBarRect(w), local)) return HTMENU;
    if (SizingFrame(w->style, w->exStyle, IsDialog(w))) return SizingHit(w, local);
    return HTBORDER;
}

bool TrackCaptionBox(Wnd* w, LRESULT hit) {
    HWND hwnd = w->hwnd;
    auto& st = State();
    HWND savedCapture = st.capture;
    PressedBox outer = g_pressed;
    g_pressed = PressedBox{hwnd, hit, true};
    DrawNonClient(w);
    bool chosen = false, done = false;
    while (!done) {
        Wnd* now = FindWnd(hwnd);
        if (!now || now->destroying || !now->Visible()) break;
        st.capture = hwnd;
        MSG msg;
        if (!NextMessage(msg, 0, 0, 0, true, false)) {
            if (!WorkReady()) WaitForWork();
            continue;
        }
        switch (msg.message) {
            case WM_QUIT:
                st.quit = true;
                st.quitCode = int16_t(msg.wParam);
                done = true;
                break;
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP: {
                bool inside = NonClientHitTest(now, msg.pt) == hit;
                if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
                    chosen = inside;
                    done = true;
                    inside = false;
                }
                if (inside != g_pressed.inside) {
                    g_pressed.inside = inside;
                    DrawNonClient(now);
                }
                break;
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (msg.wParam == VK_ESCAPE) done = true;
                break;
            default:
                if (!(msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) &&
                    !(msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
                    DispatchInternal(msg);
                break;
        }
    }
    g_pressed = outer;
    if (st.capture == hwnd) st.capture = FindWnd(savedCapture) && savedCapture != hwnd ? savedCapture : 0;
    if (Wnd* now = FindWnd(hwnd)) DrawNonClient(now);
    return chosen;
}

}  // namespace vt::user
