// Input: the host's events become WM_KEY*, WM_CHAR and mouse messages for
// the focus, capture or pointed-at window, honouring disabled, modal and
// system-modal windows; the key state; TranslateMessage's US layout.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/base/host.h"
#include "platform/user/layout.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"
#include "platform/user/wnd.h"

namespace vt::user {

Wnd* WindowAt(POINT pt);
LRESULT NonClientHitTest(Wnd* w, POINT pt);
void MessageBeepInternal(UINT type);

bool KeyDown(int vk) { return vk >= 0 && vk < 256 && State().keys[size_t(vk)]; }
// Sets a key both as it is now and as the program last saw it (for the
// platform's own tests of controls that read GetKeyState).
void SetKeyDown(int vk, bool down) {
    if (vk >= 0 && vk < 256) State().keys[size_t(vk)] = State().syncKeys[size_t(vk)] = down;
}
bool KeyDownSync(int vk) { return vk >= 0 && vk < 256 && State().syncKeys[size_t(vk)]; }
POINT CursorPos() { return State().cursor; }
HCURSOR CurrentCursor() { return State().hCursor; }

namespace {

// The bits of a key message's lParam above the repeat count and scan code.
constexpr LPARAM kContextCode = LPARAM(1) << 29;       // Alt is down
constexpr LPARAM kPreviousKeyState = LPARAM(1) << 30;  // the key was down before
constexpr LPARAM kTransitionState = LPARAM(1) << 31;   // the key is being released

// Windows' default double click: a second press within 500 ms (the default
// of GetDoubleClickTime) and 2 pixels of the first.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 2;

// Whether input may reach `w` while a system-modal window is up: only that
// window, its children and the windows it owns take input.
bool AllowedBySysModal(Wnd* w) {
    Wnd* sys = FindWnd(State().sysModal);
    if (!sys) return true;
    Wnd* top = TopLevel(w);
    return top && IsOwnedBy(top, sys);
}

bool EnabledChain(const Wnd* w) {
    for (; w; w = w->parent)
        if (w->style & WS_DISABLED) return false;
    return true;
}

WPARAM MouseKeys() {
    WPARAM k = 0;
    auto& st = State();
    if (st.buttonDown[0]) k |= MK_LBUTTON;
    if (st.buttonDown[1]) k |= MK_RBUTTON;
    if (st.buttonDown[2]) k |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT)) k |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

// A rough scan code for lParam bits 16..23 (the program never reads it).
LPARAM ScanBits(int vk) { return LPARAM(vk & 0xFF) << 16; }

void Key(int vk, bool down) {
    auto& st = State();
    bool prev = KeyDown(vk);
    bool alt = KeyDown(VK_MENU);
    if (down && vk == VK_CAPITAL && !prev) st.capsLock = !st.capsLock;
    if (vk >= 0 && vk < 256) st.keys[size_t(vk)] = down;
    Wnd* target = FindWnd(st.focus);
    bool noFocus = !target;
    if (!target) target = FindWnd(st.active);
    if (!target || !AllowedBySysModal(target)) return;
    bool sys = noFocus || (alt && !KeyDown(VK_CONTROL)) || vk == VK_F10 || vk == VK_MENU;
    if (!down && vk == VK_MENU) sys = true;
    LPARAM lp = 1 | ScanBits(vk);
    if (alt) lp |= kContextCode;
    if (prev) lp |= kPreviousKeyState;
    if (!down) lp |= kPreviousKeyState | kTransitionState;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostInputMessage(MakeMsg(target->hwnd, msg, WPARAM(vk), lp));
}

void Mouse(const host::InputEvent& ev) {
    auto& st = State();
    POINT pt{ev.x, ev.y};
    st.cursor = pt;
    bool isDown = ev.type == host::InputEvent::Type::ButtonDown;
    bool isUp = ev.type == host::InputEvent::Type::ButtonUp;
    int b = std::min<int>(ev.button, 2);
    if (isDown) st.buttonDown[b] = true;
    if (isUp) st.buttonDown[b] = false;

    Wnd* target = FindWnd(st.capture);
    LRESULT hit = HTCLIENT;
    if (!target) {
        target = WindowAt(pt);
        if (!target) return;
        if (target == Desktop() && st.sysModal == 0) {
            // The desktop takes no part in the program's input.
            return;
        }
        if (target != Desktop())
            hit = SendMessageInternal(target->hwnd, WM_NCHITTEST, 0, MAKELONG(pt.x, pt.y));
        if ((target = FindWnd(target->hwnd)) == nullptr) return;
    }
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (target == Desktop() || !AllowedBySysModal(target)) {
        if (isDown) MessageBeepInternal(0);
        return;
    }
    if (!EnabledChain(target)) {
        // Input to a disabled window goes nowhere; a click on a window that
        // a modal loop disabled beeps.
        if (isDown && DisabledByModal(TopLevel(target))) MessageBeepInternal(0);
        return;
    }
    HWND hwnd = target->hwnd;
    UINT msg = isDown ? kDown[b] : isUp ? kUp[b] : WM_MOUSEMOVE;
    if (!st.capture) {
        SendMessageInternal(hwnd, WM_SETCURSOR, hwnd, MAKELONG(WORD(hit), msg));
        if ((target = FindWnd(hwnd)) == nullptr) return;
    }
    if (isDown) {
        Wnd* top = TopLevel(target);
        if (top && top->hwnd != st.active && top != Desktop() && !IsMenuWindow(top)) {
            ActivateWindowInternal(top, WA_CLICKACTIVE);
            if ((target = FindWnd(hwnd)) == nullptr) return;
        }
    }
    if (hit == HTCLIENT) {
        // A second press soon after the first, near it, is a double click
        // for classes that ask for them.
        if (isDown && (target->cls->style & CS_DBLCLKS)) {
            uint32_t now = Now();
            if (target->lastClickMsg == msg && now - target->lastClickTime <= kDoubleClickMs &&
                std::abs(pt.x - target->lastClick.x) <= kDoubleClickSlop &&
                std::abs(pt.y - target->lastClick.y) <= kDoubleClickSlop) {
                msg = msg + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
                target->lastClickMsg = 0;
            } else {
                target->lastClickMsg = msg;
                target->lastClickTime = now;
                target->lastClick = pt;
            }
        }
        LPARAM lp = MAKELONG(WORD(pt.x - target->rcClient.left), WORD(pt.y - target->rcClient.top));
        PostInputMessage(MakeMsg(hwnd, msg, MouseKeys(), lp));
    } else if (hit != HTNOWHERE && hit != HTTRANSPARENT && hit != HTERROR) {
        UINT nc = msg == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        PostInputMessage(MakeMsg(hwnd, nc, WPARAM(hit), MAKELONG(pt.x, pt.y)));
    }
}

}  // namespace

