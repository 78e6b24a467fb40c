// The mirrors' state (mirror.h), shared by the files that keep it
// (mirror.cpp), check it (mirror_check.cpp) and derive the screen's moves
// from it (mirror_moves.cpp).  Not for use outside the GDI.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/mirror.h"
#include "platform/gdi/surface.h"

namespace vt::gdi::mirror_detail {

struct Mirror {
    uint64_t dst = 0, src = 0;
    Surface* dstSurface = nullptr;  // both live as long as the mirror
    const Surface* srcSurface = nullptr;
    int offX = 0, offY = 0;
    int cx = 0, cy = 0;  // the destination's size
    size_t words = 0;    // bit words a row
    std::vector<uint64_t> known;  // bit c of row y: chunk c of row y equals the source
    int knownTop = 0, knownBottom = 0;  // the rows any known chunk is in
    // Of the known chunks, those whose copy is deferred: the destination's
    // pixels there are stale until settled.  Empty until a copy is deferred.
    std::vector<uint64_t> pending;
    size_t pendingCount = 0;
    int pendingTop = 0, pendingBottom = 0;  // the rows any pending chunk is in
    uint64_t lastUse = 0;

    uint64_t* Row(int y) { return known.data() + size_t(y) * words; }
    uint64_t* PendingRow(int y) { return pending.data() + size_t(y) * words; }
};

constexpr size_t kMaxMirrors = 8;

struct Mirrors {
    std::vector<Mirror> list;
    uint64_t clock = 0;
    bool enabled = true;
};
// Never destroyed: surfaces held by other statics report their end during
// the program's exit.
Mirrors& TheMirrors();

inline size_t BytesOf(const Surface& s) { return s.format == Format::Rgb32 ? 4 : 1; }

// The bits of chunks [c0, c1) that fall in word w.
inline uint64_t WordMask(int w, int c0, int c1) {
    const int lo = std::max(c0 - w * 64, 0), hi = std::min(c1 - w * 64, 64);
    if (hi <= lo) return 0;
    return (~uint64_t(0) >> (64 - (hi - lo))) << lo;
}

// Set bits of a word, inline: without the POPCNT instruction the builtin
// is a library call, and these counts run for every row a write meets.
inline size_t CountBits(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return size_t((v * 0x0101010101010101ull) >> 56);
}

constexpr int kMaxWords = (32767 / kMirrorChunk) / 64 + 1;  // bit words a row at most

// The boxes of `clip` within `rc`.
template <class F>
void ForEachBox(const IntRect& rc, const Region& clip, F&& f) {
    for (const pixman_box32_t& box : clip.Boxes()) {
        const IntRect b{std::max(rc.left, box.x1), std::max(rc.top, box.y1), std::min(rc.right, box.x2),
                        std::min(rc.bottom, box.y2)};
        if (!b.Empty()) f(b);
    }
}

// Sets or clears chunks [c0, c1) in rows [y0, y1).
void SetChunks(Mirror& m, int y0, int y1, int c0, int c1, bool on);
// The chunks a box covers whole; the last chunk of a row ends at the
// surface's edge.
bool WholeChunks(const Mirror& m, const IntRect& b, int& c0, int& c1);
// The mirror of `dst` from `src`, or null.
Mirror* FindMirror(uint64_t dst, uint64_t src);
// A new mirror of `dst` from `src` at that offset, knowing nothing; the
// least recently used goes first when there are as many as kept.  Other
// mirrors' addresses may change.
Mirror& AddMirror(Surface& dst, const Surface& src, int offX, int offY);
// Whether a copy is pending into surface `id`.
bool HasDeferredInto(uint64_t id);
// Of a copy onto `dst` from `src` (source pixel (x + offX, y + offY) to
// (x, y)) that wrote `wrote`, the parts that are `dst`'s earlier pixels
// moved (mirror.h), called before the copy's writes are noted; and, after,
// the mirrors of `dst` from the surfaces `src` holds copies of, composed
// (mirror_moves.cpp).
void FindMoved(const Surface& dst, const Surface& src, int offX, int offY, const IntRect* wrote, size_t n,
               std::vector<MovedPart>& out);
void NoteComposed(Surface& dst, const Surface& src, int offX, int offY, const IntRect* wrote, size_t n);
// The self-check after a copy through `m` (mirror_check.cpp); and of what
// `m` knows of the chunks `area` touches alone.
void SelfCheck(const Mirror& m, const IntRect& rc, const Region& clip);
void CheckKnown(const Mirror& m, IntRect area);

}  // namespace vt::gdi::mirror_detail
