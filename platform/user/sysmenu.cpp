// The system menu in the Windows 3.1 look: a popup with a black frame and a
// shadow below the system-menu box, the System font, the highlight in the
// system highlight colour, mnemonics underlined and accelerators in a column
// at the right.  It is tracked in a loop of its own, as 3.1's menus were:
// keys and the mouse go to the menu, every other message goes on as usual.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/user/controls/ctlcommon.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/inspect.h"
#include "platform/user/menubar.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"

namespace vt::user {

namespace {

constexpr const char* kMenuClass = "#32768";
constexpr int kCheckMargin = 14;  // the left margin, where check marks would go
constexpr int kRightMargin = 14;
constexpr int kAccelGap = 16;     // between the longest text and the accelerators
constexpr int kSeparatorHeight = 8;
constexpr int kShadow = 2;
constexpr uint32_t kDoubleClickMs = 500;

// The one menu being tracked (menus do not nest).
struct MenuTrack {
    bool active = false;
    HWND owner = 0;     // the window whose menu it is
    HWND popup = 0;
    PopupRequest request;
    std::vector<SysMenuItem> items;
    std::vector<RECT> rows;  // client coordinates of each item
    int accelX = 0;          // where the accelerator column starts
    int highlight = -1;
    bool cancelled = false;  // a modal loop started above the menu
    RECT shadowRight{}, shadowBottom{};  // screen coordinates
};
MenuTrack g_menu;

bool CloseAllowed(const Wnd* w) {
    // A message box closes only when it has a Cancel button or is a lone OK.
    if (!w->dlg || !w->dlg->msgBox) return true;
    const auto& b = w->dlg->mbButtons;
    return std::find(b.begin(), b.end(), IDCANCEL) != b.end() || (b.size() == 1 && b[0] == IDOK);
}

int ItemHeight(HDC hdc) { return ctl::LineHeight(hdc) + 3; }

// Sizes the popup to its items and places each row.
POINT LayOut(HDC hdc) {
    int textW = 0, accelW = 0, y = 1;
    int h = ItemHeight(hdc);
    g_menu.rows.clear();
    for (const SysMenuItem& it : g_menu.items) {
        if (!it.cmd) {
            g_menu.rows.push_back(ctl::Rect(1, y, 0, y + kSeparatorHeight));
            y += kSeparatorHeight;
            continue;
        }
        textW = std::max<int>(textW, ctl::MeasureLabel(hdc, it.text, true).x);
        if (!it.accel.empty()) accelW = std::max<int>(accelW, ctl::MeasureLabel(hdc, it.accel, false).x);
        g_menu.rows.push_back(ctl::Rect(1, y, 0, y + h));
        y += h;
    }
    int width = 1 + kCheckMargin + textW + (accelW ? kAccelGap + accelW : 0) + kRightMargin + 1;
    g_menu.accelX = 1 + kCheckMargin + textW + kAccelGap;
    for (RECT& r : g_menu.rows) r.right = INT(width - 1);
    return POINT{INT(width), INT(y + 1)};
}

void PaintMenu(HWND hwnd, HDC hdc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    ctl::Frame(hdc, rc, SysColor(COLOR_WINDOWFRAME));
    HGDIOBJ oldFont = SelectObject(hdc, gdi::SystemFont());
    for (size_t i = 0; i < g_menu.items.size() && i < g_menu.rows.size(); ++i) {
        const SysMenuItem& it = g_menu.items[i];
        RECT row = g_menu.rows[i];
        if (!it.cmd) {
            ctl::Fill(hdc, row, SysColor(COLOR_MENU));
            int mid = row.top + kSeparatorHeight / 2 - 1;
            ctl::Fill(hdc, row.left, mid, row.right, mid + 1, SysColor(COLOR_MENUTEXT));
            continue;
        }
        bool lit = int(i) == g_menu.highlight;
        ctl::Fill(hdc, row, SysColor(lit ? COLOR_HIGHLIGHT : COLOR_MENU));
        SetTextColor(hdc, it.grey ? SysColor(COLOR_GRAYTEXT) : SysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        RECT text = ctl::Rect(row.left + kCheckMargin, row.top, row.right, row.bottom);
        ctl::DrawLabel(hdc, text, it.text, ctl::kAlignLeft | ctl::kVCenter);
        if (!it.accel.empty()) {
            RECT acc = ctl::Rect(g_menu.accelX, row.top, row.right, row.bottom);
            ctl::DrawLabel(hdc, acc, it.accel, ctl::kAlignLeft | ctl::kVCenter | ctl::kNoPrefix);
        }
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            faults::PlatformScope platform;
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (!hdc) return 0;
            if (g_menu.active && g_menu.popup == hwnd) PaintMenu(hwnd, hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcInternal(hwnd, msg, wParam, lParam);
    }
}

// The shadow lies outside the popup, on whatever is beneath it, so it is
// drawn again after anything beneath has painted.
void DrawShadow() {
    if (!g_menu.active) return;
    faults::PlatformScope platform;
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return;
    COLORREF cr = SysColor(COLOR_BTNSHADOW);
    for (const RECT& r : {g_menu.shadowRight, g_menu.shadowBottom}) ctl::Fill(hdc, r, cr);
    gdi::DestroyScreenDC(hdc);
}

void SetHighlight(int index) {
    if (index == g_menu.highlight) return;
    g_menu.highlight = index;
    if (Wnd* p = FindWnd(g_menu.popup)) InvalidateInternal(p, VisibleRegion(p, false), false, false);
}

int ItemAt(POINT screen) {
    Wnd* p = FindWnd(g_menu.popup);
    if (!p) return -1;
    POINT c{INT(screen.x - p->rcClient.left), INT(screen.y - p->rcClient.top)};
    for (size_t i = 0; i < g_menu.rows.size(); ++i)
        if (PtInRect(&g_menu.rows[i], c)) return g_menu.items[i].cmd ? int(i) : -1;
    return -1;
}

bool InPopup(POINT screen) {
    Wnd* p = FindWnd(g_menu.popup);
    return p && PtInRect(&p->rcWindow, screen);
}

// The next item up or down from the highlight, separators skipped; grey items
// can be highlighted, as in 3.1, but not chosen.
int NextItem(int from, int step) {
    int n = int(g_menu.items.size());
    if (!n) return -1;
    int i = from < 0 ? (step > 0 ? -1 : n) : from;
    for (int k = 0; k < n; ++k) {
        i = (i + step + n) % n;
        if (g_menu.items[size_t(i)].cmd) return i;
    }
    return -1;
}

int MnemonicItem(int vk) {
    for (size_t i = 0; i < g_menu.items.size(); ++i) {
        ctl::Label l = ctl::ParseLabel(g_menu.items[i].text, true);
        if (l.mnemonic < 0 || size_t(l.mnemonic) >= l.text.size()) continue;
        if (std::toupper(static_cast<unsigned char>(l.text[size_t(l.mnemonic)])) == vk) return int(i);
    }
    return -1;
}

struct Outcome {
    bool done = false;
    PopupResult result;
};

void Choose(Outcome& o, int index) {
    if (index < 0 || g_menu.items[size_t(index)].grey) return;
    o.done = true;
    o.result.cmd = g_menu.items[size_t(index)].cmd;
}

void OnKey(Outcome& o, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
    int vk = int(msg.wParam);
    switch (vk) {
        case VK_UP: SetHighlight(NextItem(g_menu.highlight, -1)); return;
        case VK_DOWN: SetHighlight(NextItem(g_menu.highlight, 1)); return;
        case VK_HOME: SetHighlight(NextItem(-1, 1)); return;
        case VK_END: SetHighlight(NextItem(-1, -1)); return;
        case VK_RETURN: Choose(o, g_menu.highlight); return;
        case VK_ESCAPE:
            o.done = true;
            o.result.escaped = true;
            return;
        case VK_LEFT:
        case VK_RIGHT:
            // A menu bar's popup gives way to its neighbour.
            if (g_menu.request.barItemAt) {
                o.done = true;
                o.result.step = vk == VK_LEFT ? -1 : 1;
            }
            return;
        case VK_MENU:
        case VK_F10:
            // A new press of Alt leaves the menu; the Alt of Alt+Space repeats.
            if (!(msg.lParam & (LPARAM(1) << 30))) o.done = true;
            return;
        default: break;
    }
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        int i = MnemonicItem(vk);
        if (i >= 0) {
            SetHighlight(i);
            Choose(o, i);
        }
    }
}

struct MouseTrack {
    bool mouseOpened = false;
    uint32_t openedAt = 0;
    POINT openedPt{};
    bool buttonDown = false;
};

// The menu bar's item under the pointer, when this popup drops from a bar.
int BarItemAt(POINT pt) { return g_menu.request.barItemAt ? g_menu.request.barItemAt(pt) : -1; }

void SwitchTo(Outcome& o, const MouseTrack& t, int item) {
    o.done = true;
    o.result.switchTo = item;
    o.result.buttonDown = t.buttonDown;
}

void OnMouse(Outcome& o, MouseTrack& t, const MSG& msg, Wnd* owner) {
    POINT pt = msg.pt;
    bool onAnchor = PtInRect(&g_menu.request.anchor, pt) != 0;
    int bar = BarItemAt(pt);
    switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            if (InPopup(pt))
                SetHighlight(ItemAt(pt));
            else if (bar >= 0 && bar != g_menu.request.barIndex)
                SwitchTo(o, t, bar);  // the pointer moved on to another title
            else if (t.buttonDown)
                SetHighlight(-1);
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            if (InPopup(pt)) {
                t.buttonDown = true;
                SetHighlight(ItemAt(pt));
                return;
            }
            // A second click on the box soon after the one that opened the
            // menu is a double click: it closes the window.
            if (g_menu.request.system && onAnchor && t.mouseOpened && msg.message != WM_RBUTTONDOWN &&
                msg.message != WM_NCRBUTTONDOWN && uint32_t(msg.time) - t.openedAt <= kDoubleClickMs &&
                std::abs(pt.x - t.openedPt.x) <= 4 && std::abs(pt.y - t.openedPt.y) <= 4) {
                o.done = true;
                o.result.cmd = CloseAllowed(owner) ? SC_CLOSE : 0;
                return;
            }
            // A press on another title of the bar opens its menu; on the open
            // menu's own title, or anywhere else, it closes the menu.
            if (bar >= 0 && bar != g_menu.request.barIndex) {
                t.buttonDown = true;
                return SwitchTo(o, t, bar);
            }
            o.done = true;
            return;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
            t.buttonDown = false;
            if (InPopup(pt)) return Choose(o, ItemAt(pt));
            // The release of the press that opened the menu leaves it open.
            if (!onAnchor) o.done = true;
            return;
        default: return;
    }
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }
bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool OwnerGone(HWND owner) {
    Wnd* w = FindWnd(owner);
    return !w || w->destroying || !w->Visible() || (w->dlg && w->dlg->ended);
}

HWND CreatePopup(Wnd* w) {
    faults::PlatformScope platform;
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return 0;
    HGDIOBJ old = SelectObject(hdc, gdi::SystemFont());
    POINT size = LayOut(hdc);
    if (old) SelectObject(hdc, old);
    gdi::DestroyScreenDC(hdc);
    // Where it was asked for, kept on the screen with its shadow; above the
    // anchor when there is no room below.
    int x = g_menu.request.at.x, y = g_menu.request.at.y;
    int sw = gdi::ScreenWidth(), sh = gdi::ScreenHeight();
    x = std::max(0, std::min(x, sw - size.x - kShadow));
    if (y + size.y + kShadow > sh) y = std::max(0, g_menu.request.anchor.top - size.y);
    HWND popup = CreateWindowInternal(WS_EX_TOPMOST, kMenuClass, "", WS_POPUP, x, y, size.x, size.y, w->hwnd, 0,
                                      0, nullptr);
    g_menu.shadowRight = ctl::Rect(x + size.x, y + kShadow, x + size.x + kShadow, y + size.y + kShadow);
    g_menu.shadowBottom = ctl::Rect(x + kShadow, y + size.y, x + size.x, y + size.y + kShadow);
    return popup;
}

PopupResult RunMenuLoop(Wnd* w, MouseTrack& t) {
    HWND owner = w->hwnd;
    Outcome o;
    while (!o.done) {
        if (!FindWnd(g_menu.popup)) break;
        MSG msg;
        if (!NextMenuInput(msg, owner, g_menu.popup, g_menu.cancelled, DrawShadow)) break;
        if (IsKeyMessage(msg.message)) {
            OnKey(o, msg);
        } else if (Wnd* ow = FindWnd(owner)) {
            OnMouse(o, t, msg, ow);
        }
    }
    return g_menu.cancelled || !o.done ? PopupResult{} : o.result;
}

}  // namespace

std::vector<SysMenuItem> SystemMenuItems(const Wnd* w) {
    std::vector<SysMenuItem> items;
    bool close = CloseAllowed(w);
    if (HasModalFrame(w)) {
        items = {{"&Move", "", SC_MOVE, false},
                 {"&Close", "Alt+F4", SC_CLOSE, !close},
                 {"", "", 0, false},
                 {"S&witch To...", "Ctrl+Esc", SC_TASKLIST, true}};
    } else {
        // A top-level window's boxes decide what it can become.
        bool top = !(w->style & WS_CHILD), zoomed = (w->style & WS_MAXIMIZE) != 0;
        items = {{"&Restore", "", SC_RESTORE, !zoomed},
                 {"&Move", "", SC_MOVE, zoomed},
                 {"&Size", "", SC_SIZE, !(w->style & WS_THICKFRAME) || zoomed},
                 {"Mi&nimize", "", SC_MINIMIZE, !(top && (w->style & WS_MINIMIZEBOX))},
                 {"Ma&ximize", "", SC_MAXIMIZE, !(top && (w->style & WS_MAXIMIZEBOX)) || zoomed},
                 {"", "", 0, false},
                 {"&Close", "Alt+F4", SC_CLOSE, !close},
                 {"", "", 0, false},
                 {"S&witch To...", "Ctrl+Esc", SC_TASKLIST, true}};
    }
    return items;
}

bool IsMenuWindow(const Wnd* w) { return w && w->cls && w->cls->system && SameClassName(w->cls->name, kMenuClass); }

bool SystemMenuOpenFor(const Wnd* w) {
    return w && g_menu.active && !g_menu.cancelled && g_menu.request.system && g_menu.owner == w->hwnd;
}

void CancelMenu() {
    CancelMenuBar();
    if (!g_menu.active || g_menu.cancelled) return;
    g_menu.cancelled = true;
    auto& st = State();
    if (st.capture == g_menu.popup) st.capture = 0;
    if (Wnd* p = FindWnd(g_menu.popup)) ShowWindowInternal(p, false, false);
    if (Wnd* o = FindWnd(g_menu.owner); o && ReallyVisible(o)) DrawNonClient(o);
}

bool NextMenuInput(MSG& msg, HWND owner, HWND capture, const bool& cancelled, void (*idle)()) {
    auto& st = State();
    for (;;) {
        if (cancelled || OwnerGone(owner)) return false;
        if (st.capture != capture) st.capture = capture;
        if (!NextMessage(msg, 0, 0, 0, true, false)) {
            if (cancelled || OwnerGone(owner)) return false;
            if (!WorkReady()) {
                if (idle) idle();
                WaitForWork();
            }
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The quit stays for the task's own loop.
            st.quit = true;
            st.quitCode = int16_t(msg.wParam);
            return false;
        }
        if (IsKeyMessage(msg.message) || IsMouseMessage(msg.message)) return true;
        DispatchInternal(msg);
    }
}

PopupResult TrackPopup(Wnd* w, PopupRequest request) {
    if (!w || g_menu.active) return PopupResult{};
    auto& st = State();
    HWND owner = w->hwnd;
    g_menu = MenuTrack{};
    g_menu.active = true;
    g_menu.owner = owner;
    g_menu.items = std::move(request.items);
    g_menu.request = std::move(request);
    g_menu.popup = CreatePopup(w);
    Wnd* p = FindWnd(g_menu.popup);
    if (!p) {
        g_menu = MenuTrack{};
        return PopupResult{};
    }
    MouseTrack t;
    t.mouseOpened = g_menu.request.mouse;
    t.openedAt = Now();
    t.openedPt = CursorPos();
    t.buttonDown = g_menu.request.buttonDown;
    g_menu.highlight = g_menu.request.highlight;
    HWND savedCapture = st.capture;
    HCURSOR savedCursor = st.hCursor;
    st.capture = g_menu.popup;
    st.hCursor = HCURSOR(32512);
    if (Wnd* o = FindWnd(owner)) DrawNonClient(o);
    ShowWindowInternal(p, true, false);
    PopupResult result = RunMenuLoop(w, t);

    gdi::Region shadow(gdi::IntRect{g_menu.shadowRight.left, g_menu.shadowRight.top, g_menu.shadowRight.right,
                                    g_menu.shadowRight.bottom});
    shadow.Union(gdi::IntRect{g_menu.shadowBottom.left, g_menu.shadowBottom.top, g_menu.shadowBottom.right,
                              g_menu.shadowBottom.bottom});
    HWND popup = g_menu.popup;
    g_menu = MenuTrack{};
    if (st.capture == popup || st.capture == 0) st.capture = FindWnd(savedCapture) ? savedCapture : 0;
    st.hCursor = savedCursor;
    if (FindWnd(popup)) DestroyWindowInternal(popup);
    InvalidateScreenArea(shadow);
    if (Wnd* o = FindWnd(owner); o && ReallyVisible(o)) DrawNonClient(o);
    return result;
}

UINT TrackSystemMenu(Wnd* w, bool mouse) {
    if (!w || g_menu.active || w->Child() || !(w->style & WS_SYSMENU)) return 0;
    PopupRequest request;
    request.items = SystemMenuItems(w);
    // Below the box, its top edge on the caption's bottom line.
    request.anchor = SystemMenuBoxRect(w);
    request.at = POINT{INT(request.anchor.left - 1), CaptionBarRect(w).bottom};
    request.mouse = request.buttonDown = mouse;
    request.system = true;
    request.highlight = mouse ? -1 : 0;
    return TrackPopup(w, std::move(request)).cmd;
}

std::vector<SysMenuItemInfo> SystemMenuOf(HWND hwnd) {
    std::vector<SysMenuItemInfo> out;
    Wnd* w = FindWnd(hwnd);
    if (!w || w->Child() || !(w->style & WS_SYSMENU)) return out;
    for (const SysMenuItem& it : SystemMenuItems(w)) out.push_back(SysMenuItemInfo{it.text, it.accel, it.cmd, it.grey});
    return out;
}

bool IsSystemMenuOpen(HWND hwnd) { return SystemMenuOpenFor(FindWnd(hwnd)); }

RECT SystemMenuItemRect(int index) {
    Wnd* p = FindWnd(g_menu.popup);
    if (!g_menu.active || !p || index < 0 || size_t(index) >= g_menu.rows.size()) return RECT{};
    RECT r = g_menu.rows[size_t(index)];
    OffsetRect(&r, p->rcClient.left, p->rcClient.top);
    return r;
}

void RegisterMenuClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuWndProc;
    wc.hCursor = HCURSOR(32512);
    wc.lpszClassName = kMenuClass;
    RegisterSystemClass(wc);
}

}  // namespace vt::user
