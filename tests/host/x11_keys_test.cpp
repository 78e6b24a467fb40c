// X key symbols to Win16 virtual keys in the X11 host: letters of either
// case, digits, the keypad, function, editing and modifier keys, and the
// OEM codes of punctuation; symbols Windows has no key for give 0.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/hosts/keys.h"
#include "platform/hosts/x11/x11_keyboard.h"

namespace vt::host::x11 {
namespace {

TEST(X11Keys, KeysymsBecomeTheVirtualKeysWindowsGives) {
    struct Row {
        uint32_t sym;
        uint16_t vk;
    };
    const Row rows[] = {
        {XKB_KEY_a, 'A'},          {XKB_KEY_z, 'Z'},         {XKB_KEY_Q, 'Q'},
        {XKB_KEY_0, '0'},          {XKB_KEY_9, '9'},         {XKB_KEY_KP_0, 0x60},
        {XKB_KEY_KP_9, 0x69},      {XKB_KEY_F1, vk::kF1},    {XKB_KEY_F12, vk::kF12},
        {XKB_KEY_Return, vk::kReturn}, {XKB_KEY_KP_Enter, vk::kReturn}, {XKB_KEY_Escape, vk::kEscape},
        {XKB_KEY_Tab, vk::kTab},   {XKB_KEY_ISO_Left_Tab, vk::kTab}, {XKB_KEY_BackSpace, vk::kBack},
        {XKB_KEY_Delete, vk::kDelete}, {XKB_KEY_Left, vk::kLeft}, {XKB_KEY_Down, vk::kDown},
        {XKB_KEY_Shift_R, vk::kShift}, {XKB_KEY_Control_L, vk::kControl}, {XKB_KEY_Alt_L, vk::kMenu},
        {XKB_KEY_comma, 0xBC},     {XKB_KEY_apostrophe, 0xDE}, {XKB_KEY_grave, 0xC0},
        {XKB_KEY_Prior, 0x21},     {XKB_KEY_Next, 0x22},
        {XKB_KEY_eacute, 0},       {XKB_KEY_Super_L, 0},     {XKB_KEY_VoidSymbol, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(KeysymToVk(r.sym), r.vk) << std::hex << "keysym 0x" << r.sym;
}

}  // namespace
}  // namespace vt::host::x11
