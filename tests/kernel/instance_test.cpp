// The single-instance lock in the Windows directory (or, when that is
// read-only, in the user's runtime directory).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/options.h"
#include "platform/kernel/diag.h"

namespace {

// The lock is taken once per process, so this is the one test that asks.
TEST(Instance, AnotherHolderOfTheLockIsSeen) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vt-instance-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    std::filesystem::path dir = std::filesystem::path(tmpl) / "win";
    vt::host::TheOptions().windir = dir.string();
    std::filesystem::create_directories(dir);
    // Another instance: an open file description of its own holding the lock.
    int other = open((dir / "vantrel.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(vt::kernel::AnotherInstanceRuns());
    EXPECT_TRUE(vt::kernel::AnotherInstanceRuns());  // the answer stays for the run
    close(other);
    vt::host::TheOptions().windir.clear();
    std::filesystem::remove_all(tmpl);
}

TEST(Instance, ModuleInstanceIsFixedAndNonZero) {
    EXPECT_NE(vt::kernel::ModuleInstance(), 0);
    EXPECT_EQ(vt::kernel::ModuleInstance(), vt::kernel::ModuleInstance());
}

}  // namespace

namespace {

// Makes `dir` read-only for this process: a read-only bind mount for root
// (whom mode bits do not stop), else mode 0555.  False when neither works.
bool MakeReadOnly(const std::filesystem::path& dir) {
    if (geteuid() != 0) return chmod(dir.c_str(), 0555) == 0;
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Two processes, each asking once: whether the second sees the first.
// The first holds the lock until the second has asked.
bool SecondSeesTheFirst() {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return false;
    pid_t first = fork();
    if (first < 0) return false;
    if (first == 0) {
        vt::kernel::ForgetInstanceLockForTests();
        char c = vt::kernel::AnotherInstanceRuns() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);  // holds the lock until told
        _exit(0);
    }
    char firstSaw = 0;
    EXPECT_EQ(read(ready[0], &firstSaw, 1), 1);
    EXPECT_EQ(firstSaw, 'n') << "the first instance saw another";
    pid_t second = fork();
    if (second == 0) {
        vt::kernel::ForgetInstanceLockForTests();
        _exit(vt::kernel::AnotherInstanceRuns() ? 1 : 0);
    }
    int status = 0;
    waitpid(second, &status, 0);
    (void)!write(done[1], "x", 1);
    int firstStatus = 0;
    waitpid(first, &firstStatus, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Regression: a read-only Windows directory, or a directory, FIFO or link
// where the lock file belongs, used to run without the lock, so two savers
// ran at once.  The lock moves to the fall-back place instead, where both
// meet, and the thing in its place is left as it was.
TEST(Instance, LockThatCannotLiveInTheWindowsDirectoryStillHasOneInstance) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool (*make)(const fs::path& dir);  // false: cannot be made here
        bool readOnlyMount;
    };
    const Case cases[] = {
        {"read-only Windows directory", MakeReadOnly, true},
        {"a directory named vantrel.lock",
         [](const fs::path& d) { return fs::create_directory(d / "vantrel.lock"); }, false},
        {"a FIFO named vantrel.lock", [](const fs::path& d) { return mkfifo((d / "vantrel.lock").c_str(), 0644) == 0; },
         false},
        {"a dangling link named vantrel.lock",
         [](const fs::path& d) { return symlink("/nonexistent/x", (d / "vantrel.lock").c_str()) == 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string tmpl = (fs::temp_directory_path() / "vt-instance-ro-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        fs::path dir = fs::path(tmpl) / "win";
        fs::create_directories(dir);
        if (!c.make(dir)) {
            std::printf("skipped '%s': cannot be made here\n", c.what);
            fs::remove_all(tmpl);
            continue;
        }
        vt::host::TheOptions().windir = dir.string();
        EXPECT_TRUE(SecondSeesTheFirst()) << "the second instance did not see the first";
        if (!c.readOnlyMount) {
            fs::file_status st = fs::symlink_status(dir / "vantrel.lock");
            EXPECT_FALSE(fs::is_regular_file(st)) << "the thing in the lock's place was replaced";
        }
        vt::host::TheOptions().windir.clear();
        if (c.readOnlyMount && geteuid() == 0) umount2(dir.c_str(), MNT_DETACH);
        else chmod(dir.c_str(), 0755);
        fs::remove_all(tmpl);
    }
}

}  // namespace
