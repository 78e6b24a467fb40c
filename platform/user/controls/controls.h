// The system's predefined control classes ("STATIC", "EDIT", "BUTTON",
// "SCROLLBAR"), the message-box icons and the help window: what the rest of
// USER calls of them.
#pragma once

#include "platform/win16.h"

namespace vt::user {

// Registers the four control classes and the help window's class.  USER's
// Init calls it once, after the window manager is up.
void RegisterControlClasses();

// Draws the 32 x 32 system icon IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION or
// IDI_ASTERISK with its top-left corner at (x, y); false for any other id.
bool DrawSystemIcon(HDC hdc, int x, int y, LPCSTR idi);

// Sent to a button to click it as Space does (press, release, BN_CLICKED;
// an auto check box toggles).  The dialog manager sends it for a button's
// mnemonic.  The value lies in the system range that Win16 leaves unused.
constexpr UINT BM_CLICK_PRIVATE = 0x00F5;

// Closes the help window, if one is open (USER's Shutdown).
void CloseHelpWindow();
// The help window that is open, or 0, and the context number of the topic it
// shows (for tests).
HWND HelpWindow();
DWORD HelpContextShown();

}  // namespace vt::user
