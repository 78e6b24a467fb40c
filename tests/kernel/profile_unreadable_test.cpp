// Profiles that exist but cannot be read (no permission, an I/O error, a
// directory or FIFO in the file's place) are never taken for an empty file:
// the first read goes to the unreadable handler, a later one sees what was
// read before, and a write names the real reason and leaves the file alone.
// Then owners: a rewrite by root keeps the file's owner and group.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/trace.h"
#include "platform/win16.h"
#include "tests/kernel/profile_fixture.h"
#include "tests/support/privileges.h"

namespace {

namespace fs = std::filesystem;

const char kIni[] = "[ScreenSaver]\r\nPassword=ABC\r\n[Screen Saver.Vantrel]\r\nPWProtected=1\r\nBears=5\r\n";

std::vector<std::string> g_calls;  // what the handler was told: "path|why"
void Record(const std::string& path, const std::string& why) { g_calls.push_back(path + "|" + why); }

struct UnreadableCase {
    const char* what;
    void (*make)(const fs::path& file);
    const char* reason;  // in the message, the trace and the handler's call
};

const UnreadableCase kUnreadable[] = {
    {"I/O error while reading",
     [](const fs::path& f) {
         std::ofstream(f, std::ios::binary) << kIni;
         vt::kernel::SetProfileReadFailuresForTests(1);
     },
     "cannot read it: Input/output error"},
    {"a directory", [](const fs::path& f) { fs::create_directories(f); }, "not a regular file"},
    {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
};

class ProfileUnreadable : public ProfileTest {};

TEST_F(ProfileUnreadable, FirstReadGoesToTheHandlerAndNothingIsWritten) {
    vt::kernel::SetProfileUnreadableHandler(Record);
    for (const UnreadableCase& c : kUnreadable) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        vt::kernel::ForgetProfilesReadForTests();
        g_calls.clear();
        c.make(dir / "Control.Ini");
        vt::trace::CaptureToMemory(true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, "Control.Ini"), 0u);
        std::string err = testing::internal::GetCapturedStderr();
        std::string trace = vt::trace::Captured();
        vt::trace::CaptureToMemory(false);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], (dir / "Control.Ini").string() + "|" + c.reason);
        EXPECT_NE(err.find("vantrel: profile " + (dir / "Control.Ini").string() + ": " + c.reason), std::string::npos)
            << err;
        EXPECT_NE(trace.find("\"ev\":\"profile-refused\""), std::string::npos) << trace;
        EXPECT_NE(trace.find(c.reason), std::string::npos) << trace;

        // A write never replaces what could not be read.
        vt::kernel::SetProfileReadFailuresForTests(std::string(c.what).find("I/O") == 0 ? 1 : 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "0", "Control.Ini"));
        err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(err.find("read-only"), std::string::npos) << err;
        if (fs::is_regular_file(dir / "Control.Ini")) {
            std::ifstream in(dir / "Control.Ini", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kIni);
        }
        vt::kernel::SetProfileReadFailuresForTests(0);
    }
}

// The program already runs on what it read: a file that cannot be read later
// (made unreadable, or replaced by a directory) reads as it did, and the
// handler, which is for the start, is not called.
TEST_F(ProfileUnreadable, LaterReadSeesTheLastReading) {
    vt::kernel::SetProfileUnreadableHandler(Record);
    g_calls.clear();
    Put("Control.Ini", kIni);
    ASSERT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, "Control.Ini"), 1u);
    // Another version of the file, which the cache cannot answer.
    Put("Control.Ini", std::string(kIni) + "Snows=3\r\n");
    vt::kernel::SetProfileReadFailuresForTests(1);
    testing::internal::CaptureStderr();
    char pw[21];
    GetPrivateProfileString("ScreenSaver", "Password", "", pw, sizeof pw, "Control.Ini");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(pw, "ABC");
    EXPECT_NE(err.find("its last reading is used"), std::string::npos) << err;
    fs::remove(dir / "Control.Ini");
    fs::create_directory(dir / "Control.Ini");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, "Control.Ini"), 1u);
    EXPECT_TRUE(g_calls.empty());
}

// Without the handler (the platform's own tests) an unreadable file reads as empty.
TEST_F(ProfileUnreadable, WithoutAHandlerReadsAsEmpty) {
    fs::create_directories(dir / "Control.Ini");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), 1u);
}

// Mode 000 (root loses the capabilities that ignore it): the write says the
// file cannot be read, not that it is read-only.  In a child process, which
// reports by its status.
TEST_F(ProfileUnreadable, PermissionDeniedIsToldAsSuch) {
    Put("Control.Ini", kIni);
    chmod((dir / "Control.Ini").c_str(), 0);
    std::string errPath = (root / "err.txt").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!vt::test::DropFileAccessOverride()) _exit(2);
        FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        if (!err) _exit(3);
        vt::kernel::SetProfileUnreadableHandler(Record);
        UINT read = GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, "Control.Ini");
        BOOL wrote = WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "0", "Control.Ini");
        std::fflush(stderr);
        _exit(read == 0 && !wrote && g_calls.size() == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop root's file capabilities here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(errPath);
    std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(err.find("cannot read it: Permission denied"), std::string::npos) << err;
    EXPECT_EQ(err.find("read-only"), std::string::npos) << err;
    chmod((dir / "Control.Ini").c_str(), 0600);
    EXPECT_EQ(Get("Control.Ini"), kIni);
}

// Root's rewrite of another user's file keeps its owner, group and mode;
// a file root creates in another user's directory is that user's.  A user
// who cannot give the new file the old one's owner writes nothing.
TEST_F(ProfileUnreadable, RewriteKeepsTheOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    Put("Control.Ini", kIni);
    ASSERT_EQ(chown(dir.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(chown((dir / "Control.Ini").c_str(), nobody, nogroup), 0);
    ASSERT_EQ(chmod((dir / "Control.Ini").c_str(), 0600), 0);
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "0", "Control.Ini"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "Control.Ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nogroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(Get("Control.Ini").find("PWProtected=0\r\n"), std::string::npos);

    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "2", "New.Ini"));
    ASSERT_EQ(stat((dir / "New.Ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nogroup);

    // nobody, in a directory it may write, on root's group-writable file.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    Put("Shared.Ini", kIni);
    ASSERT_EQ(chmod((dir / "Shared.Ini").c_str(), 0666), 0);
    std::string errPath = (dir / "err.txt").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!vt::test::BecomeUser(nobody, nogroup)) _exit(2);
        FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        if (!err) _exit(3);
        BOOL wrote = WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "3", "Shared.Ini");
        std::fflush(stderr);
        _exit(wrote ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write went through or the child could not start";
    std::ifstream in(errPath);
    std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(err.find("its owner and group (0:0) cannot be kept"), std::string::npos) << err;
    EXPECT_EQ(Get("Shared.Ini"), kIni);
    ASSERT_EQ(stat((dir / "Shared.Ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

}  // namespace
