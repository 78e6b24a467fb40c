// The US layout is one table read both ways: every character a script can
// type as a key is typed back by that key, and the keys of the table type
// what a US keyboard prints on them.
#include <gtest/gtest.h>

#include "platform/user/layout.h"
#include "platform/win16.h"

namespace vt::user {
namespace {

TEST(UsLayout, EveryKeyForACharacterTypesThatCharacter) {
    int found = 0;
    for (int c = 0; c < 256; ++c) {
        std::optional<KeyStroke> stroke = KeyForChar(static_cast<char>(c));
        const bool typeable = c == '\t' || (c >= 0x20 && c <= 0x7E);
        ASSERT_EQ(stroke.has_value(), typeable) << c;
        if (!stroke) continue;
        ++found;
        EXPECT_EQ(KeyToChar(stroke->vk, stroke->shift, false, false), c) << char(c);
        EXPECT_FALSE(stroke->vk >= VK_NUMPAD0 && stroke->vk <= VK_DIVIDE) << "a keypad key for " << char(c);
    }
    EXPECT_EQ(found, 96);
}

TEST(UsLayout, KeysTypeWhatTheKeyboardShows) {
    struct Case {
        int vk;
        bool shift, caps, ctrl;
        int ch;
    };
    const Case cases[] = {
        {'A', false, false, false, 'a'},  {'A', true, false, false, 'A'},   {'A', false, true, false, 'A'},
        {'A', true, true, false, 'a'},    {'C', false, false, true, 0x03},  {'1', true, false, false, '!'},
        {'0', true, false, false, ')'},   {'5', false, false, true, 0},     {VK_NUMPAD0 + 7, false, false, false, '7'},
        {VK_MULTIPLY, false, false, false, '*'}, {VK_OEM_1, true, false, false, ':'},
        {VK_OEM_7, false, false, false, '\''},   {VK_OEM_5, true, false, false, '|'},
        {VK_RETURN, false, false, false, '\r'},  {VK_ESCAPE, false, false, false, 0x1B},
        {VK_F1, false, false, false, 0},  {VK_LEFT, true, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyToChar(c.vk, c.shift, c.caps, c.ctrl), c.ch) << std::hex << c.vk << " shift " << c.shift;
}

}  // namespace
}  // namespace vt::user
