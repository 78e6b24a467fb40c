// The Wayland host's outputs and its surfaces on them (one per output for
// the full-screen saver, one window otherwise), shared by its two halves.
#pragma once

#include <memory>
#include <string>

#include "platform/hosts/wayland/wayland_host.h"

namespace vt::host {

struct WaylandHost::Output {
    WaylandHost* host = nullptr;
    uint32_t name = 0;  // the registry's
    wl_output* output = nullptr;
    int pw = 0, ph = 0;  // the current mode, in pixels, as the output shows it
    int scale = 1;
    int transform = 0;
    bool done = false;
};

struct WaylandHost::View {
    WaylandHost* host = nullptr;
    uint32_t outputName = 0;  // 0: a window
    int bufferScale = 1;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    ext_session_lock_surface_v1* lockSurface = nullptr;
    xdg_surface* xsurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    std::unique_ptr<wl::Canvas> canvas;
    bool configured = false, closed = false;
    ~View();
};

}  // namespace vt::host
