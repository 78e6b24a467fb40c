/*
 * Shows the program's screen on a Wayland compositor and turns the seat's events into input for
 * the program. Create connects, gathers the compositor's globals and settles scale and screen
 * size. Present takes the screen's damage and hands it to the canvas of each view, which commits
 * it once its surface is ready. Wait sleeps in a single poll until the display, a stop signal or
 * the nearest deadline wakes it, while Poll only peeks; both hand out what Translate put in
 * queue_. Failures are noted first and carried out by CheckEnds, and a broken connection sets
 * closed_, after which Present and the final teardown leave the display alone.
 */
#include "platform/hosts/wayland/wayland_host.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/cmdline.h"
#include "platform/base/codepage.h"
#include "platform/base/exit_status.h"
#include "platform/base/faults.h"
#include "platform/base/signals.h"
#include "platform/gdi/screen.h"
#include "platform/hosts/clock.h"
#include "platform/hosts/fps.h"
#include "platform/hosts/resize_restart.h"
#include "platform/hosts/wayland/wl_protocols.h"
#include "platform/hosts/wayland/wl_views.h"
#include "platform/user/inspect.h"

namespace vt::host {
namespace {

// A peek for input reads the socket only when it was last read at least
// this long ago.
constexpr uint32_t kPeekReadMs = 5;
// While a frame is in flight and the next deadline is this near, the
// compositor's answers wait in the socket for it: one wake a frame.
constexpr uint32_t kQuietMs = 100;

// The listener data is the host itself, as Create passes host.get() when it adds the registry
// listener.
WaylandHost* Host(void* d) { return static_cast<WaylandHost*>(d); }

const wl_registry_listener kRegistry = {
    .global = [](void* d, wl_registry* r, uint32_t name, const char* interface,
                 uint32_t version) { Host(d)->OnGlobal(r, name, interface, version); },
    .global_remove = [](void* d, wl_registry*, uint32_t name) { Host(d)->OnGlobalRemove(name); },
};

// Here the listener data is one Output. Each lives in its own allocation, so the pointer stays
// good when outputs_ grows.
WaylandHost::Output* OutputOf(void* d) { return static_cast<WaylandHost::Output*>(d); }

// An output's properties come as separate events and count as complete only at done, which is
// where the host acts on them. The empty name and description handlers are needed: outputs are
// bound up to version 4, which sends both, and libwayland aborts on an event whose handler is
// null.
const wl_output_listener kOutput = {
    .geometry = [](void* d, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                   int32_t transform) { OutputOf(d)->transform = transform; },
    .mode =
        [](void* d, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
            // A compositor may list modes that are not in use; only the current one gives the
            // size.
            if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
            OutputOf(d)->pw = w;
            OutputOf(d)->ph = h;
        },
    .done = [](void* d, wl_output*) { OutputOf(d)->host->OnOutputDone(*OutputOf(d)); },
    .scale = [](void* d, wl_output*, int32_t factor) { OutputOf(d)->scale = std::max(1, factor); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// The pong must return the ping's serial, or the compositor may take the program for hung.
const xdg_wm_base_listener kWmBase = {
    .ping = [](void*, xdg_wm_base* b, uint32_t serial) { xdg_wm_base_pong(b, serial); },
};

// The output's size as it shows it (a quarter turn swaps the sides).
void OutputSize(const WaylandHost::Output& o, int& w, int& h) {
    // The mode is reported unturned. A 1920x1080 mode with a 90 degree transform therefore gives w
    // = 1080 and h = 1920, while 180 degrees and plain flips keep the sides.
    const bool turned = o.transform == WL_OUTPUT_TRANSFORM_90 || o.transform == WL_OUTPUT_TRANSFORM_270 ||
                        o.transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                        o.transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
    w = turned ? o.ph : o.pw;
    h = turned ? o.pw : o.ph;
}

// Gives the seat the host's own clock, so that its NextRepeat can be compared with Now and with
// deadlines in Wait.
uint32_t SeatClock(void* d) { return Host(d)->Now(); }

}  // namespace

// Connects, lets two round trips fill in the globals and their first events through the listeners,
// then chooses between window and full screen and works out the screen size from the area. No
// surface is made here; the first Present calls Show for that.
std::unique_ptr<WaylandHost> WaylandHost::Create(const Options& options, bool saverMode, int& cx, int& cy,
                                                 std::string& error) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        error = std::string("cannot open a display (the Wayland display ") + (name && *name ? name : "wayland-0") +
                " does not answer); use --headless to run without one";
        return nullptr;
    }
    std::unique_ptr<WaylandHost> host(new WaylandHost(options));
    // From here the host owns the connection: the failure returns below destroy the host, and its
    // destructor disconnects.
    host->display_ = display;
    host->start_ = MonotonicMs();
    host->saverMode_ = saverMode;
    host->moves_ = std::getenv("VANTREL_WAYLAND_NO_MOVES") == nullptr;
    fcntl(wl_display_get_fd(display), F_SETFD, FD_CLOEXEC);
    host->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(host->registry_, &kRegistry, host.get());
    // The globals, then the outputs' modes and the seat's capabilities.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        error = "the Wayland compositor broke the connection at start";
        return nullptr;
    }
    // Surfaces, shared memory and at least one of the two shells are the minimum. The input
    // inhibitor and the session lock are optional at this point.
    if (!host->compositor_ || !host->shm_ || (!host->wmBase_ && !host->layerShell_)) {
        error = "the Wayland compositor offers no surfaces this host can show (wl_compositor, wl_shm, xdg_wm_base)";
        return nullptr;
    }
    if (saverMode && !options.window) host->kind_ = Kind::FullScreen;
    int areaW = options.cx, areaH = options.cy;
    // Full screen takes its size from the first output announced. If that output has sent no
    // current mode its sides are still 0, and the size in the options is used instead.
    if (host->kind_ == Kind::FullScreen && !host->outputs_.empty()) {
        OutputSize(*host->outputs_.front(), areaW, areaH);
        if (areaW <= 0 || areaH <= 0) areaW = options.cx, areaH = options.cy;
    }
    if (host->kind_ == Kind::Window && !host->wmBase_) {
        error = "the Wayland compositor offers no windows (xdg_wm_base)";
        return nullptr;
    }
    host->scale_ = options.scale.value_or(DefaultScale(areaW));
    ScreenFor(areaW, areaH, host->scale_, cx, cy);
    // Kept as the limits to which ScreenPoint clamps pointer positions.
    host->sx_ = cx;
    host->sy_ = cy;
    return host;
}

