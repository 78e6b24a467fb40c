// Keys read through xkbcommon, for every host that gets a keymap from its
// display (X11, Wayland): a key press becomes the Win16 virtual key of the
// key's unshifted symbol and, for what no key on the US layout types (é, ®),
// a code page 1252 character.
#pragma once

#include <cstdint>

struct xkb_keymap;
struct xkb_state;

namespace vt::host {

// A key symbol (unshifted) to a Win16 virtual-key code; 0 for none.
uint16_t KeysymToVk(uint32_t sym);

// The virtual key of the xkb key `code` in `state`: its first level's symbol,
// or, when that means nothing to Windows (a keypad in number mode), the
// symbol it gives now.
uint16_t XkbVirtualKey(xkb_keymap* keymap, xkb_state* state, uint32_t code);

// The code page 1252 character the key types in `state` if it is above 0x7F,
// else 0.
uint8_t XkbWideChar(xkb_state* state, uint32_t code);

}  // namespace vt::host
