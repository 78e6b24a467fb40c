/*
 * Maps virtual keys to characters and back for a US keyboard. KeyToChar is the single forward
 * mapping, built on the digit and punctuation tables and the keypad switch. KeyForChar has no
 * table of its own: it tries candidate keys through KeyToChar until one types the wanted
 * character, so the two directions agree.
 */
#include "platform/user/layout.h"

#include "platform/win16.h"

namespace vt::user {
namespace {

// The symbols Shift puts on the digits 0 to 9.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

struct PunctuationKey {
    uint16_t vk;
    char plain, shifted;
};

constexpr PunctuationKey kPunctuation[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

int KeypadChar(int vk) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        default: return 0;
    }
}

}  // namespace

// Letter key codes equal capital ASCII codes: Control with C gives 67 - 65 + 1 = 3, and plain A
// gives 65 + 32 = 97. Shift and Caps Lock cancel each other. Control with any other key types
// nothing.
int KeyToChar(int vk, bool shift, bool caps, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        bool upper = shift != caps;
        return upper ? vk : vk + 32;
    }
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : vk;
    if (int ch = KeypadChar(vk)) return ch;
    for (const PunctuationKey& k : kPunctuation)
        if (vk == k.vk) return shift ? k.shifted : k.plain;
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 0x1B;
        default: return 0;
    }
}

std::optional<KeyStroke> KeyForChar(char c) {
    // Where char is signed, bytes above 0x7F are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    // The keys of the main keyboard that type, in this order, so that a
    // digit is the digit key's and never the keypad's.
    auto types = [c](int vk, KeyStroke& out) {
        // Unshifted is tried first, so Space, which types the same either way, comes back without
        // Shift.
        for (bool shift : {false, true}) {
            if (KeyToChar(vk, shift, false, false) == c) {
                out = {static_cast<uint16_t>(vk), shift};
                return true;
            }
        }
        return false;
    };
    KeyStroke stroke;
    for (int vk : {VK_TAB, VK_SPACE})
        if (types(vk, stroke)) return stroke;
    // The codes between 9 and A are skipped. An asterisk is found here as Shift with 8, not as the
    // keypad's key.
    for (int vk = '0'; vk <= 'Z'; ++vk)
        if ((vk <= '9' || vk >= 'A') && types(vk, stroke)) return stroke;
    for (const PunctuationKey& k : kPunctuation)
        if (types(k.vk, stroke)) return stroke;
    return std::nullopt;
}

}  // namespace vt::user
