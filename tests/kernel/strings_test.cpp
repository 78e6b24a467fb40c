// Strings by code page 1252, and wsprintf's 16-bit formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/faults.h"
#include "platform/win16.h"

namespace {

// Runs the string calls on fixed inputs and checks both the text and the returned value. The
// comparisons cover case folding beyond ASCII, and the copy and format tests fill their buffers
// with 'x' first so that a write past the limit shows. Format results pass through Fmt, which
// checks the returned length and hands back a pair for the table loop to compare. The last test
// sets up a fault and resets it when done.
TEST(AnsiCase, AccentedLettersFollowCodePage1252) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"abc xyz", "ABC XYZ", "abc xyz"},
        {"\xE9t\xE9", "\xC9T\xC9", "\xE9t\xE9"},              // é -> É
        {"\xFF", "\x9F", "\xFF"},                            // ÿ -> Ÿ
        {"\x9A\x9C\x9E", "\x8A\x8C\x8E", "\x9A\x9C\x9E"},    // š œ ž
        {"\xDF", "\xDF", "\xDF"},                            // ß has no capital here
        {"\xF7\xD7", "\xF7\xD7", "\xF7\xD7"},                // ÷ and × are no letters
        {"\xE0\xFE", "\xC0\xDE", "\xE0\xFE"},
        {"1-2_[]", "1-2_[]", "1-2_[]"},
    };
    // One buffer takes both conversions, so AnsiLower works on the upper-case text: 0xFF becomes
    // 0x9F and must come back as 0xFF.
    for (const Case& c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(AnsiUpper(buf), buf);
        EXPECT_STREQ(buf, c.upper) << c.in;
        EXPECT_STREQ(AnsiLower(buf), c.lower) << c.in;
    }
    // One character in the low byte of a pointer whose high word is zero.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t{0xE9}))), 0xC9u);
    EXPECT_EQ(AnsiUpper(nullptr), nullptr);
}

TEST(Lstrcmpi, ComparesCaseFolded) {
    EXPECT_EQ(lstrcmpi("Password", "PASSWORD"), 0);
    EXPECT_EQ(lstrcmpi("\xE9t\xE9", "\xC9T\xC9"), 0);
    // The gap between cases varies: 0x20 for 0xE9, 0x60 here and 0x10 for 0x9C, so clearing one
    // bit would not fold them all.
    EXPECT_EQ(lstrcmpi("\xFF", "\x9F"), 0);
    EXPECT_EQ(lstrcmpi("\x9C", "\x8C"), 0);
    // Unfolded, 'a' (0x61) would sort after 'A' (0x41) and reverse this result.
    EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
    EXPECT_GT(lstrcmpi("abd", "ABC"), 0);
    EXPECT_LT(lstrcmpi("ab", "ABC"), 0);
    EXPECT_NE(lstrcmpi("\xDF", "SS"), 0);
    EXPECT_EQ(lstrcmpi("", ""), 0);
    EXPECT_NE(lstrcmp("a", "A"), 0);
    EXPECT_EQ(lstrcmp("same", "same"), 0);
}

TEST(Lstr, CopyConcatenateLength) {
    char buf[16];
    EXPECT_EQ(lstrcpy(buf, "hello"), buf);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(lstrcat(buf, " you"), buf);
    EXPECT_STREQ(buf, "hello you");
    EXPECT_EQ(lstrlen(buf), 9);
    EXPECT_EQ(lstrlen(nullptr), 0);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(lstrcpyn(buf, "abcdefgh", 5), buf);  // the count includes the NUL
    EXPECT_STREQ(buf, "abcd");
    // Four letters and the NUL fill indexes 0 to 4, so index 5 is the first byte that must
    // survive.
    EXPECT_EQ(buf[5], 'x');
    // A count of zero leaves no room even for the NUL.
    EXPECT_EQ(lstrcpyn(buf, "abc", 0), nullptr);
    EXPECT_EQ(lstrcpy(nullptr, "abc"), nullptr);
}

// Both texts are held as std::string copies, so they outlive the local buffer in Fmt.
struct FormatCase {
    std::string want;
    std::string got;
};

// The argument types pass through unchanged, so a case must hand over a LONG or DWORD where its
// format has an l.
template <typename... Args>
FormatCase Fmt(const char* want, const char* format, Args... args) {
    char buf[1100];
    std::memset(buf, 'x', sizeof buf);
    INT n = wsprintf(buf, format, args...);
    EXPECT_EQ(n, static_cast<INT>(std::strlen(buf))) << format;
    return {want, buf};
}

// Without l only the low 16 bits count: 70000 - 65536 = 4464, and 65535 read as signed is -1.
TEST(Wsprintf, ConversionsAndFlags) {
    const FormatCase cases[] = {
        Fmt("42", "%d", 42),
        Fmt("-7", "%i", -7),
        Fmt("65535", "%u", -1),          // 16 bits
        Fmt("-1", "%d", 65535),          // an int printed as 16 bits
        Fmt("4464", "%d", 70000),
        Fmt("ffff", "%x", -1),
        Fmt("FFFF", "%X", 0xFFFF),
        Fmt("70000", "%ld", LONG{70000}),
        Fmt("-70000", "%li", LONG{-70000}),
        Fmt("4294967295", "%lu", DWORD{0xFFFFFFFF}),
        Fmt("1a2b3c", "%lx", DWORD{0x1A2B3C}),
        Fmt("A", "%c", 'A'),
        Fmt("[  12]", "[%4d]", 12),
        Fmt("[12  ]", "[%-4d]", 12),
        Fmt("[0012]", "[%04d]", 12),
        Fmt("[-012]", "[%04d]", -12),
        Fmt("[ab   ]", "[%-5s]", "ab"),
        Fmt("[   ab]", "[%5s]", "ab"),
        Fmt("[abc]", "[%.3s]", "abcdef"),
        Fmt("- 14 -", "- %d -", 14),
        Fmt("Screen Saver.Vantrel", "%s.%s", "Screen Saver", "Vantrel"),
        Fmt("Sombrel Error!!   File: SOMBREL  Line: 120", "Sombrel Error!!   File: %s  Line: %d", "SOMBREL", 120),
        Fmt("100%", "100%%"),
        Fmt("0x1f", "%#x", 31),
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, NeverWritesPast1024Bytes) {
    std::string big(2000, 'a');
    char buf[1100];
    std::memset(buf, 'x', sizeof buf);
    INT n = wsprintf(buf, "%s%s", big.c_str(), "tail");
    // The 1024 bytes include the NUL, which the returned count leaves out.
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(buf[1023], '\0');
    EXPECT_EQ(buf[1024], 'x');
    std::memset(buf, 'x', sizeof buf);
    // Padding is a second way to overrun: one digit widened to 2000 must be cut too.
    n = wsprintf(buf, "%2000d", 5);
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(buf[1024], 'x');
}

TEST(Wsprintf, FaultInjection) {
    char buf[16] = "keep";
    ASSERT_TRUE(vt::faults::Configure("wsprintf"));
    EXPECT_EQ(wsprintf(buf, "%d", 5), 0);
    // A failed call returns 0 and leaves the buffer as it was.
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(wsprintf(buf, "%d", 5), 1);  // only the first call fails
    vt::faults::Reset();
}

}  // namespace
