// Window objects: the handle table, the tree of parents and children,
// creation and destruction.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/base/faults.h"
#include "platform/base/trace.h"
#include "platform/user/menubar.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

UserState& State() {
    static UserState state;
    return state;
}

Wnd* FindWnd(HWND hwnd) {
    // Handle 0 stands for no window and never reaches the map.
    if (!hwnd) return nullptr;
    auto& windows = State().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

Wnd* Desktop() { return State().desktop; }

Wnd* TopLevel(Wnd* w) {
    while (w && w->parent && w->parent != Desktop()) w = w->parent;
    return w;
}

// The walk takes in the desktop as well, so nothing counts as visible while the desktop lacks
// WS_VISIBLE. Null gives true, since the loop never runs, so callers must test for it themselves.
bool ReallyVisible(const Wnd* w) {
    for (; w; w = w->parent)
        if (!w->Visible()) return false;
    return true;
}

bool IsDescendant(const Wnd* w, const Wnd* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

bool IsOwnedBy(const Wnd* w, const Wnd* owner) {
    // SetWindowWord can make any window the owner, so a chain may loop back on itself; the walk
    // gives up after 64 windows. An owner that is gone ends it sooner, since FindWnd returns null.
    for (int guard = 0; w && guard < 64; ++guard) {
        if (w == owner) return true;
        w = FindWnd(w->owner);
    }
    return false;
}

bool IsDialog(const Wnd* w) { return w && w->dlg != nullptr; }

namespace {

HWND NewHandle() {
    auto& st = State();
    // Handles below 0x0100 are not given out, and a counter that wraps to 0 restarts at 0x0100.
    // After a wrap, numbers still held by living windows are skipped.
    for (;;) {
        HWND h = st.nextHwnd++;
        if (st.nextHwnd == 0) st.nextHwnd = 0x0100;
        if (h >= 0x0100 && !st.windows.count(h)) return h;
    }
}

// Places a new top-level window at the top of its band (topmost windows
// above the others); children go to the bottom, so that the first control
// of a dialog is the first in tab order.
void Link(Wnd* w) {
    Wnd* parent = w->parent;
    if (!parent) return;
    auto& kids = parent->children;
    if (w->Child()) {
        kids.push_back(w);
        return;
    }
    auto pos = kids.begin();
    if (!w->Topmost())
        while (pos != kids.end() && (*pos)->Topmost()) ++pos;
    kids.insert(pos, w);
}

void Unlink(Wnd* w) {
    if (!w->parent) return;
    auto& kids = w->parent->children;
    kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
}

// A child's x and y count from its parent's client area. With that area at (100, 50), a child at
// (10, 20), 80 wide and 30 high, gets rcWindow 110, 70, 190, 100. Negative sizes become 0.
void ComputeRects(Wnd* w, int x, int y, int cx, int cy) {
    int ox = 0, oy = 0;
    if (w->Child() && w->parent) {
        ox = w->parent->rcClient.left;
        oy = w->parent->rcClient.top;
    }
    w->rcWindow = RECT{INT(ox + x), INT(oy + y), INT(ox + x + std::max(cx, 0)), INT(oy + y + std::max(cy, 0))};
    Insets in = NonClientInsets(w->style, w->exStyle, IsDialog(w));
    in.top += MenuBarHeight(w);
    RECT c{INT(w->rcWindow.left + in.left), INT(w->rcWindow.top + in.top), INT(w->rcWindow.right - in.right),
           INT(w->rcWindow.bottom - in.bottom)};
    // Frame and menu bar can take more than a small window has; the client area then shrinks to
    // nothing instead of turning inside out.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w->rcClient = c;
}

}  // namespace

void SetWindowRects(Wnd* w, int x, int y, int cx, int cy) { ComputeRects(w, x, y, cx, cy); }

// The window enters the table and the tree before its procedure sees a message, and is looked up
// again after the messages, because the procedure may destroy it. The result is then 0.
HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx,
                          int cy, HWND parent, WORD id, HINSTANCE hInst, void* params,
                          std::unique_ptr<DialogInfo> dlg, bool traceIt) {
    auto& st = State();
    if (!className) return 0;
    WndClass* cls = IS_INTRESOURCE(className) ? nullptr : FindClass(className, hInst);
    if (!cls) return 0;
    Wnd* parentWnd = st.desktop;
    HWND owner = 0;
    bool isDesktop = std::string_view(className) == kDesktopClass && !st.desktop;
    if (style & WS_CHILD) {
        parentWnd = FindWnd(parent);
        if (!parentWnd) return 0;
    } else if (parent) {
        // Without WS_CHILD, the given parent means the owner. It is lifted to its top-level
        // window, so naming a button makes the dialog around it the owner; the desktop counts as
        // no owner.
        Wnd* o = FindWnd(parent);
        if (!o) return 0;
        o = TopLevel(o);
        if (o != st.desktop) owner = o->hwnd;
    }
    if (!isDesktop && !parentWnd) return 0;

    // Default positions for CW_USEDEFAULT, as Windows cascades them.
    int scx = gdi::ScreenWidth(), scy = gdi::ScreenHeight();
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) {
        cx = scx * 3 / 4;
        cy = scy * 3 / 4;
    }

    auto owned = std::make_unique<Wnd>();
    Wnd* w = owned.get();
    w->hwnd = NewHandle();
    w->cls = cls;
    w->title = title && !IS_INTRESOURCE(title) ? title : "";
    // WS_VISIBLE is held back so that the creation messages reach a hidden window.
    // ShowWindowInternal sets it at the end; with the bit already there it would return early,
    // without WM_SHOWWINDOW or painting.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = isDesktop ? nullptr : parentWnd;
    w->owner = owner;
    w->id = (style & WS_CHILD) ? id : 0;
    // A top-level window's id is its menu, as Windows has it.
    if (!(style & WS_CHILD)) AttachMenu(w, HMENU(id));
    w->hInstance = hInst;
    w->proc = cls->proc;
    w->extra.assign(size_t(cls->cbWndExtra), 0);
    w->dlg = std::move(dlg);
    // An owned window joins its owner's topmost band. This must come before Link, which picks the
    // place in the z-order from the flag.
    if (Wnd* o = FindWnd(owner); o && o->Topmost()) w->exStyle |= WS_EX_TOPMOST;
    if (!w->Child() && !isDesktop) w->style |= WS_CLIPSIBLINGS;
    // Comes after the styles, the menu and w->dlg are set, since the insets and the menu bar
    // height are worked out from w.
    ComputeRects(w, x, y, cx, cy);
    // The table takes ownership here; the parent, children and desktop pointers are plain and keep
    // no window alive. From now on FindWnd resolves the handle.
    st.windows[w->hwnd] = std::move(owned);
    cls->windows++;
    Link(w);
    if (isDesktop) st.desktop = w;
    HWND hwnd = w->hwnd;

    if (traceIt && !w->Child())
        trace::Emit("window", {{"class", cls->name}, {"title", w->title}, {"x", x}, {"y", y}, {"cx", cx}, {"cy", cy}});

    CREATESTRUCT cs{};
    cs.lpCreateParams = params;
    cs.hInstance = hInst;
    cs.hMenu = w->Child() ? id : w->menu;
    cs.hwndParent = parent;
    cs.cy = INT(cy);
    cs.cx = INT(cx);
    cs.y = INT(y);
    cs.x = INT(x);
    cs.style = LONG(style);
    cs.lpszName = w->title.c_str();
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // The window procedure may change the title or destroy the window during these messages, so
    // lpszName points to a copy that outlives both sends.
    std::string nameCopy = w->title;
    cs.lpszName = nameCopy.c_str();
    {
        PointerParam pcs(&cs);
        if (!SendMessageInternal(hwnd, WM_NCCREATE, 0, pcs.lParam())) {
            DestroyWindowInternal(hwnd);
            return 0;
        }
        if (!FindWnd(hwnd)) return 0;
        if (SendMessageInternal(hwnd, WM_CREATE, 0, pcs.lParam()) == -1) {
            DestroyWindowInternal(hwnd);
            return 0;
        }
    }
    w = FindWnd(hwnd);
    if (!w) return 0;
    w->created = true;
    RECT rc = w->rcClient;
    SendMessageInternal(hwnd, WM_SIZE, 0, MAKELONG(rc.right - rc.left, rc.bottom - rc.top));
    if ((w = FindWnd(hwnd)) == nullptr) return 0;
    int px = w->parent && w->Child() ? w->parent->rcClient.left : 0;
    int py = w->parent && w->Child() ? w->parent->rcClient.top : 0;
    SendMessageInternal(hwnd, WM_MOVE, 0, MAKELONG(rc.left - px, rc.top - py));
    if ((w = FindWnd(hwnd)) == nullptr) return 0;
    if (style & WS_VISIBLE) ShowWindowInternal(w, true, !w->Child());
    return FindWnd(hwnd) ? hwnd : 0;
}

