// The single-instance lock in the Windows directory.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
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
