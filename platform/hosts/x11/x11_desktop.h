// What the host asks of the X server around its windows: the monitors
// (RandR), an invisible pointer, window properties (title, close request,
// size hints), the full-screen saver's hold on the desktop (kept on top,
// put back when moved or unmapped, keyboard and pointer grabbed) and the
// server's own screen saver held off while the saver draws.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/hold.h"
#include "platform/hosts/hold_report.h"

namespace vt::host::x11 {

struct Monitor {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Monitor&) const = default;
};

// One monitor as RandR 1.5 lists it.
struct MonitorInfo {
    Monitor rect;
    bool primary = false;
};

// The monitor the scene shows on: the primary one, else the first; each
// taken as far as it lies on the screen (a monitor set by hand may reach
// past it, and a scene drawn there would be partly unseen), those with
// nothing on it left out; the whole screen when no monitor is left.
Monitor ChooseMonitor(const std::vector<MonitorInfo>& monitors, int screenCx, int screenCy);

// The server's active monitors (RandR 1.5 GetMonitors: outputs, and the
// monitors users define with `xrandr --setmonitor`, as for a split screen),
// passed to ChooseMonitor; the whole screen without RandR 1.5.
Monitor PrimaryMonitor(xcb_connection_t* c, xcb_screen_t* screen);

struct Atoms {
    xcb_atom_t wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, utf8String = 0, netWmPid = 0;
};
Atoms InternAtoms(xcb_connection_t* c);

// A 1 x 1 cursor with nothing shown.
xcb_cursor_t BlankCursor(xcb_connection_t* c, xcb_window_t root);

// Sets the title (code page 1252 bytes and their UTF-8) of an own window.
void SetTitle(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, const std::string& cp1252,
              const std::string& utf8);
// WM_CLASS and _NET_WM_PID: whose window it is, also for the full-screen
// window that no window manager manages.
void SetIdentity(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w);
// WM_CLASS, WM_PROTOCOLS with WM_DELETE_WINDOW, _NET_WM_PID and the
// position and size hints of an own top-level window.
void SetWindowManagerHints(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, int x, int y, int cx,
                           int cy);

// The full-screen saver's window on top of everything: raised above any
// other window that appears or moves; put back when unmapped, moved,
// resized or reparented; grown or shrunk with the X screen.  The keyboard
// and the pointer are held on the root window (Hold::On::Root), so input
// events come relative to the root.
class SaverHold {
public:
    void Init(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window, xcb_cursor_t cursor);
    // After the window is mapped: the root's structure events, the grabs,
    // the server's screen saver held off.
    void Begin(uint32_t now);
    // An event of the root's substructure or of the window; true when it
    // was one of those.
    bool OnEvent(const xcb_generic_event_t* e);
    // When the host must wake for the grabs, or UINT32_MAX.
    uint32_t NextDeadline() const { return grabs_ ? grabs_->NextDeadline() : UINT32_MAX; }
    // The host is awake: at the start of a turn (`waking`: its wait ended or
    // a frame is due) or before it waits.  Collects the grabs' answers read
    // meanwhile and asks for what is missing (Hold::OnWake, OnSleep); a
    // protected saver that cannot get them in time ends here (HoldReport).
    void OnTurn(uint32_t now, bool waking);
    bool Grabbed() const { return grabs_ && grabs_->Held(); }
    // The end of the run: the server's saver and the grabs given back.
    void End();

private:
    void Raise();
    // Over the whole root, on top.
    void CoverRoot();

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_cursor_t cursor_ = 0;
    uint16_t rootCx_ = 0, rootCy_ = 0;  // the root's size now (the setup's is the size at connection)
    bool active_ = false, suspended_ = false;
    std::unique_ptr<Hold> grabs_;  // the keyboard and the pointer, asked for until granted
    HoldReport report_;
};

}  // namespace vt::host::x11