WaylandHost::WaylandHost(const Options& options) : options_(options) {}

// Views and seat go before the disconnect, because Wayland objects must not be destroyed after the
// display they belong to. Once closed_ is set, as at the end of OnExit, there is nothing left to
// do here.
WaylandHost::~WaylandHost() {
    if (display_ && !closed_) {
        views_.clear();
        seat_.reset();
        wl_display_disconnect(display_);
    }
}

// Runs for the globals present at start and again for each one that appears later, such as an
// output plugged in while the saver shows.
void WaylandHost::OnGlobal(wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
    // Binding above the advertised version is a protocol error, and binding above `max` would
    // bring events this code has no handlers for. With wl_compositor offered at 6 and a maximum of
    // 4, version 4 is bound; offered at 3, version 3.
    auto bind = [&](const wl_interface* iface, uint32_t max) {
        return wl_registry_bind(r, name, iface, std::min(version, max));
    };
    const std::string_view i = interface;
    if (i == wl_compositor_interface.name) {
        compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (i == wl_shm_interface.name) {
        shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (i == xdg_wm_base_interface.name) {
        wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(wmBase_, &kWmBase, this);
    } else if (i == zwlr_layer_shell_v1_interface.name) {
        layerShell_ = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (i == zwlr_input_inhibit_manager_v1_interface.name) {
        inhibitManager_ =
            static_cast<zwlr_input_inhibit_manager_v1*>(bind(&zwlr_input_inhibit_manager_v1_interface, 1));
    } else if (i == ext_session_lock_manager_v1_interface.name) {
        lockManager_ = static_cast<ext_session_lock_manager_v1*>(bind(&ext_session_lock_manager_v1_interface, 1));
    } else if (i == wl_seat_interface.name && !seat_) {
        // Only one seat is used at a time. Its name is kept because a removal is announced by name
        // alone.
        seatName_ = name;
        seat_ = std::make_unique<wl::Seat>(static_cast<wl_seat*>(bind(&wl_seat_interface, 5)));
        seat_->SetClock(SeatClock, this);
        // A seat that arrives after the saver is up has missed the hiding of the pointer, so it is
        // done here.
        if (shown_ && kind_ == Kind::FullScreen) seat_->HidePointer(true);
    } else if (i == wl_output_interface.name) {
        // Allocated on its own since the listener keeps its address until the output is destroyed.
        auto o = std::make_unique<Output>();
        o->host = this;
        o->name = name;
        o->output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
        wl_output_add_listener(o->output, &kOutput, o.get());
        outputs_.push_back(std::move(o));
    }
}

void WaylandHost::OnGlobalRemove(uint32_t name) {
    if (name == seatName_) {
        seat_.reset();
        seatName_ = 0;
        return;
    }
    auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == name; });
    if (it == outputs_.end()) return;
    // The view on a vanished output goes before the output object does. The loop stops right after
    // DropView, which may change views_ while it is being walked.
    for (auto& v : views_)
        if (v->outputName == name) {
            DropView(v.get());
            break;
        }
    if ((*it)->output) {
        // The release request exists only from version 3 of wl_output on. For an older object only
        // the client's side can be destroyed.
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>((*it)->output)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release((*it)->output);
        else
            wl_output_destroy((*it)->output);
    }
    outputs_.erase(it);
    AssignScene();
}

// An output came (or changed) while the saver shows: covered at once.
void WaylandHost::OnOutputDone(Output& o) {
    o.done = true;
    // A new scale for an output already covered: its buffers follow.
    for (auto& v : views_)
        if (v->outputName == o.name && v->bufferScale != o.scale) {
            // Noted even before the view is configured; the canvas itself is resized only once it
            // has been, with its width and height unchanged.
            v->bufferScale = o.scale;
            if (v->configured) v->canvas->Resize(v->canvas->Width(), v->canvas->Height(), o.scale);
        }
    // The outputs found during Create come through here too, but shown_ is still false then and no
    // view is made. Later outputs are covered only in full screen, and only with the layer shell
    // or a held session lock.
    if (!shown_ || kind_ != Kind::FullScreen || (!layerShell_ && hold_ != Hold::Lock)) return;
    AddOutputView(o);
    AssignScene();
}

// A Wayland client learns where the pointer is only once it enters one of its surfaces, so the
// host has no system position to set and drops the known one instead.
void WaylandHost::PlacePointer() {
    if (!saverMode_) return;
    // The host's own placing of the pointer is no program call.
    faults::PlatformScope platform;
    user::ForgetCursorPos();
}

bool WaylandHost::Start(std::string& error) {
    return files_.Start(options_.record, options_.screenshot, error);
}

// Milliseconds since Create, the time base for deadlines, recordings and key repeat.
uint32_t WaylandHost::Now() { return static_cast<uint32_t>(MonotonicMs() - start_); }

int64_t WaylandHost::EpochSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// The damage is taken from the screen once and then given to all canvases, so a surface still
// waiting for its last frame collects it for a later commit. Show comes before that, so the views
// exist when the damage is handed out. The overlay object lives to the end of the function and so
// spans both the recording and the commit.
void WaylandHost::Present() {
    if (closed_) return;
    gdi::ScreenDamage damage = gdi::TakeScreenChanges();
    if (!shown_) Show();
    FpsOverlayScope overlay(Now(), damage.changed);
    if (!damage.Empty()) {
        files_.Record(Now(), damage);
        for (auto& v : views_) v->canvas->AddDamage(damage);
    }
    CommitReady();
    UpdateTitle();
    // EAGAIN means only that the socket is full; the rest stays buffered and Sleep waits for room
    // to send it. Other errors mean the connection is gone.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) Lost();
}

// Every surface whose last frame is done gets what changed since.  Only
// while the screen holds what the last present took: in the present, or
// waiting after it, never in a peek while the program draws.
void WaylandHost::CommitReady() {
    // A surface must not get a buffer before its first configure; the shell protocols treat that
    // as an error and end the connection.
    for (auto& v : views_)
        if (v->configured && !v->closed) v->canvas->Commit();
}

// An empty caption, or no window to ask, leaves the default title. The text is converted because
// the program's captions are in code page 1252 and Wayland titles are UTF-8.
std::string WaylandHost::WindowTitle() {
    std::string title = "Vantrel";
    if (HWND hwnd = user::HostCloseTarget()) {
        // The host's own look at the caption is no program call.
        faults::PlatformScope platform;
        char buf[256] = {};
        if (GetWindowText(hwnd, buf, sizeof buf) > 0) title = buf;
    }
    return text::Cp1252ToUtf8(title);
}

// The seat's raw events as the program's input.
void WaylandHost::Translate() {
    if (!seat_) return;
    auto& events = seat_->Events();
    while (!events.empty()) {
        // Copied, since the pop on the next line destroys the original.
        const wl::SeatEvent e = events.front();
        events.pop_front();
        switch (e.type) {
            case wl::SeatEvent::Type::Key: {
                InputEvent ev;
                ev.vk = seat_->VirtualKey(e.code);
                // A key without a virtual-key code gives no KeyDown or KeyUp, yet may still give a
                // character below. For a key with both, the KeyDown is queued ahead of its Char; a
                // release gives no Char.
                if (ev.vk) {
                    ev.type = e.down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                    queue_.push_back(ev);
                }
                if (e.down)
                    if (uint8_t ch = seat_->WideChar(e.code)) {
                        InputEvent c;
                        c.type = InputEvent::Type::Char;
                        c.ch = ch;
                        queue_.push_back(c);
                    }
                break;
            }
            case wl::SeatEvent::Type::Enter:
            // Entering a surface counts as a move, which gives the program the position before any
            // click there.
            case wl::SeatEvent::Type::Motion: {
                int x, y;
                ScreenPoint(e, x, y);
                queue_.push_back(MouseEvent(InputEvent::Type::MouseMove, 0, x, y));
                break;
            }
            case wl::SeatEvent::Type::Button: {
                const int button = e.code == BTN_LEFT ? 0 : e.code == BTN_RIGHT ? 1 : e.code == BTN_MIDDLE ? 2 : -1;
                if (button < 0) break;
                // Wayland button events carry no position, so the one from the last enter or
                // motion is used.
                queue_.push_back(MouseEvent(e.down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp, button,
                                            lastX_, lastY_));
                break;
            }
        }
    }
}

// A position on one of our surfaces in screen pixels: the surface's units
// times its buffer scale are output pixels, shown `scale_` times enlarged.
void WaylandHost::ScreenPoint(const wl::SeatEvent& e, int& x, int& y) {
    // With e.x = 100, a buffer scale of 2 and scale_ = 3, the result is 200 / 3 = 66. A surface
    // that belongs to no view counts as scale 1.
    int bufferScale = 1;
    for (auto& v : views_)
        if (v->surface == e.surface) bufferScale = v->canvas->BufferScale();
    x = static_cast<int>(e.x * bufferScale) / scale_;
    y = static_cast<int>(e.y * bufferScale) / scale_;
    // The surface can be larger than the enlarged screen. On a screen 640 wide, an x of 700
    // becomes 639; the inner max keeps the range valid for a size of 0.
    x = std::clamp(x, 0, std::max(0, sx_ - 1));
    y = std::clamp(y, 0, std::max(0, sy_ - 1));
    lastX_ = x;
    lastY_ = y;
}

bool WaylandHost::TakeEndSession(InputEvent& ev) {
    if (!TakeEndSessionEvent(ev)) return false;
    // Remembered for OnExit: a program that ends because it was told to must not release the lock
    // as the right password does.
    endSessionHanded_ = true;
    EmitCounts();
    return true;
}

// After a dispatch: its result (-1: the connection broke), then what came;
// with `commit`, the surfaces that can take their next frame get it.
bool WaylandHost::Dispatched(int result, bool commit) {
    if (result < 0 || wl_display_get_error(display_)) Lost();
    for (auto it = views_.begin(); it != views_.end();)
        if ((*it)->closed) {
            // DropView may remove the entry from views_ and invalidate the iterator, so the walk
            // starts over.
            View* v = it->get();
            DropView(v);
            it = views_.begin();
        } else {
            ++it;
        }
    Translate();
    if (commit) CommitReady();
    return true;
}

// Reads what the socket holds now, without waiting: input for a peek,
// while the program may be drawing, so nothing is committed.
void WaylandHost::ReadNow() {
    // Sets the time from which Poll counts kPeekReadMs.
    checkedAt_ = Now();
    while (wl_display_prepare_read(display_) != 0) Dispatched(wl_display_dispatch_pending(display_), false);
    // The loop above ends once no undispatched events are left and a read is prepared. From then
    // on exactly one of wl_display_read_events and wl_display_cancel_read must follow on each
    // path.
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) Lost();
    } else {
        wl_display_cancel_read(display_);
    }
    Dispatched(wl_display_dispatch_pending(display_), false);
}

