// Menus in the Windows 3.1 look: the bar is a band in the menu colour under
// the caption, its titles in the System font with their mnemonics underlined
// and a black line below; the highlighted title shows in the highlight
// colours.  A title's popup is the system menu's popup (sysmenu.cpp), dropped
// below the title, so both look and behave alike.
#include "platform/user/menubar.h"

#include <algorithm>
#include <cctype>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/user/controls/ctlcommon.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"

namespace vt::user {

namespace {

// Stores menus by handle in State().menus and runs a window's menu bar. TrackMenuBar owns the
// mode: it fills g_bar, sends WM_INITMENU and enters RunMenuMode, which alternates between
// OnBarInput while the bar waits and DropTitle while a popup is down. Messages sent on the way can
// destroy the window or its menu, so the code keeps handles and looks the pointers up again after
// such calls. Cancelling sets a flag in g_bar that the loops test. The exported menu functions
// edit the same menus, and SetMenu also shifts the window's children.
constexpr int kBarHeight = 18;  // the band, without its line below
constexpr int kTitlePad = 7;    // on each side of a title's text
constexpr UINT kNoCommand = 0xFFFF;

// Menu mode, while it runs on a window's bar (it never nests).
struct BarTrack {
    bool active = false;
    HWND owner = 0;
    // Index of the lit title, or -1 for none.
    int highlight = -1;
    // Asks the running loops to stop. `active` stays true until TrackMenuBar has unwound, so a new
    // run cannot start in between.
    bool cancelled = false;
};
BarTrack g_bar;

// The test for having a bar that the rest of the code relies on: child windows, stale handles and
// popup menus all give null.
Menu* BarOf(const Wnd* w) {
    if (!w || w->Child() || !w->menu) return nullptr;
    Menu* m = FindMenu(w->menu);
    return m && !m->popup ? m : nullptr;
}

// The titles' rectangles in window coordinates.
std::vector<RECT> TitleRects(const Wnd* w) {
    std::vector<RECT> out;
    Menu* m = BarOf(w);
    if (!m) return out;
    RECT bar = MenuBarRect(w);
    faults::PlatformScope platform;
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return out;
    // Widths must be measured in the font that PaintMenuBar draws with, or clicks would miss the
    // titles. A 30-pixel label takes 30 + 2 * 7 = 44 pixels, and the next title starts right after
    // it.
    HGDIOBJ old = SelectObject(hdc, gdi::SystemFont());
    int x = bar.left;
    for (const MenuItem& it : m->items) {
        int width = ctl::MeasureLabel(hdc, it.text, true).x + 2 * kTitlePad;
        out.push_back(ctl::Rect(x, bar.top, x + width, bar.top + kBarHeight));
        x += width;
    }
    if (old) SelectObject(hdc, old);
    gdi::DestroyScreenDC(hdc);
    return out;
}

RECT ToScreen(const Wnd* w, RECT r) {
    OffsetRect(&r, w->rcWindow.left, w->rcWindow.top);
    return r;
}

bool Grey(UINT flags) { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// A popup's items as the popup tracker shows them: "text\taccelerator".
std::vector<SysMenuItem> PopupItems(const Menu& popup) {
    std::vector<SysMenuItem> items;
    for (const MenuItem& it : popup.items) {
        if (it.flags & MF_SEPARATOR) {
            items.push_back(SysMenuItem{});
            continue;
        }
        SysMenuItem s;
        size_t tab = it.text.find('\t');
        // Without a tab, find returns npos and substr takes the whole text.
        s.text = it.text.substr(0, tab);
        if (tab != std::string::npos) s.accel = it.text.substr(tab + 1);
        // Nested popups are not supported: such an item cannot be chosen,
        // nor can one without a command (the tracker takes 0 for a separator).
        s.cmd = it.id ? it.id : kNoCommand;
        // Submenus and items with id 0 are greyed as well, so the kNoCommand value given above is
        // not offered as a choice.
        s.grey = Grey(it.flags) || (it.flags & MF_POPUP) || it.id == 0;
        items.push_back(s);
    }
    return items;
}

void SetBarHighlight(int index) {
    // Skips the redraw when nothing changes, which avoids flicker.
    if (g_bar.highlight == index) return;
    g_bar.highlight = index;
    if (Wnd* w = FindWnd(g_bar.owner); w && ReallyVisible(w)) DrawNonClient(w);
}

bool IsKey(UINT m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN; }
bool IsPress(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK ||
           m == WM_RBUTTONDOWN || m == WM_NCRBUTTONDOWN;
}

// The double modulo brings negative indexes back into range: Wrap(-1, 3) is (-1 + 3) % 3 = 2, and
// Wrap(3, 3) is 0. An empty bar gives -1.
int Wrap(int i, int n) { return n ? (i % n + n) % n : -1; }

// What the bar does with the keyboard while no popup is down.
enum class BarStep { kNone, kDrop, kDropMouse, kLeave };

BarStep OnBarInput(Wnd* w, const MSG& msg, int& cur) {
    // The caller must have checked that `w` still has a bar, as RunMenuMode does just before the
    // call.
    int n = int(BarOf(w)->items.size());
    if (IsKey(msg.message)) {
        switch (msg.wParam) {
            case VK_LEFT: cur = Wrap(cur - 1, n); SetBarHighlight(cur); return BarStep::kNone;
            case VK_RIGHT: cur = Wrap(cur + 1, n); SetBarHighlight(cur); return BarStep::kNone;
            case VK_RETURN:
            case VK_DOWN:
            case VK_UP: return BarStep::kDrop;
            case VK_ESCAPE: return BarStep::kLeave;
            case VK_MENU:
            // Bit 30 says that the key was already down, so the auto-repeat of a held Alt or F10
            // is ignored and a fresh press leaves the menu.
            case VK_F10: return (msg.lParam & (LPARAM(1) << 30)) ? BarStep::kNone : BarStep::kLeave;
            default: break;
        }
        // Letters and digits are the titles' mnemonics (their virtual keys
        // are their upper-case characters); a letter of no title beeps.
        int vk = int(msg.wParam);
        if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return BarStep::kNone;
        int i = MenuBarMnemonic(w, vk);
        if (i < 0) {
            MessageBeepInternal(0);
            return BarStep::kNone;
        }
        cur = i;
        return BarStep::kDrop;
    }
    if (IsPress(msg.message)) {
        int i = MenuBarItemAt(w, msg.pt);
        if (i < 0) return BarStep::kLeave;
        cur = i;
        return BarStep::kDropMouse;
    }
    return BarStep::kNone;
}

// Drops title `cur`'s popup and tracks it; false when menu mode ends (a
// command was posted or the menu was left), else `cur`, `mouse` and
// `dropped` say what comes next.
bool DropTitle(Wnd* w, int& cur, bool& mouse, bool& buttonDown, bool& dropped) {
    HWND hwnd = w->hwnd;
    Menu* bar = BarOf(w);
    if (!bar || cur < 0 || size_t(cur) >= bar->items.size()) return false;
    const MenuItem& title = bar->items[size_t(cur)];
    SetBarHighlight(cur);
    // A title without a popup ends menu mode even when it is greyed; it then posts nothing.
    if (!(title.flags & MF_POPUP)) {
        // A command on the bar itself.
        if (!Grey(title.flags)) PostMessageInternal(hwnd, WM_COMMAND, title.id, 0);
        return false;
    }
    HMENU hpopup = title.popup;
    // `title` and `bar` may not outlive what the window does here.
    SendMessageInternal(hwnd, WM_INITMENUPOPUP, hpopup, MAKELPARAM(cur, 0));
    // Looked up after WM_INITMENUPOPUP, so items that the window added or greyed in its handler
    // show in this popup.
    Menu* popup = FindMenu(hpopup);
    if (!(w = FindWnd(hwnd)) || !popup || g_bar.cancelled) return false;
    std::vector<RECT> titles = TitleRects(w);
    if (size_t(cur) >= titles.size()) return false;
    PopupRequest request;
    request.items = PopupItems(*popup);
    request.anchor = ToScreen(w, titles[size_t(cur)]);
    // Its top edge on the bar's line below.
    request.at = POINT{request.anchor.left, INT(request.anchor.bottom)};
    request.mouse = mouse;
    request.buttonDown = buttonDown;
    // From the keyboard the first item starts lit; with the mouse none is.
    request.highlight = mouse ? -1 : 0;
    request.barIndex = cur;
    // Captures the handle, not the pointer: if the window goes while the popup tracks, FindWnd
    // yields null and the answer is -1.
    request.barItemAt = [hwnd](POINT pt) { return MenuBarItemAt(FindWnd(hwnd), pt); };
    PopupResult r = TrackPopup(w, std::move(request));
    // The window, or its bar, may have gone meanwhile.
    bar = BarOf(FindWnd(hwnd));
    int n = bar ? int(bar->items.size()) : 0;
    if (g_bar.cancelled || !n) return false;
    if (r.cmd) {
        PostMessageInternal(hwnd, WM_COMMAND, r.cmd, 0);
        return false;
    }
    // Left or right moved off the popup. `dropped` stays true, so the neighbour drops next: on the
    // last of 3 titles a step of 1 gives Wrap(3, 3) = 0.
    if (r.step) {
        cur = Wrap(cur + r.step, n);
        mouse = buttonDown = false;
        return true;
    }
    // The range is tested against the present bar, which may have lost titles while the popup was
    // up.
    if (r.switchTo >= 0 && r.switchTo < n) {
        cur = r.switchTo;
        mouse = true;
        buttonDown = r.buttonDown;
        return true;
    }
    // Escape closes just the popup: RunMenuMode goes on with the title lit, and a further Escape
    // there leaves the menu.
    if (r.escaped) {
        dropped = false;
        return true;
    }
    return false;
}

void RunMenuMode(Wnd* w, int cur, bool mouse) {
    HWND hwnd = w->hwnd;
    // A negative `cur` means entry without a popup: the first title is lit and the bar waits for
    // input.
    bool dropped = cur >= 0, buttonDown = mouse;
    if (cur < 0) cur = 0;
    for (;;) {
        // Checked on each pass, since the previous step may have run window code that destroyed
        // the window, replaced the menu or cancelled the mode.
        if (!(w = FindWnd(hwnd)) || !BarOf(w) || g_bar.cancelled) return;
        if (dropped) {
            if (!DropTitle(w, cur, mouse, buttonDown, dropped)) return;
            continue;
        }
        SetBarHighlight(cur);
        MSG msg;
        if (!NextMenuInput(msg, hwnd, hwnd, g_bar.cancelled, nullptr)) return;
        if (!(w = FindWnd(hwnd)) || !BarOf(w)) return;
        switch (OnBarInput(w, msg, cur)) {
            case BarStep::kNone: break;
            case BarStep::kDrop: dropped = true, mouse = buttonDown = false; break;
            case BarStep::kDropMouse: dropped = mouse = buttonDown = true; break;
            case BarStep::kLeave: return;
        }
    }
}

void DestroyMenuTree(HMENU hmenu) {
    auto& menus = State().menus;
    auto it = menus.find(hmenu);
    if (it == menus.end()) return;
    // The menu is moved out and its entry erased before the submenus are visited. The recursion
    // can then change the map freely, and a menu that contains itself further down is not found a
    // second time.
    std::unique_ptr<Menu> m = std::move(it->second);
    menus.erase(it);
    for (const MenuItem& item : m->items)
        if (item.flags & MF_POPUP) DestroyMenuTree(item.popup);
}

// A window's client area moved within it (a bar came or went): its children
// keep their places in the client area.
void ClientMoved(Wnd* w, int dy) {
    // Walks all descendants, not just the direct children, because each one stores its rectangles
    // in screen coordinates. `w` itself is not moved.
    std::vector<Wnd*> stack(w->children.begin(), w->children.end());
    while (!stack.empty()) {
        Wnd* c = stack.back();
        stack.pop_back();
        OffsetRect(&c->rcWindow, 0, INT(dy));
        OffsetRect(&c->rcClient, 0, INT(dy));
        c->update.Translate(0, dy);
        stack.insert(stack.end(), c->children.begin(), c->children.end());
    }
}

MenuItem* ItemFor(Menu* m, UINT id, UINT flags) {
    if (!m) return nullptr;
    // A position counts from 0 in this menu alone: 2 is the third item. Without MF_BYPOSITION the
    // search goes depth first through the submenus, and the first item with the id wins.
    if (flags & MF_BYPOSITION) return id < m->items.size() ? &m->items[id] : nullptr;
    for (MenuItem& it : m->items) {
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) return &it;
        if (it.flags & MF_POPUP)
            if (MenuItem* sub = ItemFor(FindMenu(it.popup), id, flags)) return sub;
    }
    return nullptr;
}

HMENU NewMenu(bool popup) {
    auto& st = State();
    // Starts at the counter and steps past 0 and handles still in use.
    HMENU h = st.nextMenu;
    while (h == 0 || st.menus.count(h)) h = HMENU(h + 1);
    st.nextMenu = HMENU(h + 1);
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    st.menus[h] = std::move(m);
    return h;
}

}  // namespace

// The map owns the menu, so the pointer is good until DestroyMenuTree erases the entry.
Menu* FindMenu(HMENU hmenu) {
    if (!hmenu) return nullptr;
    auto& menus = State().menus;
    auto it = menus.find(hmenu);
    return it == menus.end() ? nullptr : it->second.get();
}

void AttachMenu(Wnd* w, HMENU hmenu) {
    Menu* m = FindMenu(hmenu);
    // Quietly does nothing for an unknown menu, a popup, a child window or a menu that already has
    // a window, which keeps each menu on at most one window.
    if (!w || w->Child() || !m || m->popup || m->window) return;
    w->menu = hmenu;
    m->window = w->hwnd;
}

void DestroyWindowMenu(Wnd* w) {
    if (!w || !w->menu) return;
    // Menu mode may be running on this window further up the stack; the flag makes it stop instead
    // of using the destroyed menu.
    if (g_bar.owner == w->hwnd) g_bar.cancelled = true;
    DestroyMenuTree(w->menu);
    w->menu = 0;
}

// The band plus its line: 18 + 1 = 19 pixels.
int MenuBarHeight(const Wnd* w) { return BarOf(w) ? kBarHeight + 1 : 0; }

RECT MenuBarRect(const Wnd* w) {
    if (!BarOf(w)) return RECT{};
    // Measured upwards from the client area, so the client rectangle must already leave room for
    // the bar. With the window's top at 100 and the client's at 143, the bar runs from 143 - 100 -
    // 19 = 24 to 43.
    RECT r{INT(w->rcClient.left - w->rcWindow.left), INT(w->rcClient.top - w->rcWindow.top - kBarHeight - 1),
           INT(w->rcClient.right - w->rcWindow.left), INT(w->rcClient.top - w->rcWindow.top)};
    return r;
}

void PaintMenuBar(Wnd* w, HDC hdc) {
    Menu* m = BarOf(w);
    if (!m) return;
    RECT bar = MenuBarRect(w);
    ctl::Fill(hdc, bar.left, bar.top, bar.right, bar.bottom - 1, SysColor(COLOR_MENU));
    ctl::Fill(hdc, bar.left, bar.bottom - 1, bar.right, bar.bottom, SysColor(COLOR_WINDOWFRAME));
    std::vector<RECT> titles = TitleRects(w);
    SaveDC(hdc);
    // Keeps titles that do not fit from painting over the frame or the line below. RestoreDC later
    // undoes the clip and the text colour.
    IntersectClipRect(hdc, bar.left, bar.top, bar.right, bar.bottom - 1);
    HGDIOBJ oldFont = SelectObject(hdc, gdi::SystemFont());
    bool mine = g_bar.active && !g_bar.cancelled && g_bar.owner == w->hwnd;
    for (size_t i = 0; i < titles.size() && i < m->items.size(); ++i) {
        bool lit = mine && int(i) == g_bar.highlight;
        if (lit) ctl::Fill(hdc, titles[i], SysColor(COLOR_HIGHLIGHT));
        COLORREF ink = SysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        // Grey wins over the highlight colour, so an unavailable title stays recognisable while
        // lit.
        if (Grey(m->items[i].flags)) ink = SysColor(COLOR_GRAYTEXT);
        SetTextColor(hdc, ink);
        ctl::DrawLabel(hdc, titles[i], m->items[i].text, ctl::kAlignCenter | ctl::kVCenter);
    }
    if (oldFont) SelectObject(hdc, oldFont);
    RestoreDC(hdc, -1);
}

int MenuBarItemAt(const Wnd* w, POINT screen) {
    if (!BarOf(w)) return -1;
    std::vector<RECT> titles = TitleRects(w);
    for (size_t i = 0; i < titles.size(); ++i) {
        RECT r = ToScreen(w, titles[i]);
        if (PtInRect(&r, screen)) return int(i);
    }
    return -1;
}

int MenuBarMnemonic(const Wnd* w, int ch) {
    Menu* m = BarOf(w);
    if (!m || ch <= 0 || ch > 255) return -1;
    int want = std::toupper(ch);
    for (size_t i = 0; i < m->items.size(); ++i) {
        ctl::Label l = ctl::ParseLabel(m->items[i].text, true);
        if (l.mnemonic < 0 || size_t(l.mnemonic) >= l.text.size()) continue;
        // Both sides are upper-cased, so either case matches, and the first title with the
        // mnemonic wins. The cast keeps characters above 127 from reaching toupper as negative
        // values.
        if (std::toupper(static_cast<unsigned char>(l.text[size_t(l.mnemonic)])) == want) return int(i);
    }
    return -1;
}

void TrackMenuBar(Wnd* w, int item, bool mouse) {
    if (g_bar.active || !BarOf(w) || BarOf(w)->items.empty()) return;
    HWND hwnd = w->hwnd;
    auto& st = State();
    HWND savedCapture = st.capture;
    g_bar = BarTrack{};
    g_bar.active = true;
    g_bar.owner = hwnd;
    SendMessageInternal(hwnd, WM_INITMENU, w->menu, 0);
    // The window may have changed or dropped its menu while handling WM_INITMENU, so everything is
    // fetched again. An item past the new end becomes -1, which enters the bar without a popup.
    if ((w = FindWnd(hwnd)) && BarOf(w) && !g_bar.cancelled) {
        int n = int(BarOf(w)->items.size());
        RunMenuMode(w, item >= n ? -1 : item, mouse && item >= 0);
    }
    // Restores the earlier capture unless another window has taken it meanwhile; a saved window
    // that no longer exists leaves none.
    if (st.capture == hwnd || st.capture == 0) st.capture = FindWnd(savedCapture) ? savedCapture : 0;
    // Cleared before the redraw, because PaintMenuBar lights a title as long as g_bar names this
    // window.
    g_bar = BarTrack{};
    if (Wnd* o = FindWnd(hwnd); o && ReallyVisible(o)) DrawNonClient(o);
}

void CancelMenuBar() {
    if (!g_bar.active || g_bar.cancelled) return;
    g_bar.cancelled = true;
    if (State().capture == g_bar.owner) State().capture = 0;
    if (Wnd* o = FindWnd(g_bar.owner); o && ReallyVisible(o)) DrawNonClient(o);
}

bool MenuBarActive(const Wnd* w) { return w && g_bar.active && !g_bar.cancelled && g_bar.owner == w->hwnd; }

}  // namespace vt::user

