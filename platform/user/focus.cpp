// Activation, keyboard focus, mouse capture, enabling and the system-modal
// window.
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

// Keeps the active window, focus, capture and system-modal window as handles in the shared
// State(), and sends the messages that go with changing the first two. Setting the focus may first
// activate the top-level window, and activation may in turn set the focus through a dialog's
// WM_ACTIVATE handling, so the two functions call into each other. Each stores the new handle
// before sending, then checks after the messages whether a handler has changed it again.
void RaiseWindow(Wnd* w);

HWND ActiveWindow() { return State().active; }
HWND FocusWindow() { return State().focus; }
HWND SysModalWindow() { return State().sysModal; }
void SetSysModalInternal(HWND hwnd) { State().sysModal = hwnd; }

namespace {

bool Inside(HWND h, const Wnd* w) {
    Wnd* x = FindWnd(h);
    return x && IsDescendant(x, w);
}

bool CanActivate(const Wnd* w, const Wnd* except) {
    return w && w != except && w != Desktop() && !w->Child() && w->Visible() && !w->destroying &&
           !(w->style & WS_DISABLED);
}

// Another window takes the activation from `w`: its owner when it can, else
// the topmost window that can.
void ActivateNext(Wnd* w) {
    Wnd* next = FindWnd(w->owner);
    if (!CanActivate(next, w)) {
        next = nullptr;
        if (Desktop())
            for (Wnd* c : Desktop()->children)
                if (CanActivate(c, w)) {
                    next = c;
                    break;
                }
    }
    // With no candidate next is null, which leaves no window active.
    ActivateWindowInternal(next, WA_ACTIVE);
}

}  // namespace

void ActivateWindowInternal(Wnd* w, WORD how) {
    auto& st = State();
    if (w && w == Desktop()) return;
    HWND newH = w ? w->hwnd : 0;
    HWND oldH = st.active;
    // Raised before the early return, so activating the active window again still brings it to the
    // front.
    if (w) RaiseWindow(w);
    if (newH == oldH) return;
    st.active = newH;
    if (Wnd* o = FindWnd(oldH)) {
        o->ncActive = false;
        SendMessageInternal(oldH, WM_NCACTIVATE, FALSE, 0);
        SendMessageInternal(oldH, WM_ACTIVATE, WA_INACTIVE, MAKELONG(newH, 0));
        // The old window gets WM_ACTIVATE first, while it still has the focus, so a dialog can
        // save its focused control.
        if (Wnd* again = FindWnd(oldH); again && Inside(st.focus, again)) SetFocusInternal(0);
    }
    // A handler in the old window may have activated something else; going on would announce a
    // window that is no longer active.
    if (st.active != newH) return;
    if (Wnd* n = FindWnd(newH)) {
        n->ncActive = true;
        SendMessageInternal(newH, WM_NCACTIVATE, TRUE, 0);
        SendMessageInternal(newH, WM_ACTIVATE, how, MAKELONG(oldH, 0));
    }
}

void SetFocusInternal(HWND hwnd) {
    auto& st = State();
    HWND old = st.focus;
    if (hwnd == old) return;
    Wnd* w = FindWnd(hwnd);
    if (hwnd && !w) return;
    if (w) {
        Wnd* top = TopLevel(w);
        if (top && top != Desktop() && top->hwnd != st.active && top->Visible() && !(top->style & WS_DISABLED)) {
            ActivateWindowInternal(top, WA_ACTIVE);
            // Activating a dialog can already have restored the focus to this very control. If it
            // went elsewhere, old is read again so that WM_KILLFOCUS reaches the present holder.
            if (st.focus == hwnd) return;
            old = st.focus;
        }
    }
    st.focus = hwnd;
    if (old && FindWnd(old)) SendMessageInternal(old, WM_KILLFOCUS, hwnd, 0);
    if (st.focus != hwnd || !(w = FindWnd(hwnd))) return;
    // A dialog remembers which of its controls had the focus last.
    for (Wnd* p = w->parent; p; p = p->parent)
        if (p->dlg) {
            // Only the nearest enclosing dialog remembers the control.
            p->dlg->focusSave = hwnd;
            break;
        }
    SendMessageInternal(hwnd, WM_SETFOCUS, old, 0);
    if (st.focus == hwnd) DialogFocusChanged(hwnd);
}

