// Kernel diagnostics for tests.
#pragma once

#include <cstddef>

namespace vt::kernel {

size_t LiveGlobalBlocks();  // global memory blocks allocated and not freed

// Prepares the kernel for a run: the Windows directory from the options (or
// $VANTREL_WINDIR, or the XDG config directory), the instance lock.
void Init();
// Whether another instance of the module holds the instance lock.  The first
// call tries to take it.
bool AnotherInstanceRuns();

}  // namespace vt::kernel

#include "platform/win16.h"

namespace vt::kernel {
// The module's instance handle, which WinMain receives (non-zero).
HINSTANCE ModuleInstance();
}  // namespace vt::kernel
