/*
 * Translates between key names, characters and virtual-key codes, using fixed tables and ASCII
 * arithmetic with no shared state. ParseKeyChord strips the modifiers from a written chord and
 * hands the remaining name to KeyNameToVk. KeyForChar goes the other way, from a character to the
 * key and Shift state that type it. Failure is an empty optional in all three.
 */
#include "platform/hosts/keys.h"

#include <array>
#include <string>

namespace vt::host {
namespace {

// Folds only ASCII a to z, by subtracting 32 ('a' 97 becomes 'A' 65), so the result does not
// depend on the locale and other bytes must match exactly.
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
    NamedKey{"Enter", vk::kReturn},  NamedKey{"Return", vk::kReturn},
    NamedKey{"Escape", vk::kEscape}, NamedKey{"Esc", vk::kEscape},
    NamedKey{"Tab", vk::kTab},       NamedKey{"Space", vk::kSpace},
    NamedKey{"Backspace", vk::kBack}, NamedKey{"Left", vk::kLeft},
    NamedKey{"Right", vk::kRight},   NamedKey{"Up", vk::kUp},
    NamedKey{"Down", vk::kDown},     NamedKey{"Home", vk::kHome},
    NamedKey{"End", vk::kEnd},       NamedKey{"Delete", vk::kDelete},
};

constexpr std::array kModifiers = {
    NamedKey{"Shift", vk::kShift}, NamedKey{"Control", vk::kControl},
    NamedKey{"Ctrl", vk::kControl}, NamedKey{"Alt", vk::kMenu},
};

}  // namespace

// The name must not be empty, because its first character is read without a check; ParseKeyChord
// rejects empty text before calling. Letters and digits need no table, as their codes equal their
// uppercase ASCII values.
std::optional<uint16_t> KeyNameToVk(std::string_view name, bool allowModifiers) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
        return std::nullopt;
    }
    // Only names of two or three characters get here, so num has at least one digit to look at.
    // "F10" gives n = 10 and 0x70 + 9 = 0x79, while "F0", "F01" and "F13" are refused. No table
    // name this short starts with F, so returning early hides none.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        std::string_view num = name.substr(1);
        int n = 0;
        for (char c : num) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (num[0] != '0' && n >= 1 && n <= 12) return static_cast<uint16_t>(vk::kF1 + n - 1);
        return std::nullopt;
    }
    for (const NamedKey& k : kNamed)
        if (EqualsNoCase(k.name, name)) return k.vk;
    if (allowModifiers)
        for (const NamedKey& k : kModifiers)
            if (EqualsNoCase(k.name, name)) return k.vk;
    return std::nullopt;
}

// Each pass removes one modifier up to its plus sign: "Ctrl+Shift+a" sets control, then shift, and
// leaves "a" for code 0x41. Modifiers may come in any order, and a repeated one changes nothing.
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
    // Passing false keeps a modifier from being the main key, so "Shift" or "Ctrl+Alt" alone is an
    // error.
    auto code = KeyNameToVk(text, false);
    if (!code) return std::nullopt;
    chord.vk = *code;
    return chord;
}

std::optional<KeyChord> KeyForChar(char c) {
    // The US layout, as USER's TranslateMessage reads keys back into
    // characters: Shift+digit gives the symbol above it, the OEM keys the
    // punctuation.
    static constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
    struct Oem {
        uint16_t vk;
        char plain, shifted;
    };
    static constexpr Oem kOem[] = {
        {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
        {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
        {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
    };
    KeyChord chord;
    if (c >= 'a' && c <= 'z') {
        chord.vk = static_cast<uint16_t>(c - 32);
    } else if (c >= 'A' && c <= 'Z') {
        chord.vk = static_cast<uint16_t>(c);
        chord.shift = true;
    } else if ((c >= '0' && c <= '9') || c == ' ') {
        chord.vk = static_cast<uint16_t>(c);
    } else if (c == '\t') {
        chord.vk = vk::kTab;
    } else if (size_t d = kShiftedDigits.find(c); d != std::string_view::npos && c != 0) {
        // The position in the string is the digit itself: '#' is found at 3 and becomes Shift with
        // '3'.
        chord.vk = static_cast<uint16_t>('0' + d);
        chord.shift = true;
    } else {
        for (const Oem& k : kOem) {
            if (c == k.plain || c == k.shifted) {
                chord.vk = k.vk;
                // Each row serves two characters on one key: '/' gives 0xBF plain and '?' gives
                // 0xBF with Shift.
                chord.shift = c == k.shifted;
                return chord;
            }
        }
        // Control characters other than tab also end here, newline included; the headless host
        // then queues the byte as a Char event instead of key presses.
        return std::nullopt;
    }
    return chord;
}

}  // namespace vt::host
