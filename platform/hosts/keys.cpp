/*
 * Turns key names, chords and single characters into virtual-key codes with modifier flags.
 * ParseKeyChord strips the modifiers from the front and leaves the last part to KeyNameToVk;
 * KeyForChar asks USER's layout instead. Unknown input gives nullopt, never a partial chord.
 */
#include "platform/hosts/keys.h"

#include <array>
#include <string>

#include "platform/user/layout.h"
#include "platform/win16.h"

namespace vt::host {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

struct NamedKey {
    std::string_view name;
    uint16_t vk;
};

constexpr std::array kNamed = {
    NamedKey{"Enter", VK_RETURN},  NamedKey{"Return", VK_RETURN},
    NamedKey{"Escape", VK_ESCAPE}, NamedKey{"Esc", VK_ESCAPE},
    NamedKey{"Tab", VK_TAB},       NamedKey{"Space", VK_SPACE},
    NamedKey{"Backspace", VK_BACK}, NamedKey{"Left", VK_LEFT},
    NamedKey{"Right", VK_RIGHT},   NamedKey{"Up", VK_UP},
    NamedKey{"Down", VK_DOWN},     NamedKey{"Home", VK_HOME},
    NamedKey{"End", VK_END},       NamedKey{"Delete", VK_DELETE},
};

// Kept apart from kNamed so that a caller can refuse a modifier as the key itself.
constexpr std::array kModifiers = {
    NamedKey{"Shift", VK_SHIFT}, NamedKey{"Control", VK_CONTROL},
    NamedKey{"Ctrl", VK_CONTROL}, NamedKey{"Alt", VK_MENU},
};

}  // namespace

// The name must not be empty, since its first character is read unchecked; ParseKeyChord tests for
// that before it calls.
std::optional<uint16_t> KeyNameToVk(std::string_view name, bool allowModifiers) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        // The virtual-key codes of letters and digits are their ASCII codes, capitals for letters:
        // "w" gives 0x57.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
        return std::nullopt;
    }
    // No name in the tables is this short and starts with F, so returning from here hides none of
    // them.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        std::string_view num = name.substr(1);
        int n = 0;
        for (char c : num) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // F12 gives VK_F1 + 11. "F0", "F13" and "F01" are refused, the last by its leading zero.
        if (num[0] != '0' && n >= 1 && n <= 12) return static_cast<uint16_t>(VK_F1 + n - 1);
        return std::nullopt;
    }
    for (const NamedKey& k : kNamed)
        if (EqualsNoCase(k.name, name)) return k.vk;
    if (allowModifiers)
        for (const NamedKey& k : kModifiers)
            if (EqualsNoCase(k.name, name)) return k.vk;
    return std::nullopt;
}

// "Shift+Control+Tab" loses "Shift+", then "Control+", each setting its flag, and "Tab" is left as
// the key. Modifiers may come in any order, and a repeated one changes nothing.
std::optional<KeyChord> ParseKeyChord(std::string_view text) {
    KeyChord chord;
    for (;;) {
        size_t plus = text.find('+');
        // A trailing "+" alone is no key name: "Shift+" is an error.
        if (plus == std::string_view::npos || plus + 1 >= text.size()) break;
        std::string_view mod = text.substr(0, plus);
        if (EqualsNoCase(mod, "Shift"))
            chord.shift = true;
        else if (EqualsNoCase(mod, "Control") || EqualsNoCase(mod, "Ctrl"))
            chord.control = true;
        else if (EqualsNoCase(mod, "Alt"))
            chord.alt = true;
        else
            return std::nullopt;
        text.remove_prefix(plus + 1);
    }
    if (text.empty()) return std::nullopt;
    // Modifiers are not allowed here, so "Shift+Alt" is an error.
    auto code = KeyNameToVk(text, false);
    if (!code) return std::nullopt;
    chord.vk = *code;
    return chord;
}

// Only Shift is carried over from the layout's stroke; control and alt stay false.
std::optional<KeyChord> KeyForChar(char c) {
    std::optional<user::KeyStroke> stroke = user::KeyForChar(c);
    if (!stroke) return std::nullopt;
    KeyChord chord;
    chord.vk = stroke->vk;
    chord.shift = stroke->shift;
    return chord;
}

}  // namespace vt::host
