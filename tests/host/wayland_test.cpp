// Wayland sessions are told apart from X11 ones by the session's variables,
// whatever DISPLAY says (XWayland sets it too).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/wayland.h"

namespace {

using vt::host::IsWaylandSession;

TEST(WaylandSession, DetectedFromTheSessionsVariables) {
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        bool wayland;
    } const cases[] = {
        {nullptr, nullptr, false},         // a bare X server
        {nullptr, "x11", false},           // an X11 desktop
        {nullptr, "tty", false},           // a console login
        {"", nullptr, false},              // set but empty: no compositor named
        {"", "", false},
        {"wayland-0", nullptr, true},      // the compositor's socket
        {"wayland-1", "x11", true},        // a nested compositor in an X session
        {"/run/user/1000/wayland-0", nullptr, true},
        {nullptr, "wayland", true},        // XWayland: only the session type says so
        {nullptr, "Wayland", true},
        {nullptr, "waylandx", false},
        {"", "wayland", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / "
            << (c.sessionType ? c.sessionType : "(unset)");
}

TEST(WaylandSession, WarningIsOneLineThatSaysHowToLock) {
    const char* w = vt::host::WaylandWarning();
    EXPECT_EQ(std::strchr(w, '\n'), nullptr);
    EXPECT_NE(std::strstr(w, "cannot protect"), nullptr);
    EXPECT_NE(std::strstr(w, "loginctl lock-session"), nullptr);
}

}  // namespace
