// Writing private profiles: every byte that the write is not about stays.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/program_facts.h"
#include "platform/base/trace.h"
#include "platform/win16.h"
#include "tests/kernel/profile_fixture.h"

namespace {

// The first four rows of kWrites spell this text out again with one edit each, so a change here
// needs the same change in their expected texts. Its oddities are what the edits must leave alone:
// two blank lines in a row, a value with an equals sign in it, comments inside and after sections,
// and spaces around one equals sign but not the other.
const char kShared[] =
    "; Written by the Desktop settings\r\n"
    "[ScreenSaver]\r\n"
    "Password=OLDPASS\r\n"
    "\r\n"
    "\r\n"
    "[Screen Saver.Marquee]\r\n"
    "Text=Hello = world\r\n"
    "; a comment inside\r\n"
    "\r\n"
    "[Screen Saver.Vantrel]\r\n"
    "Bears = 5\r\n"
    "Snows=10\r\n"
    "\r\n"
    "; trailing comment\r\n";

struct WriteCase {
    const char* what;
    const char* before;  // nullptr: no file
    const char* section;
    // nullptr, together with a null value, deletes the whole section: heading and entries.
    const char* key;
    // nullptr deletes the key, while "" keeps the key with nothing after its equals sign.
    const char* value;
    const char* after;   // nullptr: still no file
};

// Names match without regard to case and the file's own spelling stays: writing BEARS=40 turns
// "Bears = 5" into "Bears = 40". A new section is set off by a blank line, after a missing final
// line ending has been supplied: "[A]\nK=1" plus section B gives "[A]\nK=1\n\n[B]\nK=2\n".
const WriteCase kWrites[] = {
    {"value replaced where it stands, spacing kept", kShared, "Screen Saver.Vantrel", "BEARS", "40",
     "; Written by the Desktop settings\r\n[ScreenSaver]\r\nPassword=OLDPASS\r\n\r\n\r\n[Screen Saver.Marquee]\r\n"
     "Text=Hello = world\r\n; a comment inside\r\n\r\n[Screen Saver.Vantrel]\r\nBears = 40\r\nSnows=10\r\n\r\n"
     "; trailing comment\r\n"},
    {"missing key added after the section's last entry", kShared, "screen saver.vantrel", "PWProtected", "1",
     "; Written by the Desktop settings\r\n[ScreenSaver]\r\nPassword=OLDPASS\r\n\r\n\r\n[Screen Saver.Marquee]\r\n"
     "Text=Hello = world\r\n; a comment inside\r\n\r\n[Screen Saver.Vantrel]\r\nBears = 5\r\nSnows=10\r\n"
     "PWProtected=1\r\n\r\n; trailing comment\r\n"},
    {"missing section appended with CRLF", kShared, "Screen Saver.Stars", "Density", "3",
     "; Written by the Desktop settings\r\n[ScreenSaver]\r\nPassword=OLDPASS\r\n\r\n\r\n[Screen Saver.Marquee]\r\n"
     "Text=Hello = world\r\n; a comment inside\r\n\r\n[Screen Saver.Vantrel]\r\nBears = 5\r\nSnows=10\r\n\r\n"
     "; trailing comment\r\n\r\n[Screen Saver.Stars]\r\nDensity=3\r\n"},
    {"shared password replaced, other sections kept", kShared, "ScreenSaver", "Password", "NEW",
     "; Written by the Desktop settings\r\n[ScreenSaver]\r\nPassword=NEW\r\n\r\n\r\n[Screen Saver.Marquee]\r\n"
     "Text=Hello = world\r\n; a comment inside\r\n\r\n[Screen Saver.Vantrel]\r\nBears = 5\r\nSnows=10\r\n\r\n"
     "; trailing comment\r\n"},
    {"missing file created", nullptr, "Screen Saver.Vantrel", "Bears", "1", "[Screen Saver.Vantrel]\r\nBears=1\r\n"},
    {"LF file keeps LF", "[A]\nK=1\n", "A", "L", "2", "[A]\nK=1\nL=2\n"},
    {"LF file, new section", "[A]\nK=1\n", "B", "K", "2", "[A]\nK=1\n\n[B]\nK=2\n"},
    {"no final line ending", "[A]\nK=1", "A", "L", "2", "[A]\nK=1\nL=2\n"},
    {"no final line ending, new section", "[A]\r\nK=1", "B", "K", "2", "[A]\r\nK=1\r\n\r\n[B]\r\nK=2\r\n"},
    // A last line ending in a CR alone in an LF file: new lines end as it
    // does, since an LF after it would join it into one CRLF break.
    {"last line ending in CR in an LF file, new section", "[A]\nK=1\r", "B", "K", "2", "[A]\nK=1\r\r[B]\rK=2\r"},
    {"last line ending in CR in an LF file, key added", "[A]\nK=1\r", "A", "L", "2", "[A]\nK=1\rL=2\r"},
    {"empty section gets its first key", "[A]\r\n[B]\r\nK=1\r\n", "A", "K", "0", "[A]\r\nK=0\r\n[B]\r\nK=1\r\n"},
    {"only the first of two equal keys changes", "[A]\nK=1\nK=2\n", "A", "k", "3", "[A]\nK=3\nK=2\n"},
    {"empty value", "[A]\nK=1\n", "A", "K", "", "[A]\nK=\n"},
    {"key deleted", "[A]\nK=1\nL=2\n", "A", "K", nullptr, "[A]\nL=2\n"},
    {"section deleted", "[A]\nK=1\n[B]\nL=2\n", "A", nullptr, nullptr, "[B]\nL=2\n"},
    {"deleting from a missing file creates none", nullptr, "A", "K", nullptr, nullptr},
    {"deleting a missing key changes nothing", "[A]\r\nK=1\r\n", "A", "Z", nullptr, "[A]\r\nK=1\r\n"},
};

class ProfileWrite : public ProfileTest {};

// Whole files are compared, so a stray byte anywhere fails the row. TRUE is expected of every row,
// including the deletions that find no file or no key.
TEST_F(ProfileWrite, EditTable) {
    for (const WriteCase& c : kWrites) {
        // Without this, a row whose before is nullptr would find the file the previous row left.
        std::filesystem::remove_all(dir);
        if (c.before) Put("Control.Ini", c.before);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "Control.Ini"), TRUE) << c.what;
        if (c.after) EXPECT_EQ(Get("Control.Ini"), c.after) << c.what;
        else EXPECT_FALSE(Exists("Control.Ini")) << c.what;
    }
}

