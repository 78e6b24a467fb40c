// The password prompt at close: when it shows, the right password in any
// case, a wrong one, the 20-character limit, the countdown and its resets.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

const std::string kPromptUp = "frames 2\nkey A\nwindow \"Screen Saver Password\"\n";

RunResult RunPrompt(const Sandbox& box, const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--frames", "200", "--until", "1000000"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("/s");
    return box.Run(args, RunOptions().Script(script));
}

// Where two screenshots differ, leaving out columns where only the caret
// blinks is up to the caller.
struct DiffRect {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int Width() const { return x1 < 0 ? 0 : x1 - x0; }
};
DiffRect DiffBox(const Image& a, const Image& b, int y0 = 0, int y1 = -1) {
    DiffRect d;
    if (y1 < 0) y1 = a.cy;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.cx; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
                d.x1 = std::max(d.x1, x + 1), d.y1 = std::max(d.y1, y + 1);
            }
    return d;
}

const TraceEvent* EndOfPrompt(const RunResult& r, size_t n = 0) {
    size_t seen = 0;
    for (const TraceEvent* e : r.Events("enddialog"))
        if (e->Int("id") == 200 && seen++ == n) return e;
    return nullptr;
}

struct WhenRow {
    const char* what;
    std::string ini;
    bool prompts;
};

TEST(PasswordPrompt, ShowsOnlyWithProtectionAndAStoredPassword) {
    const WhenRow rows[] = {
        {"protection on, password stored", ProtectedIni(kStoredAbc), true},
        {"protection off, password stored", ProtectedIni(kStoredAbc, 0), false},
        {"protection on, no key", "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n", false},
        {"protection on, empty value", ProtectedIni(""), false},
        {"no profile at all", "", false},
    };
    for (const WhenRow& row : rows) {
        SCOPED_TRACE(row.what);
        Sandbox box;
        if (!row.ini.empty()) box.WriteFile("Control.Ini", row.ini);
        RunResult r = RunPrompt(box, row.prompts ? kPromptUp + "key Escape\n" : std::string("frames 2\nkey A\n"));
        EXPECT_EQ(Dialogs(r, 200).size(), row.prompts ? 1u : 0u);
        EXPECT_EQ(ProgramEnded(r), !row.prompts) << "without a prompt the saver closes at once";
        EXPECT_EQ(r.status, 0);
    }
}

TEST(PasswordPrompt, PromptIsTheSystemModalDialog200) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = RunPrompt(box, kPromptUp + "key Escape\n");
    ASSERT_EQ(Dialogs(r, 200).size(), 1u);
    EXPECT_EQ(Dialogs(r, 200)[0]->Str("caption"), kPromptCaption);
}

TEST(PasswordPrompt, RightPasswordInAnyCaseCloses) {
    for (const char* typed : {"abc", "ABC", "aBc"}) {
        SCOPED_TRACE(typed);
        Sandbox box;
        box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
        RunResult r = RunPrompt(box, kPromptUp + "type " + typed + "\nkey Enter\n");
        const TraceEvent* end = EndOfPrompt(r);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->Int("result"), 1);
        EXPECT_EQ(r.Count("box"), 0u);
        EXPECT_TRUE(ProgramEnded(r));
        EXPECT_EQ(r.status, 0);
    }
}

TEST(PasswordPrompt, WrongPasswordShowsTheBoxAndThePromptStays) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    // After OK the edit is empty and has the focus: the right password typed
    // straight away is accepted.
    RunResult r = RunPrompt(box, kPromptUp + "type abd\nkey Enter\nanswer OK\ntype abc\nkey Enter\n");
    ASSERT_EQ(r.Count("box"), 1u);
    const TraceEvent* b = r.First("box");
    EXPECT_EQ(b->Str("text"), "You have entered an incorrect password.");
    EXPECT_EQ(b->Str("caption"), "Invalid password");
    EXPECT_EQ(b->Int("style"), 48);
    EXPECT_EQ(Dialogs(r, 200).size(), 1u);
    const TraceEvent* end = EndOfPrompt(r);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Int("result"), 1);
    EXPECT_TRUE(ProgramEnded(r));
}

