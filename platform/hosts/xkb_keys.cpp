/*
 * Translates xkbcommon key symbols and key codes into the Win16 values the hosts pass on.
 * XkbVirtualKey runs up to two symbols of a key through KeysymToVk, while XkbWideChar takes the
 * separate path of the typed text. Nothing is kept between calls: the results depend on the
 * arguments alone.
 */
#include "platform/hosts/xkb_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "platform/win16.h"

namespace vt::host {

// Both letter cases give the capital's code, so XKB_KEY_c and XKB_KEY_C each become 'A' + 2 = 'C'.
uint16_t KeysymToVk(uint32_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<uint16_t>('A' + (sym - XKB_KEY_a));
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<uint16_t>('A' + (sym - XKB_KEY_A));
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<uint16_t>('0' + (sym - XKB_KEY_0));
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) return static_cast<uint16_t>(VK_F1 + (sym - XKB_KEY_F1));
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return static_cast<uint16_t>(VK_NUMPAD0 + (sym - XKB_KEY_KP_0));
    switch (sym) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter: return VK_RETURN;
        case XKB_KEY_Escape: return VK_ESCAPE;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab: return VK_TAB;
        case XKB_KEY_space: return VK_SPACE;
        case XKB_KEY_BackSpace: return VK_BACK;
        case XKB_KEY_Delete: return VK_DELETE;
        case XKB_KEY_Left: return VK_LEFT;
        case XKB_KEY_Right: return VK_RIGHT;
        case XKB_KEY_Up: return VK_UP;
        case XKB_KEY_Down: return VK_DOWN;
        case XKB_KEY_Home: return VK_HOME;
        case XKB_KEY_End: return VK_END;
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R: return VK_SHIFT;
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R: return VK_CONTROL;
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
        // AltGr counts as Alt here.
        case XKB_KEY_ISO_Level3_Shift: return VK_MENU;
        case XKB_KEY_Prior: return VK_PRIOR;
        case XKB_KEY_Next: return VK_NEXT;
        case XKB_KEY_Insert: return VK_INSERT;
        case XKB_KEY_Pause: return VK_PAUSE;
        case XKB_KEY_Caps_Lock: return VK_CAPITAL;
        // Punctuation keys get their OEM codes so that pressing them counts
        // as a key press; what they type USER reads back from the key.
        case XKB_KEY_semicolon: return VK_OEM_1;
        case XKB_KEY_equal: return VK_OEM_PLUS;
        case XKB_KEY_comma: return VK_OEM_COMMA;
        case XKB_KEY_minus: return VK_OEM_MINUS;
        case XKB_KEY_period: return VK_OEM_PERIOD;
        case XKB_KEY_slash: return VK_OEM_2;
        case XKB_KEY_grave: return VK_OEM_3;
        case XKB_KEY_bracketleft: return VK_OEM_4;
        case XKB_KEY_backslash: return VK_OEM_5;
        case XKB_KEY_bracketright: return VK_OEM_6;
        case XKB_KEY_apostrophe: return VK_OEM_7;
        // Zero is what makes XkbVirtualKey try the key's current symbol.
        default: return 0;
    }
}

uint16_t XkbVirtualKey(xkb_keymap* keymap, xkb_state* state, uint32_t code) {
    xkb_layout_index_t layout = xkb_state_key_get_layout(state, code);
    if (layout == XKB_LAYOUT_INVALID) layout = 0;
    const xkb_keysym_t* syms = nullptr;
    // Level 0 ignores Shift: Shift+1 on a US layout still gives '1', where its current symbol,
    // '!', has no code above. The symbols belong to the keymap and are not freed.
    int n = xkb_keymap_key_get_syms_by_level(keymap, code, layout, 0, &syms);
    uint16_t vk = n > 0 ? KeysymToVk(syms[0]) : 0;
    // Keypad 7 with Num Lock on: level 0 is KP_Home, which maps to 0, so the current symbol KP_7
    // gives VK_NUMPAD0 + 7.
    return vk ? vk : KeysymToVk(xkb_state_key_get_one_sym(state, code));
}

uint8_t XkbWideChar(xkb_state* state, uint32_t code) {
    char utf8[16] = {};
    int n = xkb_state_key_get_utf8(state, code, utf8, sizeof utf8);
    // The count excludes the closing NUL and may exceed the buffer, so 16 or more means the text
    // was cut short.
    if (n <= 0 || n >= static_cast<int>(sizeof utf8)) return 0;
    std::string ch = text::Utf8ToCp1252(std::string_view(utf8, static_cast<size_t>(n)));
    // The cast matters where char is signed: é arrives as 0xE9, which would be negative and fail
    // the test.
    if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) < 0x80) return 0;
    return static_cast<uint8_t>(ch[0]);
}

}  // namespace vt::host
