// The table that picks the host: --headless first, then $VANTREL_HOST, then
// Wayland in a Wayland session (DISPLAY set or not; the session type in any
// case), X11 where $DISPLAY is set, else none (an error).  XScreenSaver's
// modes stay on X11.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/hosts/host_table.h"

namespace vt::host {
namespace {

void SetOrClear(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

TEST(HostTable, PicksTheHostFromTheOptionsAndTheEnvironment) {
    struct Row {
        bool headless;
        const char *host, *display, *wayland, *session;
        const char* expected;  // "" for an error
        bool xscreensaver = false;
    };
    const Row rows[] = {
        {true, "x11", ":0", nullptr, nullptr, "headless"},
        {false, nullptr, ":0", nullptr, nullptr, "x11"},
        {false, nullptr, ":0", nullptr, "x11", "x11"},
        {false, nullptr, ":0", "wayland-0", nullptr, "wayland"},
        {false, nullptr, ":0", nullptr, "wayland", "wayland"},
        {false, nullptr, ":0", nullptr, "Wayland", "wayland"},
        {false, nullptr, nullptr, nullptr, "WAYLAND", "wayland"},
        {false, nullptr, nullptr, "wayland-1", "x11", "wayland"},
        {false, nullptr, ":0", "wayland-0", nullptr, "x11", true},
        {false, "wayland", ":0", nullptr, nullptr, "wayland"},
        {false, nullptr, "", nullptr, nullptr, ""},
        {false, nullptr, nullptr, nullptr, nullptr, ""},
        {false, nullptr, nullptr, "", "x11", ""},
        {false, "sdl", ":0", nullptr, nullptr, ""},
        {false, "x11", nullptr, "wayland-0", nullptr, "x11"},
        {false, "", ":0", nullptr, nullptr, "x11"},
        {false, "gtk", ":0", nullptr, nullptr, ""},
        {false, "headless", ":0", nullptr, nullptr, ""},
    };
    for (const Row& r : rows) {
        SetOrClear("VANTREL_HOST", r.host);
        SetOrClear("DISPLAY", r.display);
        SetOrClear("WAYLAND_DISPLAY", r.wayland);
        SetOrClear("XDG_SESSION_TYPE", r.session);
        Options o;
        o.headless = r.headless;
        o.xscreensaverMode = r.xscreensaver;
        std::string error;
        std::string chosen = ChooseHost(o, error);
        EXPECT_EQ(chosen, r.expected) << (r.host ? r.host : "-") << " " << (r.display ? r.display : "-");
        EXPECT_EQ(error.empty(), chosen != "") << error;
    }
    for (const char* name : {"VANTREL_HOST", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) unsetenv(name);
}

}  // namespace
}  // namespace vt::host
