/*
 * Translates SDL keycodes into Windows virtual-key codes. Runs of consecutive keycodes are mapped
 * by their offset from the first key, and the rest go through a switch; the result depends on the
 * key alone, not on modifiers or any stored state.
 */
#include "platform/hosts/keys.h"
#include "platform/hosts/sdl/sdl_host.h"

namespace vt::host {

uint16_t SdlKeyToVk(SDL_Keycode key) {
    // SDL's letter keycodes are the lower-case ASCII codes, while virtual keys use the upper-case
    // ones: 'c' is offset 2 and gives 'C', 0x43.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint16_t>(vk::kF1 + (key - SDLK_F1));
    // Keypad 5 is offset 4 and gives 0x65. Keypad 0 follows 9 in SDL's order, so it cannot join
    // this range and has its own case.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<uint16_t>(0x61 + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return vk::kReturn;
        case SDLK_ESCAPE: return vk::kEscape;
        case SDLK_TAB: return vk::kTab;
        case SDLK_SPACE: return vk::kSpace;
        case SDLK_BACKSPACE: return vk::kBack;
        case SDLK_DELETE: return vk::kDelete;
        case SDLK_LEFT: return vk::kLeft;
        case SDLK_RIGHT: return vk::kRight;
        case SDLK_UP: return vk::kUp;
        case SDLK_DOWN: return vk::kDown;
        case SDLK_HOME: return vk::kHome;
        case SDLK_END: return vk::kEnd;
        // Left and right modifiers share one code, so the side is lost here.
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return vk::kShift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return vk::kControl;
        case SDLK_LALT:
        case SDLK_RALT: return vk::kMenu;
        case SDLK_PAGEUP: return 0x21;    // VK_PRIOR
        case SDLK_PAGEDOWN: return 0x22;  // VK_NEXT
        case SDLK_INSERT: return 0x2D;
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_KP_0: return 0x60;      // VK_NUMPAD0
        // Punctuation keys get their OEM codes so that pressing them counts
        // as a key press; the characters they type arrive as text input.
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        // Zero means the key has no mapping.
        default: return 0;
    }
}

}  // namespace vt::host
