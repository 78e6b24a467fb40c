// Every failure the program reports, forced with --fail: the report shows the
// text that names the failed call under the error caption with the module's
// name, beeps as an error, and the program ends with status -1 (255).
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

// Scripts that bring the program to the step that fails.
const std::string kPromptUp = "frames 2\nkey A\nwindow \"Screen Saver Password\"\n";
// Built with a run-time concatenation, so these strings are set up in the order they stand:
// kChangeUp, kSetupOk and kRows read this one and must stay below it. The closing newline lets a
// row append its next script step directly.
const std::string kSetupUp = std::string("window \"") + kSetupCaption + "\"\n";
const std::string kChangeUp = kSetupUp + "key Alt+W\nwindow \"Change Password\"\n";
// Toggling a check box twice leaves it as it was and puts the focus on it,
// where Enter means OK (the setup dialog has no default button).
const std::string kSetupOk = kSetupUp + "key Alt+S\nkey Alt+S\nkey Enter\n";
// A protected profile that has a password. The stored form stands for "abc", so a row that types
// abc passes the comparison and one that types xyz is refused.
const std::string kProtected = ProtectedIni(kStoredAbc);
// Protection on, but no stored password. In the change dialog the scripts then type the new
// password first, while with kProtected the first thing typed is taken as the old one.
const std::string kProtectionOnly = "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n";

// These constants hold the texts that more than one row or test expects; a text used once stands
// in its row.
const char kLoadString[] = "LoadString() failed - resource string does not exist.";
const char kKillTimer[] = "KillTimer() failed - could not find the timer to kill it.";
const char kSetTimer[] = "SetTimer() failed - could not get a timer.";
const char kMakeProc[] = "MakeProcInstance() failed.";
const char kDialogBox[] = "DialogBox() failed - could not create dialog box.";
const char kMessageBox[] = "MessageBox() failed - not enough memory.";
// The text is compared whole, so the double space and the spelling have to match what the program
// shows.
const char kWinHelp[] =
    "WinHelp() failed - error reading HLP help file.  Check for low memory and file existance.";
const char kWriteProfile[] = "WritePrivateProfileString() failed.";

struct FailureRow {
    // Becomes the test's name once other characters are replaced, so two rows must still differ
    // after that.
    const char* what;
    // The form name#n picks the nth call of that name in the run. The count depends on the path:
    // LoadString#12 is the notice's string with /l, the refusal text at the prompt and the About
    // caption in setup. A new LoadString call early in the program shifts the later numbers.
    const char* fail;
    // Empty opens the setup dialog.
    const char* cmdline;
    std::string ini;
    std::string script;
    const char* text;
    // Tells apart the same call made in two places: a failed MakeProcInstance is reported from
    // VANTREL for the setup dialog and from SOMBREL for the password prompt.
    const char* module;
};

