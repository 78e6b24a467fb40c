// Which monitor the full-screen saver's scene shows on: the primary one,
// else the first, each as far as it lies on the screen, else the whole
// screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/x11/x11_desktop.h"

namespace vt::host::x11 {

// Failures show a monitor as X geometry: WxH+X+Y.
void PrintTo(const Monitor& m, std::ostream* os) { *os << m.cx << "x" << m.cy << "+" << m.x << "+" << m.y; }

namespace {

TEST(X11Monitor, ThePrimaryElseTheFirstOnTheScreenElseTheWholeScreen) {
    struct Row {
        const char* what;
        std::vector<MonitorInfo> monitors;
        Monitor expected;
    };
    const Row rows[] = {
        {"no monitor listed", {}, {0, 0, 1280, 480}},
        {"one monitor", {{{0, 0, 1280, 480}, false}}, {0, 0, 1280, 480}},
        {"the primary on the right, listed second",
         {{{0, 0, 640, 480}, false}, {{640, 0, 640, 480}, true}},
         {640, 0, 640, 480}},
        {"the primary listed first", {{{640, 0, 640, 480}, true}, {{0, 0, 640, 480}, false}}, {640, 0, 640, 480}},
        {"no primary: the first listed", {{{640, 0, 640, 480}, false}, {{0, 0, 640, 480}, false}}, {640, 0, 640, 480}},
        {"an empty monitor is passed over", {{{0, 0, 0, 0}, true}, {{0, 0, 640, 480}, false}}, {0, 0, 640, 480}},
        {"a primary off the screen is passed over",
         {{{1280, 0, 640, 480}, true}, {{0, 0, 640, 480}, false}},
         {0, 0, 640, 480}},
        {"a primary reaching past the right and bottom edges is cut there",
         {{{0, 0, 640, 480}, false}, {{640, 100, 800, 600}, true}},
         {640, 100, 640, 380}},
        {"a monitor reaching past the left and top edges is cut there", {{{-100, -50, 740, 530}, false}}, {0, 0, 640, 480}},
        {"nothing on the screen: the whole screen", {{{2000, 0, 640, 480}, true}}, {0, 0, 1280, 480}},
    };
    for (const Row& r : rows) EXPECT_EQ(ChooseMonitor(r.monitors, 1280, 480), r.expected) << r.what;
}

}  // namespace
}  // namespace vt::host::x11
