// The table that picks the host: --headless first, then $VANTREL_HOST, then
// X11 where $DISPLAY is set outside a Wayland session, else SDL; and what
// the table says each host can do.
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
    };
    const Row rows[] = {
        {true, "sdl", ":0", nullptr, nullptr, "headless"},
        {false, nullptr, ":0", nullptr, nullptr, "x11"},
        {false, nullptr, ":0", nullptr, "x11", "x11"},
        {false, nullptr, ":0", "wayland-0", nullptr, "sdl"},
        {false, nullptr, ":0", nullptr, "wayland", "sdl"},
        {false, nullptr, ":0", nullptr, "Wayland", "sdl"},
        {false, nullptr, "", nullptr, nullptr, "sdl"},
        {false, nullptr, nullptr, nullptr, nullptr, "sdl"},
        {false, "sdl", ":0", nullptr, nullptr, "sdl"},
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
        std::string error;
        const HostKind* kind = ChooseHost(o, error);
        std::string chosen = kind ? kind->name : "";
        EXPECT_EQ(chosen, r.expected) << (r.host ? r.host : "-") << " " << (r.display ? r.display : "-");
        EXPECT_EQ(error.empty(), chosen != "") << error;
        if (chosen.empty()) {
            EXPECT_NE(error.find("(x11 or sdl)"), std::string::npos) << error;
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
        {"sdl", false, false, true, "--script needs --headless"},
        {"sdl", true, false, false, ""},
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
// desktop, so only they warn of a Wayland desktop a password cannot protect.
TEST(HostTable, SaysWhatEachHostCanDo) {
    struct Row {
        bool headless;
        const char* host;
        const char* name;
        bool takesScript, needsDisplay, holdsDesktop;
    };
    const Row rows[] = {
        {true, nullptr, "headless", true, false, false},
        {false, "x11", "x11", false, true, true},
        {false, "sdl", "sdl", false, true, true},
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
        // Outside a Wayland session no host warns.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        EXPECT_FALSE(WarnsOfUnprotectedDesktop(*kind, o, true)) << r.name;
    }
    unsetenv("VANTREL_HOST");
}

}  // namespace
}  // namespace vt::host