bool DestroyWindowInternal(HWND hwnd) {
    auto& st = State();
    Wnd* w = FindWnd(hwnd);
    if (!w) return false;
    // A handler of WM_DESTROY may call DestroyWindow on the same handle; the nested call reports
    // success and leaves the work to the outer one.
    if (w->destroying) return true;
    w->destroying = true;

    // Owned windows go first, as Windows destroys them with their owner.
    if (!w->Child()) {
        // Handles are gathered first because each destruction erases entries from st.windows,
        // which would break an iteration over it.
        std::vector<HWND> ownedList;
        for (auto& [h, o] : st.windows)
            if (o->owner == hwnd && !o->destroying) ownedList.push_back(h);
        for (HWND h : ownedList) DestroyWindowInternal(h);
    }
    if ((w = FindWnd(hwnd)) == nullptr) return true;
    if (w->Visible() && w->created) ShowWindowInternal(w, false, false);
    if ((w = FindWnd(hwnd)) == nullptr) return true;
    ForgetWindow(w);

    // The parent hears WM_DESTROY before its children are destroyed and WM_NCDESTROY after, so it
    // can still use its controls in the first.
    SendMessageInternal(hwnd, WM_DESTROY, 0, 0);
    if ((w = FindWnd(hwnd)) == nullptr) return true;
    std::vector<HWND> kids;
    for (Wnd* c : w->children) kids.push_back(c->hwnd);
    for (HWND k : kids) DestroyWindowInternal(k);
    SendMessageInternal(hwnd, WM_NCDESTROY, 0, 0);
    if ((w = FindWnd(hwnd)) == nullptr) return true;

    // Done a second time, since the handlers above may have given the window the focus or capture
    // again.
    ForgetWindow(w);
    KillWindowTimers(hwnd);
    PurgeWindowMessages(hwnd);
    DropWindowDCs(w);
    CaretWindowGone(w);
    if (w->dlg && w->dlg->ownFont && w->dlg->font) DeleteObject(w->dlg->font);
    DestroyWindowMenu(w);
    // Whatever reads w must stand before the erase, which frees the Wnd. Unlink keeps the parent's
    // list from holding a dangling pointer.
    Unlink(w);
    w->cls->windows--;
    if (st.desktop == w) st.desktop = nullptr;
    st.windows.erase(hwnd);
    LayoutChanged();
    return true;
}

