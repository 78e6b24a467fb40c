// The C run time's stand-ins: the generator, the clock, exit.
#include <ctime>

#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/win16.h"

namespace vt::kernel {
namespace {
uint32_t g_state = 1;  // the run time's initial seed
}

void InitCrt() {
    const auto& seed = vt::host::TheOptions().seed;
    g_state = seed ? *seed : 1;
}

INT Rand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<INT>((g_state >> 16) & 0x7FFF);
}

// A fixed --seed wins over the program's own seed, so runs repeat exactly.
void Srand(UINT seed) {
    const auto& fixed = vt::host::TheOptions().seed;
    g_state = fixed ? *fixed : seed;
}

}  // namespace vt::kernel

INT crt_rand(void) { return vt::kernel::Rand(); }
void crt_srand(UINT seed) { vt::kernel::Srand(seed); }

LONG crt_time(LONG* pt) {
    int64_t now = vt::host::Current() ? vt::host::Current()->EpochSeconds() : static_cast<int64_t>(std::time(nullptr));
    LONG t = static_cast<LONG>(now);
    if (pt) *pt = t;
    return t;
}

void crt_exit(INT nStatus) { vt::host::ExitProcess(nStatus); }
