#include "platform/hosts/hold.h"

// xcb_poll_for_reply: a reply picked up without waiting for it.
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>

namespace vt::host::x11 {
namespace {

constexpr uint32_t kNever = UINT32_MAX;

// Once a round has given up, the attempts go on at this slower pace.
constexpr uint32_t kSlowRetryMs = 1000;

// The pointer events the grab window gets while the pointer is held: the
// saver ends on motion and clicks.
constexpr uint16_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

const char* StatusText(uint8_t status) {
    switch (status) {
        case XCB_GRAB_STATUS_ALREADY_GRABBED: return "already grabbed by another client";
        case XCB_GRAB_STATUS_INVALID_TIME: return "invalid time";
        case XCB_GRAB_STATUS_NOT_VIEWABLE: return "the window is not viewable";
        case XCB_GRAB_STATUS_FROZEN: return "frozen by another client's grab";
        default: return "refused";
    }
}

}  // namespace

Hold::Hold(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t now)
    : Hold(connection, root, window, now, Limits{}) {}

Hold::Hold(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t now,
           Limits limits, On on, xcb_cursor_t cursor)
    : c_(connection), root_(root), window_(window), limits_(limits), on_(on), cursor_(cursor), retryAt_(now) {
    // A root size change (a monitor added or a mode change) is seen as a
    // ConfigureNotify of the root; grabs held on the root tell their end by
    // its focus events.  The connection's own choice of root events (the
    // host's) is kept: this one round trip happens once.
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (on_ == On::Root) mask |= XCB_EVENT_MASK_FOCUS_CHANGE;
    if (auto* at = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, root_), nullptr)) {
        mask |= at->your_event_mask;
        std::free(at);
    }
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
}

Hold::~Hold() {
    if (xcb_connection_has_error(c_)) return;
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

// Anything that may have cost a grab: both are asked for again at once.
void Hold::Again() {
    keyboard_ = pointer_ = false;
    if (!asking_) {
        asking_ = true;
        roundStart_.reset();
        gaveUp_ = false;
    }
    refreshing_ = false;
    if (kbdRequest_) kbdRequest_->stale = true;
    if (ptrRequest_) ptrRequest_->stale = true;
    askNow_ = true;
}

void Hold::OnEvent(const xcb_generic_event_t* event) {
    if (!event) return;
    // The saver's window's mapping and visibility matter only to grabs held on it.
    const bool onWindow = on_ == On::Window;
    switch (event->response_type & 0x7F) {
        case XCB_UNMAP_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (onWindow && e->window == window_) Again();  // an unviewable window loses its grabs
            return;
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (onWindow && e->window == window_) Again();
            return;
        }
        case XCB_FOCUS_OUT:
        case XCB_FOCUS_IN: {
            // Focus moves of mode Normal happen only while no client holds
            // the keyboard: a grab believed held is gone.  Mode Grab on the
            // way out: another client's grab took the focus from the window.
            // Mode Ungrab on the way out of the grab window: the grab held
            // there ended.  Mode Ungrab on the way in: another client's
            // grab ended.
            auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            bool out = (event->response_type & 0x7F) == XCB_FOCUS_OUT;
            if (e->mode == XCB_NOTIFY_MODE_NORMAL && keyboard_) Again();
            else if (out && e->event == GrabWindow() && e->mode == XCB_NOTIFY_MODE_GRAB) Again();
            else if (out && e->event == GrabWindow() && e->mode == XCB_NOTIFY_MODE_UNGRAB && keyboard_) Again();
            else if (!out && e->mode == XCB_NOTIFY_MODE_UNGRAB && !Held()) Again();
            return;
        }
        case XCB_VISIBILITY_NOTIFY: {
            // A window manager may unmap and map the frame around the window:
            // no UnmapNotify reaches the window, but its grabs went while it
            // was not viewable, and it is told when it is seen again.
            auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            if (onWindow && e->window == window_) Again();
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (onWindow && e->window == root_) Again();
            return;
        }
        default:
            return;
    }
}

