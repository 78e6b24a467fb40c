// The table that picks the host: --headless first, then $VANTREL_HOST, then
// Wayland in a Wayland session (DISPLAY set or not; the session type in any
// case), X11 where $DISPLAY is set, else none (an error); XScreenSaver's
// modes stay on X11; and what the table says each host can do.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/hosts/host_table.h"

namespace vt::host {
namespace {

// A null value removes the variable, while "" leaves it set but empty; the table has rows for both
// states of DISPLAY and VANTREL_HOST.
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
        const HostKind* kind = ChooseHost(o, error);
        std::string chosen = kind ? kind->name : "";
        EXPECT_EQ(chosen, r.expected) << (r.host ? r.host : "-") << " " << (r.display ? r.display : "-");
        EXPECT_EQ(error.empty(), chosen != "") << error;
        if (chosen.empty() && r.host) {
            EXPECT_NE(error.find("(wayland or x11)"), std::string::npos) << error;
        } else if (chosen.empty()) {
            EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
        }
    }
    for (const char* name : {"VANTREL_HOST", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) unsetenv(name);
}

// The options a host cannot do are refused with a message that names them.
TEST(HostTable, RefusesWhatTheHostCannotDo) {
    struct Row {
        const char* host;  // nullptr: --headless
        bool scale, xscreensaver, script;
        const char* message;  // "" when the host can do it all
    };
    const Row rows[] = {
        {nullptr, true, false, false, "option --scale needs the display, not --headless"},
        {nullptr, false, true, false, "--root, --window-id and --setting-* need a display, not --headless"},
        {nullptr, false, false, true, ""},
        {nullptr, false, false, false, ""},
        {"x11", true, true, false, ""},
        {"x11", false, false, true, "--script needs --headless"},
        {"wayland", false, false, true, "--script needs --headless"},
        {"wayland", true, false, false, ""},
        {"wayland", false, true, false, "--root, --window-id and --setting-* need an X display, not the wayland host"},
    };
    for (const Row& r : rows) {
        SetOrClear("VANTREL_HOST", r.host);
        Options o;
        o.headless = r.host == nullptr;
        if (r.scale) o.scale = 2;
        o.xscreensaverMode = r.xscreensaver;
        if (r.script) o.script = "run.script";
        std::string error;
        const HostKind* kind = ChooseHost(o, error);
        ASSERT_NE(kind, nullptr) << error;
        EXPECT_EQ(RefusedOptions(*kind, o), r.message) << kind->name;
    }
    unsetenv("VANTREL_HOST");
}

// Only the headless host takes a script; only the display hosts hold the
// desktop, only the Wayland host also in a Wayland session (so the others
// warn there of a desktop a password cannot protect), only X11 draws into
// XScreenSaver's windows.
TEST(HostTable, SaysWhatEachHostCanDo) {
    struct Row {
        bool headless;
        const char* host;
        const char* name;
        bool takesScript, needsDisplay, holdsDesktop, holdsWaylandSession, drawsIntoXWindows;
    };
    const Row rows[] = {
        {true, nullptr, "headless", true, false, false, false, false},
        {false, "x11", "x11", false, true, true, false, true},
        {false, "wayland", "wayland", false, true, true, true, false},
    };
    for (const Row& r : rows) {
        SetOrClear("VANTREL_HOST", r.host);
        Options o;
        o.headless = r.headless;
        std::string error;
        const HostKind* kind = ChooseHost(o, error);
        ASSERT_NE(kind, nullptr) << error;
        EXPECT_STREQ(kind->name, r.name);
        EXPECT_EQ(kind->takesScript, r.takesScript) << r.name;
        EXPECT_EQ(kind->needsDisplay, r.needsDisplay) << r.name;
        EXPECT_EQ(kind->holdsDesktop, r.holdsDesktop) << r.name;
        EXPECT_EQ(kind->holdsWaylandSession, r.holdsWaylandSession) << r.name;
        EXPECT_EQ(kind->drawsIntoXWindows, r.drawsIntoXWindows) << r.name;
        // Outside a Wayland session no host warns.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        EXPECT_FALSE(WarnsOfUnprotectedDesktop(*kind, o, true)) << r.name;
    }
    unsetenv("VANTREL_HOST");
}

}  // namespace
}  // namespace vt::host
