#include "platform/hosts/x11/x11_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/exit_status.h"
#include "platform/base/cmdline.h"
#include "platform/base/codepage.h"
#include "platform/base/exit_status.h"
#include "platform/base/faults.h"
#include "platform/base/trace.h"
#include "platform/gdi/screen.h"
#include "platform/base/signals.h"
#include "platform/hosts/clock.h"
#include "platform/hosts/fps.h"
#include "platform/hosts/resize_restart.h"
#include "platform/user/inspect.h"

namespace vt::host {
namespace {

// The longest wait for a frame's SHM completion before the shadow is
// written anyway (the server never answered: nothing better to do).
constexpr int kCompletionWaitMs = 200;
// A peek for input reads the socket only when it was last found empty at
// least this long ago.
constexpr uint32_t kPeekReadMs = 5;

std::string Hex(uint64_t id) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(id));
    return hex;
}

// A pointer event's place in the window: an event of the window carries
// it; one that the hold on the root reports carries the root's, from which
// the window's place is taken away.
template <typename Event>
void WindowPoint(const Event* e, xcb_window_t window, int winX, int winY, int& x, int& y) {
    const bool own = e->event == window;
    x = own ? e->event_x : e->root_x - winX;
    y = own ? e->event_y : e->root_y - winY;
}

}  // namespace

std::unique_ptr<X11Host> X11Host::Create(const Options& options, bool saverMode, int& cx, int& cy,
                                         std::string& error) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        const char* display = std::getenv("DISPLAY");
        error = std::string("cannot open a display (") +
                (display && *display ? std::string("the X display ") + display + " does not answer"
                                     : std::string("DISPLAY is not set")) +
                "); use --headless to run without one";
        return nullptr;
    }
    std::unique_ptr<X11Host> host(new X11Host(options));
    host->c_ = c;
    host->start_ = MonotonicMs();
    // The connection is not inherited by what the program may start.
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    host->screen_ = it.data;
    for (const xcb_extension_t* ext : {&xcb_shm_id, &xcb_render_id})
        xcb_prefetch_extension_data(c, const_cast<xcb_extension_t*>(ext));
    host->atoms_ = x11::InternAtoms(c);
    host->xscreensaverMode_ = options.xscreensaverMode;
    host->saverMode_ = saverMode;
    host->depth_ = host->screen_->root_depth;
    host->visual_ = host->screen_->root_visual;

    uint64_t id = options.windowId.value_or(0);
    if (!id && options.xscreensaverMode && options.xscreensaverRoot) id = host->screen_->root;
    int areaW = options.cx, areaH = options.cy;
    x11::Monitor primary = x11::PrimaryMonitor(c, host->screen_);
    if (id) {
        if (!host->OpenForeign(id, error)) return nullptr;
        areaW = host->winW_;
        areaH = host->winH_;
    } else if (saverMode && !options.window && !options.xscreensaverMode) {
        host->kind_ = Kind::FullScreen;
        host->winW_ = host->screen_->width_in_pixels;
        host->winH_ = host->screen_->height_in_pixels;
        areaW = primary.cx;
        areaH = primary.cy;
    } else {
        host->kind_ = Kind::Window;
        host->winW_ = areaW;
        host->winH_ = areaH;
        // Centred on the primary monitor, as far as it fits.
        host->winX_ = primary.x + std::max(0, (primary.cx - areaW) / 2);
        host->winY_ = primary.y + std::max(0, (primary.cy - areaH) / 2);
    }
    if (!x11::CanDraw(setup, host->depth_, host->visual_)) {
        error = "cannot draw on this X display: its format (depth " + std::to_string(host->depth_) +
                ") is not 24-bit true colour";
        return nullptr;
    }
    host->scale_ = options.scale.value_or(DefaultScale(areaW));
    ScreenFor(areaW, areaH, host->scale_, cx, cy);
    host->sx_ = cx;
    host->sy_ = cy;
    // The screen enlarged, at the primary monitor's corner (full screen) or
    // the window's; what an uneven size leaves over stays black.
    host->view_ = x11::Monitor{host->kind_ == Kind::FullScreen ? primary.x : 0,
                               host->kind_ == Kind::FullScreen ? primary.y : 0, cx * host->scale_,
                               cy * host->scale_};
    if (host->kind_ != Kind::Foreign) {
        host->keyboard_ = x11::Keyboard::Create(c, error);
        if (!host->keyboard_) return nullptr;
    }
    return host;
}

