/*
 * Chooses the host by scanning one table, and checks the options against the chosen row's flags.
 * ChooseHost comes first; RefusedOptions and WarnsOfUnprotectedDesktop then take the row it
 * returned. The pointers handed out point into the static table, so they stay valid for the whole
 * run and nobody frees them.
 */
#include "platform/hosts/host_table.h"

#include <cstdlib>

#include "platform/base/wayland.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/saver_protection.h"
#include "platform/hosts/wayland/wayland_host.h"
#include "platform/hosts/x11/x11_host.h"

namespace vt::host {
namespace {

// A variable set to the empty string counts as not set.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Row order is preference: the session scan takes the first match, so wayland must stand before
// x11 to win when both displays are present. The headless row's inSession is always false, so only
// its option can choose it.
const HostKind kHosts[] = {
    {.name = "headless", .askedBy = &Options::headless, .needsDisplay = false, .takesScript = true,
     .holdsDesktop = false, .holdsWaylandSession = false, .drawsIntoXWindows = false,
     .inSession = [] { return false; },
     .make = [](const Options& o, Script&& script, bool, int& cx, int& cy, std::string&) -> std::unique_ptr<Host> {
         cx = o.cx;
         cy = o.cy;
         return std::make_unique<HeadlessHost>(o, std::move(script));
     }},
    // In a Wayland session even with DISPLAY set: an X11 client's grabs under
    // Xwayland hold no Wayland client.
    {.name = "wayland", .askedBy = nullptr, .needsDisplay = true, .takesScript = false, .holdsDesktop = true,
     .holdsWaylandSession = true, .drawsIntoXWindows = false, .inSession = [] { return InWaylandSession(); },
     .make = [](const Options& o, Script&&, bool saver, int& cx, int& cy, std::string& error)
         -> std::unique_ptr<Host> { return WaylandHost::Create(o, saver, cx, cy, error); }},
    {.name = "x11", .askedBy = nullptr, .needsDisplay = true, .takesScript = false, .holdsDesktop = true,
     .holdsWaylandSession = false, .drawsIntoXWindows = true, .inSession = [] { return Set("DISPLAY"); },
     .make = [](const Options& o, Script&&, bool saver, int& cx, int& cy, std::string& error)
         -> std::unique_ptr<Host> { return X11Host::Create(o, saver, cx, cy, error); }},
};

// "wayland or x11": the hosts $VANTREL_HOST may name.
std::string DisplayHostNames() {
    std::string names;
    for (const HostKind& k : kHosts) {
        if (!k.needsDisplay) continue;
        if (!names.empty()) names += " or ";
        names += k.name;
    }
    return names;
}

// XScreenSaver's modes draw into the X window it gives (or the root).
bool WantsAnXWindow(const Options& options) { return options.xscreensaverMode || options.windowId; }

}  // namespace

const HostKind* ChooseHost(const Options& options, std::string& error) {
    // An option beats the environment. Rows without one hold a null member pointer, which must be
    // tested before it is applied to the options.
    for (const HostKind& k : kHosts)
        if (k.askedBy && options.*k.askedBy) return &k;
    // An empty value falls through to the session scan, but an unknown name is an error and not a
    // fallback. "headless" is refused here too, since that row needs no display.
    if (const char* named = std::getenv("VANTREL_HOST"); named && *named) {
        for (const HostKind& k : kHosts)
            if (k.needsDisplay && std::string(named) == k.name) return &k;
        error = std::string("VANTREL_HOST: no display host '") + named + "' (" + DisplayHostNames() + ")";
        return nullptr;
    }
    // With both displays present and a window id given, the wayland row is passed over and x11 is
    // taken.
    for (const HostKind& k : kHosts)
        if (k.inSession() && (k.drawsIntoXWindows || !WantsAnXWindow(options))) return &k;
    error = "cannot open a display (neither WAYLAND_DISPLAY nor DISPLAY is set); use --headless to run without one";
    return nullptr;
}

std::string RefusedOptions(const HostKind& kind, const Options& options) {
    if (!kind.needsDisplay && options.xscreensaverMode)
        return "--root, --window-id and --setting-* need a display, not --headless";
    // The session scan already skips such a host, so this catches one that VANTREL_HOST named.
    if (kind.needsDisplay && !kind.drawsIntoXWindows && WantsAnXWindow(options))
        return std::string("--root, --window-id and --setting-* need an X display, not the ") + kind.name + " host";
    if (!kind.needsDisplay && options.scale) return "option --scale needs the display, not --headless";
    if (!kind.takesScript && !options.script.empty()) return "--script needs --headless";
    return {};
}

// Of the rows, only x11 passes the first two tests. It can be the host in a Wayland session when
// VANTREL_HOST names it or a window id rules wayland out.
bool WarnsOfUnprotectedDesktop(const HostKind& kind, const Options& options, bool saverMode) {
    return kind.holdsDesktop && !kind.holdsWaylandSession && saverMode && !options.xscreensaverMode &&
           InWaylandSession() && SaverIsProtected();
}

}  // namespace vt::host
