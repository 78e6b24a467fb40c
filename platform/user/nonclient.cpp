// The non-client area in the Windows 3.1 look: the black border, the thick
// modal frame of dialogs, the caption bar with its centred title and the
// system-menu box; and hit testing of those parts.
#include <algorithm>

#include "platform/gdi/wm.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

constexpr int kBorder = 1;
constexpr int kFrameBand = 3;  // the coloured band of the modal frame
constexpr int kCaptionBar = 18;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

bool ThickFrame(DWORD style, DWORD exStyle, bool dialog) {
    if (exStyle & WS_EX_DLGMODALFRAME) return true;
    if (dialog && (style & DS_MODALFRAME)) return true;
    return (style & WS_DLGFRAME) && !(style & WS_BORDER);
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
};

CaptionLayout LayoutCaption(const Wnd* w) {
    CaptionLayout c;
    if (!HasCaption(w->style)) return c;
    int outer = ThickFrame(w->style, w->exStyle, IsDialog(w)) ? kBorder + kFrameBand + kBorder : kBorder;
    int width = w->rcWindow.right - w->rcWindow.left;
    c.bar = RECT{INT(outer), INT(outer), INT(width - outer), INT(outer + kCaptionBar)};
    if (w->style & WS_SYSMENU)
        c.sysMenu = RECT{c.bar.left, c.bar.top, INT(c.bar.left + kCaptionBar), c.bar.bottom};
    return c;
}

}  // namespace

Insets NonClientInsets(DWORD style, DWORD exStyle, bool dialog) {
    Insets in;
    int edge = 0;
    if (ThickFrame(style, exStyle, dialog))
        edge = kBorder + kFrameBand + kBorder;
    else if (style & WS_BORDER)
        edge = kBorder;
    in.left = in.right = in.top = in.bottom = edge;
    if (HasCaption(style)) in.top += kCaptionBar + 1;
    return in;
}

bool HasModalFrame(const Wnd* w) { return ThickFrame(w->style, w->exStyle, IsDialog(w)); }

void DrawNonClient(Wnd* w) {
    Insets in = NonClientInsets(w->style, w->exStyle, IsDialog(w));
    if (!in.left && !in.top && !in.right && !in.bottom) return;
    faults::PlatformScope platform;
    HDC hdc = GetDCInternal(w, true);
    if (!hdc) return;
    int cx = w->rcWindow.right - w->rcWindow.left, cy = w->rcWindow.bottom - w->rcWindow.top;
    bool active = w->ncActive;
    bool thick = HasModalFrame(w);
    FrameBox(hdc, 0, 0, cx, cy, kBlack);
    if (thick) {
        COLORREF band = SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        for (int i = 1; i <= kFrameBand; ++i) FrameBox(hdc, i, i, cx - i, cy - i, band);
        // A lighter line inside the band gives the frame its raised look.
        FrameBox(hdc, kFrameBand + 1, kFrameBand + 1, cx - kFrameBand - 1, cy - kFrameBand - 1, kBlack);
    }
    if (HasCaption(w->style)) {
        CaptionLayout c = LayoutCaption(w);
        Fill(hdc, c.bar.left, c.bar.top, c.bar.right, c.bar.bottom,
             SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        // The line between the caption and the client area.
        Fill(hdc, c.bar.left, c.bar.bottom, c.bar.right, c.bar.bottom + 1, kBlack);
        int textLeft = c.bar.left;
        if (w->style & WS_SYSMENU) {
            RECT s = c.sysMenu;
            Fill(hdc, s.left, s.top, s.right, s.bottom, kFace);
            Fill(hdc, s.right, s.top, s.right + 1, s.bottom, kBlack);
            // The bar of the system-menu box: white, outlined, with a shadow.
            int bx = s.left + 3, by = s.top + (kCaptionBar - 5) / 2, bw = kCaptionBar - 6, bh = 4;
            Fill(hdc, bx + 1, by + 1, bx + bw + 1, by + bh + 1, kShadow);
            FrameBox(hdc, bx, by, bx + bw, by + bh, kBlack);
            Fill(hdc, bx + 1, by + 1, bx + bw - 1, by + bh - 1, kWhite);
            // While its menu is open the box is shown inverted, as 3.1 did.
            if (SystemMenuOpenFor(w)) PatBlt(hdc, s.left, s.top, s.right - s.left, s.bottom - s.top, DSTINVERT);
            textLeft = s.right + 1;
        }
        if (!w->title.empty()) {
            HGDIOBJ oldFont = SelectObject(hdc, gdi::SystemFont());
            SetTextColor(hdc, SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            SetBkMode(hdc, TRANSPARENT);
            DWORD ext = GetTextExtent(hdc, w->title.c_str(), INT(w->title.size()));
            int tw = LOWORD(ext), th = HIWORD(ext);
            int avail = c.bar.right - textLeft;
            int tx = textLeft + std::max(0, (avail - tw) / 2);
            int ty = c.bar.top + (kCaptionBar - th) / 2;
            IntersectClipRect(hdc, textLeft, c.bar.top, c.bar.right, c.bar.bottom);
            TextOut(hdc, tx, ty, w->title.c_str(), INT(w->title.size()));
            if (oldFont) SelectObject(hdc, oldFont);
        }
    }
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

LRESULT NonClientHitTest(Wnd* w, POINT pt) {
    auto in = [](const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    if (in(w->rcClient, pt)) return HTCLIENT;
    if (!in(w->rcWindow, pt)) return HTNOWHERE;
    CaptionLayout c = LayoutCaption(w);
    POINT local{INT(pt.x - w->rcWindow.left), INT(pt.y - w->rcWindow.top)};
    if (w->style & WS_SYSMENU && in(c.sysMenu, local)) return HTSYSMENU;
    if (HasCaption(w->style) && in(c.bar, local)) return HTCAPTION;
    return HTBORDER;
}

}  // namespace vt::user
