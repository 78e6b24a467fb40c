// A real desktop for the tests that attack the saver: an Xvfb of its own (a
// free display number picked by the server itself, -displayfd), optionally
// openbox on it with a configuration the test writes, and the little the
// tests need around them: running xdotool, waiting, saving the X screen as a
// PNG in the build folder.  Kept apart from the tests so that Xlib's macros
// stay out of them.
//
//   vt::scenario::Desktop desk;                  // Xvfb 800x600
//   if (!desk.Running()) GTEST_SKIP() << desk.Why();
//   desk.StartOpenbox(rcXml);                    // false with Why() when it fails
//   desk.Xdo({"key", "alt+Tab"});
#pragma once

#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenario/run.h"

namespace vt::scenario {

// Polls `ready` every 10 ms until it holds or `seconds` pass (a guard
// against a hang, not a timing check).
inline bool WaitUntil(const std::function<bool()>& ready, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Desktop {
public:
    explicit Desktop(const std::string& screen = "800x600x24") { StartServer(screen); }
    ~Desktop() {
        Stop(wm_);
        Stop(server_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Running() const { return !name_.empty(); }
    const std::string& Why() const { return why_; }
    const std::string& Name() const { return name_; }  // ":N"

    // Starts openbox with `rcXml` as its configuration and waits until it
    // manages the screen (_NET_SUPPORTING_WM_CHECK on the root).
    bool StartOpenbox(const std::string& rcXml) {
        if (RunCommand({"sh", "-c", "command -v openbox"}) != 0) {
            why_ = "openbox is not installed (tools/deps.sh installs it)";
            return false;
        }
        box_.WriteFile("rc.xml", rcXml);
        wm_ = Spawn({"openbox", "--config-file", box_.Path("rc.xml").string()}, "openbox.err");
        bool up = WaitUntil([&] {
            std::string out;
            return RunCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, Env(), &out) == 0 &&
                   out.find("window id") != std::string::npos;
        }, 15);
        if (!up) why_ = "openbox did not start: " + box_.ReadFile("openbox.err");
        return up;
    }

    // xdotool with `args` on this display; its status, its output in `out`.
    int Xdo(const std::vector<std::string>& args, std::string* out = nullptr) const {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv, Env(), out);
    }

    std::map<std::string, std::string> Env() const { return {{"DISPLAY", name_}}; }

private:
    void StartServer(const std::string& screen) {
        if (RunCommand({"sh", "-c", "command -v Xvfb && command -v xdotool && command -v xprop"}) != 0) {
            why_ = "Xvfb, xdotool or xprop is missing (tools/deps.sh installs them)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            why_ = "pipe failed";
            return;
        }
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            why_ = "fork failed";
            return;
        }
        server_ = pid;
        std::string number;
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        WaitUntil([&] {
            char c;
            while (read(fds[0], &c, 1) == 1) {
                if (c == '\n') return true;
                number += c;
            }
            return waitpid(pid, nullptr, WNOHANG) == pid;
        }, 15);
        close(fds[0]);
        if (number.empty()) why_ = "Xvfb could not be started";
        else name_ = ":" + number;
    }

    pid_t Spawn(const std::vector<std::string>& argv, const std::string& errName) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            detail::ExecChild(argv, Env(), box_.Dir().string(), box_.Path("out.txt").string(),
                              box_.Path(errName).string(), 600);
        }
        return pid;
    }

    static void Stop(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }

    Sandbox box_;
    pid_t server_ = -1, wm_ = -1;
    std::string name_, why_;
};

}  // namespace vt::scenario
