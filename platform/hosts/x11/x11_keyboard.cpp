/*
 * Turns X core key events into virtual keys, characters and symbols through one xkbcommon keymap
 * and state. Create sets up XKB on the caller's connection, which it does not own, and loads the
 * core keyboard's map. Each lookup first overwrites the shared state with its event's modifiers
 * and group, so it depends on no earlier event.
 */
#include "platform/hosts/x11/x11_keyboard.h"
#include "platform/base/codepage.h"

// The protocol header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/base/trace.h"
#include "platform/hosts/keys.h"
#include "platform/hosts/xkb_keys.h"

namespace vt::host::x11 {

std::unique_ptr<Keyboard> Keyboard::Create(xcb_connection_t* c, std::string& error) {
    std::unique_ptr<Keyboard> k(new Keyboard);
    k->c_ = c;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr)) {
        error = "the X server has no keyboard extension (XKB)";
        return nullptr;
    }
    k->device_ = xkb_x11_get_core_keyboard_device_id(c);
    k->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The order matters: Load needs both a valid device and a context.
    if (k->device_ < 0 || !k->context_ || !k->Load()) {
        error = "cannot read the X server's keyboard map";
        return nullptr;
    }
    // Held keys repeat as presses alone, as on Windows, without the
    // release X would otherwise put before each repeat.
    uint32_t flags = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The reply is dropped unread, so this costs no round trip and a refusal goes unnoticed.
    xcb_discard_reply(c, xcb_xkb_per_client_flags(c, static_cast<xcb_xkb_device_spec_t>(k->device_), flags,
                                                  flags, 0, 0, 0)
                             .sequence);
    return k;
}

// Builds the new keymap and state before releasing the old pair, so a failure leaves the previous
// map in use.
bool Keyboard::Load() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, c_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, c_, device_);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    return true;
}

// A failed load is ignored: lookups go on with the old map.
void Keyboard::Reload() { Load(); }

Keyboard::~Keyboard() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// A core event's state carries the eight real modifiers (in XKB's order)
// and the group in bits 13 and 14.
void Keyboard::UseState(uint16_t state) {
    // For 0x2005 the modifiers are 0x05 (Shift and Control) and the group is 1; the mask drops the
    // pointer button bits.
    xkb_state_update_mask(state_, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 3);
}

uint16_t Keyboard::VirtualKey(xcb_keycode_t code, uint16_t state) {
    UseState(state);
    return XkbVirtualKey(keymap_, state_, code);
}

uint8_t Keyboard::WideChar(xcb_keycode_t code, uint16_t state) {
    UseState(state);
    return XkbWideChar(state_, code);
}

// Gives 0 (no symbol) when the key yields none or several.
uint32_t Keyboard::Symbol(xcb_keycode_t code, uint16_t state) {
    UseState(state);
    return xkb_state_key_get_one_sym(state_, code);
}

}  // namespace vt::host::x11
