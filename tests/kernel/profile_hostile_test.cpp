// Profiles as Linux users keep them: a byte-order mark, symbolic links (the
// user's, another user's, dangling), read-only mode bits, a FIFO, a
// directory, a file too large to be a profile, a full disk.  Each is read and
// written, and checked byte for byte afterwards.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "platform/base/faults.h"
#include "platform/win16.h"
#include "tests/kernel/profile_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kIni[] = "[Screen Saver.Vantrel]\r\nBears=5\r\n";
const char kBom[] = "\xEF\xBB\xBF";

struct HostileCase {
    const char* what;
    bool needsRoot;
    // Makes Control.Ini in `dir` (and anything it points at under `root`).
    std::function<void(const fs::path& dir, const fs::path& root)> make;
    UINT bearsRead;          // what GetPrivateProfileInt("Bears", 1) gives
    bool writeSucceeds;      // WritePrivateProfileString(Bears=9)
    // The file that must hold the bytes afterwards, and those bytes
    // (nullptr: not a regular file, checked by `after`).
    const char* checked;     // relative to root
    const char* bytesAfter;  // after the write
    std::function<void(const fs::path& dir, const fs::path& root)> after;
};

void WriteBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool IsRoot() { return geteuid() == 0; }

const HostileCase kCases[] = {
    {"byte-order mark: the first section reads and the mark stays", false,
     [](const fs::path& d, const fs::path&) { WriteBytes(d / "Control.Ini", std::string(kBom) + kIni); }, 5, true,
     "windows/Control.Ini", "\xEF\xBB\xBF[Screen Saver.Vantrel]\r\nBears=9\r\n", nullptr},
    {"link of the user's: written through, the link stays", false,
     [](const fs::path& d, const fs::path& r) {
         WriteBytes(r / "dotfiles/vantrel.ini", kIni);
         fs::create_directories(d);
         fs::create_symlink("../dotfiles/vantrel.ini", d / "Control.Ini");
     },
     5, true, "dotfiles/vantrel.ini", "[Screen Saver.Vantrel]\r\nBears=9\r\n",
     [](const fs::path& d, const fs::path&) { EXPECT_TRUE(fs::is_symlink(d / "Control.Ini")); }},
    {"link to a link: the final target gets the write", false,
     [](const fs::path& d, const fs::path& r) {
         WriteBytes(r / "store/real.ini", kIni);
         fs::create_symlink(r / "store/real.ini", r / "store/middle.ini");
         fs::create_directories(d);
         fs::create_symlink(r / "store/middle.ini", d / "Control.Ini");
     },
     5, true, "store/real.ini", "[Screen Saver.Vantrel]\r\nBears=9\r\n",
     [](const fs::path&, const fs::path& r) { EXPECT_TRUE(fs::is_symlink(r / "store/middle.ini")); }},
    {"dangling link of the user's: its target is created", false,
     [](const fs::path& d, const fs::path& r) {
         fs::create_directories(r / "dotfiles");
         fs::create_directories(d);
         fs::create_symlink(r / "dotfiles/new.ini", d / "Control.Ini");
     },
     1, true, "dotfiles/new.ini", "[Screen Saver.Vantrel]\r\nBears=9\r\n",
     [](const fs::path& d, const fs::path&) { EXPECT_TRUE(fs::is_symlink(d / "Control.Ini")); }},
    {"link of another user: not followed, nothing written", true,
     [](const fs::path& d, const fs::path& r) {
         WriteBytes(r / "elsewhere/theirs.ini", kIni);
         fs::create_directories(d);
         fs::create_symlink(r / "elsewhere/theirs.ini", d / "Control.Ini");
         ASSERT_EQ(lchown((d / "Control.Ini").c_str(), 65534, 65534), 0);
     },
     1, false, "elsewhere/theirs.ini", kIni,
     [](const fs::path& d, const fs::path&) { EXPECT_TRUE(fs::is_symlink(d / "Control.Ini")); }},
    {"mode 0444: never written, also by root", false,
     [](const fs::path& d, const fs::path&) {
         WriteBytes(d / "Control.Ini", kIni);
         fs::permissions(d / "Control.Ini", fs::perms(0444));
     },
     5, false, "windows/Control.Ini", kIni,
     [](const fs::path& d, const fs::path&) {
         EXPECT_EQ(fs::status(d / "Control.Ini").permissions(), fs::perms(0444));
     }},
    {"FIFO: reads as no file without blocking, writes fail", false,
     [](const fs::path& d, const fs::path&) {
         fs::create_directories(d);
         ASSERT_EQ(mkfifo((d / "Control.Ini").c_str(), 0644), 0);
     },
     1, false, nullptr, nullptr,
     [](const fs::path& d, const fs::path&) { EXPECT_TRUE(fs::is_fifo(d / "Control.Ini")); }},
    {"directory: reads as no file, writes fail", false,
     [](const fs::path& d, const fs::path&) { fs::create_directories(d / "Control.Ini"); }, 1, false, nullptr,
     nullptr, [](const fs::path& d, const fs::path&) { EXPECT_TRUE(fs::is_directory(d / "Control.Ini")); }},
    {"300 MB: refused, never rewritten", false,
     [](const fs::path& d, const fs::path&) {
         WriteBytes(d / "Control.Ini", kIni);
         fs::resize_file(d / "Control.Ini", 300u << 20);  // sparse: no disk used
     },
     1, false, nullptr, nullptr,
     [](const fs::path& d, const fs::path&) {
         EXPECT_EQ(fs::file_size(d / "Control.Ini"), 300u << 20);
         std::string head(sizeof kIni - 1, '\0');
         std::ifstream(d / "Control.Ini", std::ios::binary).read(head.data(), long(head.size()));
         EXPECT_EQ(head, kIni);
     }},
};