// One poll: the display (unless a frame is in flight and `until` is near),
// the stop signal's pipe, the deadline.
void WaylandHost::Sleep(uint32_t until) {
    while (wl_display_prepare_read(display_) != 0) Dispatched(wl_display_dispatch_pending(display_));
    short events = POLLIN;
    // Requests must leave before the sleep, or the compositor could not answer what the poll waits
    // for. If the socket is full, POLLOUT wakes the poll once more can be sent.
    if (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display_);
            Lost();
        }
        events |= POLLOUT;
    }
    const uint32_t now = Now();
    // -1 sleeps without limit when there is no deadline. Otherwise the rest is waited for, as 50
    // for until = 1500 and now = 1450; a deadline already past gives 0, and the cap keeps the
    // value within an int.
    int timeout = -1;
    if (until != kNoDeadline) timeout = until > now ? static_cast<int>(std::min<uint32_t>(until - now, 1u << 30)) : 0;
    bool inFlight = false;
    for (auto& v : views_) inFlight = inFlight || v->canvas->InFlight();
    // With a frame in flight and the deadline 16 ms away, the display is polled for no events, so
    // a frame callback does not cause a wake of its own; at 200 ms it does. Input waits along with
    // it, for kQuietMs at most. Errors and hang-ups still wake the poll, which reports them
    // unasked. For a deadline already past, the unsigned difference is huge and quiet stays false.
    const bool quiet = inFlight && until != kNoDeadline && until - now <= kQuietMs && !(events & POLLOUT);
    pollfd fds[2] = {{wl_display_get_fd(display_), static_cast<short>(quiet ? 0 : events), 0},
                     {signals::Fd(), POLLIN, 0}};
    // Once a signal is pending its pipe is left out, since a byte still in it would end each poll
    // at once.
    const nfds_t n = signals::Fd() >= 0 && !signals::Pending() ? 2 : 1;
    int ready = poll(fds, n, timeout);
    // At the deadline the socket is read anyway: what came meanwhile.
    if (ready >= 0 && ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) || quiet)) {
        checkedAt_ = Now();
        // The first poll did not ask for input, so a second one without waiting finds out whether
        // there is any. If not, the prepared read is given up.
        if (quiet) {
            pollfd p{wl_display_get_fd(display_), POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) {
                wl_display_cancel_read(display_);
                Dispatched(wl_display_dispatch_pending(display_));
                return;
            }
        }
        if (wl_display_read_events(display_) < 0) Lost();
    } else {
        wl_display_cancel_read(display_);
    }
    Dispatched(wl_display_dispatch_pending(display_));
}

