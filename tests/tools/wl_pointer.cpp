// A pointer for the Wayland tests, as wtype is a keyboard: a virtual pointer
// device (wlr virtual pointer protocol) on the compositor of
// $WAYLAND_DISPLAY that performs the steps it is given, in order:
//
//   at X Y W H     to X,Y of a layout W x H pixels
//   move DX DY     by DX,DY pixels
//   click          the left button down and up
//   wait MS        a pause
//   until PATH     a pause until the file PATH exists (at most 60 s), so a
//                  test can let the device stay while it starts a client
//
// The device lives for the whole run (a client binds its wl_pointer only
// once the seat has one: give it a moment with `wait` first).  Each step is
// one frame of events, taken by the compositor before the next, and prints
// "done N" (its number) on standard output.  Status 1 when the compositor
// offers no virtual pointer, 2 for bad arguments.
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;

void Global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
}

const wl_registry_listener kRegistry = {.global = Global, .global_remove = [](void*, wl_registry*, uint32_t) {}};

bool Number(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return s && *s && end && !*end;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* d = wl_display_connect(nullptr);
    if (!d) {
        std::fprintf(stderr, "vt_wl_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(d);
    if (!g_manager) {
        std::fprintf(stderr, "vt_wl_pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    uint32_t t = 1, steps = 0;
    for (int i = 1; i < argc;) {
        const std::string step = argv[i];
        long a = 0, b = 0, w = 0, h = 0;
        if (step == "at" && i + 4 < argc && Number(argv[i + 1], a) && Number(argv[i + 2], b) &&
            Number(argv[i + 3], w) && Number(argv[i + 4], h) && a >= 0 && b >= 0 && w > 0 && h > 0) {
            zwlr_virtual_pointer_v1_motion_absolute(p, t++, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                                    static_cast<uint32_t>(w), static_cast<uint32_t>(h));
            i += 5;
        } else if (step == "move" && i + 2 < argc && Number(argv[i + 1], a) && Number(argv[i + 2], b)) {
            zwlr_virtual_pointer_v1_motion(p, t++, wl_fixed_from_int(static_cast<int>(a)),
                                           wl_fixed_from_int(static_cast<int>(b)));
            i += 3;
        } else if (step == "wait" && i + 1 < argc && Number(argv[i + 1], a) && a >= 0) {
            timespec ts{static_cast<time_t>(a / 1000), static_cast<long>(a % 1000) * 1000000};
            nanosleep(&ts, nullptr);
            i += 2;
        } else if (step == "until" && i + 1 < argc) {
            for (int n = 0; n < 6000 && access(argv[i + 1], F_OK) != 0; ++n) {
                timespec ts{0, 10 * 1000000};
                nanosleep(&ts, nullptr);
            }
            i += 2;
        } else if (step == "click") {
            zwlr_virtual_pointer_v1_button(p, t++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(p);
            zwlr_virtual_pointer_v1_button(p, t++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
            i += 1;
        } else {
            std::fprintf(stderr, "usage: vt_wl_pointer [at X Y W H | move DX DY | click | wait MS | until PATH]...\n");
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(p);
        wl_display_roundtrip(d);
        std::printf("done %u\n", ++steps);
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(p);
    wl_display_roundtrip(d);
    wl_display_disconnect(d);
    return 0;
}