TEST(PasswordPrompt, CancelAndEscapeLetTheSaverGoOn) {
    for (const char* how : {"key Escape\n", "key Alt+C\n"}) {
        SCOPED_TRACE(how);
        Sandbox box;
        box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
        RunResult r = RunPrompt(box, kPromptUp + how + "frames 5\n", {"--frames", "20"});
        const TraceEvent* end = EndOfPrompt(r);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->Int("result"), 0);
        EXPECT_FALSE(ProgramEnded(r));
        EXPECT_EQ(r.status, 0);
    }
}

// Timer 1 stops while the prompt is up, and starts again after a cancel.
TEST(PasswordPrompt, SceneStandsStillWhileThePromptIsUp) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = RunPrompt(box, kPromptUp + "screenshot a.png\nwait 10000\nscreenshot b.png\nkey Escape\n"
                                             "frames 3\n");
    std::vector<std::string> ops;
    int64_t dialogAt = Dialogs(r, 200).at(0)->t;
    for (const TraceEvent* t : r.Events("timer"))
        if (t->Int("id") == 1) ops.push_back(t->Str("op") + (t->t < dialogAt ? "-before" : "-after"));
    std::vector<std::string> expected{"set-before", "kill-after", "set-after"};
    EXPECT_EQ(ops, expected);
    auto a = box.ReadPng("a.png"), b = box.ReadPng("b.png");
    ASSERT_TRUE(a && b);
    // Above and below the prompt the scene's bears and snowflakes would move.
    EXPECT_EQ(DiffBox(*a, *b, 0, 150).Width(), 0) << "no frame ran while the prompt was up";
    EXPECT_EQ(DiffBox(*a, *b, 360).Width(), 0) << "no frame ran while the prompt was up";
}

// The edit takes at most 20 characters: a 21st typed one is dropped, so a
// Backspace after it removes the 20th.
TEST(PasswordPrompt, TwentyFirstCharacterCannotBeTyped) {
    Sandbox box;
    // The stored form of the 20-character password, set through the dialog.
    RunResult set = box.Run({}, RunOptions().Script(std::string("window \"") + kSetupCaption +
                                                 "\"\nkey Alt+P\nkey Alt+W\nwindow \"Change Password\"\n"
                                                 "type abcdefghijklmnopqrst\nkey Tab\n"
                                                 "type abcdefghijklmnopqrst\nkey Enter\nkey Alt+S\nkey Alt+S\n"
                                                 "key Enter\n"));
    ASSERT_EQ(set.status, 0) << set.err;
    std::string stored = IniValue(box.ReadFile("Control.Ini"), "ScreenSaver", "Password");
    ASSERT_EQ(stored.size(), 20u);

    RunResult r = RunPrompt(box, kPromptUp + "type abcdefghijklmnopqrstu\nkey Backspace\nkey Enter\nanswer OK\n"
                                             "type abcdefghijklmnopqrstuvw\nkey Enter\n");
    ASSERT_EQ(r.Count("box"), 1u) << "20 typed, 19 left after Backspace: wrong";
    const TraceEvent* end = EndOfPrompt(r);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Int("result"), 1) << "the first 20 of 23 typed are the password";
}