bool X11Host::OpenForeign(uint64_t id, std::string& error) {
    kind_ = Kind::Foreign;
    window_ = static_cast<xcb_window_t>(id);
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window_), nullptr);
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr);
    bool ok = g && a && id <= UINT32_MAX;
    if (ok) {
        winW_ = g->width;
        winH_ = g->height;
        depth_ = g->depth;
        visual_ = a->visual;
    }
    std::free(g);
    std::free(a);
    if (!ok) {
        error = "cannot draw into the X window " + Hex(id) + " (no such window)";
        return false;
    }
    // Its size and its end, never input: XScreenSaver owns the keyboard and
    // the mouse while it runs.  The mask is this connection's own and goes
    // with it.
    const uint32_t mask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &mask);
    return true;
}

X11Host::~X11Host() {
    if (c_ && !closed_) xcb_disconnect(c_);
}

bool X11Host::Start(std::string& error) { return outputs_.Start(options_.record, options_.screenshot, error); }

uint32_t X11Host::Now() { return static_cast<uint32_t>(MonotonicMs() - start_); }

int64_t X11Host::EpochSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Makes (an own window) and maps the window, and readies the presenter.
bool X11Host::ShowWindow() {
    if (kind_ != Kind::Foreign) {
        window_ = xcb_generate_id(c_);
        const bool full = kind_ == Kind::FullScreen;
        if (saverMode_ && !xscreensaverMode_) blank_ = x11::BlankCursor(c_, screen_->root);
        // The presenter moves pixels without exposures while the window is
        // wholly visible.
        uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                          XCB_EVENT_MASK_VISIBILITY_CHANGE;
        if (!xscreensaverMode_)
            events |= XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                      XCB_EVENT_MASK_POINTER_MOTION;
        // The hold watches the window's visibility and focus for lost grabs.
        if (full) events |= XCB_EVENT_MASK_FOCUS_CHANGE;
        // In the order of the value mask's bits.
        uint32_t values[4];
        uint32_t mask = XCB_CW_BACK_PIXEL, n = 0;
        values[n++] = screen_->black_pixel;
        if (full) {
            mask |= XCB_CW_OVERRIDE_REDIRECT;
            values[n++] = 1;
        }
        mask |= XCB_CW_EVENT_MASK;
        values[n++] = events;
        if (blank_) {
            mask |= XCB_CW_CURSOR;
            values[n++] = blank_;
        }
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, static_cast<int16_t>(winX_),
                          static_cast<int16_t>(winY_), static_cast<uint16_t>(winW_), static_cast<uint16_t>(winH_), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
        if (!full) x11::SetWindowManagerHints(c_, atoms_, window_, winX_, winY_, winW_, winH_);
        else x11::SetIdentity(c_, atoms_, window_);
        UpdateTitle();
    }
    // The presenter's own connection may use the window only once the
    // server has made it.
    if (kind_ != Kind::Foreign) std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    std::string error;
    if (!presenter_.Init(c_, xcb_get_setup(c_), window_, depth_, visual_, sx_, sy_, error)) {
        ReportError(error);
        ExitProcess(kExitUsage);
    }
    presenter_.SetView(view_.x, view_.y, view_.cx, view_.cy, winW_, winH_);
    if (kind_ != Kind::Foreign) xcb_map_window(c_, window_);
    if (kind_ == Kind::FullScreen) {
        hold_.Init(c_, screen_, window_, blank_);
        hold_.Begin(Now());
    }
    shown_ = true;
    presenter_.RedrawAll();
    return true;
}

// The last frame's completion is normally in the presenter's socket by now:
// it is taken without a wait.
void X11Host::WaitShadowFree() {
    const uint32_t until = Now() + kCompletionWaitMs;
    while (presenter_.Busy()) {
        if (presenter_.OwnConnection()) DrainPresenter();
        else Drain(true);
        if (!presenter_.Busy() || closed_) return;
        if (Now() >= until) {
            presenter_.ForgetBusy();
            return;
        }
        pollfd p{xcb_get_file_descriptor(presenter_.Connection()), POLLIN, 0};
        presenter_.Flush();
        poll(&p, 1, static_cast<int>(until - Now()));
    }
}

// The presenter's completions and errors, from its own connection: one
// read, then what it brought (a second read would only find the socket
// empty; what comes later is read at the next present).
void X11Host::DrainPresenter() {
    xcb_connection_t* pc = presenter_.Connection();
    if (closed_ || !presenter_.OwnConnection()) return;
    for (bool first = true; !closed_; first = false) {
        xcb_generic_event_t* e = first ? xcb_poll_for_event(pc) : xcb_poll_for_queued_event(pc);
        if (!e) break;
        if (!presenter_.OnEvent(e) && e->response_type == 0) HandleError(reinterpret_cast<xcb_generic_error_t*>(e));
        std::free(e);
    }
    if (!closed_ && xcb_connection_has_error(pc)) Lost();
}

