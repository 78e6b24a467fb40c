#include "platform/base/host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/exit_status.h"
#include "platform/base/signals.h"
#include "platform/base/trace.h"
#include <unistd.h>

namespace vt::host {
namespace {
Host* g_host = nullptr;
}

Host* Current() { return g_host; }
void SetCurrent(Host* host) { g_host = host; }

bool TakeEndSessionEvent(InputEvent& ev) {
    int sig = signals::TakeEndSession();
    if (!sig) return false;
    ev = InputEvent{};
    ev.type = InputEvent::Type::EndSession;
    ev.signal = sig;
    return true;
}

void ExitProcess(int status) {
    static bool exiting = false;
    if (!exiting) {
        exiting = true;
        // The signal watcher already ends the run (the main thread was held
        // up past its grace): it writes the end and exits.
        if (!signals::ClaimEnd())
            for (;;) ::pause();
        if (g_host) g_host->OnExit(status);
        trace::Emit("exit", {{"status", status}});
        if (!trace::Close()) {
            // A trace that lost lines is a failed output.
            std::fprintf(stderr, "vantrel: --trace: cannot write the whole trace (disk full?)\n");
            if ((status & 0xFF) == kExitOk) status = kExitOutputFailed;
        }
    }
    std::fflush(nullptr);
    std::exit(status & 0xFF);
}

}  // namespace vt::host
