// The headless host end to end: its virtual clock, how runs stop, the
// script's commands, screenshots, the recording and the trace.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include "tests/scenario/run.h"
#include "shell/timers.h"

namespace vt::scenario {
namespace {

// Drives the program on the headless host and judges each run by its exit status, its trace and
// the files it leaves in the Sandbox. Time is virtual and moves by timer ticks and script waits,
// so event times can be compared exactly. A "host-stop" event means that --frames or --until ended
// the run; its absence, with an "exit" event, means the program ended by itself. Tables of rows
// feed the parameterised tests, one run per row.
const char kSetup[] = "Korvella Vantrel\xC2\xAE Screen-Saver Setup";

// Builds a script line that holds the script until the setup dialog is up. It ends in a newline so
// that further commands can be appended directly.
std::string WaitForSetup() { return std::string("window \"") + kSetup + "\"\n"; }

TEST(HostRun, FramesStopAfterTheNthTickOnTheVirtualClock) {
    Sandbox box;
    RunResult r = box.Run({"--frames", "20", "--seed", "1", "/s"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.trace.size(), 2u);
    // The stop comes just before the exit, which closes the trace. The size check above keeps the
    // unsigned subtraction from wrapping round on a short trace.
    const TraceEvent& stop = r.trace[r.trace.size() - 2];
    const TraceEvent& exit = r.trace.back();
    EXPECT_EQ(stop.ev, "host-stop");
    EXPECT_EQ(exit.ev, "exit");
    EXPECT_EQ(exit.Int("status"), 0);
    // Timer 1 runs every FRAME_MS: the 20th tick ends the run.
    EXPECT_EQ(stop.t, 20 * FRAME_MS);
    EXPECT_TRUE(r.badTraceLines.empty());
}

TEST(HostRun, UntilStopsAnIdleProgramAtThatTime) {
    Sandbox box;
    // The setup dialog waits for input that never comes.
    RunResult r = box.Run({"--until", "5000"});
    EXPECT_EQ(r.status, 0) << r.err;
    const TraceEvent* stop = r.First("host-stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->t, 5000);
    // Stopping takes no virtual time, so the exit carries the same time as the stop.
    EXPECT_EQ(r.Last("exit")->t, 5000);
}

TEST(HostRun, ScriptWaitsMoveTheClockAndKeysReachTheProgram) {
    Sandbox box;
    RunResult r = box.Run({"--seed", "3", "/s"}, RunOptions().Script("wait 1000\nkey A\n"));
    // A key press ends the saver, so the program exits by itself.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Count("host-stop"), 0u);
    const TraceEvent* exit = r.Last("exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_GE(exit->t, 1000);
    // The margin of 200 ms leaves the closing saver a few ticks after the key at 1000 ms.
    EXPECT_LT(exit->t, 1200);
}

TEST(HostRun, PointerStartsAtTheCentre) {
    // Ten pixels from the centre keep the saver running; eleven end it.
    Sandbox box;
    // The centre is (320, 240), so this move is 10 along both axes, about 14 in a straight line,
    // and must still be tolerated: the limit applies to each axis separately. The second run moves
    // 11 along x alone.
    RunResult still = box.Run({"--frames", "30", "/s"}, RunOptions().Script("wait 200\nmove 330 250\n"));
    EXPECT_EQ(still.status, 0) << still.err;
    EXPECT_EQ(still.Count("host-stop"), 1u);
    RunResult moved = box.Run({"--frames", "30", "/s"}, RunOptions().Script("wait 200\nmove 331 240\n"));
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.Count("host-stop"), 0u);
}

struct EndingRow {
    const char* name;
    // Each script first lets five ticks pass, so the input meets a running saver.
    const char* script;
};

class SaverEnding : public ::testing::TestWithParam<EndingRow> {};

// Each kind of input ends the saver by itself, before --frames would.
TEST_P(SaverEnding, InputEndsTheSaver) {
    Sandbox box;
    RunResult r = box.Run({"--frames", "100", "/s"}, RunOptions().Script(GetParam().script));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Count("host-stop"), 0u);
    ASSERT_NE(r.Last("exit"), nullptr);
    // Strictly less, because a stop by --frames would come at exactly 100 * FRAME_MS.
    EXPECT_LT(r.Last("exit")->t, 100 * FRAME_MS);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const EndingRow kEndings[] = {
    {"Key", "frames 5\nkey Enter\n"},
    {"KeyDown", "frames 5\nkeydown Shift\n"},
    {"Type", "frames 5\ntype x\n"},
    {"Click", "frames 5\nclick right\n"},
    {"ClickAt", "frames 5\nclick left 10 10\n"},
    {"Down", "frames 5\ndown middle\n"},
    {"Close", "frames 5\nclose\n"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, SaverEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostRun, ReleasingAloneDoesNotEndTheSaver) {
    Sandbox box;
    // Nothing was pressed beforehand, so these are bare releases; the single host-stop shows that
    // the saver lasted until tick 20.
    RunResult r = box.Run({"--frames", "20", "/s"}, RunOptions().Script("frames 5\nkeyup A\nup left\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Count("host-stop"), 1u);
}

TEST(HostRun, WindowWaitsForTheDialogAndKeysCloseIt) {
    Sandbox box;
    // Without /s the program opens its setup dialog. Escape is sent only after the window line is
    // satisfied, so the key cannot arrive before there is a dialog to take it.
    RunResult r = box.Run({}, RunOptions().Script(WaitForSetup() + "key Escape\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.Count("dialog"), 1u);
    EXPECT_EQ(r.First("dialog")->Int("id"), 8192);
    EXPECT_EQ(r.First("dialog")->Str("caption"), kSetup);
    ASSERT_EQ(r.Count("enddialog"), 1u);
    EXPECT_EQ(r.Count("host-stop"), 0u);
}

TEST(HostRun, ScreenshotsShowTheScreenAtThatMoment) {
    Sandbox box;
    RunResult r = box.Run({"--size", "320x240", "--frames", "60", "--seed", "2", "--screenshot", "end.png", "/s"},
                          RunOptions().Script("frames 5\nscreenshot early.png\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    auto early = box.ReadPng("early.png");
    auto end = box.ReadPng("end.png");
    ASSERT_TRUE(early && end);
    EXPECT_EQ(early->cx, 320);
    EXPECT_EQ(early->cy, 240);
    EXPECT_EQ(end->cx, 320);
    // The scene moved on between the two.
    EXPECT_NE(early->pixels, end->pixels);
}

TEST(HostRun, SameSeedSameScreen) {
    Sandbox box;
    box.Run({"--frames", "40", "--seed", "7", "--screenshot", "a.png", "/s"});
    // The same sandbox serves both runs, so only the output name differs; a run that failed would
    // show up as a missing picture below.
    box.Run({"--frames", "40", "--seed", "7", "--screenshot", "b.png", "/s"});
    auto a = box.ReadPng("a.png"), b = box.ReadPng("b.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels, b->pixels);
}

struct UnsatisfiedRow {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    // A fragment of stderr that includes the script line's number and text.
    const char* message;
};

class Unsatisfied : public ::testing::TestWithParam<UnsatisfiedRow> {};

// A line that cannot be satisfied ends the run with status 3 and names it.
TEST_P(Unsatisfied, EndsWithStatus3NamingTheLine) {
    const UnsatisfiedRow& row = GetParam();
    Sandbox box;
    RunResult r = box.Run(row.args, RunOptions().Script(row.script));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    ASSERT_NE(r.Last("exit"), nullptr);
    // The trace must agree with the process status, even where the program itself had ended with
    // 0.
    EXPECT_EQ(r.Last("exit")->Int("status"), 3);
}

const UnsatisfiedRow kUnsatisfied[] = {
    {"WindowNeverShown", {"--until", "3000", "/s"}, "wait 10\nwindow \"Nothing\"\n",
     "script line 2 (window \"Nothing\"): not satisfied when the run stopped at 3000 ms (--until)"},
    {"WaitBeyondFrames", {"--frames", "5", "/s"}, "wait 100000\n",
     "script line 1 (wait 100000): not satisfied when the run stopped at 270 ms (--frames)"},
    {"ProgramEndedFirst", {"/s"}, "frames 2\nkey A\nwait 50\nkey B\n",
     "script line 4 (key B): not run, the program ended with status 0"},
    {"AnswerWithoutBox", {"/s"}, "frames 2\nanswer OK\n", "script line 2 (answer OK): no message box is up"},
    {"ScreenshotUnwritable", {"/s"}, "screenshot /nonexistent/dir/x.png\n",
     "script line 1 (screenshot /nonexistent/dir/x.png): cannot write"},
};

INSTANTIATE_TEST_SUITE_P(Lines, Unsatisfied, ::testing::ValuesIn(kUnsatisfied),
                         [](const auto& info) { return std::string(info.param.name); });

// Time that the program's end cuts short is no unsatisfied line: a closing
// saver may be given a few frames.
TEST(HostRun, TrailingWaitsAreSatisfiedByTheProgramsEnd) {
    Sandbox box;
    RunResult r = box.Run({"/s"}, RunOptions().Script("frames 2\nkey A\nframes 5\nwait 100\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.Last("exit"), nullptr);
    EXPECT_EQ(r.Last("exit")->Int("status"), 0);
}

TEST(HostRun, UnansweredBoxIsClosedWithItsDefaultButton) {
    // A failing timer makes the saver report the failure in a message box;
    // nobody answers it, so the host closes it and the program ends.
    Sandbox box;
    RunResult r = box.Run({"--fail", "SetTimer", "/s"});
    // The program ends with -1, of which a process status keeps the low eight bits: 255. The trace
    // keeps the full -1, as checked below.
    EXPECT_EQ(r.status, 255) << r.err;
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Int("answer"), 1);  // IDOK
    EXPECT_EQ(r.Last("exit")->Int("status"), -1);
}

TEST(HostRun, AnsweredBoxTakesTheScriptsButton) {
    Sandbox box;
    RunResult r = box.Run({"/s"}, RunOptions().Script("wait 0\nanswer OK\n").Env("VANTREL_FAULTS", "SetTimer"));
    // The OK button gives the same answer as the host's default, so the status matters here: an
    // answer line that found no box would have ended the run with 3.
    EXPECT_EQ(r.status, 255) << r.err;
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Int("answer"), 1);
}

TEST(HostRun, RecordingHoldsOneFramePerChangeWithRealDelays) {
    Sandbox box;
    RunResult r = box.Run({"--size", "320x240", "--frames", "30", "--seed", "5", "--record", "run.gif",
                           "--screenshot", "last.png", "/s"});
    ASSERT_EQ(r.status, 0) << r.err;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(box.Path("run.gif").c_str(), &err);
    ASSERT_NE(gif, nullptr);
    // Slurp reads the whole file into SavedImages, which the loops below index.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 240);
    ASSERT_GE(gif->ImageCount, 10);
    // The first frame has to cover the whole screen, since the later ones only patch it.
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Width, 320);
    // Later frames are sub-images of what changed, and the delays add up to
    // the virtual time of the run.
    bool smaller = false;
    int total = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        smaller |= d.Width * d.Height < 320 * 240;
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        // Each frame must stay in place when the next is drawn, or the partial frames would not
        // add up to a full picture.
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        total += gcb.DelayTime;
    }
    EXPECT_TRUE(smaller);
    // GIF delays are in hundredths of a second: 30 ticks of 54 ms make 162. Cutting every tick's
    // delay to 5 would give 150 and fail, so the rounding remainder has to be carried along.
    EXPECT_NEAR(total, 30 * FRAME_MS / 10, 6);
    // Composing every frame gives the final screenshot.
    auto last = box.ReadPng("last.png");
    ASSERT_TRUE(last);
    std::vector<uint32_t> screen(320 * 240, 0);
    // Transparent pixels leave what the frames before drew.
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        const GifImageDesc& d = img.ImageDesc;
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int index = img.RasterBits[y * d.Width + x];
                // Without a transparent colour giflib gives -1, which no index equals, so the
                // frame is then drawn in full.
                if (index == gcb.TransparentColor) continue;
                GifColorType c = gif->SColorMap->Colors[index];
                // The frame's offset is added to place the pixel: with Top 10 and Left 20, its
                // pixel x 3, y 2 lands at 12 * 320 + 23 = 3863. Colours come from the global
                // table, packed as 0xRRGGBB to match the screenshot's pixels.
                screen[(d.Top + y) * 320 + d.Left + x] = (c.Red << 16) | (c.Green << 8) | c.Blue;
            }
    }
    // Closing frees the saved images and the colour table, so it has to follow the last use of
    // them; screen is a separate copy.
    DGifCloseFile(gif, &err);
    EXPECT_EQ(screen, last->pixels);
}

TEST(HostRun, TraceTimesComeFromTheVirtualClock) {
    Sandbox box;
    RunResult r = box.Run({"--frames", "3", "/s"});
    ASSERT_NE(r.First("window"), nullptr) << r.err;
    EXPECT_EQ(r.First("window")->t, 0);
    const TraceEvent* timer = r.First("timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Str("op"), "set");
    EXPECT_EQ(timer->Int("id"), 1);
    EXPECT_EQ(timer->Int("ms"), FRAME_MS);
    int64_t last = 0;
    for (const TraceEvent& e : r.trace) {
        // Equal times are allowed, since several events can happen at one instant of the virtual
        // clock; only going backwards is wrong.
        EXPECT_GE(e.t, last) << e.line;
        last = e.t;
    }
}

}  // namespace
}  // namespace vt::scenario