using namespace vt::user;

HMENU WINAPI CreateMenu(void) {
    VT_USER_ENTRY("CreateMenu", 0);
    return NewMenu(false);
}

HMENU WINAPI CreatePopupMenu(void) {
    VT_USER_ENTRY("CreatePopupMenu", 0);
    return NewMenu(true);
}

BOOL WINAPI DestroyMenu(HMENU hmenu) {
    VT_USER_ENTRY("DestroyMenu", FALSE);
    Menu* m = FindMenu(hmenu);
    if (!m) return FALSE;
    // Detaching has to come before DestroyMenuTree, while the menu can still be found and its link
    // to the window cleared.
    if (Wnd* w = FindWnd(m->window); w && w->menu == hmenu) {
        // The window keeps its place; its bar goes.
        SetMenu(w->hwnd, 0);
    }
    DestroyMenuTree(hmenu);
    return TRUE;
}

BOOL WINAPI AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem) {
    VT_USER_ENTRY("AppendMenu", FALSE);
    Menu* m = FindMenu(hmenu);
    if (!m) return FALSE;
    MenuItem item;
    item.flags = fuFlags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR);
    if (fuFlags & MF_POPUP) {
        // With MF_POPUP the id parameter carries the submenu's handle, which must exist and may
        // not be the menu itself.
        Menu* sub = FindMenu(HMENU(idNewItem));
        if (!sub || HMENU(idNewItem) == hmenu) return FALSE;
        item.popup = HMENU(idNewItem);
    } else {
        item.id = idNewItem;
    }
    if (!(fuFlags & MF_SEPARATOR)) {
        if (!lpszNewItem || IS_INTRESOURCE(lpszNewItem)) return FALSE;
        item.text = lpszNewItem;
    }
    // Reached after all checks, so a refused item leaves the menu unchanged. Growing the vector
    // can move the items, so pointers from ItemFor must not be kept across this.
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT idItem, UINT fuFlags) {
    VT_USER_ENTRY("EnableMenuItem", -1);
    MenuItem* it = ItemFor(FindMenu(hmenu), idItem, fuFlags);
    if (!it) return -1;
    // The old grey bits are the return value: 0 means the item was enabled, -1 that there is no
    // such item. Nothing is repainted here; a change on the bar shows after DrawMenuBar.
    UINT was = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (fuFlags & (MF_GRAYED | MF_DISABLED));
    return BOOL(was);
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU hmenu) {
    VT_USER_ENTRY("SetMenu", FALSE);
    Wnd* w = FindWnd(hwnd);
    if (!w || w->Child()) return FALSE;
    Menu* m = FindMenu(hmenu);
    if (hmenu && (!m || m->popup || (m->window && m->window != hwnd))) return FALSE;
    // The old link must go first: AttachMenu refuses a menu that has a window, so setting the same
    // menu again would otherwise leave the window without one. The old menu is detached, not
    // destroyed.
    if (Menu* old = FindMenu(w->menu)) old->window = 0;
    if (g_bar.owner == hwnd) CancelMenuBar();
    int oldTop = w->rcClient.top;
    w->menu = 0;
    AttachMenu(w, hmenu);
    RECT rc = w->rcWindow;
    // The rectangle stays the same; the call is made so that the client area is worked out anew
    // for the bar that came or went.
    MoveWindowInternal(w, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, true);
    if ((w = FindWnd(hwnd)) && w->rcClient.top != oldTop) {
        // When a bar appears and the client top goes from 124 to 143, the children move down by
        // 19.
        ClientMoved(w, w->rcClient.top - oldTop);
        LayoutChanged();
        if (w->Visible()) InvalidateInternal(w, VisibleRegion(w, false), true, true);
    }
    return TRUE;
}