// Only notes the end; CheckEnds carries it out from Poll or Wait. The first failure wins, and a
// negative failStatus_ means there is none.
void WaylandHost::Fail(int status, const char* reason, const std::string& message) {
    if (failStatus_ >= 0) return;
    failStatus_ = status;
    failReason_ = reason;
    failMessage_ = message;
}

void WaylandHost::CheckEnds() {
    if (failStatus_ >= 0) {
        ReportError(failMessage_);
        Stop(failStatus_, {{"reason", failReason_}});
    }
    // A session lock that gets no answer in time becomes a failure. The deadline is cleared first,
    // and the nested call then finds failStatus_ set and stops.
    if (lockDeadline_ != kNoDeadline && Now() >= lockDeadline_) {
        lockDeadline_ = kNoDeadline;
        EmitHold(false, "session-lock");
        Fail(kExitNoHold, "lock not answered",
             "the compositor did not lock the session: the password would not protect the desktop; the saver ends");
        CheckEnds();
    }
}

void WaylandHost::Lost() {
    const wl_interface* iface = nullptr;
    uint32_t id = 0;
    // iface stays null when the connection broke without a protocol error, and that tells the
    // cases below apart.
    const int code = wl_display_get_protocol_error(display_, &iface, &id);
    // Set before Stop, which then skips the last frame, and OnExit skips its release and
    // disconnect.
    closed_ = true;
    if (iface && iface == &zwlr_input_inhibit_manager_v1_interface) {
        // Refused: another program holds the desktop's input.
        EmitHold(false, "input-inhibitor");
        ReportError("another program holds the desktop's input (the compositor refused the input inhibitor): "
                    "the password would not protect the desktop; the saver ends");
        Stop(kExitNoHold, {{"reason", "input not held"}});
    }
    if (iface)
        ReportError(std::string("the Wayland compositor ended the connection (protocol error ") +
                    std::to_string(code) + " on " + iface->name + ")");
    else
        ReportError("the connection to the Wayland compositor was lost");
    Stop(kExitDisplayLost, {{"reason", "display lost"}});
}

