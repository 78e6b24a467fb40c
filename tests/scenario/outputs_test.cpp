// The run's output files (--screenshot, --record, --trace) are put in place
// whole: over an existing file they replace it with its mode kept, and when
// they cannot be written (a full disk) or the run is killed the old file
// stays as it was, with no temporary file left beside it.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"

namespace vt::scenario {
namespace {

namespace fs = std::filesystem;

struct Output {
    const char* option;
    const char* name;
    // Whether `bytes` is a whole file of this kind from a run.
    bool (*whole)(const std::string& bytes);
};

const Output kOutputs[] = {
    {"--screenshot", "out.png",
     [](const std::string& b) { return b.size() > 1000 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
                                       b.find("IEND") == b.size() - 8; }},
    {"--record", "out.gif",
     [](const std::string& b) { return b.size() > 1000 && b.compare(0, 6, "GIF89a") == 0 && b.back() == ';'; }},
    {"--trace", "out.jsonl",
     [](const std::string& b) { return b.find("\"ev\":\"exit\"") != std::string::npos && b.back() == '\n'; }},
};

// The names in `dir` that are a temporary file of an output.
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (n.size() > 7 && n[0] == '.' && n.find(".out.") == 0) found.push_back(n);
    }
    return found;
}

// Over an existing file: the new one replaces it, whole, with its mode.
TEST(Outputs, ReplaceAnExistingFileKeepingItsMode) {
    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.option);
        Sandbox box;
        box.WriteFile(o.name, "old bytes\n");
        ASSERT_EQ(chmod(box.Path(o.name).c_str(), 0640), 0);
        RunResult r = box.Run({o.option, box.Path(o.name).string(), "--frames", "5", "/s"},
                              RunOptions().Trace(false));
        EXPECT_EQ(r.status, 0) << r.err;
        std::string now = box.ReadFile(o.name);
        EXPECT_TRUE(o.whole(now)) << now.size() << " bytes";
        struct stat st {};
        ASSERT_EQ(stat(box.Path(o.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(Temporaries(box.Dir()), std::vector<std::string>{});
    }
}

// A link of the user's is written through: the link stays, its target is new.
TEST(Outputs, OwnLinkIsWrittenThrough) {
    Sandbox box;
    box.WriteFile("real.png", "old");
    fs::create_symlink("real.png", box.Path("out.png"));
    RunResult r = box.Run({"--screenshot", box.Path("out.png").string(), "--frames", "3", "/s"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(box.Path("out.png")));
    EXPECT_TRUE(kOutputs[0].whole(box.ReadFile("real.png")));
}

// A full disk: a small tmpfs holding a good file of each kind and a filler
// that takes the rest.  Each output fails with status 6, naming itself, and
// the old file stays byte for byte, with no temporary left.
TEST(Outputs, FullDiskLeavesTheOldFileWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.option);
        Sandbox box;
        // A good old file, from a run on a disk with room.
        RunResult good = box.Run({o.option, box.Path(o.name).string(), "--frames", "5", "/s"},
                                 RunOptions().Trace(false));
        ASSERT_EQ(good.status, 0) << good.err;
        const std::string old = box.ReadFile(o.name);
        ASSERT_TRUE(o.whole(old));
        fs::path full = box.Path("full");
        fs::create_directory(full);
        if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
        box.WriteFile(std::string("full/") + o.name, old);
        {
            std::ofstream fill(full / "filler", std::ios::binary);
            std::string block(4096, 'x');
            for (int i = 0; i < 128 && fill.write(block.data(), long(block.size())); ++i) {
            }
        }
        fs::path target = full / o.name;
        RunResult r = box.Run({o.option, target.string(), "--frames", "5", "--seed", "7", "/s"},
                              RunOptions().Trace(std::string(o.option) != "--trace"));
        EXPECT_EQ(r.status, 6) << r.err;
        EXPECT_NE(r.err.find(std::string("vantrel: ") + o.option), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(box.ReadFile(std::string("full/") + o.name), old) << "the old file was touched";
        EXPECT_EQ(Temporaries(full), std::vector<std::string>{});
        umount2(full.c_str(), MNT_DETACH);
    }
}

// A trace is streamed into its temporary file during the run: a run killed
// meanwhile leaves the old trace whole, and its own lines in the temporary.
TEST(Outputs, KilledRunLeavesTheOldTraceWhole) {
    Sandbox box;
    // A name of its own: a run's start removes the sandbox's own trace.
    const std::string old = "{\"t\":0,\"ev\":\"old\"}\n";
    box.WriteFile("kept.jsonl", old);
    Running run = box.Start({"--trace", box.Path("kept.jsonl").string(), "--until", "1000000000", "/s"},
                            RunOptions().Trace(false));
    ASSERT_TRUE(vt::test::WaitFor([&] { return box.ReadTrace("kept.jsonl").find("\"timer\"") != std::string::npos; }, 20));
    EXPECT_EQ(box.ReadFile("kept.jsonl"), old) << "the trace was put in place before the end";
    kill(run.Pid(), SIGKILL);
    run.Wait(10);
    EXPECT_EQ(box.ReadFile("kept.jsonl"), old);
    ASSERT_TRUE(box.LiveTrace("kept.jsonl").has_value());
    EXPECT_NE(box.ReadTrace("kept.jsonl").find("\"window\""), std::string::npos);
}

}  // namespace
}  // namespace vt::scenario
