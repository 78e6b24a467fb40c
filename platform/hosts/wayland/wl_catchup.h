// How the screen's changes reach a surface's wl_shm buffers.  The
// compositor reads a buffer until it releases it, so the buffers take
// turns, and each falls behind while another is shown.  What came since the
// last commit is kept as the GDI gave it: its moves in order, and the region
// to read from the screen after them (carried along by each later move, so
// a move never spreads pixels that are still to be read).  The buffer taken
// for the next commit first copies from the buffer committed last what it
// misses of that one, then makes the moves within itself (rows in the order
// that reads each before it is written) and reads only the rest from the
// screen, enlarged a whole number of times, writing only what differs from
// what the buffer holds: the other buffers fall behind by that and the moved
// rectangles only.  Where no move reads what an earlier one wrote (the
// moves of one present), the moved pixels come straight from the buffer
// committed last, at their offset, instead of being copied and then moved.
//
// The screen must hold what it held at the last Add when Bring reads it: a
// buffer is brought up to date only between the present that took the
// changes and the program's next drawing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/gdi/screen.h"

namespace vt::host::wl {

struct CanvasCounts {
    uint64_t damagedPixels = 0;  // screen pixels in the boxes presented
    uint64_t sentPixels = 0;     // buffer pixels read from the screen
    uint64_t movedPixels = 0;    // buffer pixels moved within a buffer
    uint64_t copiedPixels = 0;   // buffer pixels copied from the last buffer
    uint64_t moves = 0;          // moves made in buffers
    uint64_t boxes = 0;          // damage_buffer boxes sent
    uint64_t commits = 0;
    uint64_t buffers = 0;        // buffers made
};

// One buffer's pixels: `w` x `h` XRGB8888, rows `w` apart.
struct BufferImage {
    uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    bool whole = true;    // never written: all of it is read from the screen
    gdi::Region behind;   // screen pixels where it differs from the buffer brought up to date last
};

class Catchup {
public:
    explicit Catchup(CanvasCounts* counts = nullptr) : counts_(counts) {}

    // Buffers of `w` x `h` pixels that show the screen `scale` times enlarged
    // at their top-left corner; without `moves`, a move's rectangle is read
    // from the screen as changed.  Forgets the buffers: each is read whole
    // when it is next brought up to date.
    void Reset(int w, int h, int scale, bool moves);
    // What a present took from the screen.
    void Add(const gdi::ScreenDamage& damage);
    // Whether anything may differ from the buffer brought up to date last.
    bool Empty() const { return touched_.Empty(); }
    // Brings `b`, one of `all` (the surface's buffers), up to the screen,
    // and starts the next commit's changes; the others fall behind by what
    // changed.
    void Bring(BufferImage& b, std::span<BufferImage* const> all);
    // Screen pixels where the buffer just brought up to date may differ from
    // the one before, the boxes to damage: the moves' rectangles and the
    // changed region as the GDI gave them.  (Damage cut down to what really
    // differs costs a compositor more: more and smaller boxes.)
    const gdi::Region& Damage() const { return damage_; }

private:
    gdi::IntRect Visible() const;
    void Read(BufferImage& b, const gdi::Region& area, gdi::Region* changed);
    void CopyFrom(BufferImage& b, const BufferImage& from, const gdi::Region& area);
    void Move(BufferImage& b, const BufferImage& from, const gdi::ScreenMove& m);

    CanvasCounts* counts_;
    int w_ = 0, h_ = 0, k_ = 1;
    bool moves_ = true;
    std::vector<gdi::ScreenMove> pending_;  // clipped to what the buffers show, in order
    bool fromLast_ = true;                  // no move reads an earlier one's rectangle
    gdi::Region read_;                      // to read from the screen after the moves
    gdi::Region touched_;                   // the moves' rectangles and the changed region
    gdi::Region damage_;
    gdi::Region differs_;  // where the buffer brought up to date really differs from the one before
    std::vector<gdi::IntRect> rects_;
    const BufferImage* last_ = nullptr;
    std::vector<uint32_t> rows_;  // screen rows being read
};

}  // namespace vt::host::wl