void X11Host::Present() {
    if (closed_ || gone_) return;
    gdi::ScreenDamage damage = gdi::TakeScreenChanges();
    if (!shown_) ShowWindow();
    // --fps: the overlay is in the screen only while this present shows it.
    FpsOverlayScope overlay(Now(), damage.changed);
    if (!damage.Empty()) {
        outputs_.Record(Now(), damage);
        WaitShadowFree();
        if (gone_ || closed_) return;
        presenter_.Present(damage);
    }
    UpdateTitle();
    presenter_.Flush();
    xcb_flush(c_);
}

void X11Host::UpdateTitle() {
    if (kind_ == Kind::Foreign || xscreensaverMode_ || !window_) {
        if (xscreensaverMode_ && kind_ == Kind::Window && window_ && title_.empty()) {
            title_ = "Vantrel";
            x11::SetTitle(c_, atoms_, window_, title_, title_);
        }
        return;
    }
    std::string title = "Vantrel";
    if (HWND hwnd = user::HostCloseTarget()) {
        // The host's own look at the caption is no program call.
        faults::PlatformScope platform;
        char buf[256] = {};
        if (GetWindowText(hwnd, buf, sizeof buf) > 0) title = buf;
    }
    if (title != title_) {
        title_ = title;
        x11::SetTitle(c_, atoms_, window_, title_, text::Cp1252ToUtf8(title_));
    }
}

// Takes the events already read; with `read`, first reads what the socket
// holds (one read: the rest it brought comes from xcb's queue).
void X11Host::Drain(bool read) {
    if (closed_) return;
    if (read) {
        checkedAt_ = Now();
        if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            Handle(e);
            std::free(e);
        }
    }
    while (!closed_) {
        xcb_generic_event_t* e = xcb_poll_for_queued_event(c_);
        if (!e) break;
        Handle(e);
        std::free(e);
    }
    if (xcb_connection_has_error(c_)) Lost();
}

void X11Host::HandleError(const xcb_generic_error_t* e) {
    // After its DestroyNotify, whatever still went to the window (and the
    // pictures the server freed with it) fails: nothing to report.
    if (gone_) return;
    // Once a window given to us is destroyed, every request on it fails
    // like this: it is gone, not an error of ours.
    if (kind_ == Kind::Foreign &&
        (e->error_code == XCB_WINDOW || e->error_code == XCB_DRAWABLE || e->error_code == XCB_MATCH) &&
        (e->resource_id == window_ || e->error_code == XCB_MATCH)) {
        gone_ = true;
        return;
    }
    if (++otherErrors_ <= 3)
        std::fprintf(stderr, "vantrel: X error %d (request %d.%d, resource 0x%x)\n", e->error_code, e->major_code,
                     e->minor_code, e->resource_id);
}

void X11Host::Handle(const xcb_generic_event_t* e) {
    // On one connection, the presenter's events come with the others; the
    // window's visibility, which the presenter needs too, comes here anyway
    // (and goes on to the hold).
    if (!presenter_.OwnConnection() && presenter_.OnEvent(e)) return;
    if (presenter_.OwnConnection() && (e->response_type & 0x7F) == XCB_VISIBILITY_NOTIFY) presenter_.OnEvent(e);
    if (e->response_type == 0) return HandleError(reinterpret_cast<const xcb_generic_error_t*>(e));
    if (kind_ == Kind::FullScreen && hold_.OnEvent(e)) return;
    switch (e->response_type & 0x7F) {
        case XCB_EXPOSE: {
            auto* x = reinterpret_cast<const xcb_expose_event_t*>(e);
            if (x->window == window_ && shown_) {
                const x11::Box area{x->x, x->y, x->x + x->width, x->y + x->height};
                // Its sequence orders it against the presenter's copies only
                // when both come on one connection.
                if (presenter_.OwnConnection()) presenter_.Expose(area);
                else presenter_.Expose(area, e->full_sequence);
            }
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* x = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            if (x->window == window_ && x->event == window_ && kind_ != Kind::FullScreen)
                WindowResized(x->width, x->height);
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* x = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
            if (x->window == window_) gone_ = true;
            return;
        }
        case XCB_CLIENT_MESSAGE: {
            auto* x = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (x->window != window_ || x->type != atoms_.wmProtocols || x->data.data32[0] != atoms_.wmDeleteWindow)
                return;
            if (xscreensaverMode_) Stop(0, {{"reason", "window closed"}});
            // The desktop's close request goes through the program's own
            // close handling (and its password prompt).
            InputEvent ev;
            ev.type = InputEvent::Type::Close;
            queue_.push_back(ev);
            return;
        }
        case XCB_MAPPING_NOTIFY: {
            auto* x = reinterpret_cast<const xcb_mapping_notify_event_t*>(e);
            if (keyboard_ && x->request == XCB_MAPPING_KEYBOARD) keyboard_->Reload();
            return;
        }
        default:
            return HandleInput(e);
    }
}