// The reader must split an entry at its first equals sign only: "Text=Hello = world" gives the
// value "Hello = world".
TEST_F(ProfileWrite, WrittenValueReadsBack) {
    Put("Control.Ini", kShared);
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Snows", "25", "Control.Ini"));
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Snows", 0, "Control.Ini"), 25u);
    char buf[32];
    GetPrivateProfileString("Screen Saver.Marquee", "Text", "", buf, sizeof buf, "Control.Ini");
    EXPECT_STREQ(buf, "Hello = world");
}

// The two spellings are separate files only where the file system tells case apart. There a write
// that took the name literally would create control.ini and leave K=1 in the old file.
TEST_F(ProfileWrite, ExistingFileFoundWithoutRegardToCase) {
    Put("CONTROL.INI", "[A]\nK=1\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", "control.ini"));
    EXPECT_EQ(Get("CONTROL.INI"), "[A]\nK=2\n");
    EXPECT_FALSE(Exists("control.ini"));
}

TEST_F(ProfileWrite, WindowsDirectoryCreatedOnFirstWrite) {
    // Neither "deep" nor "er" exists yet, so the write has to create the parent directory as well
    // as the last one.
    vt::host::TheOptions().windir = (root / "deep" / "er").string();
    ASSERT_FALSE(std::filesystem::exists(root / "deep"));
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "1", "Control.Ini"));
    EXPECT_TRUE(std::filesystem::exists(root / "deep" / "er" / "Control.Ini"));
}

TEST_F(ProfileWrite, FileModeIsKept) {
    Put("Control.Ini", "[A]\nK=1\n");
    // A write puts a new file in the old one's place by a rename, so the mode survives only if it
    // is carried over. 0600 is narrower than the usual default for new files, which makes a lost
    // mode show.
    ASSERT_EQ(chmod((dir / "Control.Ini").c_str(), 0600), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", "Control.Ini"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "Control.Ini").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Fails as rename does, with -1 and errno set, and touches neither path, so clearing away the
// temporary file is left to the writer.
int FailingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}

// The rename is the step that makes new text visible. When it fails, the caller must get FALSE and
// the old bytes must still be there.
TEST_F(ProfileWrite, FailedRenameLeavesTheOldFileWhole) {
    Put("Control.Ini", kShared);
    vt::kernel::SetProfileRenameForTests(&FailingRename);
    EXPECT_EQ(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "9", "Control.Ini"), FALSE);
    EXPECT_EQ(Get("Control.Ini"), kShared);
    // No temporary file is left behind.
    size_t entries = 0;
    // A lock file may stay beside the profile, so names containing .lock are not counted. A
    // leftover temporary file would make the count 2.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".lock") == std::string::npos) ++entries;
    EXPECT_EQ(entries, 1u);
}

