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

// Regression: a read-only Windows directory used to run without the lock,
// so two savers ran at once.  Two processes, each asking once.
TEST(Instance, ReadOnlyWindowsDirectoryStillHasOneInstance) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vt-instance-ro-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    std::filesystem::path dir = std::filesystem::path(tmpl) / "win";
    std::filesystem::create_directories(dir);
    if (!MakeReadOnly(dir)) GTEST_SKIP() << "cannot make a read-only directory here";
    vt::host::TheOptions().windir = dir.string();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        vt::kernel::ForgetInstanceLockForTests();
        char c = vt::kernel::AnotherInstanceRuns() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);  // holds the lock until told
        _exit(0);
    }
    char firstSaw = 0;
    ASSERT_EQ(read(ready[0], &firstSaw, 1), 1);
    EXPECT_EQ(firstSaw, 'n') << "the first instance saw another";
    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        vt::kernel::ForgetInstanceLockForTests();
        _exit(vt::kernel::AnotherInstanceRuns() ? 1 : 0);
    }
    int status = 0;
    waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the second instance did not see the first";
    (void)!write(done[1], "x", 1);
    waitpid(first, &status, 0);
    vt::host::TheOptions().windir.clear();
    if (geteuid() == 0) umount2(dir.c_str(), MNT_DETACH);
    else chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(tmpl);
}

}  // namespace
