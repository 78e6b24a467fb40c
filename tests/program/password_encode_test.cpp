// The stored form of the screen-saver password: shared with every other
// screen saver, so these pin it byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/sombrel.h"

namespace {

// Checks the password encoding by its results, since EncodePassword and MixPasswordChar both
// change their argument in place. Encode copies a text into a zeroed buffer, encodes it there and
// returns what stands before the first NUL, so a NUL produced midway shows up as a shorter result.
// Texts must stay under 64 characters to fit with their terminator.
std::string Encode(std::string text) {
    char buf[64] = {};
    std::memcpy(buf, text.data(), text.size());
    EncodePassword(buf);
    return std::string(buf);
}

// Takes ints and casts each one, so bytes above 0x7F can be listed without narrowing errors.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST(EncodePassword, EmptyStaysEmpty) {
    char buf[21] = {};
    EncodePassword(buf);
    EXPECT_EQ(buf[0], '\0');
}

TEST(EncodePassword, KnownStoredFormOfAbc) {
    // Also pins the skipped step at position 0 (0x6B with 0x69 would give 0x02).
    EXPECT_EQ(Encode("abc"), Bytes({0x6B, 0x69, 0x43}));
    EXPECT_EQ(Encode("ABC"), Bytes({0x6B, 0x69, 0x43}));
}

// Case is kept here too: "a" comes back as "a", although longer texts are folded.
TEST(EncodePassword, OneCharacterComesBackUnchanged) {
    for (const char* one : {"a", "Z", "q", "7", "~", "\xE9"}) {
        SCOPED_TRACE(one);
        EXPECT_EQ(Encode(one), one);
    }
}

TEST(EncodePassword, LongerTextsKeepLengthHaveNoNulAndIgnoreCase) {
    const char* texts[] = {"ab", "Hello", "password", "Polar Bears 1993", "zzzzzzzzzzzzzzzzzzzz", "x=[y]z"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string lower(text), upper(text);
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string stored = Encode(text);
        EXPECT_EQ(stored.size(), std::strlen(text));  // std::string stops at no NUL: length is kept
        EXPECT_EQ(Encode(lower), stored);
        EXPECT_EQ(Encode(upper), stored);
        // Compared with the upper-case text, because mere case folding would already differ from
        // "password".
        EXPECT_NE(stored, upper) << "a text of two or more characters is transformed";
    }
}

TEST(EncodePassword, OnlyTheFirstTwentyCharactersCount) {
    std::string twenty = "abcdefghijklmnopqrst";
    std::string stored = Encode(twenty);
    ASSERT_EQ(stored.size(), 20u);
    // The 25-character text must give the same 20 bytes, so the last five leave no trace.
    EXPECT_EQ(Encode(twenty + "uvwxy"), stored);
}

struct MixCase {
    WORD x;
    char ch;
    char expected;
    const char* why;
};

// The character is XORed with the low byte of x, and keeps its old value if the result is
// excluded: 0x41 ^ 0x7C = 0x3D, so 'A' stays.
TEST(MixPasswordChar, SkipsStepsWhoseResultIsExcluded) {
    const MixCase cases[] = {
        {0x01, 'A', '@', "0x41^0x01 = 0x40 is allowed"},
        {0x0101, 'A', '@', "only the low byte of x counts"},
        {0x41, 'A', 'A', "0 is a control character"},
        {0x61, 'A', 'A', "0x20, the blank"},
        {0x7C, 'A', 'A', "0x3D, '='"},
        {0x1A, 'A', 'A', "0x5B, '['"},
        {0x1C, 'A', 'A', "0x5D, ']'"},
        {0x3E, 'A', 'A', "0x7F is excluded"},
        {0xD1, 'A', 'A', "0x90 is excluded"},
        {0xD0, 'A', static_cast<char>(0x91), "0x91 is allowed"},
        {0xD3, 'A', static_cast<char>(0x92), "0x92 is allowed"},
        {0xDE, 'A', 'A', "0x9F is excluded"},
        {0xE1, 'A', static_cast<char>(0xA0), "0xA0 is allowed"},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.why);
        char ch = c.ch;
        MixPasswordChar(c.x, &ch);
        EXPECT_EQ(static_cast<unsigned char>(ch), static_cast<unsigned char>(c.expected));
    }
}

TEST(ClearSecret, ZeroesTheWholeBuffer) {
    char buf[21];
    std::memset(buf, 'x', sizeof(buf));
    ClearSecret(buf, sizeof(buf));
    // Looks at all 21 bytes, as a string comparison would stop at the first zero.
    for (char c : buf) EXPECT_EQ(c, 0);
}

}  // namespace