// ---- pointers carried in lParam ----

namespace {
constexpr LPARAM kPointerTag = 0x7E000000;
}

// Slot 5 becomes 0x7E000005: the tag sits in the top byte, the slot number in the lower 24 bits.
// Null takes no slot and gives lParam 0. Released slots are reused before the table grows.
PointerParam::PointerParam(const void* p) : value_(0) {
    if (!p) return;
    auto& st = State();
    size_t slot;
    if (!st.freePointers.empty()) {
        slot = st.freePointers.back();
        st.freePointers.pop_back();
        st.pointers[slot] = p;
    } else {
        slot = st.pointers.size();
        st.pointers.push_back(p);
    }
    value_ = kPointerTag | LPARAM(slot);
}

PointerParam::~PointerParam() {
    if (!value_) return;
    auto& st = State();
    size_t slot = size_t(value_ & 0x00FFFFFF);
    if (slot < st.pointers.size()) {
        // Clearing the slot makes a leftover lParam resolve to nullptr until the slot is used
        // again.
        st.pointers[slot] = nullptr;
        st.freePointers.push_back(slot);
    }
}

void* LParamToPointer(LPARAM lParam) {
    if ((lParam & 0x7F000000) != kPointerTag) return nullptr;
    auto& st = State();
    size_t slot = size_t(lParam & 0x00FFFFFF);
    if (slot >= st.pointers.size()) return nullptr;
    return const_cast<void*>(st.pointers[slot]);
}

}  // namespace vt::user

using namespace vt::user;

HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, INT x,
                           INT y, INT nWidth, INT nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                           void FAR* lpvCreateParams) {
    VT_USER_ENTRY("CreateWindowEx", 0);
    if (!lpszClassName) return 0;
    if (hwndParent && !FindWnd(hwndParent)) return 0;
    return CreateWindowInternal(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                                hwndParent, WORD(hmenu), hinst, lpvCreateParams, nullptr, true);
}

HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, INT x, INT y, INT nWidth,
                         INT nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams) {
    VT_USER_ENTRY("CreateWindow", 0);
    if (!lpszClassName) return 0;
    if (hwndParent && !FindWnd(hwndParent)) return 0;
    return CreateWindowInternal(0, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hwndParent,
                                WORD(hmenu), hinst, lpvCreateParams, nullptr, true);
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    VT_USER_ENTRY("DestroyWindow", FALSE);
    Wnd* w = FindWnd(hwnd);
    // DestroyWindowInternal has no check for the desktop, so this call refuses it.
    if (!w || w == Desktop()) return FALSE;
    return DestroyWindowInternal(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return FindWnd(hwnd) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Wnd* w = FindWnd(hwnd);
    return w && ReallyVisible(w) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Wnd* w = FindWnd(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd) {
    Wnd* p = FindWnd(hwndParent);
    Wnd* w = FindWnd(hwnd);
    if (!p || !w || p == w) return FALSE;
    // The climb stops at the first window without WS_CHILD, so an owned popup is not a child of
    // its owner.
    for (Wnd* a = w; a && a->Child(); a = a->parent)
        if (a->parent == p) return TRUE;
    return FALSE;
}

HWND WINAPI GetParent(HWND hwnd) {
    VT_FAULT("GetParent", 0);
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    // A child's parent; a top-level window's owner, as Windows 3.1 reports it.
    if (w->Child()) return w->parent ? w->parent->hwnd : 0;
    return w->owner;
}

HWND WINAPI GetDesktopWindow(void) { return Desktop() ? Desktop()->hwnd : 0; }
