// An Xvfb server of a test's own on a free display (-displayfd, since other
// test runs start servers at the same time), and a poll-until helper for the
// tests that drive real programs on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/scenario/run.h"

namespace vt::scenario {

// Polls `ready` until it holds or `seconds` pass (a guard, not a timing check).
inline bool PollUntil(const std::function<bool()>& ready, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

class Xvfb {
public:
    explicit Xvfb(const std::string& size = "800x600x24") {
        if (RunCommand({"sh", "-c", "command -v Xvfb"}) != 0) {
            why_ = "Xvfb is not installed (tools/deps.sh installs it)";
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
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
                   "-ac", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            why_ = "fork failed";
            return;
        }
        pid_ = pid;
        std::string number;
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        PollUntil([&] {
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
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool Ok() const { return !name_.empty(); }
    const std::string& Why() const { return why_; }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_, why_;
};

}  // namespace vt::scenario
