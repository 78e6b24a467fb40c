/*
 * Turns the seat's Wayland events into a queue the host drains, and times the repeats of a held
 * key. The capabilities event creates or drops the keyboard and pointer, whose listeners pass each
 * event to the Seat given as their data pointer. The keymap must arrive before keys can repeat or
 * be looked up, and the modifier masks then keep the xkb state current. Keys are queued as codes,
 * which the lookups at the end translate on request.
 */
#include "platform/hosts/wayland/wl_seat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/hosts/xkb_keys.h"

namespace vt::host::wl {
namespace {

Seat* Of(void* data) { return static_cast<Seat*>(data); }

// Events not needed here still get an empty handler, since libwayland aborts when an event arrives
// for a null listener entry.
const wl_keyboard_listener kKeyboard = {
    .keymap = [](void* d, wl_keyboard*, uint32_t format, int32_t fd,
                 uint32_t size) { Of(d)->OnKeymap(format, fd, size); },
    .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void* d, wl_keyboard*, uint32_t, wl_surface*) { Of(d)->OnKeyboardLeave(); },
    .key = [](void* d, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
              uint32_t state) { Of(d)->OnKey(key, state); },
    .modifiers = [](void* d, wl_keyboard*, uint32_t, uint32_t dep, uint32_t lat, uint32_t lock,
                    uint32_t group) { Of(d)->OnModifiers(dep, lat, lock, group); },
    .repeat_info = [](void* d, wl_keyboard*, int32_t rate, int32_t delay) { Of(d)->OnRepeatInfo(rate, delay); },
};

const wl_pointer_listener kPointer = {
    .enter = [](void* d, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x,
                wl_fixed_t y) { Of(d)->OnPointerEnter(serial, s, wl_fixed_to_double(x), wl_fixed_to_double(y)); },
    .leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    .motion = [](void* d, wl_pointer*, uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { Of(d)->OnPointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y)); },
    .button = [](void* d, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                 uint32_t state) { Of(d)->OnButton(button, state); },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_seat_listener kSeat = {
    .capabilities = [](void* d, wl_seat*, uint32_t caps) { Of(d)->OnCapabilities(caps); },
    .name = [](void*, wl_seat*, const char*) {},
};

}  // namespace

// Takes over the wl_seat, which the destructor destroys. The keyboard and pointer come later, when
// the capabilities event is dispatched.
Seat::Seat(wl_seat* seat) : seat_(seat) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_seat_add_listener(seat_, &kSeat, this);
}

Seat::~Seat() {
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (pointer_) wl_pointer_destroy(pointer_);
    wl_seat_destroy(seat_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// Each event carries the full set of capabilities, so a device already held is kept, not made
// twice.
void Seat::OnCapabilities(uint32_t caps) {
    const bool kbd = caps & WL_SEAT_CAPABILITY_KEYBOARD, ptr = caps & WL_SEAT_CAPABILITY_POINTER;
    if (kbd && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
    } else if (!kbd && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        // No release can come from a keyboard that is gone, so the repeat would otherwise run on.
        repeatKey_ = 0;
    }
    if (ptr && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointer, this);
    } else if (!ptr && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
    }
}

// Owns `fd` and closes it on each path. The old keymap and state are replaced only once both new
// ones exist, so a failure leaves the keyboard working as before.
void Seat::OnKeymap(uint32_t format, int fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !context_) {
        close(fd);
        return;
    }
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor.
    close(fd);
    if (map == MAP_FAILED) return;
    // The size counts the terminating null, which is not part of the text.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context_, static_cast<const char*>(map), size - 1,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, size);
    if (!keymap) return;
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

void Seat::OnKey(uint32_t key, uint32_t state) {
    const uint32_t code = key + 8;  // evdev to xkb
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    SeatEvent e;
    e.type = SeatEvent::Type::Key;
    e.code = code;
    e.down = down;
    events_.push_back(e);
    // A key that does not repeat, such as Shift, leaves an earlier key's repeat running, while one
    // that does takes it over. Releasing any key but `repeatKey_` changes nothing.
    if (down && keymap_ && rate_ > 0 && xkb_keymap_key_repeats(keymap_, code)) {
        repeatKey_ = code;
        repeatAt_ = Now() + static_cast<uint32_t>(delay_);
    } else if (!down && code == repeatKey_) {
        repeatKey_ = 0;
    }
}

void Seat::OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void Seat::OnRepeatInfo(int32_t rate, int32_t delay) {
    rate_ = rate;
    delay_ = delay < 0 ? 0 : delay;
    if (rate_ <= 0) repeatKey_ = 0;
}

void Seat::OnKeyboardLeave() { repeatKey_ = 0; }

uint32_t Seat::NextRepeat() const { return repeatKey_ ? repeatAt_ : UINT32_MAX; }

void Seat::Repeat(uint32_t now) {
    // A late wake gives one repeat, not a burst.
    if (!repeatKey_ || now < repeatAt_) return;
    SeatEvent e;
    e.type = SeatEvent::Type::Key;
    e.code = repeatKey_;
    e.down = true;
    e.repeat = true;
    events_.push_back(e);
    // At 25 a second the step is 40 ms: a repeat due at 600 but served at 1000 is queued once, the
    // next due at 1040. `rate_` is above 0 here, as OnRepeatInfo clears the key otherwise.
    repeatAt_ = now + static_cast<uint32_t>(1000 / rate_);
}

void Seat::OnPointerEnter(uint32_t serial, wl_surface* surface, double x, double y) {
    pointerSurface_ = surface;
    // The cursor has to be set anew at each enter, with that enter's serial; a null surface hides
    // it.
    if (hidePointer_) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
    SeatEvent e;
    e.type = SeatEvent::Type::Enter;
    e.surface = surface;
    e.x = x;
    e.y = y;
    events_.push_back(e);
}

void Seat::OnPointerMotion(double x, double y) {
    SeatEvent e;
    e.type = SeatEvent::Type::Motion;
    // Motion and button events name no surface in the protocol, so the last one entered is used.
    e.surface = pointerSurface_;
    e.x = x;
    e.y = y;
    events_.push_back(e);
}

// The position stays 0 in a button event; the pointer is where the last enter or motion put it.
void Seat::OnButton(uint32_t button, uint32_t state) {
    SeatEvent e;
    e.type = SeatEvent::Type::Button;
    e.surface = pointerSurface_;
    e.code = button;
    e.down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    events_.push_back(e);
}

// `keymap_` and `state_` are set together, so testing one covers both. The lookups use the
// modifiers in force at the call, not when the key was queued.
uint16_t Seat::VirtualKey(uint32_t code) const { return state_ ? XkbVirtualKey(keymap_, state_, code) : 0; }

uint8_t Seat::WideChar(uint32_t code) const { return state_ ? XkbWideChar(state_, code) : 0; }

uint32_t Seat::Symbol(uint32_t code) const { return state_ ? xkb_state_key_get_one_sym(state_, code) : 0; }

}  // namespace vt::host::wl