// With #11 as the last settings key, start-up accounts for eleven LoadString calls, so rows that
// fail a string loaded later begin at #12.
const FailureRow kRows[] = {
    // Start-up and the profile names.
    {"profile file name", "LoadString#1", "", "", "", kLoadString, "SOMBREL"},
    {"PWProtected key name", "LoadString#2", "/s", "", "", kLoadString, "SOMBREL"},
    {"section prefix", "LoadString#3", "", "", "", kLoadString, "SOMBREL"},
    {"saver name", "LoadString#4", "/s", "", "", kLoadString, "VANTREL"},
    {"first settings key", "LoadString#5", "", "", "", kLoadString, "VANTREL"},
    {"last settings key", "LoadString#11", "/s", "", "", kLoadString, "VANTREL"},
    {"class icon", "LoadIcon", "/s", "", "", "LoadIcon() failed - could not load icon.", "VANTREL"},
    {"scene brush", "GetStockObject", "/s", "", "",
     "GetStockObject() faield - could not retreive a stock GDI object.", "VANTREL"},
    {"class", "RegisterClass", "/s", "", "", "RegisterClass() failed.", "SOMBREL"},
    {"window", "CreateWindowEx", "/s", "", "", "CreateWindowEx() failed - could not create a window.",
     "SOMBREL"},
    {"setup procedure instance", "MakeProcInstance", "", "", "", kMakeProc, "VANTREL"},
    {"setup dialog", "DialogBox", "", "", "", kDialogBox, "VANTREL"},
    // The saver window.
    {"timer 1 at creation", "SetTimer", "/s", "", "", kSetTimer, "SOMBREL"},
    {"timer 1 at destruction", "KillTimer", "/s", "", "frames 2\nkey A\n", kKillTimer, "SOMBREL"},
    {"icon at destruction", "DestroyIcon", "/s", "", "frames 2\nkey A\n",
     "DestroyIcon() failed - could not release icon.", "SOMBREL"},
    {"timer 2 at idle", "SetTimer#2", "/s", kProtected, "frames 2\nkey A\n", kSetTimer, "SOMBREL"},
    // The notice.
    {"notice string", "LoadString#12", "/l", "", "", kLoadString, "SOMBREL"},
    {"notice pixel", "PatBlt", "/l", "", "", "PatBlt() failed.", "SOMBREL"},
    {"notice text", "TextOut", "/l", "", "", "TextOut() failed - could not display text.", "SOMBREL"},
    // The encoding.
    {"encoding copy in", "lstrcpyn", "/s", kProtected, kPromptUp + "type abc\nkey Enter\n",
     "lstrcpyn() failed - could not copy specific bytes of string.", "SOMBREL"},
    {"encoding copy out", "lstrcpy", "/s", kProtected, kPromptUp + "type abc\nkey Enter\n",
     "lstrcpy() failed - could not copy string.", "SOMBREL"},
    // The prompt.
    {"prompt procedure instance", "MakeProcInstance", "/s", kProtected, "frames 2\nkey A\n", kMakeProc,
     "SOMBREL"},
    {"prompt dialog", "DialogBox", "/s", kProtected, "frames 2\nkey A\n", kDialogBox, "SOMBREL"},
    {"timer 1 at the prompt", "KillTimer", "/s", kProtected, "frames 2\nkey A\n", kKillTimer, "SOMBREL"},
    {"timer 2 at a command", "KillTimer#2", "/s", kProtected, kPromptUp + "wait 1500\ntype x\n",
     kKillTimer, "SOMBREL"},
    {"invalid password text", "LoadString#12", "/s", kProtected, kPromptUp + "type xyz\nkey Enter\n",
     kLoadString, "SOMBREL"},
    {"invalid password caption", "LoadString#13", "/s", kProtected, kPromptUp + "type xyz\nkey Enter\n",
     kLoadString, "SOMBREL"},
    {"invalid password box", "MessageBox", "/s", kProtected, kPromptUp + "type xyz\nkey Enter\n",
     kMessageBox, "SOMBREL"},
    {"timer 1 at cancel", "SetTimer#3", "/s", kProtected, kPromptUp + "key Escape\n", kSetTimer,
     "SOMBREL"},
    {"countdown tick", "GetSysModalWindow", "/s", kProtected, kPromptUp + "wait 1500\n",
     "GetSysModalWindow() failed - there is no system modal dialog box present.", "SOMBREL"},
    // The change-password dialog.
    {"change procedure instance", "MakeProcInstance#2", "", kProtectionOnly, kSetupUp + "key Alt+W\n",
     kMakeProc, "SOMBREL"},
    {"change dialog", "DialogBox#2", "", kProtectionOnly, kSetupUp + "key Alt+W\n", kDialogBox,
     "SOMBREL"},
    {"new passwords differ: text", "LoadString#12", "", kProtectionOnly,
     kChangeUp + "type a\nkey Tab\ntype b\nkey Enter\n", kLoadString, "SOMBREL"},
    {"new passwords differ: box", "MessageBox", "", kProtectionOnly,
     kChangeUp + "type a\nkey Tab\ntype b\nkey Enter\n", kMessageBox, "SOMBREL"},
    {"old password wrong: text", "LoadString#12", "", kProtected + "",
     kChangeUp + "type xyz\nkey Enter\n", kLoadString, "SOMBREL"},
    {"new password written", "WritePrivateProfileString", "", kProtectionOnly,
     kChangeUp + "type abc\nkey Tab\ntype abc\nkey Enter\n", kWriteProfile, "SOMBREL"},
    {"help quit at cancel", "WinHelp", "", kProtectionOnly, kChangeUp + "key Escape\n", kWinHelp,
     "SOMBREL"},
    {"password help", "WinHelp", "", kProtectionOnly, kChangeUp + "key Alt+H\n", kWinHelp, "SOMBREL"},
    // The setup dialog.
    {"protection flag written", "WritePrivateProfileString", "", "", kSetupOk, kWriteProfile, "SOMBREL"},
    {"setup help", "WinHelp", "", "", kSetupUp + "key Alt+H\n", kWinHelp, "VANTREL"},
    {"about caption", "LoadString#12", "", "", kSetupUp + "key Alt+A\n", kLoadString, "VANTREL"},
    {"about text", "LoadString#13", "", "", kSetupUp + "key Alt+A\n", kLoadString, "VANTREL"},
    {"about version", "LoadString#14", "", "", kSetupUp + "key Alt+A\n", kLoadString, "VANTREL"},
    {"about box", "MessageBox", "", "", kSetupUp + "key Alt+A\n", kMessageBox, "VANTREL"},
};

class FailureReport : public ::testing::TestWithParam<FailureRow> {};

