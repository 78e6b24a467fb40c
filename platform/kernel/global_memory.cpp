#include "platform/kernel/global_memory.h"

#include <memory>
#include <vector>

#include "platform/base/faults.h"
#include "platform/kernel/diag.h"

namespace vt::kernel {
namespace {

// Windows 3.1 refuses a single block above 16 MB less 64 KB on a 386; we
// refuse the same, which also keeps a wild size from exhausting the host.
constexpr DWORD kMaxBlock = 0x00FF0000;

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    DWORD size = 0;
    unsigned locks = 0;
};

// Handle h names slot h - 1; a freed slot is reused.  Handles are even and
// non-zero as Windows' are, so a stray small integer rarely names a block.
std::vector<std::unique_ptr<Block>>& Table() {
    static std::vector<std::unique_ptr<Block>> table;
    return table;
}

Block* Find(HGLOBAL h) {
    if (h == 0 || (h & 1) != 0) return nullptr;
    size_t slot = (h >> 1) - 1;
    auto& t = Table();
    return slot < t.size() ? t[slot].get() : nullptr;
}

}  // namespace

HGLOBAL AllocBlock(UINT flags, DWORD size) {
    (void)flags;  // every block is moveable here and always zero-filled
    if (size > kMaxBlock) return 0;
    auto block = std::make_unique<Block>();
    // Zero-filled whether or not GMEM_ZEROINIT was asked: deterministic runs.
    block->bytes.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
    if (!block->bytes) return 0;
    block->size = size;
    auto& t = Table();
    size_t slot = 0;
    while (slot < t.size() && t[slot]) ++slot;
    if (slot >= 0x7FFE) return 0;  // the handle space is full
    if (slot == t.size()) t.emplace_back();
    t[slot] = std::move(block);
    return static_cast<HGLOBAL>((slot + 1) << 1);
}

void* LockBlock(HGLOBAL h) {
    Block* b = Find(h);
    if (!b) return nullptr;
    ++b->locks;
    return b->bytes.get();
}

bool UnlockBlock(HGLOBAL h) {
    Block* b = Find(h);
    if (!b || b->locks == 0) return false;
    --b->locks;
    return true;
}

bool FreeBlock(HGLOBAL h) {
    Block* b = Find(h);
    if (!b || b->locks != 0) return false;
    Table()[(h >> 1) - 1].reset();
    return true;
}

DWORD BlockSize(HGLOBAL h) {
    Block* b = Find(h);
    return b ? b->size : 0;
}

bool IsBlock(HGLOBAL h) { return Find(h) != nullptr; }

unsigned BlockLockCount(HGLOBAL h) {
    Block* b = Find(h);
    return b ? b->locks : 0;
}

size_t LiveGlobalBlocks() {
    size_t n = 0;
    for (const auto& b : Table()) n += b ? 1 : 0;
    return n;
}

}  // namespace vt::kernel

HGLOBAL WINAPI GlobalAlloc(UINT fuAlloc, DWORD cbAlloc) {
    VT_FAULT("GlobalAlloc", 0);
    return vt::kernel::AllocBlock(fuAlloc, cbAlloc);
}

void FAR* WINAPI GlobalLock(HGLOBAL hglb) {
    VT_FAULT("GlobalLock", nullptr);
    return vt::kernel::LockBlock(hglb);
}

// TRUE while the block stays locked, FALSE once its lock count reaches zero
// (or for a block that was not locked), as Windows reports it.
BOOL WINAPI GlobalUnlock(HGLOBAL hglb) {
    VT_FAULT("GlobalUnlock", FALSE);
    if (!vt::kernel::UnlockBlock(hglb)) return FALSE;
    return vt::kernel::BlockLockCount(hglb) != 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hglb) {
    VT_FAULT("GlobalFree", hglb);
    return vt::kernel::FreeBlock(hglb) ? 0 : hglb;
}

DWORD WINAPI GlobalSize(HGLOBAL hglb) {
    VT_FAULT("GlobalSize", 0);
    return vt::kernel::BlockSize(hglb);
}
