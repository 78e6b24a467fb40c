/*
 * Turns a window size into a screen size, and a lasting change of it into a fresh start of the
 * process. WindowResized sets or clears a deadline, the host polls it, and Run then replaces the
 * process image using the arguments stored by SetRestartArguments.
 */
#include "platform/hosts/resize_restart.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/exit_status.h"
#include "platform/base/cmdline.h"
#include "platform/base/trace.h"
#include "platform/hosts/outputs.h"

namespace vt::host {
namespace {

char** g_argv = nullptr;

// A resize is followed once the window's size has stood still this long.
constexpr uint32_t kResizeSettleMs = 200;

}  // namespace

void ScreenFor(int w, int h, int scale, int& cx, int& cy) {
    // Division drops the remainder: 1925 pixels at scale 2 give 962 columns. The floor of 1 keeps
    // a tiny window from giving an empty screen.
    cx = std::max(1, w / scale);
    cy = std::max(1, h / scale);
}

void SetRestartArguments(char** argv) { g_argv = argv; }

void ResizeRestart::WindowResized(int w, int h, std::optional<int> fixedScale, int cx, int cy, int scale,
                                  uint32_t now) {
    const int newScale = fixedScale.value_or(DefaultScale(w));
    int newCx, newCy;
    ScreenFor(w, h, newScale, newCx, newCy);
    if (newCx == cx && newCy == cy && newScale == scale) {
        // Going back to the shown size within the delay cancels the pending restart.
        at_ = kNoDeadline;
        return;
    }
    w_ = w;
    h_ = h;
    // Each further size change pushes the deadline back.
    at_ = now + kResizeSettleMs;
}

void ResizeRestart::Run(const std::function<void()>& release) const {
    trace::Emit("host-restart", {{"cx", w_}, {"cy", h_}});
    trace::Close();
    // A successful exec discards unflushed stdio buffers, so they are written out first.
    std::fflush(nullptr);
    release();
    if (g_argv) execv("/proc/self/exe", g_argv);
    // Reached only when no exec took place, as a successful one does not return.
    ReportError(std::string("cannot restart for the new window size: ") + std::strerror(errno));
    std::_Exit(kExitOk);
}

}  // namespace vt::host
