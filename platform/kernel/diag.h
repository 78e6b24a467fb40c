// Kernel diagnostics for tests.
#pragma once

#include <cstddef>
#include <string>

namespace vt::kernel {

size_t LiveGlobalBlocks();  // global memory blocks allocated and not freed

// Prepares the kernel for a run: the Windows directory from the options (or
// $VANTREL_WINDIR, or the XDG config directory), the instance lock.
void Init();
// Whether another instance of the module holds the instance lock.  The first
// call tries to take it.
bool AnotherInstanceRuns();
// For tests (in a forked child): forgets the answer, as a new process would.
void ForgetInstanceLockForTests();

// The module definition as `vantrel --module-info` prints it: name,
// description, heap and stack sizes, and the exports with their ordinals.
std::string ModuleInfoText();

}  // namespace vt::kernel

#include "platform/win16.h"

namespace vt::kernel {
// The module's instance handle, which WinMain receives (non-zero).
HINSTANCE ModuleInstance();
}  // namespace vt::kernel
