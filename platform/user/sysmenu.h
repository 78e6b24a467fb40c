// The system menu and the move loop of top-level windows: what DefWindowProc
// does for WM_SYSCOMMAND's SC_KEYMENU, SC_MOUSEMENU and SC_MOVE.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user/wnd.h"

namespace vt::user {

struct SysMenuItem {
    std::string text;   // with its '&' mnemonic; empty for a separator
    std::string accel;  // the key shown at the right ("Alt+F4"), or empty
    UINT cmd = 0;       // the SC_ command; 0 for a separator
    bool grey = false;
};

// The items Windows 3.1 showed for the window: a dialog's modal frame gets
// the short menu (Move, Close, Switch To), other windows the full one.
// Commands this window manager cannot carry out are grey.
std::vector<SysMenuItem> SystemMenuItems(const Wnd* w);

// A popup menu to track: the system menu, or a menu bar's popup.
struct PopupRequest {
    std::vector<SysMenuItem> items;
    RECT anchor{};            // screen: the box or the bar's title it drops from
    POINT at{};               // screen: where its top-left corner goes
    bool mouse = false;       // a press on the anchor opened it
    bool buttonDown = false;  // the mouse button is down as it opens
    bool system = false;      // the system menu (a double click on its box closes)
    int highlight = -1;       // the item highlighted at first
    // For a menu bar's popup: the bar's title under a screen point (or -1),
    // and which title this popup drops from.
    std::function<int(POINT)> barItemAt;
    int barIndex = -1;
};

// How a popup ended: a command chosen, or, for a menu bar's popup, a step to
// the next title (Left, Right), a move to another title by the mouse, or
// Escape (back to the bar).  All zero: the menu was left.
struct PopupResult {
    UINT cmd = 0;
    int step = 0;
    int switchTo = -1;
    bool buttonDown = false;  // with switchTo: the button is still down
    bool escaped = false;
};

// Opens the popup and tracks it until it ends.
PopupResult TrackPopup(Wnd* w, PopupRequest request);

// The next key or mouse message of a menu loop of window `owner`, with the
// mouse captured by `capture`; every other message is dispatched meanwhile
// and `idle` runs before each wait.  False when the loop must end: the owner
// went, `cancelled` was set, or WM_QUIT came (it stays for the task's loop).
bool NextMenuInput(MSG& msg, HWND owner, HWND capture, const bool& cancelled, void (*idle)());

// Opens the system menu below the window's system-menu box and tracks it
// until a choice or a cancel; returns the chosen SC_ command or 0.  `mouse`
// when a press on the box opened it, else the keyboard did.
UINT TrackSystemMenu(Wnd* w, bool mouse);
// Whether `w`'s system menu is open now (its box is drawn pressed).
bool SystemMenuOpenFor(const Wnd* w);

// Moves the window by the 3.1 outline: with the mouse from the press at
// `start` (screen) until the button comes up, or with the arrow keys until
// Enter; Escape leaves the window where it was.
void MoveLoop(Wnd* w, bool mouse, POINT start);
// Sizes a WS_THICKFRAME window by the outline: with the mouse from the press
// at `start` (screen) on the frame's part `hit` (HTLEFT to HTBOTTOMRIGHT)
// until the button comes up, or with `hit` HTNOWHERE by the arrow keys (the
// first of each direction takes an edge) until Enter; Escape leaves it as
// it was.
void SizeLoop(Wnd* w, LRESULT hit, POINT start);

// A modal loop (a dialog, a message box) starts above an open menu or a
// move: they end, leaving the mouse and keys to the new loop.
void CancelMenu();
void CancelMove();

// The system-menu box and caption bar of a window, in screen coordinates
// (empty when it has none).
RECT SystemMenuBoxRect(const Wnd* w);
RECT CaptionBarRect(const Wnd* w);

void RegisterMenuClass();
// A menu popup: it never takes the activation from the window it belongs to.
bool IsMenuWindow(const Wnd* w);

}  // namespace vt::user
