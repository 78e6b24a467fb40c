// The idle launchers Linux users run, under Xvfb: xautolock starts the saver
// after the idle time, a key ends it, the next idle time starts it again and
// never are two savers up at once, while the X server's own screen saver
// (xset s 2) stays off; XSecureLock runs the installed hack in its window
// and no saver outlives it.  (xss-lock needs logind on the system bus, which
// CI lacks: without it it aborts when the X server's screen saver fires.)
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/scenario/run.h"
#include "tests/scenario/xscreen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

// Xlib last: its macros (None, Status, Bool) stay out of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>

namespace vt::scenario {
namespace {

using vt::test::WaitFor;
using vt::test::Xvfb;

using Clock = std::chrono::steady_clock;

bool Installed(const char* tool) { return RunCommand({"sh", "-c", std::string("command -v ") + tool}) == 0; }

// A program started with extra environment; ended (SIGTERM, then SIGKILL)
// when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() { Stop(); }
    bool Alive() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The processes whose command line begins with `argv` (a saver's own
// /proc files are root's, since it is not dumpable, but its command line is
// anyone's).  The runs other tests make of the same binary at the same time
// carry --windir and --trace, so the launcher's bare "vantrel /s" and the
// hack's path in a sandbox are this test's alone.  A child that such a
// process forks carries the same command line until it execs (the leak
// checker's symbolizer of a sanitized build does so at exit): it is the same
// saver, not a second one, and is left out.
pid_t ParentOf(const std::string& pid) {
    std::ifstream f("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

std::vector<pid_t> ProcessesOf(const std::vector<std::string>& prefix) {
    std::vector<pid_t> found, parents;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> argv;
        for (std::string a; std::getline(f, a, '\0');) argv.push_back(a);
        if (argv.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), argv.begin())) continue;
        if (prefix.size() > 1 && argv.size() != prefix.size()) continue;
        found.push_back(static_cast<pid_t>(std::stoi(name)));
        parents.push_back(ParentOf(name));
    }
    std::vector<pid_t> savers;
    for (size_t i = 0; i < found.size(); ++i)
        if (std::find(found.begin(), found.end(), parents[i]) == found.end()) savers.push_back(found[i]);
    return savers;
}

// The X server's own screen saver, asked through its MIT-SCREEN-SAVER
// extension (libXss, loaded at run time): ScreenSaverOn, ScreenSaverOff or
// ScreenSaverDisabled, or -1 when it cannot be asked.
class XSaverState {
public:
    explicit XSaverState(const std::string& display) {
        lib_ = dlopen("libXss.so.1", RTLD_NOW);
        if (lib_) {
            alloc_ = reinterpret_cast<Alloc>(dlsym(lib_, "XScreenSaverAllocInfo"));
            query_ = reinterpret_cast<Query>(dlsym(lib_, "XScreenSaverQueryInfo"));
        }
        dpy_ = XOpenDisplay(display.c_str());
    }
    ~XSaverState() {
        if (info_) XFree(info_);
        if (dpy_) XCloseDisplay(dpy_);
        if (lib_) dlclose(lib_);
    }
    int State() {
        if (!dpy_ || !alloc_ || !query_) return -1;
        if (!info_) info_ = alloc_();
        if (!info_ || !query_(dpy_, DefaultRootWindow(dpy_), info_)) return -1;
        return info_->state;
    }

private:
    using Alloc = XScreenSaverInfo* (*)();
    using Query = int (*)(Display*, Drawable, XScreenSaverInfo*);
    void* lib_ = nullptr;
    Alloc alloc_ = nullptr;
    Query query_ = nullptr;
    Display* dpy_ = nullptr;
    XScreenSaverInfo* info_ = nullptr;
};

size_t LitPixels(const Image& img) {
    size_t n = 0;
    for (uint32_t p : img.pixels) n += (p & 0xFFFFFF) != 0;
    return n;
}

TEST(Launchers, XautolockStartsTheSaverAtEachIdleTimeAndNeverTwice) {
    if (!Installed("xautolock") || !Installed("xdotool") || !Installed("xset"))
        GTEST_SKIP() << "xautolock, xdotool or xset missing (tools/deps.sh installs them)";
    Xvfb x("640x480x24", {"-ac"});
    if (!x.Ok()) GTEST_SKIP() << x.Why();
    Sandbox box;
    const std::string exe = VT_VANTREL;
    std::map<std::string, std::string> env = {{"DISPLAY", x.Name()}, {"VANTREL_WINDIR", box.Path("").string()}};
    // The connection comes first: with no client left the server resets
    // and forgets what xset set.
    auto screen = XScreen::Open(x.Name());
    ASSERT_NE(screen, nullptr);
    // The X server's own screen saver would blank the screen after 2 idle
    // seconds: the saver keeps it off while it runs, and leaves it set.
    ASSERT_EQ(RunCommand({"xset", "s", "2", "2"}, env), 0);
    XSaverState saver(x.Name());
    // With nothing running the server's screen saver comes on after 2 s.
    ASSERT_TRUE(WaitFor([&] { return saver.State() == ScreenSaverOn; }, 10))
        << "the X server's screen saver never came on (state " << saver.State() << ")";

    Child launcher({"xautolock", "-time", "1", "-locker", exe + " /s", "-nocloseout", "-nocloseerr"}, env);
    auto start = Clock::now();
    size_t most = 0;
    auto count = [&] {
        size_t n = ProcessesOf({exe, "/s"}).size();
        most = std::max(most, n);
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WaitFor([&] { return count() == 1; }, 100)) << "xautolock never started the saver";
        double idle = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(idle, 50.0) << "started before the idle time";
        // Well past the X server's 2 seconds: still the scene, not blanked.
        WaitFor([&] { count(); return false; }, 4);
        EXPECT_NE(saver.State(), ScreenSaverOn) << "the X server's screen saver came on over the saver";
        std::optional<Image> shot = screen->Capture();
        ASSERT_TRUE(shot);
        EXPECT_GT(LitPixels(*shot), 500u) << "no scene on the screen";
        ASSERT_EQ(RunCommand({"xdotool", "key", "a"}, env), 0);
        EXPECT_TRUE(WaitFor([&] { return count() == 0; }, 15)) << "a key did not end the saver";
        start = Clock::now();
    }
    EXPECT_EQ(most, 1u) << "two savers ran at once";
    std::string q;
    RunCommand({"xset", "q"}, env, &q);
    EXPECT_NE(q.find("timeout:  2"), std::string::npos) << q;
    launcher.Stop();
}

TEST(Launchers, XSecureLockShowsTheSceneAndNoSaverOutlivesIt) {
    if (!Installed("xsecurelock")) GTEST_SKIP() << "xsecurelock missing (tools/deps.sh installs it)";
    Xvfb x("640x480x24", {"-ac"});
    if (!x.Ok()) GTEST_SKIP() << x.Why();
    Sandbox box;
    // The hack as installed: libexec/xscreensaver/vantrel, a link to the binary.
    std::filesystem::path hack = box.Path("libexec/xscreensaver/vantrel");
    std::filesystem::create_directories(hack.parent_path());
    std::filesystem::create_symlink(VT_VANTREL, hack);
    std::map<std::string, std::string> env = {{"DISPLAY", x.Name()},
                                              {"VANTREL_WINDIR", box.Path("").string()},
                                              {"XSECURELOCK_SAVER", hack.string()}};
    auto screen = XScreen::Open(x.Name());
    ASSERT_NE(screen, nullptr);
    Child locker({"xsecurelock"}, env);
    ASSERT_TRUE(WaitFor([&] { return ProcessesOf({hack.string()}).size() == 1; }, 20)) << "the saver never started";
    // The scene shows in XSecureLock's saver window: mostly the night's
    // black, with the lit bears, mountains, snow and logo.
    size_t lit = 0;
    WaitFor([&] {
        std::optional<Image> shot = screen->Capture();
        lit = shot ? LitPixels(*shot) : 0;
        return lit > 2000;
    }, 15);
    EXPECT_GT(lit, 2000u) << "no scene on the screen";
    EXPECT_LT(lit, 640u * 480u / 2) << "the screen is not the night scene";
    if (const char* keep = std::getenv("VT_SHOT_DIR"))
        RunCommand({"import", "-display", x.Name(), "-window", "root", std::string(keep) + "/xsecurelock.png"});
    locker.Stop();
    EXPECT_TRUE(WaitFor([&] { return ProcessesOf({hack.string()}).empty(); }, 10)) << "the saver outlived XSecureLock";
}

}  // namespace
}  // namespace vt::scenario
