// The keyboard of an X server through xkbcommon: a key press becomes the
// Win16 virtual key of the key's unshifted symbol and, for what no key on
// the US layout types (é, ®), a code page 1252 character.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/hosts/xkb_keys.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace vt::host::x11 {

class Keyboard {
public:
    // The core keyboard's map; nullptr with a message when the server has
    // no XKB.
    static std::unique_ptr<Keyboard> Create(xcb_connection_t* c, std::string& error);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The keyboard's map changed (MappingNotify): read it again.
    void Reload();

    // The key `code` with the modifiers and group of a core event's `state`.
    uint16_t VirtualKey(xcb_keycode_t code, uint16_t state);
    // The code page 1252 character the key types if it is above 0x7F, else 0.
    uint8_t WideChar(xcb_keycode_t code, uint16_t state);
    // The key's symbol with the modifiers applied (q, Escape).
    uint32_t Symbol(xcb_keycode_t code, uint16_t state);

private:
    Keyboard() = default;
    bool Load();
    void UseState(uint16_t state);

    xcb_connection_t* c_ = nullptr;
    int32_t device_ = -1;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

// The hosts' shared mapping of key symbols (platform/hosts/xkb_keys.h).
using vt::host::KeysymToVk;

}  // namespace vt::host::x11
