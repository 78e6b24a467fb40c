/*
 * Keeps a full-screen X11 window mapped, on top and over its whole display, while an x11::Hold
 * works on the same connection. Start ties both to SDL's display; OnEvent then passes X events to
 * the hold in xcb form and notes when the window was disturbed. Repairs of its mapping and place
 * wait for OnDeadline, which the host calls once NextDeadline has passed; raising a covered window
 * happens at once.
 */
#include "platform/hosts/sdl/sdl_hold.h"

// Before Xlib, whose macros (None, Status) would clash with them.
#include "platform/base/host.h"
#include "platform/base/trace.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/hold.h"
#include "platform/hosts/hold_report.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resources.h"

#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>

#include <cstdlib>
#include <string>

namespace vt::host {

struct SdlHold::State {
    Display* display = nullptr;
    Window window = 0;
    SDL_Rect bounds{};        // where the window belongs: its display, whole
    bool restoreDue = false;  // another client moved, resized or unmapped it
    x11::HoldReport report;
    std::unique_ptr<x11::Hold> hold;
};

namespace {

// The few X events the hold looks at, in the wire form it reads.
bool ToXcb(const XEvent& x, xcb_generic_event_t& out) {
    // Cleared first, so fields not copied below, such as the sequence number or a configure
    // event's position, read as zero.
    out = {};
    switch (x.type) {
        case UnmapNotify: {
            auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(&out);
            e->response_type = XCB_UNMAP_NOTIFY;
            e->event = static_cast<xcb_window_t>(x.xunmap.event);
            e->window = static_cast<xcb_window_t>(x.xunmap.window);
            return true;
        }
        case MapNotify: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(&out);
            e->response_type = XCB_MAP_NOTIFY;
            e->event = static_cast<xcb_window_t>(x.xmap.event);
            e->window = static_cast<xcb_window_t>(x.xmap.window);
            return true;
        }
        case FocusIn:
        case FocusOut: {
            auto* e = reinterpret_cast<xcb_focus_in_event_t*>(&out);
            e->response_type = x.type == FocusIn ? XCB_FOCUS_IN : XCB_FOCUS_OUT;
            e->detail = static_cast<uint8_t>(x.xfocus.detail);
            // Xlib calls the window a focus event was reported to "window"; xcb calls the same
            // field "event".
            e->event = static_cast<xcb_window_t>(x.xfocus.window);
            e->mode = static_cast<uint8_t>(x.xfocus.mode);
            return true;
        }
        case VisibilityNotify: {
            auto* e = reinterpret_cast<xcb_visibility_notify_event_t*>(&out);
            e->response_type = XCB_VISIBILITY_NOTIFY;
            e->window = static_cast<xcb_window_t>(x.xvisibility.window);
            e->state = static_cast<uint8_t>(x.xvisibility.state);
            return true;
        }
        case ConfigureNotify: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(&out);
            e->response_type = XCB_CONFIGURE_NOTIFY;
            e->event = static_cast<xcb_window_t>(x.xconfigure.event);
            e->window = static_cast<xcb_window_t>(x.xconfigure.window);
            e->width = static_cast<uint16_t>(x.xconfigure.width);
            e->height = static_cast<uint16_t>(x.xconfigure.height);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<SdlHold> SdlHold::Start(SDL_Window* window, uint32_t now) {
    SDL_SysWMinfo info;
    // SDL reads the version the caller was built with from this struct, so it must be set before
    // the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto s = std::make_unique<State>();
    s->display = info.info.x11.display;
    s->window = info.info.x11.window;
    // The xcb connection beneath Xlib's Display, not a second one, so the hold's requests come
    // from the same X client as SDL's.
    xcb_connection_t* c = XGetXCBConnection(s->display);
    if (!c) return nullptr;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &s->bounds) != 0) return nullptr;
    // Covering windows are noticed through the window's visibility.
    XWindowAttributes at{};
    // XSelectInput replaces this client's whole mask for the window, so the current one is merged
    // in; without it SDL would lose the input events it selected.
    if (XGetWindowAttributes(s->display, s->window, &at))
        XSelectInput(s->display, s->window, at.your_event_mask | VisibilityChangeMask | StructureNotifyMask | FocusChangeMask);
    XFlush(s->display);
    s->hold = std::make_unique<x11::Hold>(c, static_cast<xcb_window_t>(DefaultRootWindow(s->display)),
                                          static_cast<xcb_window_t>(s->window), now);
    // SDL leaves these events disabled by default, and OnEvent gets its messages from them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::unique_ptr<SdlHold>(new SdlHold(std::move(s)));
}

SdlHold::SdlHold(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defined here, where State is complete, because the header only declares it and unique_ptr needs
// the full type to delete it.
SdlHold::~SdlHold() = default;

void SdlHold::OnEvent(const SDL_SysWMmsg* msg) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    xcb_generic_event_t e;
    // The hold gets events of other windows too; what follows this concerns the saver's window
    // alone.
    if (ToXcb(x, e)) s_->hold->OnEvent(&e);
    if (x.xany.window != s_->window) return;
    // Only marked here. Restore's own move brings another ConfigureNotify, which marks it again,
    // but the next pass finds the window in place and sends no further move, so the exchange
    // settles.
    if (x.type == UnmapNotify || x.type == ConfigureNotify) s_->restoreDue = true;
    // Another window over the saver: the saver goes back on top.
    if (x.type == VisibilityNotify && x.xvisibility.state != VisibilityUnobscured) {
        XRaiseWindow(s_->display, s_->window);
        XFlush(s_->display);
    }
}

// Zero is a time already past, so a due repair runs at the host's next check instead of waiting
// for the hold's own deadline.
uint32_t SdlHold::NextDeadline() const { return s_->restoreDue ? 0 : s_->hold->NextDeadline(); }

// The window mapped again, on top, over its whole display.
void SdlHold::Restore() {
    s_->restoreDue = false;
    XWindowAttributes at{};
    if (!XGetWindowAttributes(s_->display, s_->window, &at)) return;
    if (at.map_state == IsUnmapped) {
        XMapRaised(s_->display, s_->window);
    } else {
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, which may be a window manager's
        // frame. Translating the window's origin to the root gives a position comparable with the
        // display's bounds: on a second display starting at x = 1920, a window in place yields
        // 1920 here.
        XTranslateCoordinates(s_->display, s_->window, at.root, 0, 0, &x, &y, &child);
        const SDL_Rect& b = s_->bounds;
        if (x != b.x || y != b.y || at.width != b.w || at.height != b.h)
            XMoveResizeWindow(s_->display, s_->window, b.x, b.y, static_cast<unsigned>(b.w),
                              static_cast<unsigned>(b.h));
    }
    XFlush(s_->display);
}

void SdlHold::OnDeadline(uint32_t now) {
    if (s_->restoreDue) Restore();
    x11::Hold& hold = *s_->hold;
    // A due repair can bring the call here early, so the hold's own deadline is tested again
    // before it acts.
    if (now >= hold.NextDeadline()) hold.OnDeadline(now);
    // Checked on every pass, after the hold has had its turn, so it sees the latest outcome.
    s_->report.Check(hold);
}

}  // namespace vt::host
