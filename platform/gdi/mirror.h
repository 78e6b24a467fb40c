// Mirrors: what GDI knows about one surface holding a copy of another.
//
// Win16 programs redraw unchanged things every frame: a scene copies a still
// band of scenery into its back buffer, then the back buffer to the screen
// through a region that includes the band.  A mirror records, for a
// destination surface, a source surface and the offset of a plain copy
// between them, which parts of the destination are known to equal the source
// at that offset.  A later copy with the same source and offset writes only
// the rest, and every other write to either surface takes its area out of
// what is known.  On the screen this also keeps the damage, and so what the
// host presents, to what actually changed.
//
// What is known is kept per row in chunks of kMirrorChunk pixels, a bit for
// each: a chunk is known only when all of it is, so the bookkeeping is a few
// word operations per row, never a region operation.  A few mirrors are kept;
// the least recently used goes.
//
// A copy between memory bitmaps may also be deferred: its whole chunks are
// marked pending instead of copied.  The scene's band moves every second
// frame and is copied into the back buffer only to be copied on to the
// screen; deferred, the screen copy reads the band from the strip itself and
// the back buffer's copy never happens.  Pending chunks are settled (copied
// for real) before anything else reads or writes them, before their source
// changes or ends, and when their mirror goes; a copy whose source holds
// pending chunks reads through them and is not deferred itself, so pending
// copies never chain.  A strip of repeated tiles, the usual source, is read
// for the screen copy from its first two periods only, so that reading it
// costs cache, not memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/region.h"

namespace vt::gdi {

struct Surface;

constexpr int kMirrorChunk = 32;

// Part of a copy's writes whose pixels are the destination's own pixels of
// before the copy, moved by (dx, dy): each pixel (x, y) of `parts` equals
// the pixel (x - dx, y - dy) as it was.  `parts` lie within `box`, within
// rectangle number `wrote` of what the copy wrote; `rest` is the rest of
// that rectangle.
struct MovedPart {
    IntRect box;
    int dx = 0, dy = 0;
    size_t wrote = 0;
    std::vector<IntRect> parts, rest;
};

// A plain copy (same format, 8 or 32 bits a pixel) of `rc` within `clip`
// (destination coordinates) from `src`, whose pixel (x + offX, y + offY)
// lands on (x, y); `src` is a surface other than `dst`, wholly covering the
// source rectangle.  Writes only what `dst` does not already hold from that
// copy and appends what it wrote to `wrote`, rows with the same spans merged.
// With `mayDefer`, whole chunks may be left pending (see above).
//
// With `moved` (a copy onto the screen), the parts of what it wrote that
// show the destination's earlier pixels moved are appended there.  They are
// found from what the mirrors know: the screen's pixels known to equal a
// third surface at one offset (its mirror from that surface, composed from
// the copy's source and what the source is known to hold) that the copy
// now shows at another offset are those pixels moved.  A scrolling band
// copied through a back buffer is found so, without looking at a pixel.
void MirrorCopy(Surface& dst, const Surface& src, int offX, int offY, const IntRect& rc, const Region& clip,
                std::vector<IntRect>& wrote, bool mayDefer, std::vector<MovedPart>* moved = nullptr);

namespace detail {
extern size_t pendingChunks;
extern bool selfCheck;  // see MirrorSelfCheck
extern bool maskHeld;  // see SettleHeldMask
}
// Whether any copy is pending at all, or a mask blit held: a test before
// every settle.
inline bool AnyDeferred() { return detail::pendingChunks != 0 || detail::maskHeld; }
// The raster engine may hold a sprite's mask blit (SRCAND) until the image
// blit (SRCPAINT) that follows it, to do both in one pass (blit.cpp).  Before
// anything else reads or writes the held blit's destination, or writes its
// source, or either ends, it is performed: SettleSurface and ForgetSurface
// call this for surface `id`, and FlushHeldMask performs it whatever it
// involves.
void SettleHeldMask(uint64_t id, bool write);
void FlushHeldMask();
// Settles the pending chunks of surface `id` in `area` before something
// other than a mirror copy reads it or (`write`) changes it; a write also
// settles the copies pending from that area, and one that `overwrites` all
// of `area` without reading it drops the chunks it covers whole.
// Surface::PrepareRead and PrepareWrite call it.
void SettleSurface(uint64_t id, const IntRect& area, bool write, bool overwrites = false);

// A write to `area` of the surface `id` (surface coordinates), and the end
// of a surface; both called by Surface itself.
void NoteSurfaceWritten(uint64_t id, const IntRect& area);
void ForgetSurface(uint64_t id);

// Mirrors alive now; and a switch that makes every copy write all it covers,
// so that tests can compare the two ways.  Switching drops every mirror.
size_t MirrorCount();
bool MirrorsEnabled();
void EnableMirrors(bool on);
// A self-check after every mirror copy, as a region library checks its
// regions: every mirror's bits are consistent, and the chunks the copy
// touched that are known equal the source (read through pending copies).
// A failure prints what it found and aborts.  On in the sanitizer build
// (VT_MIRROR_SELF_CHECK); tests may switch it; returns the previous state.
bool MirrorSelfCheck(bool on);

}  // namespace vt::gdi
