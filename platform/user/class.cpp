// Window classes: RegisterClass, UnregisterClass, GetClassName, and the
// table of procedures that run as the platform.
#include <algorithm>
#include <cctype>
#include <list>
#include <memory>

#include "platform/base/faults.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Shared by program and system classes. Returns 0 for a class without a string name or a
// procedure, for extra bytes outside 0 to 1024, and for a name already taken.
ATOM Register(const WNDCLASS& wc, bool system) {
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc) return 0;
    if (wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 1024 || wc.cbWndExtra > 1024) return 0;
    auto& classes = State().classes;
    for (auto& c : classes)
        if (SameName(c->name, wc.lpszClassName) && (c->system || c->hInstance == wc.hInstance)) return 0;
    // Held by pointer, so that the addresses FindClass gives out stay good while other classes
    // come and go.
    auto c = std::make_unique<WndClass>();
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->cbClsExtra = wc.cbClsExtra;
    c->cbWndExtra = wc.cbWndExtra;
    c->hInstance = wc.hInstance;
    c->hIcon = wc.hIcon;
    c->hCursor = wc.hCursor;
    c->hbrBackground = wc.hbrBackground;
    c->system = system;
    c->extra.assign(size_t(wc.cbClsExtra), 0);
    // Lets IsPlatformProc know this procedure; program classes are not entered here.
    if (system) State().platformProcs.insert(wc.lpfnWndProc);
    classes.push_back(std::move(c));
    // Keeps the atom in 0xC000 to 0xFFFF, so it is never the 0 that means failure: a counter of 5
    // gives 0xC005. The numbers repeat after 16384 registrations.
    return ATOM(0xC000 + (State().nextAtom++ & 0x3FFF));
}

}  // namespace

ATOM RegisterSystemClass(const WNDCLASS& wc) { return Register(wc, true); }

// Names match without regard to case. A class of `hInst` ends the search at once; otherwise the
// first one of another instance is taken before a system class, and null means no match. The
// pointer is good until UnregisterClass removes the class.
WndClass* FindClass(std::string_view name, HINSTANCE hInst) {
    // The program's own classes come first, then the system's.
    WndClass* other = nullptr;
    WndClass* system = nullptr;
    for (auto& c : State().classes) {
        if (!SameName(c->name, name)) continue;
        if (c->system)
            system = c.get();
        else if (c->hInstance == hInst)
            return c.get();
        else if (!other)
            other = c.get();
    }
    return other ? other : system;
}

bool SameClassName(std::string_view a, std::string_view b) { return SameName(a, b); }

bool IsPlatformProc(WNDPROC proc) { return State().platformProcs.count(proc) != 0; }

}  // namespace vt::user

using namespace vt::user;

ATOM WINAPI RegisterClass(const WNDCLASS FAR* lpwc) {
    VT_FAULT("RegisterClass", 0);
    if (!lpwc) return 0;
    return Register(*lpwc, false);
}

BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInst) {
    VT_FAULT("UnregisterClass", FALSE);
    if (!lpszClassName || IS_INTRESOURCE(lpszClassName)) return FALSE;
    auto& classes = State().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        WndClass& c = **it;
        // System classes cannot be removed, and a program class only under the instance that
        // registered it.
        if (c.system || !SameName(c.name, lpszClassName) || c.hInstance != hInst) continue;
        // A class that still has windows stays registered, as Windows keeps it.
        if (c.windows > 0) return FALSE;
        // Erasing may make the iterator invalid, so the loop must not go on after it.
        classes.erase(it);
        return TRUE;
    }
    return FALSE;
}

INT WINAPI GetClassName(HWND hwnd, LPSTR lpszClassName, INT cchClassName) {
    VT_FAULT("GetClassName", 0);
    Wnd* w = FindWnd(hwnd);
    if (!w || !lpszClassName || cchClassName <= 0) return 0;
    // Leaves room for the NUL: "Button" in a buffer of 4 gives "But" and returns 3.
    size_t n = std::min(w->cls->name.size(), size_t(cchClassName - 1));
    std::memcpy(lpszClassName, w->cls->name.data(), n);
    lpszClassName[n] = '\0';
    return INT(n);
}
