#include "platform/hosts/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace vt::host {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
int g_pipe[2] = {-1, -1};

void OnStopSignal(int sig) {
    g_stopSignal = sig;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        // Full pipe: a byte is already waiting, which is all the reader needs.
        ssize_t n = write(g_pipe[1], &byte, 1);
        (void)n;
    }
}

}  // namespace

void InstallStopSignals() {
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal cuts a wait short
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int StopSignal() { return g_stopSignal; }
int StopSignalFd() { return g_pipe[0]; }

}  // namespace vt::host
