// The saver's hold on the desktop's input: active grabs of the keyboard and
// the pointer on the saver window, so that no key (not even one the window
// manager binds) and no click reaches another client while the saver runs.
//
//   x11::Hold hold(connection, root, window, host.Now());
//   ... for every event the host reads:   hold.OnEvent(event);
//   ... the host's wait ends by:          hold.NextDeadline()  (kNoDeadline: nothing to do)
//   ... and when that time has come:      hold.OnDeadline(host.Now());
//   if (hold.GaveUp()) ...                // no full hold within the limit
//
// A grab another client holds (a window manager busy with a key of its own,
// a menu) is asked for again every `retryMs` until it is granted, as X screen
// lockers do.  Anything that may have broken a grab (the window unmapped and
// mapped again, a FocusOut of mode NotifyGrab, a root size change) asks for
// both grabs again at once.  So does any change of the window's visibility
// (a window manager unmapping and mapping the frame around it) and a focus
// change of mode Normal, which cannot happen while the keyboard is grabbed.
// The host must select StructureNotify, VisibilityChange and FocusChange
// events on the window and pass them on.  GaveUp() turns true when both grabs were not
// held together within `giveUpMs` of a round's first attempt; the retries go
// on regardless (once a second), and Held() turns true once both are granted.
//
// Nothing here sleeps, and nothing but the constructor (one round trip, for
// the root's event mask) waits for the server: grab requests are sent, and
// their replies are picked up without waiting when the next deadline comes.  The class never
// reads events from the connection; it only looks at those it is shown.
// Times are the host's milliseconds (Host::Now).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vt::host::x11 {

class Hold {
public:
    struct Limits {
        uint32_t retryMs = 20;     // between two attempts at a refused grab
        uint32_t giveUpMs = 5000;  // a round without both grabs for this long gives up
    };

    // Starts the first round at once: NextDeadline() is `now`.
    Hold(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t now);
    Hold(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t now,
         Limits limits);
    // Releases both grabs.
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // An event the host read from the connection (any type; most are ignored).
    void OnEvent(const xcb_generic_event_t* event);
    // When OnDeadline wants to run next; UINT32_MAX while both grabs are held.
    uint32_t NextDeadline() const;
    // Collects replies to earlier requests and asks again for what is missing.
    void OnDeadline(uint32_t now);

    bool Held() const { return keyboard_ && pointer_; }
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
    void Ask(uint32_t now);
    void Collect();
    bool Take(std::optional<Request>& request, bool& held, const char* what);

    xcb_connection_t* c_;
    xcb_window_t root_, window_;
    Limits limits_;
    bool keyboard_ = false, pointer_ = false;
    bool gaveUp_ = false;
    bool asking_ = true;                  // a round is under way: something is not held
    std::optional<uint32_t> roundStart_;  // the first attempt of the current round
    bool askNow_ = true;                  // the next attempt is due at once
    uint32_t retryAt_ = 0;                // otherwise not before this
    uint32_t next_ = 0;                   // when OnDeadline wants to run
    std::optional<Request> kbdRequest_, ptrRequest_;  // requests awaiting replies
    std::string why_;
};

}  // namespace vt::host::x11
