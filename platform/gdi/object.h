// The one GDI handle table.  Every GDI object (DCs included) lives in a slot;
// a handle is the slot number with a few generation bits above it, so a stale
// handle (its slot since freed or reused) and a handle of the wrong kind are
// recognised and refused instead of reaching a dead object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win16.h"

namespace vt::gdi {

enum class Kind : uint8_t { DC, Bitmap, Brush, Pen, Font, Palette, Region };

class GdiObject {
public:
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const Kind kind;
    bool stock = false;      // never deleted, never counted
    int selections = 0;      // DCs (and their saved states) holding it
    HGDIOBJ handle = 0;
};

// Adds an object; 0 when the table is full.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> obj, bool stock = false);
GdiObject* LookupObject(HGDIOBJ h);
// Frees the slot and destroys the object.
void RemoveObject(HGDIOBJ h);

template <class T>
T* Lookup(HGDIOBJ h) {
    GdiObject* o = LookupObject(h);
    return o && o->kind == T::kKind ? static_cast<T*>(o) : nullptr;
}

// Table occupancy, for USER's free-resources figure.
int FreeGdiPercentInner();

}  // namespace vt::gdi
