// A profile write cut short: a child process rewrites one value of a large
// Control.Ini over and over (alternating two values of different lengths)
// and is killed with SIGKILL after a random delay, a few hundred times.  The
// file must then be byte for byte one of the two complete versions, never a
// mix or a truncation.  A kill between creating the new file and renaming it
// over the old one leaves that hidden temporary file behind; the test counts
// those, checks they are only ever such temporaries, and that the next write
// removes them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "platform/win16.h"
#include "tests/kernel/profile_fixture.h"

namespace {

constexpr int kTrials = 300;

// Comments, other sections, CRLF endings: about 100 KB that every write must
// keep, so a write takes long enough to be caught in the middle.
std::string BigProfile() {
    std::string text = "; hand-written comment\r\n[Desktop]\r\nPattern=(None)\r\n\r\n";
    for (int s = 0; s < 400; s++) {
        text += "[Other Saver " + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 8; k++) text += "Key" + std::to_string(k) + "=value " + std::to_string(s * k) + "\r\n";
    }
    text += "[Screen Saver.Vantrel]\r\nBears=1\r\nSnows=10\r\n";
    return text;
}

class ProfileKill : public ProfileTest {};

TEST_F(ProfileKill, KilledWriterLeavesTheOldOrTheNewFile) {
    const std::string kShort = "2", kLong = "25252525252525252525";
    Put("Control.Ini", BigProfile());
    // The two versions the file can hold once the writer has run.
    ASSERT_NE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", kLong.c_str(), "Control.Ini"), 0);
    const std::string withLong = Get("Control.Ini");
    ASSERT_NE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", kShort.c_str(), "Control.Ini"), 0);
    const std::string withShort = Get("Control.Ini");
    ASSERT_NE(withLong, withShort);
    ASSERT_NE(withShort.find("Bears=2\r\nSnows=10\r\n"), std::string::npos);

    std::mt19937 rnd(20240611);
    int killedMidway = 0;  // trials after which the file changed at least once
    for (int trial = 0; trial < kTrials; trial++) {
        const std::string before = Get("Control.Ini");
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (unsigned i = 0;; i++)
                WritePrivateProfileString("Screen Saver.Vantrel", "Bears", (i % 2 ? kLong : kShort).c_str(),
                                          "Control.Ini");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rnd() % 20000));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer never stops by itself";
        const std::string after = Get("Control.Ini");
        ASSERT_TRUE(after == withShort || after == withLong)
            << "trial " << trial << ": a torn file of " << after.size() << " bytes (whole ones are "
            << withShort.size() << " and " << withLong.size() << ")";
        killedMidway += after != before;
    }
    EXPECT_GT(killedMidway, 0) << "no kill came after a completed write";

    // What is left beside the file: the writers' lock file, and the new
    // files of writes killed before their rename.
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == "Control.Ini" || name == ".control.ini.lock") continue;
        ASSERT_EQ(name.rfind(".Control.Ini.", 0), 0u) << "unexpected file " << name;
        ASSERT_EQ(name.size(), std::string(".Control.Ini.XXXXXX").size()) << name;
        temporaries++;
    }
    std::printf("%d kills: %d after a completed write, %d temporary files left\n", kTrials, killedMidway,
                temporaries);
    EXPECT_LE(temporaries, kTrials);
    // A write after all that still works, keeps everything else, and clears
    // away the temporaries of the writes that were killed.
    ASSERT_NE(WritePrivateProfileString("Screen Saver.Vantrel", "Bears", kLong.c_str(), "Control.Ini"), 0);
    EXPECT_EQ(Get("Control.Ini"), withLong);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Control.Ini" || name == ".control.ini.lock") << "left behind: " << name;
    }
}

}  // namespace
