// The setup dialog: what OK writes, what Cancel leaves, the reset, the
// password buttons, help and the About box.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

// RunSetup puts this line in front of each script it runs, so the keys that follow are aimed at
// the setup dialog by its caption.
const std::string kSetupUp = std::string("window \"") + kSetupCaption + "\"\n";
// Toggling Scrolling twice leaves it as it was and puts the focus on it,
// where Enter means OK (the dialog has no default button).
const std::string kOk = "key Alt+S\nkey Alt+S\nkey Enter\n";
const char kSection[] = "Screen Saver.Vantrel";
// The order matters. The expected value lists are matched by position (index 1 is Bears, index 7
// Mountains Scrolling), and the first test also requires the profile writes to come in this order.
const char* const kKeys[] = {"PWProtected",        "Bears",           "Bear Max Step Size", "Bear Frame Rate",
                             "Snows",              "Snow Max Step Size", "Snow Frame Rate", "Mountains Scrolling"};

// With no extra arguments the program gets no mode switch, which is what brings up the setup
// dialog. The exit status is not checked here, so a test that cares must check it itself.
RunResult RunSetup(const Sandbox& box, const std::string& script, std::vector<std::string> extra = {}) {
    return box.Run(extra, RunOptions().Script(kSetupUp + script));
}

// Values are compared as text in kKeys order. A key that is absent comes back as an empty string,
// which keeps it distinct from a stored "0".
std::vector<std::string> SavedValues(const Sandbox& box) {
    std::string ini = box.ReadFile("Control.Ini");
    std::vector<std::string> values;
    for (const char* key : kKeys) values.push_back(IniValue(ini, kSection, key));
    return values;
}

// Other dialogs can end in the same run, so the id picks out the setup dialog. Its result is 1
// after OK and 0 after Cancel. Null means it never ended, so assert on that before reading the
// result.
const TraceEvent* EndOfSetup(const RunResult& r) {
    for (const TraceEvent* e : r.Events("enddialog"))
        if (e->Int("id") == 8192) return e;
    return nullptr;
}

TEST(SetupDialog, OkWithNothingChangedWritesAllEightKeysInOrder) {
    Sandbox box;
    RunResult r = RunSetup(box, kOk);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(EndOfSetup(r), nullptr);
    EXPECT_EQ(EndOfSetup(r)->Int("result"), 1);
    // There is no profile at the start, so these are the program's defaults, in kKeys order.
    std::vector<std::string> expected{"0", "1", "20", "8", "10", "15", "8", "1"};
    EXPECT_EQ(SavedValues(box), expected);
    std::vector<std::string> written;
    for (const TraceEvent* e : r.Events("profile")) {
        EXPECT_EQ(e->Str("section"), kSection);
        EXPECT_TRUE(e->Bool("ok"));
        written.push_back(e->Str("key"));
    }
    // Comparing the whole list catches a missing, repeated or reordered write, which reading back
    // the final file could not show.
    EXPECT_EQ(written, std::vector<std::string>(std::begin(kKeys), std::end(kKeys)));
}

// Values outside the dialog's ranges show and stay as read until scrolled.
TEST(SetupDialog, ValuesFromTheFileAreKeptAsRead) {
    Sandbox box;
    box.WriteFile("Control.Ini", "[Screen Saver.Vantrel]\r\nBears=40\r\nSnow Frame Rate=0\r\n"
                                 "Mountains Scrolling=0\r\nPWProtected=1\r\n");
    RunSetup(box, kOk);
    // Bears 40 and the zero Snow Frame Rate come through unclamped. The four keys absent from the
    // file are filled in with their defaults: 20, 8, 10 and 15.
    std::vector<std::string> expected{"1", "40", "20", "8", "10", "15", "0", "0"};
    EXPECT_EQ(SavedValues(box), expected);
}

