/*
 * Forks an Xvfb server and learns its display number by reading a pipe whose write end the child
 * passes as -displayfd. The constructor either fills name_ or leaves a reason in why_. A positive
 * pid_ marks a child that still has to be waited for; Stop and Kill both test it first, so a
 * second call, or the destructor after either, does nothing.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/wait.h"

namespace vt::test {
namespace {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The child: the server, its output discarded, its write end of the pipe
// given as -displayfd.
[[noreturn]] void ExecServer(int fd, const std::string& size, const std::vector<std::string>& extra) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that crashed
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fd), "-screen", "0", size, "-nolisten", "tcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of args, so args must be complete by now: a later
    // insert could move them.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("Xvfb", argv.data());
    _exit(127);
}

void Reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

Xvfb::Xvfb(const std::string& size, const std::vector<std::string>& extra) {
    if (!OnPath("Xvfb")) {
        why_ = "Xvfb is not installed (tools/deps.sh installs it)";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        why_ = "pipe failed";
        return;
    }
    // Pending stdio output would otherwise be copied into the child by fork.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ExecServer(fds[1], size, extra);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        why_ = "fork failed";
        return;
    }
    pid_ = pid;
    // The number arrives once the server is ready.
    std::string number;
    bool died = false;
    // Without this, a silent server would block the read and the 15 second limit would not be
    // reached.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    bool told = WaitFor([&] {
        char c;
        while (read(fds[0], &c, 1) == 1) {
            if (c == '\n') return true;
            number += c;
        }
        // Success here also reaps the child, so pid_ has to be cleared below before Stop could
        // signal a number that is no longer ours.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return died = true;
        return false;
    }, 15);
    close(fds[0]);
    if (died) pid_ = -1;
    if (told && !died && !number.empty()) {
        name_ = ":" + number;
        return;
    }
    why_ = died ? "Xvfb exited at once" : "Xvfb gave no display number within 15 s";
    Stop();
}

void Xvfb::Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    Reap(pid_);
    pid_ = -1;
}

void Xvfb::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // The poll itself reaps a server that ends in time; Reap is needed only after SIGKILL.
    if (!WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) {
        kill(pid_, SIGKILL);
        Reap(pid_);
    }
    pid_ = -1;
}

}  // namespace vt::test
