#include "platform/hosts/xkb_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "platform/hosts/keys.h"

namespace vt::host {

uint16_t KeysymToVk(uint32_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<uint16_t>('A' + (sym - XKB_KEY_a));
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<uint16_t>('A' + (sym - XKB_KEY_A));
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<uint16_t>('0' + (sym - XKB_KEY_0));
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) return static_cast<uint16_t>(vk::kF1 + (sym - XKB_KEY_F1));
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return static_cast<uint16_t>(0x60 + (sym - XKB_KEY_KP_0));
    switch (sym) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter: return vk::kReturn;
        case XKB_KEY_Escape: return vk::kEscape;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab: return vk::kTab;
        case XKB_KEY_space: return vk::kSpace;
        case XKB_KEY_BackSpace: return vk::kBack;
        case XKB_KEY_Delete: return vk::kDelete;
        case XKB_KEY_Left: return vk::kLeft;
        case XKB_KEY_Right: return vk::kRight;
        case XKB_KEY_Up: return vk::kUp;
        case XKB_KEY_Down: return vk::kDown;
        case XKB_KEY_Home: return vk::kHome;
        case XKB_KEY_End: return vk::kEnd;
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R: return vk::kShift;
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R: return vk::kControl;
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
        case XKB_KEY_ISO_Level3_Shift: return vk::kMenu;
        case XKB_KEY_Prior: return 0x21;  // VK_PRIOR
        case XKB_KEY_Next: return 0x22;   // VK_NEXT
        case XKB_KEY_Insert: return 0x2D;
        case XKB_KEY_Pause: return 0x13;
        case XKB_KEY_Caps_Lock: return 0x14;
        // Punctuation keys get their OEM codes so that pressing them counts
        // as a key press; what they type USER reads back from the key.
        case XKB_KEY_semicolon: return 0xBA;
        case XKB_KEY_equal: return 0xBB;
        case XKB_KEY_comma: return 0xBC;
        case XKB_KEY_minus: return 0xBD;
        case XKB_KEY_period: return 0xBE;
        case XKB_KEY_slash: return 0xBF;
        case XKB_KEY_grave: return 0xC0;
        case XKB_KEY_bracketleft: return 0xDB;
        case XKB_KEY_backslash: return 0xDC;
        case XKB_KEY_bracketright: return 0xDD;
        case XKB_KEY_apostrophe: return 0xDE;
        default: return 0;
    }
}

uint16_t XkbVirtualKey(xkb_keymap* keymap, xkb_state* state, uint32_t code) {
    xkb_layout_index_t layout = xkb_state_key_get_layout(state, code);
    if (layout == XKB_LAYOUT_INVALID) layout = 0;
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(keymap, code, layout, 0, &syms);
    uint16_t vk = n > 0 ? KeysymToVk(syms[0]) : 0;
    return vk ? vk : KeysymToVk(xkb_state_key_get_one_sym(state, code));
}

uint8_t XkbWideChar(xkb_state* state, uint32_t code) {
    char utf8[16] = {};
    int n = xkb_state_key_get_utf8(state, code, utf8, sizeof utf8);
    if (n <= 0 || n >= static_cast<int>(sizeof utf8)) return 0;
    std::string ch = text::Utf8ToCp1252(std::string_view(utf8, static_cast<size_t>(n)));
    if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) < 0x80) return 0;
    return static_cast<uint8_t>(ch[0]);
}

}  // namespace vt::host
