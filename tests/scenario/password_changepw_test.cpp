// The change-password dialog, run from the setup dialog's Set Password
// button: the old password first, the new one twice, written at once.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

const std::string kSetupUp = std::string("window \"") + kSetupCaption + "\"\n";
const std::string kChangeUp = kSetupUp + "key Alt+W\nwindow \"Change Password\"\n";
const std::string kNoPassword = "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n";

// Runs setup mode with the script (which ends by cancelling the setup
// dialog) and returns the run; the profile is left in the sandbox.
RunResult RunChange(const Sandbox& box, const std::string& ini, const std::string& script) {
    if (!ini.empty()) box.WriteFile("Control.Ini", ini);
    return box.Run({}, RunOptions().Script(kChangeUp + script + "key Escape\n"));
}

std::string StoredPassword(const Sandbox& box) {
    return IniValue(box.ReadFile("Control.Ini"), "ScreenSaver", "Password");
}

// The stored form the dialog writes for a new password typed twice.
std::string StoredFormOf(const std::string& typed) {
    Sandbox box;
    RunResult r = RunChange(box, kNoPassword, "type " + typed + "\nkey Tab\ntype " + typed + "\nkey Enter\n");
    EXPECT_EQ(r.status, 0);
    return StoredPassword(box);
}

const TraceEvent* EndOfChange(const RunResult& r) {
    for (const TraceEvent* e : r.Events("enddialog"))
        if (e->Int("id") == 201) return e;
    return nullptr;
}

size_t PasswordWrites(const RunResult& r) {
    size_t n = 0;
    for (const TraceEvent* e : r.Events("profile"))
        if (e->Str("key") == "Password") ++n;
    return n;
}

TEST(ChangePassword, WithoutAPasswordTheNewOneIsEncodedAndWritten) {
    Sandbox box;
    // The focus starts in the new-password field: typing goes there at once.
    RunResult r = RunChange(box, kNoPassword, "type abc\nkey Tab\ntype abc\nkey Enter\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Dialogs(r, 201).size(), 1u);
    EXPECT_EQ(Dialogs(r, 201)[0]->Str("caption"), kChangeCaption);
    ASSERT_NE(EndOfChange(r), nullptr);
    EXPECT_EQ(EndOfChange(r)->Int("result"), 1);
    EXPECT_EQ(StoredPassword(box), kStoredAbc);
    // The trace shows the length, never the value.
    for (const TraceEvent* e : r.Events("profile")) {
        if (e->Str("key") == "Password") {
            EXPECT_EQ(e->Str("value"), "***");
        }
    }
}

TEST(ChangePassword, NewEntriesDifferingOnlyInCaseAreAccepted) {
    Sandbox box;
    RunResult r = RunChange(box, kNoPassword, "type abc\nkey Tab\ntype ABC\nkey Enter\n");
    EXPECT_EQ(r.Count("box"), 0u);
    EXPECT_EQ(StoredPassword(box), kStoredAbc);
}

TEST(ChangePassword, OneCharacterIsStoredAsTyped) {
    Sandbox box;
    RunChange(box, kNoPassword, "type q\nkey Tab\ntype Q\nkey Enter\n");
    EXPECT_EQ(StoredPassword(box), "q");
}

TEST(ChangePassword, WrongOldPasswordEmptiesOnlyItsField) {
    Sandbox box;
    // The new entries stay as typed: after the box, only the old password is
    // typed again before OK.
    RunResult r = RunChange(box, ProtectedIni(kStoredAbc),
                            "type abd\nkey Tab\ntype new1\nkey Tab\ntype new1\nkey Enter\nanswer OK\n"
                            "type abc\nkey Enter\n");
    ASSERT_GE(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("text"), "You have entered an incorrect old password.");
    EXPECT_EQ(r.First("box")->Str("caption"), "Invalid password");
    EXPECT_EQ(r.First("box")->Int("style"), 48);
    EXPECT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(StoredPassword(box), StoredFormOf("new1"));
}

TEST(ChangePassword, OldPasswordIsAcceptedInAnyCase) {
    Sandbox box;
    RunResult r = RunChange(box, ProtectedIni(kStoredAbc), "type AbC\nkey Tab\ntype xy\nkey Tab\ntype xy\nkey Enter\n");
    EXPECT_EQ(r.Count("box"), 0u);
    EXPECT_EQ(StoredPassword(box), StoredFormOf("xy"));
}

TEST(ChangePassword, DifferingNewEntriesEmptyBoth) {
    Sandbox box;
    RunResult r = RunChange(box, kNoPassword,
                            "type one\nkey Tab\ntype two\nkey Enter\nanswer OK\n"
                            "type p1\nkey Tab\ntype p1\nkey Enter\n");
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("text"), "You have entered an incorrect new password.");
    EXPECT_EQ(r.First("box")->Str("caption"), "Invalid password");
    // Both were emptied and the focus is in the new-password field.
    EXPECT_EQ(StoredPassword(box), StoredFormOf("p1"));
}

