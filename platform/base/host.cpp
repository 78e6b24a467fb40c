#include "platform/base/host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/trace.h"

namespace vt::host {
namespace {
Host* g_host = nullptr;
}

Host* Current() { return g_host; }
void SetCurrent(Host* host) { g_host = host; }

void ExitProcess(int status) {
    static bool exiting = false;
    if (!exiting) {
        exiting = true;
        if (g_host) g_host->OnExit(status);
        trace::Emit("exit", {{"status", status}});
        if (!trace::Close()) {
            // A trace that lost lines is a failed output (status 6).
            std::fprintf(stderr, "vantrel: --trace: cannot write the whole trace (disk full?)\n");
            if ((status & 0xFF) == 0) status = 6;
        }
    }
    std::fflush(nullptr);
    std::exit(status & 0xFF);
}

}  // namespace vt::host
