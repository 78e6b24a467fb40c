// The little the XScreenSaver mode needs of X itself, beside SDL: the root
// window, the events of a window it does not own (its size, its end) and X
// errors that mean that window is gone rather than ending the process.
#pragma once

#include <cstdint>
#include <string>

namespace vt::host::x11 {

// The root window of $DISPLAY's default screen; 0 with a message when the
// display cannot be opened.
uint64_t FindRootWindow(std::string& error);

// Whether the window exists on $DISPLAY (asked on a connection of its own,
// so a wrong id is a message, not an X error).
bool WindowExists(uint64_t window);

// Replaces Xlib's error handlers (which end the process with status 1): an
// error about `window` (or any window once it is destroyed) marks it gone; a
// lost connection to the display ends the process with status 0 through
// ExitProcess, since the saver has nothing left to draw on.
void InstallErrorHandlers(uint64_t window);

// Asks `display` (an X Display*) for the window's structure and exposure
// events only: size changes, its destruction, uncovered parts.  No input.
void SelectWindowEvents(void* display, uint64_t window);

// A DestroyNotify or a BadWindow/BadDrawable error about the window was seen.
bool WindowGone();
void MarkWindowGone();

// The connection to the display broke: nothing may be sent to it.
bool DisplayLost();

}  // namespace vt::host::x11
