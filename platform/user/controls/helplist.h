// The help window's pick list: a bordered white box of one-line entries, one
// of them selected, moved with the arrow keys, Home, End, Page Up and Page
// Down or a click, and chosen by a double click.  Its messages are those of
// a Win16 list box, as far as the help window's Search and History use them.
#pragma once

#include "platform/win16.h"

namespace vt::user {

inline constexpr const char* kHelpListClass = "VtHelpList";

// Win16 list-box messages and the notification the list sends its parent.
inline constexpr UINT kLbAddString = WM_USER + 1;   // lParam: the text; returns the index
inline constexpr UINT kLbResetContent = WM_USER + 5;
inline constexpr UINT kLbSetCurSel = WM_USER + 7;   // wParam: the index
inline constexpr UINT kLbGetCurSel = WM_USER + 9;   // returns the index, or -1 when empty
inline constexpr UINT kLbGetCount = WM_USER + 12;
inline constexpr WORD kLbnSelChange = 1;            // WM_COMMAND code: the user selected another entry
inline constexpr WORD kLbnDblClk = 2;               // WM_COMMAND code: an entry was double-clicked
// This list's own codes: Enter or Escape pressed in it outside a dialog.
inline constexpr WORD kLbnEnter = 0x100, kLbnEscape = 0x101;

void RegisterHelpListClass();

}  // namespace vt::user
