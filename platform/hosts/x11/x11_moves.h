// The moves the GDI reports (gdi::ScreenMove: a scrolling band) are made on
// the server instead of sent: a CopyArea of the window onto itself, the
// same move in the shadow, and then the ordinary comparison of what the
// damage says changed.  Only where the view is the screen at a whole scale:
// a stretched view could not move its pixels whole.
//
// What a copy could not read (parts of the window covered or off the
// screen) comes back as GraphicsExpose and is drawn again from the shadow;
// since later copies carry what such a part held further, an exposure is
// widened by every copy made after it (CopyLog).  While the window is known
// to be wholly visible (VisibilityNotify, when the host selects it) copies go
// without exposures; when it turns out covered, the whole window is drawn
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gdi/region.h"

// The hot pixel loops are built for AVX2 too, picked at load time where the
// processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VT_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VT_PIXEL_LOOP
#endif

namespace vt::host::x11 {

struct Box {
    int x0, y0, x1, y1;
};

// The shadow (what the window shows) and the screen's own pixels (null on a
// palette screen, which is read out row by row), both sx x sy.
struct Pixels {
    uint32_t* shadow;
    const uint32_t* screen;
    int sx, sy;
    uint32_t* Row(int y) const { return shadow + static_cast<size_t>(y) * sx; }
};

// The part of `r` whose pixels moved by (mx, my) have a source on a screen
// of sx x sy; where the source would lie off the screen the old pixels stay.
Box MovedPart(const Box& r, int mx, int my, int sx, int sy);
// The shadow's pixels of the part `d` moved by (mx, my).
void MoveShadow(const Pixels& px, const Box& d, int mx, int my);

// The window's copies of the last presents.
class CopyLog {
public:
    // A copy by (dx, dy) window pixels, the request `sequence`, made by
    // present number `present`.
    void Add(uint32_t sequence, int dx, int dy, uint64_t present);
    // Forgets the copies too old for an exposure still to come before `present`.
    void Age(uint64_t present);
    // What `area` held when the server reported it (after the request
    // `sequence`; with `all`, at an unknown moment) was carried on by every
    // copy made after the report: the area grown by each of their moves,
    // within winW x winH.  When copies that may be later were already
    // forgotten, the whole window.
    Box Widened(const Box& area, uint32_t sequence, bool all, int winW, int winH) const;

private:
    struct Copy {
        uint32_t sequence;  // the window's CopyArea
        int dx, dy;         // in window pixels
        uint64_t present;   // the present that made it
    };
    std::deque<Copy> copies_;
    bool dropped_ = false;  // older copies were forgotten
};

}  // namespace vt::host::x11
