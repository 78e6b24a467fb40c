// Menus and the menu bar of top-level windows: the menu objects behind
// CreateMenu and AppendMenu, the bar drawn in the non-client area under the
// caption, and menu mode (the bar's titles and their popups tracked with the
// mouse and the keyboard), with the messages Windows 3.1 sends the window:
// WM_INITMENU, WM_INITMENUPOPUP and WM_COMMAND for the chosen item.
#pragma once

#include <vector>

#include "platform/user/wnd.h"

namespace vt::user {

// The menu of a handle, or nullptr for 0, stale or destroyed handles.
Menu* FindMenu(HMENU hmenu);

// Gives top-level `w` the bar `hmenu` (0 for none) at creation, before its
// rectangles are computed; a handle that is no menu bar is ignored.
void AttachMenu(Wnd* w, HMENU hmenu);
// The window's menu goes with it (DestroyWindow).
void DestroyWindowMenu(Wnd* w);

// The height the bar takes (its line below included), 0 without a bar.
int MenuBarHeight(const Wnd* w);
// The bar's rectangle in window coordinates (its line below included), empty
// without a bar.
RECT MenuBarRect(const Wnd* w);
// Draws the bar into `hdc`, a DC of the whole window.
void PaintMenuBar(Wnd* w, HDC hdc);
// The bar's title under a screen point, or -1.
int MenuBarItemAt(const Wnd* w, POINT screen);
// The title whose mnemonic is `ch` (either case), or -1.
int MenuBarMnemonic(const Wnd* w, int ch);

// Menu mode on `w`'s bar: with `item` < 0 the first title is highlighted and
// the keyboard moves among the titles (Alt, F10); else `item`'s popup drops
// at once (Alt+letter, or a press on the title when `mouse`).  Returns when
// an item was chosen (its WM_COMMAND is posted) or the menu was left.
void TrackMenuBar(Wnd* w, int item, bool mouse);
// A modal loop starts above menu mode: it ends.
void CancelMenuBar();
// Whether `w`'s bar is in menu mode now.
bool MenuBarActive(const Wnd* w);

}  // namespace vt::user