void X11Host::HandleInput(const xcb_generic_event_t* e) {
    const uint8_t type = e->response_type & 0x7F;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
        if (!keyboard_) return;
        if (xscreensaverMode_) {
            // Its own window only: q and Escape end the run, as in hacks.
            uint32_t sym = keyboard_->Symbol(k->detail, k->state);
            if (type == XCB_KEY_PRESS && (sym == XKB_KEY_q || sym == XKB_KEY_Q || sym == XKB_KEY_Escape)) {
                Stop(0, {{"reason", "key"}});
            }
            return;
        }
        InputEvent ev;
        ev.vk = keyboard_->VirtualKey(k->detail, k->state);
        if (ev.vk) {
            ev.type = type == XCB_KEY_PRESS ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            queue_.push_back(ev);
        }
        // ASCII comes from the keys (USER reads them back on the US
        // layout); what no key produces travels as code page 1252.
        if (type == XCB_KEY_PRESS) {
            if (uint8_t ch = keyboard_->WideChar(k->detail, k->state)) {
                InputEvent c;
                c.type = InputEvent::Type::Char;
                c.ch = ch;
                queue_.push_back(c);
            }
        }
        return;
    }
    if (xscreensaverMode_) return;
    if (type == XCB_MOTION_NOTIFY) {
        auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
        int x, y;
        WindowPoint(m, window_, winX_, winY_, x, y);
        PushMouse(InputEvent::Type::MouseMove, 0, x, y);
        return;
    }
    if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
        int button = b->detail == 1 ? 0 : b->detail == 3 ? 1 : b->detail == 2 ? 2 : -1;
        if (button < 0) return;  // the wheel
        int x, y;
        WindowPoint(b, window_, winX_, winY_, x, y);
        PushMouse(type == XCB_BUTTON_PRESS ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp, button, x, y);
    }
}

// The window took a new size: the screen is shown stretched over it (or
// enlarged by the scale when the size still fits it); in the XScreenSaver
// mode the process starts again on the new size once it stands still.
void X11Host::WindowResized(int w, int h) {
    if (w == winW_ && h == winH_) return;
    winW_ = w;
    winH_ = h;
    if (w / scale_ == sx_ && h / scale_ == sy_)
        view_ = x11::Monitor{0, 0, sx_ * scale_, sy_ * scale_};
    else
        view_ = x11::Monitor{0, 0, w, h};
    if (shown_) {
        presenter_.SetView(view_.x, view_.y, view_.cx, view_.cy, winW_, winH_);
        presenter_.RedrawAll();
    }
    if (kind_ != Kind::Foreign) return;
    restart_.WindowResized(w, h, options_.scale, sx_, sy_, scale_, Now());
}

void X11Host::Restart() {
    restart_.Run([this] {
        xcb_disconnect(c_);
        closed_ = true;
    });
}

void X11Host::Lost() {
    closed_ = true;
    ReportError("the connection to the X display was lost");
    Stop(kExitDisplayLost, {{"reason", "display lost"}});
}

// The host ends the run: what is on the screen is shown first, so the
// counts of pixels sent are complete before the host-stop event.
void X11Host::Stop(int status, std::initializer_list<trace::Field> fields) {
    if (!stopping_ && !closed_ && !gone_ && shown_) {
        stopping_ = true;  // an end met while showing the last frame ends at once
        Present();
        WaitShadowFree();
    }
    stopping_ = true;
    EmitPixelCounts();
    trace::Emit("host-stop", fields);
    ExitProcess(status);
}

void X11Host::EmitPixelCounts() {
    if (countsEmitted_) return;
    countsEmitted_ = true;
    trace::Emit("host-pixels", {{"damaged", static_cast<int64_t>(presenter_.DamagePixels())},
                                {"sent", static_cast<int64_t>(presenter_.SentPixels())},
                                {"puts", static_cast<int64_t>(presenter_.Requests())},
                                {"moves", static_cast<int64_t>(presenter_.Moves())},
                                {"shm", presenter_.UsesShm()}});
}

