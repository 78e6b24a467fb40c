// Control.Ini as Linux users keep it, in saver and setup modes: what the run
// does, what the user is told, and the file's bytes afterwards.  Then the
// outputs that cannot be written and the options that name nothing.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

namespace fs = std::filesystem;

const std::string kSetupUp = std::string("window \"") + kSetupCaption + "\"\n";
const std::string kSetupOk = kSetupUp + "key Alt+S\nkey Alt+S\nkey Enter\n";
const std::string kPromptUp = "frames 2\nkey A\nwindow \"Screen Saver Password\"\n";
const char kWriteProfile[] = "WritePrivateProfileString() failed.";
const char kBom[] = "\xEF\xBB\xBF";

const TraceEvent* EndOfSetup(const RunResult& r) {
    for (const TraceEvent* e : r.Events("enddialog"))
        if (e->Int("id") == 8192) return e;
    return nullptr;
}

// A protected saver whose profile starts with a byte-order mark still asks
// for the password, and the right one closes it.
TEST(ProfileFiles, ByteOrderMarkStillAsksForThePassword) {
    Sandbox box;
    box.WriteFile("Control.Ini", kBom + ProtectedIni(kStoredAbc));
    RunResult r = box.Run({"/s"}, RunOptions().Script(kPromptUp + "type abc\nkey Enter\n"));
    EXPECT_EQ(r.status, 0) << r.err;
}

// OK on a BOM profile edits the section that is there, adds no second one.
TEST(ProfileFiles, ByteOrderMarkOkKeepsOneSection) {
    Sandbox box;
    box.WriteFile("Control.Ini", std::string(kBom) + "[Screen Saver.Vantrel]\r\nBears=4\r\n");
    RunResult r = box.Run({}, RunOptions().Script(kSetupOk));
    EXPECT_EQ(r.status, 0) << r.err;
    std::string ini = box.ReadFile("Control.Ini");
    EXPECT_EQ(ini.compare(0, 3, kBom), 0);
    EXPECT_EQ(ini.find("[Screen Saver.Vantrel]"), 3u);
    EXPECT_EQ(ini.find("[Screen Saver.Vantrel]", 4), std::string::npos) << ini;
    EXPECT_NE(ini.find("Bears=4\r\n"), std::string::npos);
}

struct UnwritableRow {
    const char* what;
    bool needsRoot;
    void (*make)(const Sandbox& box);
    void (*check)(const Sandbox& box);
};

const char kOld[] = "[Screen Saver.Vantrel]\r\nBears=4\r\n";

const UnwritableRow kUnwritable[] = {
    {"mode 0444", false,
     [](const Sandbox& b) {
         b.WriteFile("Control.Ini", kOld);
         chmod(b.Path("Control.Ini").c_str(), 0444);
     },
     [](const Sandbox& b) { EXPECT_EQ(b.ReadFile("Control.Ini"), kOld); }},
    {"FIFO", false, [](const Sandbox& b) { mkfifo(b.Path("Control.Ini").c_str(), 0644); },
     [](const Sandbox& b) { EXPECT_TRUE(fs::is_fifo(b.Path("Control.Ini"))); }},
    {"directory", false, [](const Sandbox& b) { fs::create_directory(b.Path("Control.Ini")); },
     [](const Sandbox& b) { EXPECT_TRUE(fs::is_directory(b.Path("Control.Ini"))); }},
    {"link of another user", true,
     [](const Sandbox& b) {
         b.WriteFile("theirs.ini", kOld);
         fs::create_symlink(b.Path("theirs.ini"), b.Path("Control.Ini"));
         lchown(b.Path("Control.Ini").c_str(), 65534, 65534);
     },
     [](const Sandbox& b) {
         EXPECT_TRUE(fs::is_symlink(b.Path("Control.Ini")));
         EXPECT_EQ(b.ReadFile("theirs.ini"), kOld);
     }},
};

// Setup's OK on a profile that cannot be written: the failure is reported
// once and ends the program; the dialog never closes as saved.  The saver
// runs on it as on no file, without blocking.
TEST(ProfileFiles, UnwritableProfileIsReportedAndKept) {
    for (const UnwritableRow& row : kUnwritable) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && geteuid() != 0) {
            std::printf("skipped '%s': giving a link another owner needs root\n", row.what);
            continue;
        }
        Sandbox box;
        row.make(box);
        RunResult setup = box.Run({}, RunOptions().Script(kSetupOk).Timeout(20));
        EXPECT_EQ(setup.status, kFatalStatus) << setup.err;
        ASSERT_EQ(setup.Count("box"), 1u);
        EXPECT_EQ(setup.First("box")->Str("text"), kWriteProfile);
        EXPECT_EQ(EndOfSetup(setup), nullptr) << "the dialog closed as if saved";
        EXPECT_NE(setup.err.find("profile"), std::string::npos) << setup.err;
        row.check(box);

        RunResult saver = box.Run({"--frames", "20", "/s"}, RunOptions().Timeout(20));
        EXPECT_EQ(saver.status, 0) << saver.err;
        row.check(box);
    }
}