// Nothing shows in the countdown for 45 ticks of timer 2, then "- 14 -" to
// "- 0 -" one a second, and the next tick cancels the prompt.
TEST(PasswordPrompt, CountsDownItsLastFifteenSecondsAndCancels) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    std::string script = kPromptUp + "screenshot s0.png\nwait 44500\nscreenshot s44.png\nwait 1000\n"
                                     "screenshot s45.png\nwait 1000\nscreenshot s46.png\nwait 1000\n"
                                     "screenshot s47.png\nwait 13000\nscreenshot s60.png\nwait 3000\nframes 3\n";
    RunResult r = RunPrompt(box, script);
    const TraceEvent* dialog = Dialogs(r, 200).at(0);
    const TraceEvent* end = EndOfPrompt(r);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Int("result"), 0);
    // 61 ticks of 999 ms after the prompt went idle.
    EXPECT_GE(end->t - dialog->t, 61 * 999);
    EXPECT_LT(end->t - dialog->t, 61 * 999 + 1000);
    EXPECT_FALSE(ProgramEnded(r)) << "the scene goes on";

    auto s0 = box.ReadPng("s0.png"), s44 = box.ReadPng("s44.png"), s45 = box.ReadPng("s45.png");
    auto s46 = box.ReadPng("s46.png"), s47 = box.ReadPng("s47.png"), s60 = box.ReadPng("s60.png");
    ASSERT_TRUE(s0 && s44 && s45 && s46 && s47 && s60);
    // Only the edit's caret blinks while nothing is shown: changes at most two
    // pixels wide.  The countdown's text is wider.
    EXPECT_LE(DiffBox(*s0, *s44).Width(), 2) << "nothing shows for 44 seconds";
    EXPECT_LE(DiffBox(*s0, *s45).Width(), 2) << "nor at the 45th tick";
    EXPECT_GT(DiffBox(*s45, *s46).Width(), 10) << "- 14 - at the 46th tick";
    EXPECT_GT(DiffBox(*s46, *s47).Width(), 2) << "- 13 -";
    EXPECT_GT(DiffBox(*s47, *s60).Width(), 2) << "- 0 -";
}

// A command stops the countdown and sets it back: a key typed at 50 seconds
// gives the prompt another 61 seconds.
TEST(PasswordPrompt, TypingResetsTheCountdown) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = RunPrompt(box, kPromptUp + "wait 50000\nscreenshot a.png\ntype x\nscreenshot b.png\n"
                                             "wait 70000\nframes 2\n");
    const TraceEvent* dialog = Dialogs(r, 200).at(0);
    const TraceEvent* end = EndOfPrompt(r);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Int("result"), 0);
    EXPECT_GE(end->t - dialog->t, 50000 + 61 * 999);
    auto a = box.ReadPng("a.png"), b = box.ReadPng("b.png");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->pixels, b->pixels) << "the countdown text is cleared (and an asterisk appears)";
}

// While the "Invalid password" box is up no countdown runs; it starts from 0
// once the box is closed.
TEST(PasswordPrompt, NoCountdownWhileTheBoxIsUp) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = RunPrompt(box, kPromptUp + "type xyz\nkey Enter\nwait 90000\nanswer OK\nwait 70000\nframes 2\n");
    const TraceEvent* boxEv = r.First("box");
    const TraceEvent* end = EndOfPrompt(r);
    ASSERT_NE(boxEv, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Int("result"), 0);
    EXPECT_GE(end->t, boxEv->t + 61 * 999) << "the countdown began after the box was closed";
}

TEST(PasswordPrompt, AfterACancelTheNextInputAsksAgain) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = RunPrompt(box, kPromptUp + "key Escape\nframes 5\nclick left\n"
                                             "window \"Screen Saver Password\"\ntype abc\nkey Enter\n");
    EXPECT_EQ(Dialogs(r, 200).size(), 2u);
    const TraceEvent* end = EndOfPrompt(r, 1);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Int("result"), 1);
    EXPECT_TRUE(ProgramEnded(r));
}

// A typed password never reaches the trace, whatever happens to it.
TEST(PasswordPrompt, TypedPasswordIsNotTraced) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = RunPrompt(box, kPromptUp + "type zebra\nkey Enter\nanswer OK\ntype abc\nkey Enter\n");
    for (const TraceEvent& e : r.trace) {
        EXPECT_EQ(e.line.find("zebra"), std::string::npos) << e.line;
        EXPECT_EQ(e.line.find("ZEBRA"), std::string::npos) << e.line;
    }
}

}  // namespace
}  // namespace vt::scenario::program
