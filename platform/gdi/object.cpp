#include "platform/gdi/object.h"

#include <cassert>
#include <vector>

#include "platform/gdi/screen.h"

namespace vt::gdi {
namespace {

// 4095 usable slots (slot 0 is never handed out) and 4 generation bits.
constexpr unsigned kSlotBits = 12;
constexpr unsigned kSlots = 1u << kSlotBits;
constexpr unsigned kSlotMask = kSlots - 1;

struct Slot {
    std::unique_ptr<GdiObject> obj;
    uint8_t generation = 0;
};

struct Table {
    Slot slots[kSlots];
    unsigned next = 1;   // allocation cursor: slots are reused round robin
    size_t used = 0;
    size_t live = 0;     // non-stock objects
};

// Initialised before anything runs, so that a handle's lookup, at every
// Win16 call, needs no test of whether the table exists yet.
constinit Table theTable;

Table& TheTable() { return theTable; }

HGDIOBJ MakeHandle(unsigned slot, uint8_t gen) { return HGDIOBJ((unsigned(gen & 0xF) << kSlotBits) | slot); }

}  // namespace

HGDIOBJ AddObject(std::unique_ptr<GdiObject> obj, bool stock) {
    Table& t = TheTable();
    if (!obj || t.used + 1 >= kSlots) return 0;
    // Round robin keeps a freed handle unused for as long as possible.
    for (unsigned tries = 0; tries < kSlots; ++tries) {
        unsigned s = t.next;
        t.next = (t.next + 1) & kSlotMask;
        if (t.next == 0) t.next = 1;
        if (s == 0 || t.slots[s].obj) continue;
        Slot& slot = t.slots[s];
        slot.generation = uint8_t((slot.generation + 1) & 0xF);
        obj->stock = stock;
        obj->handle = MakeHandle(s, slot.generation);
        slot.obj = std::move(obj);
        ++t.used;
        if (!stock) ++t.live;
        return slot.obj->handle;
    }
    return 0;
}

GdiObject* LookupObject(HGDIOBJ h) {
    Table& t = TheTable();
    unsigned s = h & kSlotMask;
    if (h == 0 || s == 0) return nullptr;
    Slot& slot = t.slots[s];
    if (!slot.obj || slot.obj->handle != h) return nullptr;
    return slot.obj.get();
}

void RemoveObject(HGDIOBJ h) {
    Table& t = TheTable();
    GdiObject* o = LookupObject(h);
    if (!o) return;
    if (!o->stock) --t.live;
    --t.used;
    // Move out first so a destructor that looks the table up sees the slot free.
    std::unique_ptr<GdiObject> dead = std::move(t.slots[h & kSlotMask].obj);
}

int FreeGdiPercentInner() {
    const Table& t = TheTable();
    size_t capacity = kSlots - 1;
    return int((capacity - t.used) * 100 / capacity);
}

size_t LiveObjectCount() { return TheTable().live; }
int FreeGdiPercent() { return FreeGdiPercentInner(); }

}  // namespace vt::gdi
