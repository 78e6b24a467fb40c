// The XScreenSaver mode's settings: an overlay that reads of the saver's
// section see instead of the file's values, and that nothing writes.
#include "platform/win16.h"
#include "tests/kernel/profile_fixture.h"

namespace {

// Checks which source answers a read: the overlay, the file or the caller's default. Each test
// sets the overlay, reads through the ordinary profile calls and compares the file's bytes with
// the text expected. The overlay is set through a free function and not held by the fixture, so
// TearDown clears it with empty names and an empty list before the base teardown; otherwise its
// values could reach a later test in the same process.
class ProfileOverlay : public ProfileTest {
protected:
    void TearDown() override {
        vt::kernel::SetProfileOverlay("", "", {});
        ProfileTest::TearDown();
    }
};

TEST_F(ProfileOverlay, ReadsSeeTheOverlayOnlyInItsSectionAndFile) {
    const std::string file = "[Screen Saver.Vantrel]\r\nBears=5\r\nSnows=7\r\n[Other]\r\nBears=9\r\n";
    Put("Control.Ini", file);
    vt::kernel::SetProfileOverlay("Control.Ini", "Screen Saver.Vantrel",
                                  {{"Bears", "12"}, {"Mountains Scrolling", "0"}});
    struct Case {
        const char* section;
        const char* key;
        const char* ini;
        UINT expected;
    };
    const Case cases[] = {
        {"Screen Saver.Vantrel", "Bears", "Control.Ini", 12},           // overridden
        {"screen saver.vantrel", "BEARS", "CONTROL.INI", 12},           // without regard to case
        {"Screen Saver.Vantrel", "Mountains Scrolling", "Control.Ini", 0},  // absent from the file
        {"Screen Saver.Vantrel", "Snows", "Control.Ini", 7},            // not overridden: the file's
        {"Screen Saver.Vantrel", "Bear Frame Rate", "Control.Ini", 8},  // neither: the default
        {"Other", "Bears", "Control.Ini", 9},                           // another section
        {"Screen Saver.Vantrel", "Bears", "Other.Ini", 8},              // another file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + " in " + c.ini);
        // The default 8 matches no value in the file or the overlay, so a result of 8 means that
        // neither supplied one.
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 8, c.ini), c.expected);
    }
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("Screen Saver.Vantrel", "Bears", "", buf, sizeof buf, "Control.Ini"), 2);
    EXPECT_STREQ(buf, "12");
    EXPECT_EQ(Get("Control.Ini"), file) << "the overlay is never written";
}

TEST_F(ProfileOverlay, AWriteGoesToTheFileAndTheOverlayStillWins) {
    vt::kernel::SetProfileOverlay("Control.Ini", "Screen Saver.Vantrel", {{"Bears", "12"}});
    // No file was put in place, so this write creates it, and the overlay's 12 must not slip into
    // its text.
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "3", "Control.Ini"));
    EXPECT_EQ(Get("Control.Ini"), "[Screen Saver.Vantrel]\r\nBears=3\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), 12u);
    // Clearing the overlay uncovers the 3 that was written beneath it.
    vt::kernel::SetProfileOverlay("", "", {});
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), 3u);
}

}  // namespace
