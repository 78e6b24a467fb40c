/*
 * Decides from two environment values whether the session is Wayland, and supplies the warning
 * text; the rule takes its values as parameters, apart from the environment lookup.
 */
#include "platform/base/wayland.h"

#include <strings.h>

#include <cstdlib>

namespace vt::host {

bool IsWaylandSession(const char* waylandDisplay, const char* sessionType) {
    // An empty display name does not count, so "" with "Wayland" is still decided by the session
    // type.
    if (waylandDisplay && *waylandDisplay) return true;
    return sessionType && strcasecmp(sessionType, "wayland") == 0;
}

bool InWaylandSession() {
    return IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

const char* WaylandWarning() {
    return "vantrel: warning: this is a Wayland session, where a saver on another host than "
           "Wayland's holds no Wayland program's input, so the saver's password cannot protect "
           "the desktop; lock it with its own lock instead (loginctl lock-session), or let the "
           "saver run on Wayland (VANTREL_HOST unset or wayland)";
}

}  // namespace vt::host
