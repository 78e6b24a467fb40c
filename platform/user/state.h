// USER's module state in one place, so that Init and Shutdown can set it up
// and tear it down as a whole (tests run many sessions in one process).
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/user/wnd.h"

namespace vt::user {

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT ms = 0;
    uint32_t due = 0;
    uint64_t order = 0;  // when it was set, for ties
    TIMERPROC proc = nullptr;
};

struct Caret {
    HWND hwnd = 0;
    int cx = 0, cy = 0;
    int x = 0, y = 0;
    int hideCount = 1;   // created hidden
    bool on = false;     // drawn on the screen now
    bool paintHidden = false;
    uint32_t nextBlink = 0;
};

struct DCRecord {
    HWND hwnd = 0;
    bool window = false;  // the whole window (GetWindowDC), else the client area
    bool painting = false;
    gdi::Region paint;    // BeginPaint's update region (screen coordinates)
};

struct Icon {
    HBITMAP color = 0, mask = 0;
    int cx = 32, cy = 32;
    WORD stockId = 0;  // IDI_ number of a system icon
};

// An input message with the key state of the moment it was made, which
// becomes the "current" key state (GetKeyState, TranslateMessage) when the
// program takes the message.
struct InputEntry {
    MSG msg;
    std::array<bool, 256> keys;
    bool capsLock;
};

struct UserState {
    // Classes.
    std::vector<std::unique_ptr<WndClass>> classes;
    std::unordered_set<WNDPROC> platformProcs;
    uint16_t nextAtom = 0;
    // Windows.
    std::unordered_map<HWND, std::unique_ptr<Wnd>> windows;
    HWND nextHwnd = 0x0100;
    Wnd* desktop = nullptr;
    // The queue.
    std::deque<MSG> posted;
    std::deque<InputEntry> input;
    bool quit = false;
    int quitCode = 0;
    DWORD msgPos = 0;
    LONG msgTime = 0;
    // Activation, focus, capture.
    HWND active = 0, focus = 0, capture = 0, sysModal = 0;
    // Timers.
    std::vector<Timer> timers;
    uint64_t timerOrder = 0;
    UINT nextFreeTimerId = 0x7F00;
    Caret caret;
    // Keys and the pointer.
    std::array<bool, 256> keys{};      // now, as the host reported them
    bool capsLock = false;
    std::array<bool, 256> syncKeys{};  // as of the last input message taken
    bool syncCapsLock = false;
    POINT cursor{320, 240};
    HCURSOR hCursor = 0;
    bool buttonDown[3] = {false, false, false};
    // DCs handed out by GetDC and BeginPaint.
    std::map<HDC, DCRecord> dcs;
    // Icons.
    std::map<HICON, Icon> icons;
    HICON nextIcon = 0x3000;
    // Pointers in lParam.
    std::vector<const void*> pointers;
    std::vector<size_t> freePointers;
    // Window procedures by 32-bit cookie (GWL_WNDPROC).
    std::vector<WNDPROC> procCookies;
    // Menus by handle.
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    HMENU nextMenu = 0x5000;
    // System colour brushes.
    std::map<int, HBRUSH> sysBrushes;
    bool initialised = false;
};

UserState& State();
// Drops everything (windows without their messages, timers, DCs).
void ResetState();
bool IsPlatformProc(WNDPROC proc);
bool SameClassName(std::string_view a, std::string_view b);

}  // namespace vt::user
