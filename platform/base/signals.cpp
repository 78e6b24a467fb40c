#include "platform/base/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/base/exit_status.h"
#include "platform/base/trace.h"

namespace vt::signals {
namespace {

// The pipe, the first signal and the end's owner.  The handler touches only
// the atomic and the pipe's write end, both safe in a signal handler.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};
std::atomic<bool> g_taken{false};
std::atomic<bool> g_endClaimed{false};

void OnStopSignal(int sig) {
    int expected = 0;
    if (g_signal.compare_exchange_strong(expected, sig)) {
        int saved = errno;
        char byte = static_cast<char>(sig);
        ssize_t n = ::write(g_pipe[1], &byte, 1);
        (void)n;
        errno = saved;
    }
}

// Waits for the first signal (the host's poll sees the pipe too), then gives
// the main thread kGraceMs to end the run before ending it here with the
// same trace.
void Watch() {
    pollfd p{g_pipe[0], POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kGraceMs));
    if (!ClaimEnd()) return;
    trace::Emit("host-stop", {{"signal", g_signal.load()}});
    trace::Emit("exit", {{"status", kExitOk}});
    trace::Close();
    ::_exit(kExitOk);
}

}  // namespace

bool Install() {
    if (g_pipe[0] >= 0) return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal cuts a blocking call short
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (sigaction(sig, &sa, nullptr) != 0) return false;
    // The watcher starts with the signals blocked, so they interrupt the
    // main thread's blocking calls rather than the watcher's poll.
    sigset_t stops, old;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &old);
    std::thread(&Watch).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
}

int Fd() { return g_pipe[0]; }

int Pending() { return g_signal.load(); }

int TakeEndSession() {
    int sig = g_signal.load();
    if (!sig || g_taken.exchange(true)) return 0;
    return sig;
}

bool ClaimEnd() { return !g_endClaimed.exchange(true); }

void DisableCoreDumps() {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace vt::signals
