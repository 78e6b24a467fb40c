// Key names for scripts and the virtual-key codes (win16.h's VK_ codes)
// they stand for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt::host {

// A key with the modifiers held around it ("Shift+Tab", "Alt+W", "Ctrl+F1").
struct KeyChord {
    uint16_t vk = 0;
    bool shift = false, control = false, alt = false;
    bool operator==(const KeyChord&) const = default;
};

// A key name without modifiers: A..Z, 0..9, Enter, Escape, Tab, Space,
// Backspace, Left, Right, Up, Down, Home, End, Delete, F1..F12, and (when
// `allowModifiers`) Shift, Control/Ctrl, Alt.  Names ignore case.
std::optional<uint16_t> KeyNameToVk(std::string_view name, bool allowModifiers);

// "Shift+Control+Tab" and the like; nullopt for an unknown name.
std::optional<KeyChord> ParseKeyChord(std::string_view text);

// The key that types a code page 1252 character on USER's US layout, if
// any: letters (Shift for capitals), digits, the space and tab, and the ASCII
// punctuation (Shift+1 for '!', the OEM keys for ",.;" and the rest).  Other
// characters (those above 0x7F) travel as character input.
std::optional<KeyChord> KeyForChar(char c);

}  // namespace vt::host
