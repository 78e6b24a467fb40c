// Window words and longs, window text.
#include <algorithm>

#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

template <class T>
bool ReadExtra(const Wnd* w, int offset, T& out) {
    // The sign is tested before the cast to size_t, which would turn a negative offset into a huge
    // one. With 6 extra bytes, a 4-byte value fits at offset 2 but not at 3. On failure out keeps
    // its value.
    if (offset < 0 || size_t(offset) + sizeof(T) > w->extra.size()) return false;
    std::memcpy(&out, w->extra.data() + offset, sizeof(T));
    return true;
}

template <class T>
bool WriteExtra(Wnd* w, int offset, T value) {
    if (offset < 0 || size_t(offset) + sizeof(T) > w->extra.size()) return false;
    // The offset need not be aligned for T, hence memcpy.
    std::memcpy(w->extra.data() + offset, &value, sizeof(T));
    return true;
}

}  // namespace
}  // namespace vt::user

using namespace vt::user;

LONG WINAPI GetWindowLong(HWND hwnd, INT nOffset) {
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    switch (nOffset) {
        case GWL_STYLE: return LONG(w->style);
        case GWL_EXSTYLE: return LONG(w->exStyle);
        case GWL_WNDPROC: return ProcToLong(w->proc);
        default: {
            LONG v = 0;
            // An offset outside the extra bytes reads as 0, the same as a stored 0.
            return ReadExtra(w, nOffset, v) ? v : 0;
        }
    }
}

LONG WINAPI SetWindowLong(HWND hwnd, INT nOffset, LONG nVal) {
    VT_FAULT("SetWindowLong", 0);
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    LONG old = 0;
    switch (nOffset) {
        case GWL_STYLE:
            old = LONG(w->style);
            w->style = DWORD(nVal);
            return old;
        case GWL_EXSTYLE:
            old = LONG(w->exStyle);
            w->exStyle = DWORD(nVal);
            return old;
        case GWL_WNDPROC: {
            old = ProcToLong(w->proc);
            // A value that LongToProc turns into null leaves the procedure as it was; the old one
            // is returned either way.
            if (WNDPROC p = LongToProc(nVal)) w->proc = p;
            return old;
        }
        default:
            // The read comes first, since the write replaces the value to be returned.
            if (!ReadExtra(w, nOffset, old) || !WriteExtra(w, nOffset, nVal)) return 0;
            return old;
    }
}

WORD WINAPI GetWindowWord(HWND hwnd, INT nOffset) {
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    switch (nOffset) {
        case GWW_ID: return w->id;
        case GWW_HINSTANCE: return w->hInstance;
        case GWW_HWNDPARENT: return w->Child() ? (w->parent ? w->parent->hwnd : 0) : w->owner;
        default: {
            WORD v = 0;
            return ReadExtra(w, nOffset, v) ? v : 0;
        }
    }
}

WORD WINAPI SetWindowWord(HWND hwnd, INT nOffset, WORD nVal) {
    VT_FAULT("SetWindowWord", 0);
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    WORD old = 0;
    switch (nOffset) {
        case GWW_ID:
            old = w->id;
            w->id = nVal;
            return old;
        case GWW_HINSTANCE:
            old = w->hInstance;
            w->hInstance = nVal;
            return old;
        case GWW_HWNDPARENT:
            // A child's parent is a link in the tree, which this call does not change. For other
            // windows, an unknown handle clears the owner.
            if (w->Child()) return 0;
            old = w->owner;
            w->owner = FindWnd(nVal) ? nVal : 0;
            return old;
        default:
            if (!ReadExtra(w, nOffset, old) || !WriteExtra(w, nOffset, nVal)) return 0;
            return old;
    }
}

INT WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, INT cbMax) {
    VT_USER_ENTRY("GetWindowText", 0);
    if (!FindWnd(hwnd) || !lpsz || cbMax <= 0) return 0;
    // The buffer starts as an empty string, so a procedure that ignores WM_GETTEXT still leaves
    // valid text. Asking by message lets a control answer with text of its own.
    lpsz[0] = '\0';
    PointerParam p(lpsz);
    return INT(SendMessageInternal(hwnd, WM_GETTEXT, WPARAM(cbMax), p.lParam()));
}

INT WINAPI GetWindowTextLength(HWND hwnd) {
    VT_USER_ENTRY("GetWindowTextLength", 0);
    if (!FindWnd(hwnd)) return 0;
    return INT(SendMessageInternal(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz) {
    VT_USER_ENTRY("SetWindowText", );
    if (!FindWnd(hwnd)) return;
    // Null becomes an empty string, since PointerParam would turn it into lParam 0. The slot lasts
    // until the send has returned.
    PointerParam p(lpsz ? lpsz : "");
    SendMessageInternal(hwnd, WM_SETTEXT, 0, p.lParam());
}