TEST(ChangePassword, WrongOldAndDifferingNewShowOnlyTheOldMessage) {
    Sandbox box;
    RunResult r = RunChange(box, ProtectedIni(kStoredAbc),
                            "type bad\nkey Tab\ntype one\nkey Tab\ntype two\nkey Enter\nanswer OK\nkey Escape\n");
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("text"), "You have entered an incorrect old password.");
    EXPECT_EQ(PasswordWrites(r), 0u);
    EXPECT_EQ(StoredPassword(box), kStoredAbc);
}

// Empty new entries remove the password: the prompt no longer shows.
TEST(ChangePassword, EmptyNewEntriesRemoveThePassword) {
    Sandbox box;
    RunResult r = RunChange(box, ProtectedIni(kStoredAbc), "type abc\nkey Enter\n");
    EXPECT_EQ(PasswordWrites(r), 1u);
    std::string ini = box.ReadFile("Control.Ini");
    EXPECT_NE(ini.find("Password="), std::string::npos);
    EXPECT_EQ(StoredPassword(box), "");
    RunResult saver = box.Run({"--frames", "50", "/s"}, RunOptions().Script("frames 2\nkey A\nframes 3\n"));
    EXPECT_EQ(Dialogs(saver, 200).size(), 0u);
    EXPECT_TRUE(ProgramEnded(saver));
}

TEST(ChangePassword, CancelWritesNothingAlsoAfterAFailedOk) {
    Sandbox box;
    RunResult r = RunChange(box, ProtectedIni(kStoredAbc),
                            "type bad\nkey Tab\ntype n\nkey Tab\ntype n\nkey Enter\nanswer OK\nkey Escape\n");
    EXPECT_EQ(PasswordWrites(r), 0u);
    ASSERT_NE(EndOfChange(r), nullptr);
    EXPECT_EQ(EndOfChange(r)->Int("result"), 0);
    EXPECT_EQ(box.ReadFile("Control.Ini"), ProtectedIni(kStoredAbc));
    // Cancel tells the help system the dialog is done with its file.
    const TraceEvent* quit = r.Last("help");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->Str("file"), "CONTROL.HLP");
    EXPECT_EQ(quit->Str("command"), "quit");
}

TEST(ChangePassword, HelpOpensTheControlPanelTopicAndTheDialogStays) {
    Sandbox box;
    // The help window takes the focus; a click on the dialog's caption (where
    // the help window leaves it uncovered, the dialog placed in the setup
    // dialog that owns it) brings it back.
    RunResult r = RunChange(box, kNoPassword,
                            "key Alt+H\nclick left 200 226\ntype ab\nkey Tab\ntype ab\nkey Enter\n");
    auto helps = r.Events("help");
    ASSERT_GE(helps.size(), 1u);
    EXPECT_EQ(helps[0]->Str("file"), "CONTROL.HLP");
    EXPECT_EQ(helps[0]->Str("command"), "context");
    EXPECT_EQ(helps[0]->Int("data"), 9000);
    EXPECT_TRUE(helps[0]->Bool("ok"));
    ASSERT_NE(EndOfChange(r), nullptr);
    EXPECT_GT(EndOfChange(r)->t, helps[0]->t - 1);
    EXPECT_EQ(EndOfChange(r)->Int("result"), 1) << "the dialog stayed up for its OK";
}

// The prompt accepts what the dialog wrote.
TEST(ChangePassword, ThePromptAcceptsTheNewPassword) {
    Sandbox box;
    RunChange(box, kNoPassword, "type Winter7\nkey Tab\ntype winter7\nkey Enter\n");
    RunResult r = box.Run({"--frames", "100", "/s"},
                          RunOptions().Script("frames 2\nkey A\nwindow \"Screen Saver Password\"\ntype WINTER7\n"
                                           "key Enter\n"));
    EXPECT_EQ(r.Count("box"), 0u);
    EXPECT_TRUE(ProgramEnded(r));
}

}  // namespace
}  // namespace vt::scenario::program
