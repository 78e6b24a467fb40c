// The saver window's close rules: movement beyond 10 pixels, key presses and
// button presses end the saver; releases and small movements do not; input
// while a close request is handled asks nothing; queued input is flushed on
// Windows 3.0 to 3.94.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

// The pointer starts at the centre of the 640 x 480 screen, where the
// window's activation records the reference position.
struct InputRow {
    const char* what;
    const char* script;
    bool closes;
};

const InputRow kInputs[] = {
    {"10 px right and down", "move 330 250\n", false},
    {"10 px left and up", "move 310 230\n", false},
    {"11 px right", "move 331 240\n", true},
    {"11 px left", "move 309 240\n", true},
    {"11 px down", "move 320 251\n", true},
    {"11 px up", "move 320 229\n", true},
    {"wandering within 10 px never closes", "move 330 250\nmove 310 230\nmove 330 230\nmove 310 250\n", false},
    {"the reference does not follow the pointer", "move 330 240\nmove 340 240\n", true},
    {"left click", "click left\n", true},
    {"right click", "click right\n", true},
    {"middle click", "click middle\n", true},
    {"left press", "down left\n", true},
    {"left release", "up left\n", false},
    {"right release", "up right\n", false},
    {"middle release", "up middle\n", false},
    {"key", "key A\n", true},
    {"key press", "keydown Space\n", true},
    {"key release", "keyup A\n", false},
    {"Alt key (a system key)", "key Alt+X\n", true},
};

class SaverInput : public ::testing::TestWithParam<InputRow> {};

TEST_P(SaverInput, ClosesOnlyWhenItShould) {
    const InputRow& row = GetParam();
    Sandbox box;
    RunResult r = box.Run({"--frames", "40", "/s"},
                          RunOptions().Script(std::string("frames 3\n") + row.script + (row.closes ? "" : "frames 5\n")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ProgramEnded(r), row.closes);
    if (row.closes) {
        // Destruction stops timer 1.
        const TraceEvent* kill = r.Last("timer");
        ASSERT_NE(kill, nullptr);
        EXPECT_EQ(kill->Str("op"), "kill");
        EXPECT_EQ(kill->Int("id"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SaverInput, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputRow>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The notice closes by the same rules.
TEST(SaverInputNotice, NoticeClosesOnAKey) {
    Sandbox box;
    RunResult r = box.Run({"--frames", "40", "/l"}, RunOptions().Script("frames 3\nkey A\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(ProgramEnded(r));
}

const std::string kPromptUp = "frames 2\nkey A\nwindow \"Screen Saver Password\"\n";

// While the prompt is up, input elsewhere on the screen asks nothing more:
// one prompt only, even where queued input is not flushed.
TEST(SaverClosing, InputDuringThePromptPostsNothing) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = box.Run({"--winver", "3.95", "--frames", "60", "/s"},
                          RunOptions().Script(kPromptUp + "click left 5 5\nclick right 630 470\nmove 10 10\n"
                                                       "key Escape\nframes 10\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Dialogs(r, 200).size(), 1u);
    EXPECT_FALSE(ProgramEnded(r));
}

// After a refused prompt the reference position is taken afresh where the
// pointer is when the window is active again.
TEST(SaverClosing, ReferenceIsRecordedAgainAfterTheRefusal) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = box.Run({"--frames", "60", "/s"},
                          RunOptions().Script(kPromptUp + "move 100 100\nkey Escape\nframes 5\nmove 108 108\n"
                                                       "frames 5\n"));
    EXPECT_EQ(Dialogs(r, 200).size(), 1u) << "a move of 8 px from the new reference asks nothing";
    EXPECT_FALSE(ProgramEnded(r));
}

TEST(SaverClosing, NextInputAfterTheRefusalAsksAgain) {
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    RunResult r = box.Run({"--frames", "60", "/s"},
                          RunOptions().Script(kPromptUp + "key Escape\nframes 5\nkey B\n"
                                                       "window \"Screen Saver Password\"\nkey Escape\n"));
    EXPECT_EQ(Dialogs(r, 200).size(), 2u);
}

// Input queued behind the prompt's end is dropped on Windows 3.x before
// 3.95, so it does not bring the prompt straight back.
TEST(SaverClosing, QueuedInputIsFlushedOnWindows310Only) {
    struct {
        const char* winver;
        size_t prompts;
    } rows[] = {{"3.10", 1u}, {"3.00", 1u}, {"3.95", 2u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.winver);
        Sandbox box;
        box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
        RunResult r = box.Run({"--winver", row.winver, "--frames", "60", "/s"},
                              RunOptions().Script(kPromptUp + "key Escape\nmove 500 400\nframes 10\n"));
        EXPECT_EQ(Dialogs(r, 200).size(), row.prompts);
    }
}

}  // namespace
}  // namespace vt::scenario::program
