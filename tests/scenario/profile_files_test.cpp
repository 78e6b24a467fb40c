// Control.Ini as Linux users keep it, in saver and setup modes: what the run
// does, what the user is told, and the file's bytes afterwards.  Then the
// outputs that cannot be written and the options that name nothing.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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
};

// Setup's OK on a profile that cannot be written: the failure is reported
// once and ends the program; the dialog never closes as saved.  The saver
// runs on it as it reads.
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

// Line endings of every kind (CR alone, as some old editors write, LF,
// CRLF, mixed) with and without a byte-order mark, the saver's section
// first or last: the protected saver asks for the password, and OK keeps
// the protection, one section, and every line's own ending.
TEST(ProfileFiles, LineEndsBomAndSectionsInSaverAndSetup) {
    struct Ending {
        const char* name;
        std::vector<std::string> cycle;
    };
    const Ending endings[] = {{"CRLF", {"\r\n"}}, {"LF", {"\n"}}, {"CR", {"\r"}}, {"mixed", {"\r", "\n", "\r\n"}}};
    const std::vector<std::string> shared = {"[ScreenSaver]", std::string("Password=") + kStoredAbc, ""};
    const std::vector<std::string> saver = {"[Screen Saver.Vantrel]", "PWProtected=1", "Bears=4", ""};
    for (const Ending& e : endings)
        for (bool bom : {false, true})
            for (bool saverFirst : {true, false}) {
                SCOPED_TRACE(std::string(e.name) + (bom ? ", BOM" : "") + (saverFirst ? ", saver first" : ", saver last"));
                std::vector<std::string> lines = saverFirst ? saver : shared;
                const std::vector<std::string>& second = saverFirst ? shared : saver;
                lines.insert(lines.end(), second.begin(), second.end());
                std::string ini = bom ? kBom : "";
                std::vector<std::string> withEnds;
                for (size_t i = 0; i < lines.size(); ++i) {
                    withEnds.push_back(lines[i] + e.cycle[i % e.cycle.size()]);
                    ini += withEnds.back();
                }
                Sandbox box;
                box.WriteFile("Control.Ini", ini);
                RunResult saverRun = box.Run({"/s"}, RunOptions().Script(kPromptUp + "type abc\nkey Enter\n"));
                EXPECT_EQ(saverRun.status, 0) << saverRun.err;
                EXPECT_GE(saverRun.Count("dialog"), 1u) << "the protected saver did not ask";

                RunResult setup = box.Run({}, RunOptions().Script(kSetupOk));
                EXPECT_EQ(setup.status, 0) << setup.err;
                std::string after = box.ReadFile("Control.Ini");
                size_t first = after.find("[Screen Saver.Vantrel]");
                ASSERT_NE(first, std::string::npos);
                EXPECT_EQ(after.find("[Screen Saver.Vantrel]", first + 1), std::string::npos) << after;
                for (const std::string& l : withEnds) {
                    if (l.size() > 2) {
                        EXPECT_NE(after.find(l), std::string::npos) << "lost: " << l;
                    }
                }
                EXPECT_EQ(after.find("PWProtected=0"), std::string::npos) << after;
                EXPECT_EQ(after.compare(0, 3, kBom) == 0, bom);
            }
}

