// What the hosts need to see of USER: input delivery, the state that script
// conditions wait for, and the saver's frame ticks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/host.h"
#include "platform/win16.h"

namespace vt::user {

// Sets up USER on the screen GDI already made (the desktop window, system
// classes); tears it down.
void Init();
void Shutdown();

// True when a visible top-level window has exactly this caption (code page
// 1252).
bool HasTopLevelWindow(std::string_view caption);
// The message box that is up, if any: its caption.
bool IsMessageBoxUp();
// Closes the topmost message box as if its button `id` (IDOK, IDCANCEL, IDYES,
// IDNO) were clicked; false when no box is up or it has no such button.
bool AnswerMessageBox(int id);
// Closes the topmost message box with its default button.
bool CloseMessageBoxWithDefault();
// The top-level window that the desktop's close request goes to (the active
// one), or 0.
HWND HostCloseTarget();
// For a host that learns where the pointer is only when it first comes over
// its surfaces (Wayland): the pointer's place is not known until the first
// mouse event, and GetCursorPos gives -1, -1 until then, which a program
// that takes its reference from the first movement reads as "not yet".
void ForgetCursorPos();

// The system menu as tests see it: a window's items, whether its menu is
// open now, and where an item of the open menu is on the screen.
struct SysMenuItemInfo {
    std::string text, accel;
    UINT cmd = 0;
    bool grey = false;
};
std::vector<SysMenuItemInfo> SystemMenuOf(HWND hwnd);
bool IsSystemMenuOpen(HWND hwnd);
RECT SystemMenuItemRect(int index);

}  // namespace vt::user