// The window was destroyed by another client.  A password-protected saver
// ends without its password: a status of its own, so that a wrapper does
// not take it for the right password's 0.  Otherwise the run ends as after
// a close.
void X11Host::WindowGone() {
    if (saverMode_ && !xscreensaverMode_ && SaverIsProtected()) {
        ReportError("the saver's window was destroyed by another client: the desktop is no longer held; the "
                    "saver ends without its password");
        Stop(kExitUnlockedOtherwise, {{"reason", "window gone"}});
    }
    Stop(kExitOk, {{"reason", "window gone"}});
}

// The end of the session goes to USER, which ends the run with its
// host-stop: the pixel counts come before it, as before any other stop.
bool X11Host::TakeEndSession(InputEvent& ev) {
    if (!TakeEndSessionEvent(ev)) return false;
    EmitPixelCounts();
    return true;
}

void X11Host::CheckEnds() {
    if (gone_) WindowGone();
    if (restart_.Due(Now())) Restart();
}

// The socket is read when it was last found empty a while ago: a program
// that peeks for input between frames costs no read a peek.
bool X11Host::Poll(InputEvent& ev) {
    if (TakeEndSession(ev)) return true;
    CheckEnds();
    if (queue_.empty()) Drain(Now() - checkedAt_ >= kPeekReadMs);
    CheckEnds();
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

// One poll: the connection, the stop signal's pipe, the deadline.  True
// when the connection has something to read.
bool X11Host::SleepUntil(uint32_t until) {
    presenter_.Flush();
    xcb_flush(c_);
    // The signal's pipe stays readable once a signal came: it is watched
    // only until then, and the end of the session is handed to USER once.
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {signals::Fd(), POLLIN, 0}};
    const nfds_t n = signals::Fd() >= 0 && !signals::Pending() ? 2 : 1;
    int timeout = -1;
    if (until != kNoDeadline) {
        uint32_t now = Now();
        timeout = until > now ? static_cast<int>(std::min<uint32_t>(until - now, 1u << 30)) : 0;
    }
    int ready = poll(fds, n, timeout);
    const bool readable = ready > 0 && fds[0].revents != 0;
    if (ready == 0) checkedAt_ = Now();
    return readable;
}

bool X11Host::Wait(uint32_t deadline, InputEvent& ev) {
    if (options_.frames && ticks_ >= *options_.frames) Stop(0, {});
    // What came in meanwhile is in the socket: the poll below sees it at
    // once, so the queue alone is looked at first.
    bool readable = false, woke = false;
    for (;;) {
        if (TakeEndSession(ev)) return true;
        CheckEnds();
        Drain(readable);
        CheckEnds();
        // A turn starts once the wait ended or the deadline came: the
        // hold's confirmation goes out then, and its answers come while the
        // turn's work (a frame) is done; they are collected from what was
        // read before the next wait, so they cost no wakeup.
        const uint32_t now = Now();
        hold_.OnTurn(now, woke || now >= deadline);
        if (!queue_.empty()) {
            ev = queue_.front();
            queue_.pop_front();
            return true;
        }
        if (now >= deadline) return false;
        uint32_t until = std::min({deadline, restart_.Deadline(), hold_.NextDeadline()});
        readable = until > now && SleepUntil(until);
        woke = true;
    }
}

void X11Host::WindowToScreen(int& x, int& y) const {
    x = static_cast<int>((static_cast<int64_t>(x) - view_.x) * sx_ / std::max(1, view_.cx));
    y = static_cast<int>((static_cast<int64_t>(y) - view_.y) * sy_ / std::max(1, view_.cy));
    x = std::clamp(x, 0, std::max(0, sx_ - 1));
    y = std::clamp(y, 0, std::max(0, sy_ - 1));
}

void X11Host::PushMouse(InputEvent::Type type, int button, int x, int y) {
    WindowToScreen(x, y);
    queue_.push_back(MouseEvent(type, button, x, y));
}

void X11Host::PlacePointer() {
    if (xscreensaverMode_) return;
    auto* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, screen_->root), nullptr);
    if (!r) return;
    int x = r->root_x - winX_, y = r->root_y - winY_;
    std::free(r);
    WindowToScreen(x, y);
    // The host's own placing of the pointer is no program call.
    faults::PlatformScope platform;
    SetCursorPos(static_cast<INT>(x), static_cast<INT>(y));
}

void X11Host::OnExit(int status) {
    (void)status;
    if (!stopping_ && !closed_ && !gone_ && shown_) {
        stopping_ = true;
        Present();
        WaitShadowFree();
    }
    outputs_.Finish(Now());
    EmitPixelCounts();
    if (closed_) return;
    hold_.End();
    presenter_.Flush();
    xcb_flush(c_);
    xcb_disconnect(c_);
    closed_ = true;
}

}  // namespace vt::host