uint32_t Hold::NextDeadline() const {
    if (asking_) {
        if (!Awaiting()) return askNow_ ? 0 : retryAt_;
        // The answers wake the host when they come; the round's limit is
        // kept even if they are slow.
        return gaveUp_ || !roundStart_ ? kNever : *roundStart_ + limits_.giveUpMs;
    }
    if (refreshing_ || refreshAt_ == kNever) return kNever;
    return refreshAt_ + std::min(limits_.refreshSlackMs, kNever - 1 - refreshAt_);
}

void Hold::Turn(uint32_t now, bool waking) {
    if (xcb_connection_has_error(c_)) {
        // Nothing can be held on a broken connection; the host sees it too.
        why_ = "the connection to the display is broken";
        gaveUp_ = true;
        asking_ = refreshing_ = false;
        refreshAt_ = kNever;
        return;
    }
    Collect();
    if (asking_) Round(now);
    else Refresh(now, waking);
}

// Until both grabs are held: an attempt for what is missing once the last
// one's answers are in and the retry is due.
void Hold::Round(uint32_t now) {
    if (!roundStart_) roundStart_ = now;
    if (Held()) {
        asking_ = false;
        gaveUp_ = false;
        roundStart_.reset();
        refreshAt_ = now + limits_.refreshMs;
        return;
    }
    if (now - *roundStart_ >= limits_.giveUpMs) gaveUp_ = true;
    if (Awaiting()) return;  // a stale answer, too, is waited for: its reply would stay queued
    if (askNow_ || now >= retryAt_) Ask(now);
}

// Sends the grab requests for what is not held; the replies are collected later.
void Hold::Ask(uint32_t now) {
    Send(!keyboard_, !pointer_);
    askNow_ = false;
    retryAt_ = now + (gaveUp_ ? kSlowRetryMs : limits_.retryMs);
}

// Grabs believed held are asked for again: granted, nothing changes; a
// refusal starts a new round at once.  A confirmation goes out at the start
// of a turn, or on any call once it is past its slack.
void Hold::Refresh(uint32_t now, bool waking) {
    if (!refreshing_) {
        if (now < refreshAt_ || (!waking && now < NextDeadline())) return;
        Send(true, true);
        refreshing_ = true;
        refreshAt_ = now + limits_.refreshMs;
        return;
    }
    if (Awaiting()) return;
    refreshing_ = false;
    if (Held()) return;
    Again();
    Round(now);
}

// The grab requests, owner events off: everything is reported to the grab
// window.  The pointer is not confined: the window covers the screen, and a
// confined pointer is warped whenever another client shrinks the window, a
// move that would end the saver as if someone had touched the mouse.
void Hold::Send(bool keyboard, bool pointer) {
    const xcb_window_t on = GrabWindow();
    if (keyboard)
        kbdRequest_ = Request{
            xcb_grab_keyboard(c_, 0, on, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC).sequence};
    if (pointer)
        ptrRequest_ = Request{xcb_grab_pointer(c_, 0, on, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                               XCB_NONE, cursor_, XCB_CURRENT_TIME)
                                  .sequence};
    xcb_flush(c_);
}

// One awaited answer, if it has come: whether the grab is held.  A stale
// answer holds nothing and asks again.
bool Hold::Take(std::optional<Request>& request, bool& held, const char* what) {
    if (!request) return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(c_, request->sequence, &reply, &error)) return false;
    bool stale = request->stale;
    request.reset();
    // Both replies keep their status in the same place.
    uint8_t status = reply ? static_cast<xcb_grab_keyboard_reply_t*>(reply)->status
                           : static_cast<uint8_t>(XCB_GRAB_STATUS_ALREADY_GRABBED);
    held = reply && status == XCB_GRAB_STATUS_SUCCESS && !stale;
    if (!held && !stale) why_ = std::string(what) + ": " + (error ? "X error" : StatusText(status));
    if (stale) askNow_ = true;
    std::free(reply);
    std::free(error);
    return true;
}

// Picks up the answers that have arrived, without waiting for any.
void Hold::Collect() {
    Take(kbdRequest_, keyboard_, "keyboard");
    Take(ptrRequest_, pointer_, "pointer");
}

}  // namespace vt::host::x11
