// The US keyboard layout: which character each key types.  USER's
// TranslateMessage reads keys back into characters through it, and a host
// that types a script's text finds each character's key in the same table.
#pragma once

#include <cstdint>
#include <optional>

namespace vt::user {

// The character a key types with these modifiers held (Caps Lock on in
// `caps`), or 0: letters (Control gives their control codes), digits and the
// symbols Shift puts on them, the punctuation keys, the keypad's digits and
// operators, Space, Enter, Backspace, Tab and Escape.
int KeyToChar(int vk, bool shift, bool caps, bool ctrl);

struct KeyStroke {
    uint16_t vk = 0;
    bool shift = false;
};

// The key of the main keyboard (and whether Shift is held) that types a
// printable ASCII character or the tab; nothing for the rest (those above
// 0x7F travel as character input).
std::optional<KeyStroke> KeyForChar(char c);

}  // namespace vt::user