class ProfileHostile : public ProfileTest {};

TEST_F(ProfileHostile, EachFileIsReadAndWrittenSafely) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !IsRoot()) {
            std::printf("skipped '%s': giving a link another owner needs root\n", c.what);
            continue;
        }
        fs::remove_all(root / "windows");
        fs::remove_all(root / "dotfiles");
        fs::remove_all(root / "store");
        fs::remove_all(root / "elsewhere");
        vt::kernel::ForgetProfilesReadForTests();
        c.make(dir, root);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), c.bearsRead);
        EXPECT_EQ(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "9", "Control.Ini") != 0,
                  c.writeSucceeds);
        // Nothing above may wait on the file (a FIFO would block an open).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (c.checked) {
            EXPECT_EQ(ReadBytes(root / c.checked), c.bytesAfter);
        }
        if (c.after) c.after(dir, root);
        if (c.writeSucceeds) {
            EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), 9u);
        }
        // No temporary file is left beside anything.
        for (const char* sub : {"windows", "dotfiles", "store"}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(root / sub, ec)) {
                std::string name = e.path().filename().string();
                EXPECT_FALSE(name.size() > 7 && name.find(".Ini.") != std::string::npos &&
                             name.find(".lock") == std::string::npos)
                    << name;
            }
        }
    }
}

// A BOM file with its section written again: still one copy of the section.
TEST_F(ProfileHostile, ByteOrderMarkGetsNoSecondSection) {
    Put("Control.Ini", std::string(kBom) + "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, "Control.Ini"), 1u);
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "3", "Control.Ini"));
    EXPECT_EQ(Get("Control.Ini"), std::string(kBom) + "[Screen Saver.Vantrel]\r\nPWProtected=1\r\nBears=3\r\n");
    char keys[64];
    EXPECT_EQ(GetPrivateProfileString("Screen Saver.Vantrel", nullptr, "", keys, sizeof keys, "Control.Ini"), 18);
}

// A full disk, injected into the rewrite: the write fails and the file keeps
// its bytes, with no temporary left.
TEST_F(ProfileHostile, FailedRewriteKeepsTheOldFile) {
    Put("Control.Ini", kIni);
    vt::kernel::SetProfileWriteFailuresForTests(1);
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "9", "Control.Ini"));
    EXPECT_EQ(Get("Control.Ini"), kIni);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)  // the file, its lock
        << "a temporary was left";
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "9", "Control.Ini"));
}

// A real full disk: a 64 KB tmpfs holding a profile and a file that fills it.
TEST_F(ProfileHostile, FullTmpfsFailsTheWriteAndKeepsTheFile) {
    if (!IsRoot()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    fs::create_directories(dir);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    std::string ini = std::string(kIni) + std::string(20000, ';') + "\r\n";
    Put("Control.Ini", ini);
    {
        std::ofstream fill(dir / "filler", std::ios::binary);
        std::string block(4096, 'x');
        for (int i = 0; i < 64 && fill; i++) fill << block;
    }
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "9", "Control.Ini"));
    EXPECT_EQ(Get("Control.Ini"), ini);
    umount2(dir.c_str(), MNT_DETACH);
}

// Within one turn of the program the writes after the first wait in memory
// until the flush; reads see them, and another program's edit of the file
// meanwhile stays.
TEST_F(ProfileHostile, HeldWritesGoOutAtTheFlushAndKeepOthersEdits) {
    Put("Control.Ini", kIni);
    {
        vt::faults::ProgramScope turn;
        ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "1", "Control.Ini"));
        const std::string afterFirst = Get("Control.Ini");
        EXPECT_EQ(afterFirst, "[Screen Saver.Vantrel]\r\nBears=5\r\nPWProtected=1\r\n");
        ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "7", "Control.Ini"));
        EXPECT_EQ(Get("Control.Ini"), afterFirst) << "the second write was held";
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), 7u);
        // Another program appends a section meanwhile.
        Put("Control.Ini", afterFirst + "[Other]\r\nK=1\r\n");
        ASSERT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "Control.Ini"));
        EXPECT_EQ(Get("Control.Ini"), "[Screen Saver.Vantrel]\r\nBears=7\r\nPWProtected=1\r\n[Other]\r\nK=1\r\n");
    }
    // A held write the program never flushed goes out as its turn ends.
    {
        vt::faults::ProgramScope turn;
        ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "8", "Control.Ini"));
        ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "9", "Control.Ini"));
    }
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), 9u);
    EXPECT_NE(Get("Control.Ini").find("Bears=9\r\n"), std::string::npos);
}

// A held write that cannot reach the disk makes the flush fail, and the
// write before it, which did, stays.
TEST_F(ProfileHostile, FailedFlushIsReportedAndKeepsWhatWasWritten) {
    Put("Control.Ini", kIni);
    vt::faults::ProgramScope turn;
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "1", "Control.Ini"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "7", "Control.Ini"));
    vt::kernel::SetProfileWriteFailuresForTests(1);
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, "Control.Ini"));
    EXPECT_EQ(Get("Control.Ini"), "[Screen Saver.Vantrel]\r\nBears=5\r\nPWProtected=1\r\n");
    // A held write to a file made read-only meanwhile fails at once.
    fs::permissions(dir / "Control.Ini", fs::perms(0444));
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", "6", "Control.Ini"));
}

}  // namespace
