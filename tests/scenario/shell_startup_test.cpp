// Start-up: the command line picks the scene, the notice or the setup
// dialog; too few resources give the notice; a second instance does nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/scenario/shell_util.h"
#include "shell/timers.h"

namespace vt::scenario::program {
namespace {

enum class Road { Scene, Notice, Setup };

// The notice is one line of text near the top-left corner after a few
// paints; the scene fills the lower part of the screen with its mountains.
Road RoadOf(const RunResult& r, const Sandbox& box) {
    if (!Dialogs(r, 8192).empty()) return Road::Setup;
    auto shot = box.ReadPng("shot.png");
    if (!shot) return Road::Setup;
    Box lower = NonBlackBox(*shot, 0, shot->cy / 2);
    return lower.Empty() ? Road::Notice : Road::Scene;
}

RunResult RunLine(const Sandbox& box, const std::vector<std::string>& extra, const std::string& line) {
    std::vector<std::string> args{"--frames", "10", "--screenshot", "shot.png"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("--");
    args.push_back(line);
    // The setup dialog is closed at once with Escape.
    return box.Run(args, RunOptions().Script(std::string("window \"") + kSetupCaption + "\"\nkey Escape\n"));
}

struct LineRow {
    const char* line;
    Road road;
};

class CommandLine : public ::testing::TestWithParam<LineRow> {};

TEST_P(CommandLine, SelectsTheRoad) {
    const LineRow& row = GetParam();
    Sandbox box;
    RunResult r = RunLine(box, {}, row.line);
    if (row.road == Road::Setup) {
        // The script waits for the setup dialog: it only gets there in setup mode.
        EXPECT_EQ(Dialogs(r, 8192).size(), 1u) << r.err;
        EXPECT_EQ(r.Count("window"), 0u) << "no saver window in setup mode";
        EXPECT_EQ(r.status, 0);
    } else {
        EXPECT_TRUE(Dialogs(r, 8192).empty());
        ASSERT_GE(r.Count("window"), 1u) << r.err;
        EXPECT_EQ(r.First("window")->Str("class"), "Vantrel");
        EXPECT_EQ(r.First("window")->Str("title"), "Vantrel");
        EXPECT_EQ(RoadOf(r, box), row.road);
    }
}

const LineRow kLines[] = {
    {"/s", Road::Scene},   {"/S", Road::Scene},   {"-s", Road::Scene},   {"-S", Road::Scene},
    {"/sx", Road::Scene},  {"/l", Road::Notice},  {"/L", Road::Notice},  {"-l", Road::Notice},
    {"-L", Road::Notice},  {"", Road::Setup},     {"s", Road::Setup},    {" /s", Road::Setup},
    {"/", Road::Setup},    {"/c", Road::Setup},   {"/a", Road::Setup},   {"-c 1234", Road::Setup},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(kLines));

// The saver window covers the screen: topmost pop-up at (0, 0).
TEST(SaverWindow, CoversTheScreen) {
    Sandbox box;
    RunResult r = box.Run({"--size", "800x600", "--frames", "3", "/s"});
    ASSERT_EQ(r.Count("window"), 1u) << r.err;
    const TraceEvent* w = r.First("window");
    EXPECT_EQ(w->Int("x"), 0);
    EXPECT_EQ(w->Int("y"), 0);
    EXPECT_EQ(w->Int("cx"), 800);
    EXPECT_EQ(w->Int("cy"), 600);
    const TraceEvent* timer = r.First("timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Str("op"), "set");
    EXPECT_EQ(timer->Int("id"), 1);
    EXPECT_EQ(timer->Int("ms"), FRAME_MS);
}

struct ResourceRow {
    const char* memory;
    const char* gdi;
    Road road;
};

class ResourceTest : public ::testing::TestWithParam<ResourceRow> {};

TEST_P(ResourceTest, TooFewGiveTheNotice) {
    const ResourceRow& row = GetParam();
    Sandbox box;
    RunResult r = RunLine(box, {"--free-memory", row.memory, "--free-gdi", row.gdi}, "/s");
    EXPECT_EQ(RoadOf(r, box), row.road) << row.memory << " bytes, " << row.gdi << "%";
}

const ResourceRow kResources[] = {
    {"524288", "24", Road::Scene},
    {"524287", "24", Road::Notice},
    {"524288", "23", Road::Notice},
    {"524287", "23", Road::Notice},
    {"100000000", "100", Road::Scene},
    {"0", "0", Road::Notice},
};

INSTANTIATE_TEST_SUITE_P(Thresholds, ResourceTest, ::testing::ValuesIn(kResources));

// In setup mode the resource test has no effect: the dialog opens anyway.
TEST(ResourceTestSetup, SetupOpensWithFewResources) {
    Sandbox box;
    RunResult r = RunLine(box, {"--free-memory", "1000", "--free-gdi", "1"}, "");
    EXPECT_EQ(Dialogs(r, 8192).size(), 1u);
    EXPECT_EQ(r.status, 0);
}

TEST(ExitStatus, ZeroAfterTheSaverClosesAndAfterSetup) {
    Sandbox box;
    RunResult saver = box.Run({"--frames", "1000", "/s"}, RunOptions().Script("frames 3\nkey Space\n"));
    EXPECT_EQ(saver.status, 0);
    EXPECT_TRUE(ProgramEnded(saver));
    const TraceEvent* exit = saver.Last("exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->Int("status"), 0);

    RunResult setup = box.Run({}, RunOptions().Script(std::string("window \"") + kSetupCaption + "\"\nkey Escape\n"));
    EXPECT_EQ(setup.status, 0);
    EXPECT_TRUE(ProgramEnded(setup));
}

// A second instance, whatever its command line, returns 1 at once: it shows
// no window and no dialog and writes nothing.  The test holds the instance
// lock of the Windows directory as a running instance does.
TEST(SecondInstance, ReturnsOneWhateverItsLine) {
    Sandbox box;
    int fd = open(box.Path("vantrel.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    for (const char* line : {"/s", "/S", "/l", "", "/c"}) {
        SCOPED_TRACE(line);
        RunResult r = box.Run({"--frames", "5", "--", line});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.Count("window"), 0u);
        EXPECT_EQ(r.Count("dialog"), 0u);
        EXPECT_EQ(r.Count("profile"), 0u);
    }
    close(fd);
    // Once the lock is free, the next start runs.
    RunResult r = box.Run({"--frames", "5", "/s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.Count("window"), 1u);
}

// Two real processes: the second start beside a running saver returns 1.
TEST(SecondInstance, BesideARunningSaver) {
    Sandbox box;
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        execl(VT_VANTREL, VT_VANTREL, "--headless", "--windir", box.Dir().c_str(), "--until", "2000000000",
              "--frames", "100000000", "--trace", box.Path("first.jsonl").c_str(), "/l",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && box.ReadFile("first.jsonl").find("\"window\"") == std::string::npos; ++i)
        usleep(20000);
    ASSERT_NE(box.ReadFile("first.jsonl").find("\"window\""), std::string::npos);
    RunResult r = box.Run({"--frames", "5", "/s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Count("window"), 0u);
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
}

}  // namespace
}  // namespace vt::scenario::program
