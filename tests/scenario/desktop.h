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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vt::scenario {

using vt::test::WaitFor;

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Desktop {
public:
    explicit Desktop(const std::string& screen = "800x600x24") {
        if (!Tools()) {
            why_ = "Xvfb, xdotool or xprop is missing (tools/deps.sh installs them)";
            return;
        }
        server_.emplace(screen);
        if (server_->Ok()) name_ = server_->Name();
        else why_ = server_->Why();
    }
    ~Desktop() { Stop(wm_); }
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
        bool up = WaitFor([&] {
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
    static bool Tools() {
        return RunCommand({"sh", "-c", "command -v Xvfb && command -v xdotool && command -v xprop"}) == 0;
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

    std::optional<vt::test::Xvfb> server_;
    Sandbox box_;
    pid_t wm_ = -1;
    std::string name_, why_;
};

}  // namespace vt::scenario
