/*
 * Checks the conversions between Windows code page 1252, Unicode code points and UTF-8 in both
 * directions, including what becomes of text the code page cannot hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"

namespace {

using namespace vt::text;

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    for (int b = 1; b < 256; ++b) {
        std::string one(1, char(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(CodePage, TheUpperHalfMapsAsWindowsDoes) {
    struct Case {
        uint8_t byte;
        char32_t unicode;
    };
    // Bytes without a character of their own, such as 0x81, map to the code point of the same
    // number, which keeps the round trip lossless.
    const Case cases[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x8D, 0x8D}, {0x99, 0x2122},
                          {0x9F, 0x0178}, {0xA0, 0xA0}, {0xAE, 0xAE}, {0xFF, 0xFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << int(c.byte);
        if (c.unicode >= 0x100) {
            EXPECT_EQ(UnicodeToCp1252(c.unicode), c.byte);
        }
    }
    // The result is -1 when no byte fits, so callers must test it before narrowing to a byte.
    EXPECT_EQ(UnicodeToCp1252(0x0100), -1);
    EXPECT_EQ(UnicodeToCp1252(0x1F600), -1);
    EXPECT_EQ(Cp1252ToUtf8("\xAE"), "\xC2\xAE");
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(CodePage, TextThatIsNotUtf8OrOutsideTheCodePageBecomesQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    // The literal "\xFF" "b" is split because a hex escape would otherwise take the b as another
    // digit.
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xF0\x9F\x98\x80!", "?!"},     // outside the code page: one mark for the character
        {"a\xC3", "a?"},                 // cut short at the end
        {"\xC3(", "?("},                 // a lead byte without its continuation
        {"\xFF" "b", "?b"},              // never a lead byte
        {"\xE2\x82\xAC", "\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

}  // namespace
