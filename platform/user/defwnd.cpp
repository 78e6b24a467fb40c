// DefWindowProc: what a window does with the messages its procedure leaves.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/user/menubar.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"
#include "platform/user/wnd.h"

namespace vt::user {

LRESULT NonClientHitTest(Wnd* w, POINT pt);
HBRUSH ClassBrush(const WndClass* cls);
HDC BeginPaintInternal(Wnd* w, PAINTSTRUCT* ps);
void EndPaintInternal(Wnd* w, const PAINTSTRUCT* ps);
void MessageBeepInternal(UINT type);

void SetWindowTextInternal(Wnd* w, std::string_view text) {
    w->title.assign(text.data(), text.size());
    if ((w->style & WS_CAPTION) == WS_CAPTION && ReallyVisible(w)) DrawNonClient(w);
}

namespace {

// Alt pressed and released alone, or F10: the menu bar's first title lights.
// Cleared by any other key between the press and the release.
int g_menuKey = 0;

// The keyboard's way into a window's menu bar: Alt or F10 alone (`ch` 0)
// lights its first title, Alt+letter drops the title with that mnemonic
// (a letter of no title beeps).
LRESULT KeyMenu(Wnd* w, WORD ch) {
    if (w->Child() || !GetMenu(w->hwnd)) return 0;
    if (ch == 0) {
        TrackMenuBar(w, -1, false);
        return 0;
    }
    int item = MenuBarMnemonic(w, ch);
    if (item >= 0)
        TrackMenuBar(w, item, false);
    else
        MessageBeepInternal(0);
    return 0;
}

// Maximize: the window fills the screen, its frame beyond the edges, as on
// 3.1; Restore brings it back to where it was.
void Maximize(Wnd* w) {
    if (w->Child() || !(w->style & WS_MAXIMIZEBOX) || (w->style & WS_MAXIMIZE)) return;
    w->rcRestore = w->rcWindow;
    w->style |= WS_MAXIMIZE;
    Insets in = NonClientInsets(w->style, w->exStyle, IsDialog(w));
    MoveWindowInternal(w, -in.left, -in.left, gdi::ScreenWidth() + 2 * in.left, gdi::ScreenHeight() + 2 * in.left,
                       true);
}

// Minimize: the window goes from the screen until it is restored (this
// system has no desktop icons to leave in its place).
void Minimize(Wnd* w) {
    if (w->Child() || !(w->style & WS_MINIMIZEBOX) || (w->style & WS_MINIMIZE)) return;
    w->style |= WS_MINIMIZE;
    ShowWindowInternal(w, false, false);
}

void Restore(Wnd* w) {
    if (w->style & WS_MINIMIZE) {
        w->style &= ~WS_MINIMIZE;
        ShowWindowInternal(w, true, true);
        return;
    }
    if (!(w->style & WS_MAXIMIZE)) return;
    w->style &= ~WS_MAXIMIZE;
    RECT r = w->rcRestore;
    MoveWindowInternal(w, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
}

// What the system menu's commands do.  The choice is posted, as 3.1's menus
// did, so that the window's procedure sees WM_SYSCOMMAND from its own queue.
LRESULT SysCommand(Wnd* w, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = w->hwnd;
    switch (wParam & 0xFFF0) {
        case SC_CLOSE: PostMessageInternal(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MAXIMIZE: Maximize(w); return 0;
        case SC_MINIMIZE: Minimize(w); return 0;
        case SC_RESTORE: Restore(w); return 0;
        case SC_MOVE:
            MoveLoop(w, (wParam & 0x000F) == HTCAPTION,
                     POINT{INT(int16_t(LOWORD(lParam))), INT(int16_t(HIWORD(lParam)))});
            return 0;
        case SC_SIZE:
            // A press on the sizing frame (the edge or corner it took), or
            // the system menu's Size (the keyboard).
            SizeLoop(w, (wParam & 0x000F) ? LRESULT(HTLEFT + (wParam & 0x000F) - 1) : LRESULT(HTNOWHERE),
                     POINT{INT(int16_t(LOWORD(lParam))), INT(int16_t(HIWORD(lParam)))});
            return 0;
        case SC_MOUSEMENU:
            // A press on the menu bar: its title's menu drops.
            if ((wParam & 0x000F) == HTMENU) {
                POINT pt{INT(int16_t(LOWORD(lParam))), INT(int16_t(HIWORD(lParam)))};
                int item = MenuBarItemAt(w, pt);
                if (item >= 0) TrackMenuBar(w, item, true);
                return 0;
            }
            [[fallthrough]];
        case SC_KEYMENU: {
            if ((wParam & 0xFFF0) == SC_KEYMENU && LOWORD(lParam) != ' ') return KeyMenu(w, LOWORD(lParam));
            if (w->Child() || !(w->style & WS_SYSMENU)) return 0;
            UINT cmd = TrackSystemMenu(w, (wParam & 0xFFF0) == SC_MOUSEMENU);
            if (cmd && FindWnd(hwnd)) PostMessageInternal(hwnd, WM_SYSCOMMAND, cmd, 0);
            return 0;
        }
        default: return 0;  // no task list: nothing to do
    }
}

}  // namespace

LRESULT DefWindowProcInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    faults::PlatformScope platform;
    switch (msg) {
        case WM_NCCREATE: {
            if (auto* cs = static_cast<const CREATESTRUCT*>(LParamToPointer(lParam)); cs && cs->lpszName &&
                                                                                    !IS_INTRESOURCE(cs->lpszName))
                w->title = cs->lpszName;
            return TRUE;
        }
        case WM_NCHITTEST: return NonClientHitTest(w, POINT{INT(int16_t(LOWORD(lParam))), INT(int16_t(HIWORD(lParam)))});
        case WM_NCPAINT: DrawNonClient(w); return 0;
        case WM_NCACTIVATE:
            w->ncActive = wParam != 0;
            if (ReallyVisible(w)) DrawNonClient(w);
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (BeginPaintInternal(w, &ps)) EndPaintInternal(FindWnd(hwnd), &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH hbr = ClassBrush(w->cls);
            if (!hbr) return 0;
            RECT rc{};
            GetClipBox(HDC(wParam), &rc);
            FillWithBrush(HDC(wParam), rc, hbr);
            return 1;
        }
        case WM_CTLCOLOR: {
            HDC hdc = HDC(wParam);
            int type = HIWORD(lParam);
            if (type == CTLCOLOR_SCROLLBAR) {
                SetBkColor(hdc, RGB(255, 255, 255));
                SetTextColor(hdc, RGB(0, 0, 0));
                return LRESULT(SysColorBrush(COLOR_SCROLLBAR));
            }
            SetTextColor(hdc, SysColor(COLOR_WINDOWTEXT));
            SetBkColor(hdc, SysColor(COLOR_WINDOW));
            return LRESULT(SysColorBrush(COLOR_WINDOW));
        }
        case WM_CLOSE: DestroyWindowInternal(hwnd); return 0;
        case WM_SYSCOMMAND: return SysCommand(w, wParam, lParam);
        case WM_NCLBUTTONDOWN:
            // The box opens the system menu, the minimize and maximize boxes
            // do what they show; the caption moves the window.
            if (wParam == HTMENU)
                SendMessageInternal(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
            else if (wParam == HTSYSMENU && (w->style & WS_SYSMENU))
                SendMessageInternal(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lParam);
            else if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
                if (!TrackCaptionBox(w, LRESULT(wParam)) || !FindWnd(hwnd)) return 0;
                WPARAM cmd = wParam == HTMINBUTTON ? SC_MINIMIZE : (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
                SendMessageInternal(hwnd, WM_SYSCOMMAND, cmd, lParam);
            }
            else if (wParam == HTCAPTION && !w->Child() && !(w->style & WS_MAXIMIZE))
                SendMessageInternal(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT && !w->Child() && (w->style & WS_THICKFRAME) &&
                     !(w->style & WS_MAXIMIZE))
                SendMessageInternal(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + 1), lParam);
            return 0;
        case WM_NCLBUTTONDBLCLK:
            if (wParam == HTSYSMENU && (w->style & WS_SYSMENU))
                SendMessageInternal(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return 0;
        case WM_SYSCHAR: {
            // Alt+Space: the system menu of the window's top-level window;
            // Alt+letter: its menu bar.
            Wnd* top = TopLevel(w);
            if (!top || top == Desktop()) return 0;
            if (wParam == ' ') {
                if (top->style & WS_SYSMENU) SendMessageInternal(top->hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            } else if (top->menu && wParam > ' ' && (lParam & (LPARAM(1) << 29))) {
                SendMessageInternal(top->hwnd, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam & 0xFF));
            }
            return 0;
        }
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the window as its system menu would.
            if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29))) {
                Wnd* top = TopLevel(w);
                if (top && (top->style & WS_SYSMENU)) SendMessageInternal(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            if (!(lParam & (LPARAM(1) << 30))) g_menuKey = (wParam == VK_MENU || wParam == VK_F10) ? int(wParam) : 0;
            return 0;
        case WM_SYSKEYUP:
        case WM_KEYUP:
            if (g_menuKey && int(wParam) == g_menuKey) {
                g_menuKey = 0;
                Wnd* top = TopLevel(w);
                if (top && top != Desktop() && top->menu)
                    SendMessageInternal(top->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_KEYDOWN:
            g_menuKey = 0;
            return 0;
        case WM_SETCURSOR: {
            if (w->Child() && w->parent &&
                SendMessageInternal(w->parent->hwnd, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            int hit = int16_t(LOWORD(lParam));
            if (hit == HTCLIENT) {
                if (w->cls->hCursor) State().hCursor = w->cls->hCursor;
                return FALSE;
            }
            State().hCursor = HCURSOR(32512);  // the arrow over frames
            return FALSE;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !IsDescendant(FindWnd(FocusWindow()), w)) SetFocusInternal(hwnd);
            return 0;
        case WM_SETTEXT: {
            auto* text = static_cast<const char*>(LParamToPointer(lParam));
            SetWindowTextInternal(w, text ? text : "");
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buf = static_cast<char*>(LParamToPointer(lParam));
            if (!buf || wParam == 0) return 0;
            size_t n = std::min(w->title.size(), size_t(wParam) - 1);
            std::memcpy(buf, w->title.data(), n);
            buf[n] = '\0';
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->title.size());
        case WM_SETFONT: w->font = HFONT(wParam); return 0;
        case WM_GETFONT: return LRESULT(w->font);
        case WM_QUERYENDSESSION: return TRUE;
        default: return 0;
    }
}

}  // namespace vt::user

using namespace vt::user;

LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    VT_USER_ENTRY("DefWindowProc", 0);
    return DefWindowProcInternal(hwnd, uMsg, wParam, lParam);
}