HMENU WINAPI GetMenu(HWND hwnd) {
    VT_USER_ENTRY("GetMenu", 0);
    Wnd* w = FindWnd(hwnd);
    // A handle whose menu has been destroyed is reported as 0.
    return w && !w->Child() && FindMenu(w->menu) ? w->menu : 0;
}

HMENU WINAPI GetSubMenu(HMENU hmenu, INT nPos) {
    VT_USER_ENTRY("GetSubMenu", 0);
    Menu* m = FindMenu(hmenu);
    if (!m || nPos < 0 || size_t(nPos) >= m->items.size()) return 0;
    const MenuItem& it = m->items[size_t(nPos)];
    return (it.flags & MF_POPUP) ? it.popup : 0;
}

INT WINAPI GetMenuItemCount(HMENU hmenu) {
    VT_USER_ENTRY("GetMenuItemCount", -1);
    Menu* m = FindMenu(hmenu);
    return m ? INT(m->items.size()) : -1;
}

void WINAPI DrawMenuBar(HWND hwnd) {
    VT_USER_ENTRY("DrawMenuBar", );
    // Title positions are computed at each paint, so this redraw is enough after items were
    // appended or greyed.
    if (Wnd* w = FindWnd(hwnd); w && BarOf(w) && ReallyVisible(w)) DrawNonClient(w);
}
