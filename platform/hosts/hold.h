// The saver's hold on the desktop's input: active grabs of the keyboard and
// the pointer, so that no key (not even one the window manager binds) and no
// click reaches another client while the saver runs.
//
//   x11::Hold hold(connection, root, window, host.Now(), limits, Hold::On::Root, cursor);
//   ... for every event the host reads:        hold.OnEvent(event);
//   ... when a turn starts (its wait ended,
//       or the work it waited for is due):     hold.OnWake(host.Now());
//   ... else before the host waits:            hold.OnSleep(host.Now());
//   ... the host's wait ends by:               hold.NextDeadline()
//   if (hold.GaveUp()) ...                     // no full hold within the limit
//
// Where the grabs are held (On):
// - Root: on the root window, which no client can unmap or destroy, with
//   every event reported to it; whatever another client does to the saver's
//   own window (unmap, reparent, destroy), the input stays with the saver's
//   connection.  The host reads input relative to the root.
// - Window: on the saver's window, for a toolkit that reads only its own
//   window's events; an unmapped window loses its grabs, so anything that
//   may have unmapped it (the window or a frame around it unmapped and
//   mapped again, a change of its visibility) asks for both again at once.
//
// A grab another client holds (a window manager busy with a key of its own,
// a menu) is asked for again every `retryMs` until it is granted, as X screen
// lockers do.  Anything that may have broken a grab (a FocusOut of mode
// NotifyGrab or NotifyUngrab on the grab window, a root size change, a focus
// change of mode Normal, which cannot happen while the keyboard is grabbed)
// asks for both grabs again at once; and while both are held they are asked
// for again every `refreshMs`, so that a grab lost some way no event tells
// (a server's key that breaks grabs) comes back.  The host must select
// StructureNotify, VisibilityChange and FocusChange events on the window and
// pass them on; the root's are selected here.  GaveUp() turns true when both
// grabs were not held together within `giveUpMs` of a round's first
// attempt; the retries go on regardless (once a second), and Held() turns
// true once both are granted.
//
// The confirmation costs the host no wakeup of its own: it is due after
// `refreshMs` and goes out at the start of the host's next turn (OnWake), so
// that its answers come while the turn's work (a frame) is done; only one
// overdue by more than `refreshSlackMs` (no turn came: no frame timer runs)
// is a deadline of its own.  Answers are never waited for by a timer: their
// arrival makes the connection readable, and the host, which reads it, shows
// the hold its next turn (OnWake or OnSleep), where they are collected.  An
// attempt of a round (a lost grab, a retry) goes out on any call at once.
//
// Nothing here sleeps, and nothing but the constructor (one round trip, for
// the root's event mask) waits for the server: grab requests are sent, and
// their replies are picked up from what the host has read, without waiting.
// The class never reads events from the connection; it only looks at those
// it is shown.  Times are the host's milliseconds (Host::Now).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vt::host::x11 {

class Hold {
public:
    struct Limits {
        uint32_t retryMs = 20;          // between two attempts at a refused grab
        uint32_t giveUpMs = 5000;       // a round without both grabs for this long gives up
        uint32_t refreshMs = 1000;      // between two confirmations of grabs held
        uint32_t refreshSlackMs = 200;  // a confirmation this late wakes the host itself
    };
    enum class On { Window, Root };

    // Starts the first round at once: NextDeadline() is already due.  `cursor`
    // shows over the whole screen while the pointer is held (XCB_NONE: the
    // cursor of the window under it).
    Hold(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t now);
    Hold(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t now,
         Limits limits, On on = On::Window, xcb_cursor_t cursor = XCB_NONE);
    // Releases both grabs.
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // An event the host read from the connection (any type; most are ignored).
    void OnEvent(const xcb_generic_event_t* event);
    // When the host must wake for the hold if nothing else wakes it first
    // (UINT32_MAX: never; while answers are awaited, only the round's limit).
    uint32_t NextDeadline() const;
    // A turn of the host starts: collects the answers read, asks for what
    // is missing and sends a confirmation that is due.
    void OnWake(uint32_t now) { Turn(now, true); }
    // The host is about to wait: the same, but a confirmation not yet past
    // its slack waits for the next wake.
    void OnSleep(uint32_t now) { Turn(now, false); }

    bool Held() const { return keyboard_ && pointer_; }
    // The window the grabs are held on: the root or the saver's window.
    xcb_window_t GrabWindow() const { return on_ == On::Root ? root_ : window_; }
    bool KeyboardHeld() const { return keyboard_; }
    bool PointerHeld() const { return pointer_; }
    // The limit passed in the current round without both grabs.
    bool GaveUp() const { return gaveUp_; }
    // Why the last refused grab was refused ("keyboard: already grabbed").
    const std::string& Why() const { return why_; }

private:
    struct Request {
        unsigned sequence = 0;
        bool stale = false;  // sent before something broke the grabs: its answer is void
    };
    void Again();
    void Turn(uint32_t now, bool waking);
    void Round(uint32_t now);
    void Ask(uint32_t now);
    void Refresh(uint32_t now, bool waking);
    void Send(bool keyboard, bool pointer);
    void Collect();
    bool Awaiting() const { return kbdRequest_ || ptrRequest_; }
    bool Take(std::optional<Request>& request, bool& held, const char* what);

    xcb_connection_t* c_;
    xcb_window_t root_, window_;
    Limits limits_;
    On on_;
    xcb_cursor_t cursor_;
    bool keyboard_ = false, pointer_ = false;
    bool gaveUp_ = false;
    bool asking_ = true;                  // a round is under way: something is not held
    std::optional<uint32_t> roundStart_;  // the first attempt of the current round
    bool askNow_ = true;                  // the next attempt is due at once
    uint32_t retryAt_ = 0;                // otherwise not before this
    bool refreshing_ = false;             // the requests out confirm grabs believed held
    uint32_t refreshAt_ = UINT32_MAX;     // while both are held: the next confirmation is due
    std::optional<Request> kbdRequest_, ptrRequest_;  // requests awaiting replies
    std::string why_;
};

}  // namespace vt::host::x11
