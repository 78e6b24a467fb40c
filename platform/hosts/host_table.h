// Which host runs, and what each can do, from one table: the host an option
// asks for (--headless); else the display host $VANTREL_HOST names (wayland,
// x11); else the first whose session this is: Wayland in a Wayland session
// (also with DISPLAY set: X11 grabs under Xwayland hold no Wayland client),
// X11 where $DISPLAY is set, but X11 for XScreenSaver's modes; else no
// display, an error.  None is a fallback for another: a host that cannot
// open its display ends the run.
#pragma once

#include <memory>
#include <string>

#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/hosts/script.h"

namespace vt::host {

struct HostKind {
    const char* name;
    bool Options::* askedBy;  // the option that picks this host, or nullptr
    bool needsDisplay;        // opens a display server; $VANTREL_HOST may name it
    bool takesScript;         // --script drives it
    bool holdsDesktop;        // its full-screen saver holds the desktop's input for a password
    bool holdsWaylandSession; // ... also in a Wayland session (an X11 client's hold covers X11 clients only)
    bool drawsIntoXWindows;   // XScreenSaver's modes: into the X window it gives
    // Whether this is the host for this session when nothing names one.
    bool (*inSession)();
    // Makes the host; the screen's size to create in cx, cy.  nullptr with a
    // message.
    std::unique_ptr<Host> (*make)(const Options& options, Script&& script, bool saverMode, int& cx, int& cy,
                                  std::string& error);
};

// The host for these options and environment; nullptr with a message.
const HostKind* ChooseHost(const Options& options, std::string& error);

// What the options ask of this host that it cannot do, as a message: a
// display's options (--scale, the XScreenSaver mode) on a host without one,
// a script on a host that takes none.  Empty when the host can do them all.
std::string RefusedOptions(const HostKind& kind, const Options& options);

// Whether a protected saver on this host should say that it cannot protect
// the desktop (a host whose hold covers no Wayland client, in a Wayland
// session).
bool WarnsOfUnprotectedDesktop(const HostKind& kind, const Options& options, bool saverMode);

}  // namespace vt::host