// Root's OK on a file of another user keeps its owner, group and mode, so
// that user's own protected saver still reads it and still asks.
TEST(ProfileFiles, RootsOkKeepsTheOwnerOfAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    Sandbox box;
    box.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
    ASSERT_EQ(chmod(box.Dir().c_str(), 0755), 0);
    ASSERT_EQ(chown(box.Dir().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(box.Path("Control.Ini").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(box.Path("Control.Ini").c_str(), 0600), 0);
    RunResult setup = box.Run({}, RunOptions().Script(kSetupOk));
    EXPECT_EQ(setup.status, 0) << setup.err;
    struct stat st {};
    ASSERT_EQ(stat(box.Path("Control.Ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(box.ReadFile("Control.Ini").find("PWProtected=1\r\n"), std::string::npos);

    // nobody's own saver, from a copy of the program it can reach.
    ASSERT_EQ(chmod(box.Dir().c_str(), 0777), 0);
    fs::copy_file(VT_VANTREL, box.Path("vantrel"));
    RunResult mine = box.Run({"/s"}, RunOptions().Script(kPromptUp + "type abc\nkey Enter\n")
                                         .AsUser(65534, 65534, box.Path("vantrel").string()));
    ASSERT_NE(mine.status, 125) << "cannot become nobody here";
    EXPECT_EQ(mine.status, 0) << mine.err;
    EXPECT_GE(mine.Count("dialog"), 1u) << "nobody's protected saver did not ask";
}

// A profile that exists but cannot be read is never read as defaults: in
// every mode the run ends at start with status 8, naming the file and the
// reason on stderr and in the trace, and the file stays as it was.
TEST(ProfileFiles, UnreadableProfileEndsTheStartWithStatus8) {
    struct Row {
        const char* what;
        bool needsRoot;
        bool dropFileAccess;  // root must not read past the mode bits
        const char* windir;   // relative to the sandbox
        void (*make)(const Sandbox& box);
        const char* why;
    };
    const Row rows[] = {
        {"mode 000", false, true, "", [](const Sandbox& b) {
             b.WriteFile("Control.Ini", ProtectedIni(kStoredAbc));
             chmod(b.Path("Control.Ini").c_str(), 0);
         }, "cannot read it: Permission denied"},
        {"a Windows directory that cannot be searched", false, true, "win", [](const Sandbox& b) {
             fs::create_directory(b.Path("win"));
             b.WriteFile("win/Control.Ini", ProtectedIni(kStoredAbc));
             chmod(b.Path("win").c_str(), 0);
         }, "cannot look at it: Permission denied"},
        {"a directory", false, false, "", [](const Sandbox& b) { fs::create_directory(b.Path("Control.Ini")); },
         "not a regular file"},
        {"a FIFO", false, false, "", [](const Sandbox& b) { mkfifo(b.Path("Control.Ini").c_str(), 0644); },
         "not a regular file"},
        {"a link of another user", true, false, "", [](const Sandbox& b) {
             b.WriteFile("theirs.ini", ProtectedIni(kStoredAbc));
             fs::create_symlink(b.Path("theirs.ini"), b.Path("Control.Ini"));
             lchown(b.Path("Control.Ini").c_str(), 65534, 65534);
         }, "a symbolic link owned by another user"},
    };
    for (const Row& row : rows) {
        for (const char* mode : {"/s", ""}) {
            SCOPED_TRACE(std::string(row.what) + (*mode ? ", saver" : ", setup"));
            if (row.needsRoot && geteuid() != 0) {
                std::printf("skipped '%s': needs root\n", row.what);
                continue;
            }
            Sandbox box;
            row.make(box);
            fs::path ini = box.Path(std::string(row.windir) + (*row.windir ? "/" : "") + "Control.Ini");
            std::vector<std::string> args = {"--windir", box.Path(row.windir).string(), "--until", "3000"};
            if (*mode) args.push_back(mode);
            RunOptions how = RunOptions().Windir(false).Timeout(20);
            if (row.dropFileAccess) how.DropFileAccess();
            RunResult r = box.Run(args, how);
            chmod(box.Path(row.windir).c_str(), 0700);
            if (r.status == 125) GTEST_SKIP() << "cannot drop root's file capabilities here";
            EXPECT_EQ(r.status, 8) << r.err;
            EXPECT_NE(r.err.find("vantrel: profile " + ini.string() + ": " + row.why), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("vantrel: not started"), std::string::npos) << r.err;
            const TraceEvent* refused = r.First("profile-refused");
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->Str("why"), row.why);
            ASSERT_NE(r.Last("exit"), nullptr);
            EXPECT_EQ(r.Last("exit")->Int("status"), 8);
            EXPECT_EQ(r.Count("window") + r.Count("dialog"), 0u) << "something ran on defaults";
            if (fs::is_regular_file(ini)) {
                EXPECT_EQ(box.ReadFile(ini.lexically_relative(box.Dir()).string()), ProtectedIni(kStoredAbc));
            }
        }
    }
}

// With HOME and XDG_CONFIG_HOME unset the Windows directory is under the
// user's home from the password database; when it cannot be made there,
// OK's failure is told on stderr and in the trace like every other.
TEST(ProfileFiles, WindowsDirectoryThatCannotBeMadeIsTold) {
    struct Row {
        const char* what;
        bool asNobody;  // whose home, /nonexistent, cannot be made
        std::map<std::string, std::string> env;
        const char* dir;
    };
    const Row rows[] = {
        {"HOME and XDG_CONFIG_HOME unset", true, {}, "/nonexistent/.config/vantrel"},
        {"HOME a file", false, {{"HOME", "/dev/null"}}, "/dev/null/.config/vantrel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.asNobody && geteuid() != 0) {
            std::printf("skipped '%s': needs root to run as nobody\n", row.what);
            continue;
        }
        Sandbox box;
        RunOptions how = RunOptions().Windir(false).Script(kSetupOk).Unset("XDG_CONFIG_HOME").Unset("VANTREL_WINDIR");
        for (const auto& [k, v] : row.env) how.Env(k, v);
        if (row.env.count("HOME") == 0) how.Unset("HOME");
        if (row.asNobody) {
            ASSERT_EQ(chmod(box.Dir().c_str(), 0777), 0);
            fs::copy_file(VT_VANTREL, box.Path("vantrel"));
            how.AsUser(65534, 65534, box.Path("vantrel").string());
        }
        RunResult r = box.Run({}, how);
        ASSERT_NE(r.status, 125) << "cannot become nobody here";
        EXPECT_EQ(r.status, kFatalStatus) << r.err;
        ASSERT_EQ(r.Count("box"), 1u);
        EXPECT_EQ(r.First("box")->Str("text"), kWriteProfile);
        EXPECT_NE(r.err.find(std::string("cannot create the Windows directory ") + row.dir), std::string::npos)
            << r.err;
        const TraceEvent* refused = r.First("profile-refused");
        ASSERT_NE(refused, nullptr);
        EXPECT_NE(refused->Str("why").find("cannot create the Windows directory"), std::string::npos);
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

// Outputs that cannot be written end the run with status 6, refused at
// start when they can never be written (nothing runs then), or at the end;
// a script that is no regular file is status 3.
TEST(ProfileFiles, OutputFailuresEndWithTheirStatus) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        bool trace;
        int status;
        const char* message;
        bool ran;  // whether the program ran before the failure
    };
    Sandbox box;
    fs::create_directory(box.Path("adir"));
    const Row rows[] = {
        {"screenshot into a directory", {"--screenshot", box.Path("adir").string(), "--frames", "3", "/s"}, true, 6,
         "vantrel: --screenshot: '", false},
        {"screenshot into a missing directory", {"--screenshot", "/nonexistent-dir/x.png", "--frames", "3", "/s"},
         true, 6, "vantrel: --screenshot: cannot write '/nonexistent-dir/x.png': No such file or directory", false},
        {"recording into a missing directory", {"--record", "/nonexistent-dir/x.gif", "--frames", "3", "/s"}, true, 6,
         "vantrel: --record: cannot write '/nonexistent-dir/x.gif': No such file or directory", false},
        {"trace into a missing directory", {"--trace", "/nonexistent-dir/t.jsonl", "--frames", "3", "/s"}, false, 6,
         "vantrel: --trace: cannot write '/nonexistent-dir/t.jsonl': No such file or directory", false},
        {"recording into a directory", {"--record", box.Path("adir").string(), "--frames", "3", "/s"}, true, 6,
         "is not a regular file", false},
        {"recording on a full device", {"--record", "/dev/full", "--frames", "3", "/s"}, true, 6, "--record", true},
        {"trace on a full device", {"--trace", "/dev/full", "--frames", "3", "/s"}, false, 6, "--trace", true},
        {"script that is a directory", {"--script", box.Path("adir").string(), "/s"}, true, 3, "--script", false},
        {"unknown --fail name", {"--fail", "NoSuchCall", "/s"}, true, 2, "NoSuchCall", false},
        {"--fail name the program never calls", {"--fail", "GetPixel", "/s"}, true, 2, "GetPixel", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunResult r = box.Run(row.args, RunOptions().Trace(row.trace).Timeout(20));
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        if (row.trace) {
            EXPECT_EQ(r.Count("window") > 0, row.ran) << r.err;
        }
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