// Runs the program once with the row's failure forced, then judges it from the exit status and the
// trace alone. The sandbox is new for each row, so no profile carries over.
TEST_P(FailureReport, NamesTheCallAndEndsTheProgram) {
    const FailureRow& row = GetParam();
    Sandbox box;
    // An empty ini means that no Control.Ini is written, which is not the same as writing an empty
    // one.
    if (!row.ini.empty()) box.WriteFile("Control.Ini", row.ini);
    // The frame limit stops a run in which the forced failure never comes; ProgramEnded then finds
    // the host's stop and the row fails instead of hanging.
    std::vector<std::string> args{"--fail", row.fail, "--frames", "2000"};
    if (*row.cmdline) args.push_back(row.cmdline);
    RunResult r = box.Run(args, RunOptions().Script(row.script));

    EXPECT_EQ(r.status, kFatalStatus) << r.err;
    // The last box is taken because the report is what ends the run, so a box shown before it
    // would not matter.
    const TraceEvent* report = r.Last("box");
    ASSERT_NE(report, nullptr) << r.err;
    EXPECT_EQ(report->Str("text"), row.text);
    // The line number may be any run of digits, so moving code within a module does not break the
    // row.
    EXPECT_TRUE(IsErrorCaption(report->Str("caption"), row.module)) << report->Str("caption");
    EXPECT_EQ(report->Int("style"), kErrorStyle);
    const TraceEvent* beep = r.Last("beep");
    ASSERT_NE(beep, nullptr);
    // The same value as MB_ICONHAND, so sound and icon agree.
    EXPECT_EQ(beep->Int("type"), 0x10);
    EXPECT_TRUE(ProgramEnded(r));
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureReport, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FailureRow>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores. "new
                             // passwords differ: text" becomes new_passwords_differ__text, the
                             // colon and the space giving one underscore each. The cast keeps
                             // isalnum away from negative values, for which it is undefined.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The report stops timer 1 before its box; when that KillTimer fails, the
// nested report names it, and the timer is not tried twice.
TEST(FailureReportTimer, FailedStopOfTimerOneIsReportedOnce) {
    Sandbox box;
    // Two failures in one run: the third PatBlt starts a report, and KillTimer fails inside it.
    RunResult r = box.Run({"--fail", "PatBlt#3,KillTimer", "--frames", "100", "/l"});
    EXPECT_EQ(r.status, kFatalStatus);
    // A single box means the outer report never got to show its PatBlt text.
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("text"), kKillTimer);
    EXPECT_TRUE(IsErrorCaption(r.First("box")->Str("caption"), "SOMBREL"));
}

// A report whose own box cannot be shown still ends the program.
TEST(FailureReportBox, FailedBoxEndsTheProgram) {
    Sandbox box;
    // With the report's own box failing too, only the status and the trace's exit event are left
    // to check.
    RunResult r = box.Run({"--fail", "RegisterClass,MessageBox", "/s"});
    EXPECT_EQ(r.status, kFatalStatus);
    EXPECT_EQ(r.Count("window"), 0u);
    EXPECT_TRUE(ProgramEnded(r));
}

// A string the report itself needs is missing: the fallback box, no beep.
TEST(FailureReportBox, MissingReportStringShowsTheFallback) {
    // Start-up has used LoadString calls 1 to 11 when RegisterClass fails, so 12 and 13 are the
    // two strings the report loads for itself.
    for (const char* fail : {"RegisterClass,LoadString#12", "RegisterClass,LoadString#13"}) {
        SCOPED_TRACE(fail);
        Sandbox box;
        RunResult r = box.Run({"--fail", fail, "/s"});
        EXPECT_EQ(r.status, kFatalStatus);
        ASSERT_EQ(r.Count("box"), 1u);
        EXPECT_EQ(r.First("box")->Str("text"), "LoadString() failed in nShowErrorMsg()!");
        EXPECT_EQ(r.First("box")->Str("caption"), "Error!");
        // Unlike the normal report's style, this one has no icon and offers two buttons, which is
        // why Cancel is tried separately below.
        EXPECT_EQ(r.First("box")->Int("style"), 1);  // MB_OKCANCEL
        EXPECT_EQ(r.Count("beep"), 0u);
    }
}

// The fallback ends the program whichever button closes it.
TEST(FailureReportBox, FallbackEndsOnCancelToo) {
    Sandbox box;
    // The failure comes one step later here, at the window instead of its class, and again the
    // report's first string is the one missing.
    RunResult r = box.Run({"--fail", "CreateWindowEx,LoadString#12", "/s"}, RunOptions().Script("answer Cancel\n"));
    EXPECT_EQ(r.status, kFatalStatus);
    ASSERT_EQ(r.Count("box"), 1u);
    // 2 is IDCANCEL. It proves that the scripted answer reached the box, without which the test
    // could pass on OK.
    EXPECT_EQ(r.First("box")->Int("answer"), 2);
}

// In low-resource mode the class brush is taken as it is, without a check.
TEST(FailureReportBox, NoticeBrushIsNotChecked) {
    Sandbox box;
    // The same forced failure ends the program in the "scene brush" row, where the line is /s.
    // Here the run goes on to the limit of 5 frames and ends with status 0.
    RunResult r = box.Run({"--fail", "GetStockObject", "--frames", "5", "/l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.Count("box"), 0u);
}

}  // namespace
}  // namespace vt::scenario::program
