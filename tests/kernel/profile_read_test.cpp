// Reading private profiles as Windows 3.1 reads them.
#include <cstring>

#include "tests/kernel/profile_fixture.h"
#include "platform/win16.h"

namespace {

// Reads small profiles through the string and integer calls and compares text, returned length and
// buffer bytes with fixed answers. The two table tests share this sample: StringTable puts a fresh
// file in place for each row that has one, while IntTable reads one file throughout. The other
// tests write their own few lines. Where a stored value is read, the default given differs from
// it, so the result shows which of the two came back.
const char kOtherSavers[] =
    "; Control Panel settings\r\n"
    "[ScreenSaver]\r\n"
    "Password=SECRET\r\n"
    "\r\n"
    "[Screen Saver.Marquee]\r\n"
    "Bears=99\r\n"
    "\r\n"
    "[Screen Saver.Vantrel]\r\n"
    "  Bears  =  7  \r\n"
    ";Snows=3\r\n"
    "Snows=12\r\n"
    "Snows=13\r\n"
    "PWProtected=1\r\n"
    "Speed=-5\r\n"
    "Rate=fast\r\n"
    "Mixed=42abc\r\n"
    "Lead=  \t 8\r\n"
    "Empty=\r\n"
    "Big=70000\r\n";

// want serves twice, as the text expected and, by its length, as the return value. cb must stay
// below 80, since the test looks at the byte just past it.
struct StringRead {
    const char* what;
    const char* file;  // nullptr: no file at all
    const char* section;
    const char* key;
    const char* def;
    int cb;
    const char* want;
};

// A short buffer keeps cb - 1 characters and the terminator: SECRET read into 4 bytes gives SEC,
// and 21 bytes hold the 20 letters A to T. In the last row E9 and C9 are the small and capital e
// acute of code page 1252, which plain ASCII folding would not match.
const StringRead kStringReads[] = {
    {"no file", nullptr, "Screen Saver.Vantrel", "Bears", "dflt", 64, "dflt"},
    {"no section", kOtherSavers, "Screen Saver.Nothing", "Bears", "dflt", 64, "dflt"},
    {"no key", kOtherSavers, "Screen Saver.Vantrel", "Nothing", "dflt", 64, "dflt"},
    {"null default", kOtherSavers, "Screen Saver.Vantrel", "Nothing", nullptr, 64, ""},
    {"letter case of section and key", kOtherSavers, "screen saver.VANTREL", "bEARS", "", 64, "7"},
    {"the section asked, not another's", kOtherSavers, "Screen Saver.Marquee", "Bears", "", 64, "99"},
    {"first of two equal keys", kOtherSavers, "Screen Saver.Vantrel", "Snows", "", 64, "12"},
    {"blanks around key and value", kOtherSavers, "Screen Saver.Vantrel", "Bears", "", 64, "7"},
    {"comment lines are not keys", "[A]\n;K=1\n", "A", "K", "none", 64, "none"},
    {"comment before the key", "[A]\n; K=1\nK=2\n", "A", "K", "", 64, "2"},
    {"value longer than the buffer", kOtherSavers, "ScreenSaver", "Password", "", 4, "SEC"},
    {"password buffer of 21", "[ScreenSaver]\nPassword=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", "ScreenSaver", "Password", "", 21,
     "ABCDEFGHIJKLMNOPQRST"},
    {"default longer than the buffer", nullptr, "A", "K", "abcdef", 3, "ab"},
    {"empty value", kOtherSavers, "Screen Saver.Vantrel", "Empty", "dflt", 64, ""},
    {"LF endings", "[A]\nK=v\n", "A", "K", "", 64, "v"},
    {"no final line ending", "[A]\nK=v", "A", "K", "", 64, "v"},
    {"blanks inside the brackets", "[ A ]\nK=v\n", "A", "K", "", 64, "v"},
    {"key before any section", "K=v\n[A]\n", "A", "K", "none", 64, "none"},
    {"code page 1252 letter case", "[\xC9t\xE9]\nCl\xE9=1\n", "\xE9T\xC9", "CL\xC9", "", 64, "1"},
};

class ProfileRead : public ProfileTest {};

TEST_F(ProfileRead, StringTable) {
    for (const StringRead& c : kStringReads) {
        // Without this, a row with no file would read the one left by the row before.
        std::filesystem::remove(dir / "Control.Ini");
        if (c.file) Put("Control.Ini", c.file);
        char buf[80];  // room for a sentinel after the largest buffer given
        std::memset(buf, 'x', sizeof buf);
        INT n = GetPrivateProfileString(c.section, c.key, c.def, buf, c.cb, "Control.Ini");
        EXPECT_STREQ(buf, c.want) << c.what;
        EXPECT_EQ(n, static_cast<INT>(std::strlen(c.want))) << c.what;
        EXPECT_EQ(buf[c.cb], 'x') << c.what << ": wrote past the buffer";
    }
}

struct IntRead {
    const char* key;
    INT def;
    UINT want;
};

TEST_F(ProfileRead, IntTable) {
    Put("Control.Ini", kOtherSavers);
    // Results wrap to 16 bits: -5 becomes 65536 - 5 = 65531, or 0xFFFB, and 70000 becomes 70000 -
    // 65536 = 4464.
    const IntRead cases[] = {
        {"Bears", 1, 7},
        {"PWProtected", 0, 1},
        {"Missing", 20, 20},
        {"Missing", -1, 0xFFFF},  // the default comes back as given
        {"Speed", 0, 0xFFFB},     // a negative number, as 16 bits
        {"Rate", 8, 0},           // not a number
        {"Mixed", 0, 42},         // digits up to the first non-digit
        {"Lead", 0, 8},           // leading blanks and a tab
        {"Empty", 5, 0},          // a key with no value is no number
        {"Big", 0, 70000 & 0xFFFF},
    };
    for (const IntRead& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", c.key, c.def, "Control.Ini"), c.want) << c.key;
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 3, "NoSuch.Ini"), 3u);
}

