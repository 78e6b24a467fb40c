#include "platform/hosts/sdl/xwindow.h"

// Before Xlib, whose macros (None) would clash with it.
#include "platform/base/exit_status.h"
#include "platform/base/host.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace vt::host::x11 {
namespace {

uint64_t g_window = 0;
bool g_gone = false;
bool g_lost = false;
int g_otherErrors = 0;

int OnError(Display* display, XErrorEvent* e) {
    // Once the window is destroyed its id is dead: any request on it (a put
    // image, a property) fails like this.
    if ((e->error_code == BadWindow || e->error_code == BadDrawable) && g_window != 0 &&
        e->resourceid == g_window) {
        g_gone = true;
        return 0;
    }
    // Anything else is reported, a few times, and the run goes on.
    if (++g_otherErrors <= 3) {
        char text[160] = {};
        XGetErrorText(display, e->error_code, text, sizeof text);
        std::fprintf(stderr, "vantrel: X error: %s (request %d, resource 0x%lx)\n", text,
                     e->request_code, e->resourceid);
    }
    return 0;
}

int OnIoError(Display*) {
    g_lost = true;
    ExitProcess(kExitOk);
}

}  // namespace

uint64_t FindRootWindow(std::string& error) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        error = "cannot open the X display for --root (is DISPLAY set?)";
        return 0;
    }
    uint64_t root = DefaultRootWindow(d);
    XCloseDisplay(d);
    return root;
}

bool WindowExists(uint64_t window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes at{};
    bool ok = XGetWindowAttributes(d, static_cast<Window>(window), &at) != 0;
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return ok;
}

void InstallErrorHandlers(uint64_t window) {
    if (window) g_window = window;
    XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnIoError);
}

void SelectWindowEvents(void* display, uint64_t window) {
    auto* d = static_cast<Display*>(display);
    XSelectInput(d, static_cast<Window>(window), StructureNotifyMask | ExposureMask);
    XFlush(d);
}

bool WindowGone() { return g_gone; }
void MarkWindowGone() { g_gone = true; }
bool DisplayLost() { return g_lost; }

}  // namespace vt::host::x11