TEST(SetupDialog, CancelWritesNothing) {
    Sandbox box;
    const std::string ini = "[Screen Saver.Vantrel]\r\nBears=3\r\n";
    box.WriteFile("Control.Ini", ini);
    // The reset and both toggles change what the dialog holds, so a save on Cancel would have
    // something different to write.
    RunResult r = RunSetup(box, "key Alt+R\nkey Alt+S\nkey Alt+P\nkey Escape\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_NE(EndOfSetup(r), nullptr);
    EXPECT_EQ(EndOfSetup(r)->Int("result"), 0);
    EXPECT_EQ(r.Count("profile"), 0u);
    EXPECT_EQ(box.ReadFile("Control.Ini"), ini);
}

// The password is written by its own dialog at once and survives a Cancel of
// the setup dialog.
TEST(SetupDialog, PasswordSetBeforeACancelStays) {
    Sandbox box;
    box.WriteFile("Control.Ini", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n");
    // Protection is on in the file because Alt+W needs the button enabled. Enter closes the
    // password dialog, so the Escape after it reaches the setup dialog.
    RunResult r = RunSetup(box, "key Alt+W\nwindow \"Change Password\"\ntype abc\nkey Tab\ntype abc\nkey Enter\n"
                                "key Escape\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(IniValue(box.ReadFile("Control.Ini"), "ScreenSaver", "Password"), kStoredAbc);
    // An empty Bears shows that the setup dialog's own settings were not written along with the
    // password.
    EXPECT_EQ(IniValue(box.ReadFile("Control.Ini"), kSection, "Bears"), "");
}

// Set Password is enabled exactly while Password Protected is checked.
TEST(SetupDialog, PasswordProtectedEnablesSetPassword) {
    struct {
        const char* what;
        const char* ini;
        const char* script;
        size_t changeDialogs;
        const char* savedFlag;
    } rows[] = {
        {"off: disabled", "", "key Alt+W\n", 0, "0"},
        {"checked: enabled", "", "key Alt+P\nkey Alt+W\nwindow \"Change Password\"\nkey Escape\n", 1, "1"},
        {"on from the file: enabled", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n",
         "key Alt+W\nwindow \"Change Password\"\nkey Escape\n", 1, "1"},
        {"unchecked: disabled at once", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n", "key Alt+P\nkey Alt+W\n", 0,
         "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Sandbox box;
        if (*row.ini) box.WriteFile("Control.Ini", row.ini);
        RunResult r = RunSetup(box, std::string(row.script) + kOk);
        // 201 is the id the password dialog has in the trace. Counting it proves that Alt+W did
        // nothing while the button was disabled.
        EXPECT_EQ(Dialogs(r, 201).size(), row.changeDialogs);
        EXPECT_EQ(IniValue(box.ReadFile("Control.Ini"), kSection, "PWProtected"), row.savedFlag);
    }
}

// Unchecking protection changes the profile only with OK.
TEST(SetupDialog, ProtectionReachesTheProfileOnlyWithOk) {
    Sandbox box;
    const std::string ini = "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n";
    box.WriteFile("Control.Ini", ini);
    RunSetup(box, "key Alt+P\nkey Escape\n");
    EXPECT_EQ(box.ReadFile("Control.Ini"), ini);
}

// The reset scales to the processor and checks Scrolling; protection stays.
TEST(SetupDialog, ResetScalesToTheProcessor) {
    struct {
        const char* cpu;
        std::vector<std::string> values;
    } rows[] = {
        {"386", {"1", "1", "10", "4", "5", "7", "4", "1"}},
        {"286", {"1", "1", "5", "2", "2", "3", "2", "1"}},
        {"486", {"1", "1", "20", "8", "10", "15", "8", "1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cpu);
        Sandbox box;
        // The seeded counts, step size and Scrolling differ from every reset result, so a reset
        // that skipped one of them would show.
        box.WriteFile("Control.Ini", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\nBears=20\r\nSnows=25\r\n"
                                     "Bear Max Step Size=99\r\nMountains Scrolling=0\r\n");
        // After the reset Scrolling is checked: Alt+P twice keeps protection and
        // puts the focus on a check box for Enter.
        RunResult r = RunSetup(box, "key Alt+R\nkey Alt+P\nkey Alt+P\nkey Enter\n", {"--cpu", row.cpu});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(SavedValues(box), row.values);
    }
}

// Everything else in the profile survives an OK byte for byte.
TEST(SetupDialog, OtherBytesOfTheProfileSurviveAnOk) {
    Sandbox box;
    const std::string before =
        "; Control Panel settings\r\n[Desktop]\r\nWallpaper=(None)\r\n\r\n[ScreenSaver]\r\nPassword=kiC\r\n"
        "[Screen Saver.Marquee]\r\nText=Hello\r\n; the saver's own section\r\n[Screen Saver.Vantrel]\r\n"
        "Bears=7\r\n\r\n[Last]\r\nKey=Value\r\n";
    box.WriteFile("Control.Ini", before);
    RunSetup(box, kOk);
    std::string after = box.ReadFile("Control.Ini");
    // The kept text is checked in two pieces because OK adds the missing keys to the saver's own
    // section, between them.
    for (const char* kept : {"; Control Panel settings\r\n[Desktop]\r\nWallpaper=(None)\r\n\r\n[ScreenSaver]\r\n"
                             "Password=kiC\r\n[Screen Saver.Marquee]\r\nText=Hello\r\n; the saver's own section\r\n"
                             "[Screen Saver.Vantrel]\r\n",
                             "[Last]\r\nKey=Value\r\n"}) {
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n--- in ---\n" << after;
    }
    EXPECT_EQ(IniValue(after, kSection, "Bears"), "7");
    EXPECT_EQ(IniValue(after, kSection, "Snows"), "10");
    // A blank line with CRLF endings reads \n\r\n, so two adjacent newlines mean that a bare LF
    // was written.
    EXPECT_EQ(after.find("\n\n"), std::string::npos) << "CRLF endings stay CRLF";
}

TEST(SetupDialog, HelpOpensTheIndex) {
    Sandbox box;
    // Help leaves the setup dialog open, so Escape is still needed to end the run.
    RunResult r = RunSetup(box, "key Alt+H\nkey Escape\n");
    const TraceEvent* help = r.First("help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Str("file"), "Vantrel.Hlp");
    EXPECT_EQ(help->Str("command"), "index");
    EXPECT_TRUE(help->Bool("ok"));
}

TEST(SetupDialog, AboutShowsTheVersion) {
    Sandbox box;
    // The About box has to be answered before Escape can reach the setup dialog.
    RunResult r = RunSetup(box, "key Alt+A\nanswer OK\nkey Escape\n");
    const TraceEvent* about = r.First("box");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Str("caption"), "About Vantrel\xC2\xAE Screen Saver");
    EXPECT_NE(about->Str("text").find("Version 1.2"), std::string::npos) << about->Str("text");
    EXPECT_NE(about->Str("text").find("Vantrel Screen Saver"), std::string::npos);
    // Style 0 is MB_OK: a single OK button and no icon.
    EXPECT_EQ(about->Int("style"), 0);
    EXPECT_EQ(r.status, 0);
}

TEST(SetupDialog, AboutWithShiftAndControlHeldShowsTheInitials) {
    Sandbox box;
    // Both modifiers must be down when Alt+A arrives. They are released before the answer and
    // Escape so that those act as plain keys.
    RunResult r = RunSetup(box, "keydown Shift\nkeydown Control\nkey Alt+A\nkeyup Control\nkeyup Shift\n"
                                "answer OK\nkey Escape\n");
    const TraceEvent* about = r.First("box");
    ASSERT_NE(about, nullptr);
    EXPECT_NE(about->Str("text").find("Version KV"), std::string::npos) << about->Str("text");
    // The initials replace the version number rather than being added to it.
    EXPECT_EQ(about->Str("text").find("1.2"), std::string::npos);
}

}  // namespace
}  // namespace vt::scenario::program