// Each request would change how the file reads back. The value "v\r\nX=1", for example, would add
// a second entry, X=1, below K.
TEST_F(ProfileWrite, RequestsThatWouldCorruptTheFileAreRefused) {
    Put("Control.Ini", kShared);
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"A]", "K", "v"},           // a section name that ends the brackets
        {"A\r\n[B", "K", "v"},      // a line break
        {"A", "K\nL", "v"},
        {"A", "K", "v\r\nX=1"},
        {"A", "K=L", "v"},          // would read back as another key
        {"A", "[K]", "v"},          // would read back as a section
        {"A", ";K", "v"},           // would read back as a comment
        {"A", "  ", "v"},           // no key at all
        {nullptr, "K", "v"},
    };
    for (const Bad& b : bad) EXPECT_EQ(WritePrivateProfileString(b.section, b.key, b.value, "Control.Ini"), FALSE);
    // One comparison after the loop covers all the rows: kShared has no section A, so a request
    // let through would have to add text.
    EXPECT_EQ(Get("Control.Ini"), kShared);
}

// A name must be a plain file name. The backslash is refused too, although Unix would take it as
// an ordinary character.
TEST_F(ProfileWrite, NamesOutsideTheWindowsDirectoryAreRefused) {
    for (const char* name : {"../Escape.Ini", "sub/Control.Ini", "..", "/tmp/x.ini", "a\\b.ini", ""})
        EXPECT_EQ(WritePrivateProfileString("A", "K", "1", name), FALSE) << name;
    EXPECT_EQ(WritePrivateProfileString("A", "K", "1", nullptr), FALSE);
    EXPECT_FALSE(std::filesystem::exists(root / "Escape.Ini"));
    // Writes create a missing Windows directory, so a refused name must be turned down before any
    // directory is made for it.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
}

TEST_F(ProfileWrite, TraceShowsWritesAndHidesThePassword) {
    // Names the section and key whose value the trace must mask.
    vt::host::TheProgramFacts() = {0, "ScreenSaver", "Password"};
    vt::trace::CaptureToMemory(true);
    // Only text after this point is examined, so lines captured earlier cannot affect the checks.
    size_t start = vt::trace::Captured().size();
    ASSERT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "SECRET", "Control.Ini"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "3", "Control.Ini"));
    // Set after two good writes, so that only the third fails.
    ASSERT_TRUE(vt::faults::Configure("WritePrivateProfileString"));
    EXPECT_EQ(WritePrivateProfileString("Screen Saver.Vantrel", "Snows", "4", "Control.Ini"), FALSE);
    // The fault is cleared before the file is read back below.
    vt::faults::Reset();
    std::string lines = vt::trace::Captured().substr(start);
    vt::trace::CaptureToMemory(false);
    EXPECT_EQ(lines.find("SECRET"), std::string::npos);
    EXPECT_NE(lines.find("\"key\":\"Password\",\"value\":\"******\",\"ok\":true"), std::string::npos) << lines;
    // Masking is for the one named key; other values stay readable in the trace.
    EXPECT_NE(lines.find("\"key\":\"Bears\",\"value\":\"3\",\"ok\":true"), std::string::npos) << lines;
    // A failed write is traced too, with ok false.
    EXPECT_NE(lines.find("\"key\":\"Snows\",\"value\":\"4\",\"ok\":false"), std::string::npos) << lines;
    // The default 77 is neither the refused value 4 nor 0, so getting it back shows that the key
    // is absent.
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Snows", 77, "Control.Ini"), 77u);  // the fault wrote nothing
    char buf[21];
    GetPrivateProfileString("ScreenSaver", "Password", "", buf, sizeof buf, "Control.Ini");
    EXPECT_STREQ(buf, "SECRET");  // the file itself holds the stored form
}

}  // namespace
