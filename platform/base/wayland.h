// Whether the run is inside a Wayland session: the one rule the host table
// and the start-up's warning share.  There only a Wayland client can hold
// the desktop's input (through the compositor's session lock or input
// inhibitor); an X11 client's grabs under Xwayland (DISPLAY set beside it)
// hold no Wayland client.
#pragma once

namespace vt::host {

// From the two variables a session sets: WAYLAND_DISPLAY (any non-empty
// value) or XDG_SESSION_TYPE "wayland" (either case).  Null means unset.
bool IsWaylandSession(const char* waylandDisplay, const char* sessionType);

// The same from this process's environment.
bool InWaylandSession();

// The one line a protected saver prints there when it runs on another host.
const char* WaylandWarning();

}  // namespace vt::host
