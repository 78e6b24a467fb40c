// Global memory: moveable blocks behind small handles, with lock counts.
#pragma once

#include <cstdint>

#include "platform/win16.h"

namespace vt::kernel {

// The inner operations behind GlobalAlloc and friends, for the platform's own
// use (LoadResource keeps resource copies here too).
HGLOBAL AllocBlock(UINT flags, DWORD size);
void* LockBlock(HGLOBAL h);
bool UnlockBlock(HGLOBAL h);      // false when the block was not locked
bool FreeBlock(HGLOBAL h);        // false for a bad or locked handle
DWORD BlockSize(HGLOBAL h);       // 0 for a bad handle
bool IsBlock(HGLOBAL h);
unsigned BlockLockCount(HGLOBAL h);

}  // namespace vt::kernel