// Shows the last state of the screen, writes the traces and ends the process. stopping_ is set
// before Present because Present can itself meet a lost connection and come back here; the second
// pass then goes straight to the exit.
void WaylandHost::Stop(int status, std::initializer_list<trace::Field> fields) {
    if (!stopping_ && !closed_ && shown_) {
        stopping_ = true;  // an end met while showing the last frame ends at once
        Present();
    }
    stopping_ = true;
    // Tells OnExit that the host ended the run, so a status of 0, as after --frames, does not
    // release the lock.
    hostStopped_ = true;
    EmitCounts();
    trace::Emit("host-stop", fields);
    ExitProcess(status);
}

// Reached from TakeEndSession, Stop and OnExit, but only the first call writes. After an
// end-session event the totals therefore stop at the moment it was handed out.
void WaylandHost::EmitCounts() {
    if (countsEmitted_) return;
    countsEmitted_ = true;
    trace::Emit("host-pixels", {{"damaged", static_cast<int64_t>(counts_.damagedPixels)},
                                {"sent", static_cast<int64_t>(counts_.sentPixels)},
                                {"moved", static_cast<int64_t>(counts_.movedPixels)},
                                {"copied", static_cast<int64_t>(counts_.copiedPixels)},
                                {"moves", static_cast<int64_t>(counts_.moves)},
                                {"boxes", static_cast<int64_t>(counts_.boxes)},
                                {"commits", static_cast<int64_t>(counts_.commits)},
                                {"buffers", static_cast<int64_t>(counts_.buffers)},
                                {"shm", true}});
}