void ForgetWindow(Wnd* w) {
    auto& st = State();
    if (Inside(st.capture, w)) st.capture = 0;
    if (!w->Child() && st.active == w->hwnd) ActivateNext(w);
    if (Inside(st.focus, w)) {
        HWND f = st.focus;
        // Cleared before WM_KILLFOCUS, so the handler sees no focus and not a window on its way
        // out.
        st.focus = 0;
        if (FindWnd(f)) SendMessageInternal(f, WM_KILLFOCUS, 0, 0);
    }
    if (st.sysModal == w->hwnd) st.sysModal = 0;
}

// Returns whether the window was disabled before, not whether the call worked. When nothing
// changes no WM_ENABLE is sent.
bool EnableWindowInternal(Wnd* w, bool enable) {
    auto& st = State();
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable == !wasDisabled) return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    HWND hwnd = w->hwnd;
    if (!enable) {
        // A disabled window must not keep getting keys, so the focus goes to no window; the next
        // tab stop is not sought.
        if (Inside(st.focus, w)) SetFocusInternal(0);
        if (Inside(st.capture, w)) st.capture = 0;
    }
    if (FindWnd(hwnd)) SendMessageInternal(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Infers a modal dialog from a disabled window that owns a visible top-level one; the owned window
// itself is not checked for being modal.
bool DisabledByModal(const Wnd* w) {
    if (!w || !(w->style & WS_DISABLED) || !Desktop()) return false;
    for (Wnd* c : Desktop()->children)
        if (c->owner == w->hwnd && c->Visible()) return true;
    return false;
}

}  // namespace vt::user

using namespace vt::user;

HWND WINAPI GetActiveWindow(void) { return State().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
    VT_USER_ENTRY("SetActiveWindow", 0);
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    w = TopLevel(w);
    HWND old = State().active;
    // A hidden window is not activated, yet the active handle is still returned as on success.
    if (w == Desktop() || !w->Visible()) return old;
    ActivateWindowInternal(w, WA_ACTIVE);
    return old;
}

HWND WINAPI GetFocus(void) { return State().focus; }

HWND WINAPI SetFocus(HWND hwnd) {
    VT_USER_ENTRY("SetFocus", 0);
    if (hwnd && !FindWnd(hwnd)) return 0;
    HWND old = State().focus;
    SetFocusInternal(hwnd);
    return old;
}

HWND WINAPI GetCapture(void) { return State().capture; }

HWND WINAPI SetCapture(HWND hwnd) {
    HWND old = State().capture;
    // An unknown handle, 0 included, leaves the capture as it is; ReleaseCapture clears it.
    if (FindWnd(hwnd)) State().capture = hwnd;
    return old;
}

void WINAPI ReleaseCapture(void) { State().capture = 0; }

BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable) {
    VT_USER_ENTRY("EnableWindow", FALSE);
    Wnd* w = FindWnd(hwnd);
    if (!w) return FALSE;
    return EnableWindowInternal(w, fEnable != 0) ? TRUE : FALSE;
}

HWND WINAPI GetSysModalWindow(void) {
    VT_FAULT("GetSysModalWindow", 0);
    return State().sysModal;
}

HWND WINAPI SetSysModalWindow(HWND hwnd) {
    VT_USER_ENTRY("SetSysModalWindow", 0);
    HWND old = State().sysModal;
    Wnd* w = FindWnd(hwnd);
    if (hwnd && !w) return old;
    // A control stands for its top-level window, and 0 ends the system-modal state. Unlike
    // SetSysModalInternal, this also activates the window.
    State().sysModal = w ? TopLevel(w)->hwnd : 0;
    if (w) ActivateWindowInternal(TopLevel(w), WA_ACTIVE);
    return old;
}