TEST_F(ProfileRead, FileNameMatchesWithoutRegardToCase) {
    // The two spellings differ in every letter, so an exact lookup on a case-sensitive file system
    // would miss the file.
    Put("control.ini", "[A]\nK=lower\n");
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", buf, sizeof buf, "CONTROL.INI"), 5);
    EXPECT_STREQ(buf, "lower");
}

TEST_F(ProfileRead, NamesOutsideTheWindowsDirectoryAreRefused) {
    Put("Control.Ini", "[A]\nK=inside\n");
    std::filesystem::create_directories(root / "other");
    // These decoys hold the same section and key as the real file, so a name that reached one
    // would answer outside instead of the default.
    std::ofstream(root / "other" / "Control.Ini") << "[A]\nK=outside\n";
    std::ofstream(root / "Escape.Ini") << "[A]\nK=outside\n";
    for (const char* name : {"../Escape.Ini", "../other/Control.Ini", "..\\Escape.Ini", "/etc/passwd",
                             "other/Control.Ini", "..", "", "C:Control.Ini"}) {
        char buf[16] = "x";
        EXPECT_EQ(GetPrivateProfileString("A", "K", "dflt", buf, sizeof buf, name), 4) << name;
        EXPECT_STREQ(buf, "dflt") << name;
        EXPECT_EQ(GetPrivateProfileInt("A", "K", 9, name), 9u) << name;
    }
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", buf, sizeof buf, nullptr), 0);
}

TEST_F(ProfileRead, NullKeyListsTheKeys) {
    Put("Control.Ini", "[A]\nOne=1\n;Not=0\nTwo=2\n[B]\nThree=3\n");
    char buf[32];
    INT n = GetPrivateProfileString("A", nullptr, "", buf, sizeof buf, "Control.Ini");
    // Each name counts with its terminator, 3 + 1 + 3 + 1 = 8; the extra null that ends the list
    // is not counted.
    EXPECT_EQ(n, 8);
    EXPECT_EQ(std::string(buf, 9), std::string("One\0Two\0\0", 9));
    // The full list needs 9 bytes, so with 6 the name Two is left out whole. The first call left T
    // and w in bytes 4 and 5, so the zeros there come from this call.
    n = GetPrivateProfileString("A", nullptr, "", buf, 6, "Control.Ini");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buf, 6), std::string("One\0\0\0", 6));
}

TEST_F(ProfileRead, BadBuffersReadNothing) {
    Put("Control.Ini", "[A]\nK=v\n");
    char buf[4] = "abc";
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", buf, 0, "Control.Ini"), 0);
    // A size of 0 leaves no room even for a terminator, so the buffer must stay as it was.
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", nullptr, 10, "Control.Ini"), 0);
}

TEST_F(ProfileRead, InjectedFaultGivesTheFailureValue) {
    Put("Control.Ini", "[A]\nK=5\n");
    // The #2 picks the second call, which must return the default 1 although the file holds 5; the
    // third reads the file again.
    ASSERT_TRUE(vt::faults::Configure("GetPrivateProfileInt#2"));
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 1, "Control.Ini"), 5u);
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 1, "Control.Ini"), 1u);  // the second call fails
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 1, "Control.Ini"), 5u);
    vt::faults::Reset();
}

}  // namespace