// An end-session event goes ahead of input already queued. The socket is read only when the queue
// is empty and the last read is old enough: with checkedAt_ = 1000, a call at 1003 does not read
// and one at 1005 does. The second CheckEnds acts on a failure that the read brought in.
bool WaylandHost::Poll(InputEvent& ev) {
    if (TakeEndSession(ev)) return true;
    CheckEnds();
    if (queue_.empty() && Now() - checkedAt_ >= kPeekReadMs) ReadNow();
    CheckEnds();
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

bool WaylandHost::Wait(uint32_t deadline, InputEvent& ev) {
    // A run limited to a number of frames ends here, before the next wait, with status 0.
    if (options_.frames && ticks_ >= *options_.frames) Stop(0, {});
    for (;;) {
        if (TakeEndSession(ev)) return true;
        CheckEnds();
        Dispatched(wl_display_dispatch_pending(display_));
        CheckEnds();
        // Looked at before the deadline, so input that has already arrived is delivered even when
        // the deadline has passed.
        if (!queue_.empty()) {
            ev = queue_.front();
            queue_.pop_front();
            return true;
        }
        const uint32_t now = Now();
        if (now >= deadline) return false;
        // Held keys are repeated by the client in Wayland. The repeat becomes a seat event,
        // Translate queues it, and the next turn of the loop returns it.
        if (seat_ && seat_->NextRepeat() <= now) {
            seat_->Repeat(now);
            Translate();
            continue;
        }
        // The sleep ends at whichever comes first. With a deadline of 5000, no lock pending and a
        // repeat due at 4030, it lasts until 4030. This relies on kNoDeadline being the largest
        // value.
        uint32_t until = std::min({deadline, lockDeadline_, seat_ ? seat_->NextRepeat() : kNoDeadline});
        Sleep(until);
    }
}

// Shows a last frame unless Stop has done so, finishes the output files and closes the connection.
// Release is told true only for status 0 with neither an end-session event nor a stop by the host.
void WaylandHost::OnExit(int status) {
    if (!stopping_ && !closed_ && shown_) {
        stopping_ = true;
        Present();
    }
    // Done before the closed_ check, so recordings are finished even when the display was lost.
    files_.Finish(Now());
    EmitCounts();
    if (closed_) return;
    // The program ended the saver itself (the right password): the lock goes.
    Release(status == 0 && !endSessionHanded_ && !hostStopped_);
    views_.clear();
    // Waits until the compositor has handled the release and the destroyed surfaces; disconnecting
    // at once could lose those requests.
    wl_display_roundtrip(display_);
    seat_.reset();
    wl_display_disconnect(display_);
    closed_ = true;
}

}  // namespace vt::host