void HandleInputEvent(const host::InputEvent& ev) {
    auto& st = State();
    using T = host::InputEvent::Type;
    switch (ev.type) {
        case T::KeyDown: Key(ev.vk, true); break;
        case T::KeyUp: Key(ev.vk, false); break;
        case T::Char: {
            Wnd* target = FindWnd(st.focus);
            if (!target) target = FindWnd(st.active);
            if (target && AllowedBySysModal(target))
                PostInputMessage(MakeMsg(target->hwnd, WM_CHAR, WPARAM(ev.ch), 1));
            break;
        }
        case T::MouseMove:
        case T::ButtonDown:
        case T::ButtonUp: Mouse(ev); break;
        case T::Close:
            // The desktop's close request is a press of Escape, so that it
            // goes through the program's own close handling; a system-modal
            // window keeps it out.
            if (st.sysModal) break;
            Key(VK_ESCAPE, true);
            Key(VK_ESCAPE, false);
            break;
        case T::EndSession: EndSession(ev.signal); break;
        case T::None: break;
    }
}

void PollHostInput() {
    host::Host* h = host::Current();
    if (!h) return;
    host::InputEvent ev;
    while (h->Poll(ev)) HandleInputEvent(ev);
}

bool TranslateInternal(const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    // The keys as they were when this message was made, not as they are now.
    auto& st = State();
    auto down = [&](int vk) { return st.syncKeys[size_t(vk)]; };
    int ch = KeyToChar(m.wParam, down(VK_SHIFT), st.syncCapsLock, down(VK_CONTROL) && !down(VK_MENU));
    if (!ch) return false;
    UINT msg = m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    MSG c = m;
    c.message = msg;
    c.wParam = WPARAM(ch);
    State().posted.push_front(c);
    return true;
}

}  // namespace vt::user

using namespace vt::user;

BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg) {
    VT_USER_ENTRY("TranslateMessage", FALSE);
    if (!lpmsg) return FALSE;
    return TranslateInternal(*lpmsg) ? TRUE : FALSE;
}

INT WINAPI GetAsyncKeyState(INT vkey) {
    if (vkey == VK_LBUTTON) return State().buttonDown[0] ? INT(0x8000) : 0;
    if (vkey == VK_RBUTTON) return State().buttonDown[1] ? INT(0x8000) : 0;
    if (vkey == VK_MBUTTON) return State().buttonDown[2] ? INT(0x8000) : 0;
    return KeyDown(vkey) ? INT(0x8000) : 0;
}

INT WINAPI GetKeyState(INT vkey) {
    // As of the last input message the program took.
    auto& st = State();
    if (vkey < 0 || vkey > 255) return 0;
    INT r = st.syncKeys[size_t(vkey)] ? INT(0x8000) : 0;
    if (vkey == VK_CAPITAL && st.syncCapsLock) r = INT(r | 1);
    return r;
}

void WINAPI GetCursorPos(POINT FAR* lppt) {
    if (lppt) *lppt = State().cursor;
}

void WINAPI SetCursorPos(INT x, INT y) {
    int cx = std::max(0, vt::gdi::ScreenWidth() - 1), cy = std::max(0, vt::gdi::ScreenHeight() - 1);
    State().cursor = POINT{INT(std::clamp<int>(x, 0, cx)), INT(std::clamp<int>(y, 0, cy))};
}

HCURSOR WINAPI SetCursor(HCURSOR hcur) {
    HCURSOR old = State().hCursor;
    State().hCursor = hcur;
    return old;
}

HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor) {
    VT_USER_ENTRY("LoadCursor", 0);
    // The shape matters only to the display host; a cursor is its id.
    if (!hinst && IS_INTRESOURCE(pszCursor)) {
        WORD id = WORD(uintptr_t(pszCursor));
        if (id >= 32512 && id <= 32650) return HCURSOR(id);
    }
    return 0;
}
