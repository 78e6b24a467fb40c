// Whether the run is inside a Wayland session.  There no client can hold the
// whole desktop's keyboard and pointer, not even through XWayland (DISPLAY
// set beside it), so a saver's password cannot protect that desktop.
#pragma once

namespace vt::host {

// From the two variables a session sets: WAYLAND_DISPLAY (any non-empty
// value) or XDG_SESSION_TYPE "wayland" (either case).  Null means unset.
bool IsWaylandSession(const char* waylandDisplay, const char* sessionType);

// The same from this process's environment.
bool InWaylandSession();

// The one line a protected saver prints there.
const char* WaylandWarning();

}  // namespace vt::host
