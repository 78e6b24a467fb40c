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
#include "platform/win16.h"

namespace vt::host::x11 {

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
        default: return 0;
    }
}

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
    if (k->device_ < 0 || !k->context_ || !k->Load()) {
        error = "cannot read the X server's keyboard map";
        return nullptr;
    }
    // Held keys repeat as presses alone, as on Windows, without the
    // release X would otherwise put before each repeat.
    uint32_t flags = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_discard_reply(c, xcb_xkb_per_client_flags(c, static_cast<xcb_xkb_device_spec_t>(k->device_), flags,
                                                  flags, 0, 0, 0)
                             .sequence);
    return k;
}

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

void Keyboard::Reload() { Load(); }

Keyboard::~Keyboard() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// A core event's state carries the eight real modifiers (in XKB's order)
// and the group in bits 13 and 14.
void Keyboard::UseState(uint16_t state) {
    xkb_state_update_mask(state_, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 3);
}

uint16_t Keyboard::VirtualKey(xcb_keycode_t code, uint16_t state) {
    UseState(state);
    xkb_layout_index_t layout = xkb_state_key_get_layout(state_, code);
    if (layout == XKB_LAYOUT_INVALID) layout = 0;
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &syms);
    uint16_t vk = n > 0 ? KeysymToVk(syms[0]) : 0;
    // Keys whose first level means nothing to Windows (a keypad in number
    // mode): the symbol they give now.
    return vk ? vk : KeysymToVk(xkb_state_key_get_one_sym(state_, code));
}

uint8_t Keyboard::WideChar(xcb_keycode_t code, uint16_t state) {
    UseState(state);
    char utf8[16] = {};
    int n = xkb_state_key_get_utf8(state_, code, utf8, sizeof utf8);
    if (n <= 0 || n >= static_cast<int>(sizeof utf8)) return 0;
    std::string ch = text::Utf8ToCp1252(std::string_view(utf8, static_cast<size_t>(n)));
    if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) < 0x80) return 0;
    return static_cast<uint8_t>(ch[0]);
}

uint32_t Keyboard::Symbol(xcb_keycode_t code, uint16_t state) {
    UseState(state);
    return xkb_state_key_get_one_sym(state_, code);
}

}  // namespace vt::host::x11
