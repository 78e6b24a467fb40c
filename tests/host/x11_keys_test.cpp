// X key symbols to Win16 virtual keys in the X11 host: letters of either
// case, digits, the keypad, function, editing and modifier keys, and the
// OEM codes of punctuation; symbols Windows has no key for give 0.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/hosts/keys.h"
#include "platform/hosts/x11/x11_keyboard.h"
#include "platform/win16.h"

namespace vt::host::x11 {
namespace {

TEST(X11Keys, KeysymsBecomeTheVirtualKeysWindowsGives) {
    struct Row {
        uint32_t sym;
        uint16_t vk;
    };
    const Row rows[] = {
        {XKB_KEY_a, 'A'},          {XKB_KEY_z, 'Z'},         {XKB_KEY_Q, 'Q'},
        {XKB_KEY_0, '0'},          {XKB_KEY_9, '9'},         {XKB_KEY_KP_0, VK_NUMPAD0},
        {XKB_KEY_KP_9, VK_NUMPAD9},      {XKB_KEY_F1, VK_F1},    {XKB_KEY_F12, VK_F12},
        {XKB_KEY_Return, VK_RETURN}, {XKB_KEY_KP_Enter, VK_RETURN}, {XKB_KEY_Escape, VK_ESCAPE},
        {XKB_KEY_Tab, VK_TAB},   {XKB_KEY_ISO_Left_Tab, VK_TAB}, {XKB_KEY_BackSpace, VK_BACK},
        {XKB_KEY_Delete, VK_DELETE}, {XKB_KEY_Left, VK_LEFT}, {XKB_KEY_Down, VK_DOWN},
        {XKB_KEY_Shift_R, VK_SHIFT}, {XKB_KEY_Control_L, VK_CONTROL}, {XKB_KEY_Alt_L, VK_MENU},
        {XKB_KEY_comma, VK_OEM_COMMA}, {XKB_KEY_apostrophe, VK_OEM_7}, {XKB_KEY_grave, VK_OEM_3},
        {XKB_KEY_Prior, VK_PRIOR}, {XKB_KEY_Next, VK_NEXT},
        {XKB_KEY_eacute, 0},       {XKB_KEY_Super_L, 0},     {XKB_KEY_VoidSymbol, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(KeysymToVk(r.sym), r.vk) << std::hex << "keysym 0x" << r.sym;
}

}  // namespace
}  // namespace vt::host::x11