// A settings write that fails after the protection flag went out: the other
// writes are made, the failure is reported once (VANTREL), and what was
// written stays.  The dialog used to close as if all was saved.
TEST(ProfileFiles, FailedLaterSettingsWriteIsReportedOnce) {
    Sandbox box;
    RunResult r = box.Run({"--fail", "WritePrivateProfileString#3"}, RunOptions().Script(kSetupOk));
    EXPECT_EQ(r.status, kFatalStatus) << r.err;
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("text"), kWriteProfile);
    EXPECT_TRUE(IsErrorCaption(r.First("box")->Str("caption"), "VANTREL")) << r.First("box")->Str("caption");
    EXPECT_EQ(EndOfSetup(r), nullptr);
    std::string ini = box.ReadFile("Control.Ini");
    for (const char* kept : {"PWProtected=0\r\n", "Bears=1\r\n", "Bear Frame Rate=8\r\n", "Snows=10\r\n",
                             "Mountains Scrolling=1\r\n"})
        EXPECT_NE(ini.find(kept), std::string::npos) << kept << " in\n" << ini;
    EXPECT_EQ(ini.find("Bear Max Step Size"), std::string::npos) << ini;
}

// A real full disk under OK: a 64 KB tmpfs as the Windows directory.
TEST(ProfileFiles, FullDiskUnderOkIsReported) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    Sandbox box;
    fs::path win = box.Path("win");
    fs::create_directory(win);
    if (mount("tmpfs", win.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string old = std::string(kOld) + std::string(20000, ';') + "\r\n";
    box.WriteFile("win/Control.Ini", old);
    box.WriteFile("win/filler", std::string(64 * 1024, 'x'));  // fills what is left
    RunResult r = box.Run({"--windir", win.string()}, RunOptions().Windir(false).Script(kSetupOk));
    EXPECT_EQ(r.status, kFatalStatus) << r.err;
    ASSERT_EQ(r.Count("box"), 1u);
    EXPECT_EQ(r.First("box")->Str("text"), kWriteProfile);
    EXPECT_EQ(box.ReadFile("win/Control.Ini"), old);
    umount2(win.c_str(), MNT_DETACH);
}

// OK writes the protection flag at once and the seven settings in one more
// rewrite, however large the file.
TEST(ProfileFiles, OkRewritesTheFileTwice) {
    Sandbox box;
    RunResult r = box.Run({}, RunOptions().Script(kSetupOk));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.Count("profile-flush"), 1u);
    EXPECT_EQ(r.First("profile-flush")->Int("writes"), 7);
    EXPECT_TRUE(r.First("profile-flush")->Bool("ok"));
}

// Outputs that cannot be written end the run with status 6 (2 when refused
// before it starts); a script that is no regular file is status 3.
TEST(ProfileFiles, OutputFailuresEndWithTheirStatus) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        bool trace;
        int status;
        const char* message;
    };
    Sandbox box;
    fs::create_directory(box.Path("adir"));
    const Row rows[] = {
        {"screenshot into a directory", {"--screenshot", box.Path("adir").string(), "--frames", "3", "/s"}, true, 2,
         "--screenshot"},
        {"screenshot into a missing directory", {"--screenshot", "/nonexistent-dir/x.png", "--frames", "3", "/s"},
         true, 6, "--screenshot"},
        {"recording on a full device", {"--record", "/dev/full", "--frames", "3", "/s"}, true, 6, "--record"},
        {"trace on a full device", {"--trace", "/dev/full", "--frames", "3", "/s"}, false, 6, "--trace"},
        {"script that is a directory", {"--script", box.Path("adir").string(), "/s"}, true, 3, "--script"},
        {"unknown --fail name", {"--fail", "NoSuchCall", "/s"}, true, 2, "NoSuchCall"},
        {"--fail name the program never calls", {"--fail", "GetPixel", "/s"}, true, 2, "GetPixel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunResult r = box.Run(row.args, RunOptions().Trace(row.trace).Timeout(20));
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
}

// Several #N for one call all fail, and every injected failure is traced,
// SetTimer's too.
TEST(ProfileFiles, EveryInjectedFailureIsTraced) {
    Sandbox box;
    RunResult r = box.Run({"--fail", "GetPrivateProfileInt#2,GetPrivateProfileInt#4", "--frames", "3", "/s"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<int64_t> failed;
    for (const TraceEvent* e : r.Events("fault")) {
        EXPECT_EQ(e->Str("call"), "GetPrivateProfileInt");
        failed.push_back(e->Int("n"));
    }
    EXPECT_EQ(failed, (std::vector<int64_t>{2, 4}));

    RunResult t = box.Run({"--fail", "SetTimer", "/s"});
    EXPECT_EQ(t.status, kFatalStatus);
    ASSERT_NE(t.First("fault"), nullptr);
    EXPECT_EQ(t.First("fault")->Str("call"), "SetTimer");
    const TraceEvent* timer = t.First("timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Int("result"), 0);
    EXPECT_TRUE(timer->Bool("injected"));
}

}  // namespace
}  // namespace vt::scenario::program
