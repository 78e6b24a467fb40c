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
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/region.h"

namespace vt::gdi {

struct Surface;

constexpr int kMirrorChunk = 32;

// A plain copy (same format, 8 or 32 bits a pixel) of `rc` within `clip`
// (destination coordinates) from `src`, whose pixel (x + offX, y + offY)
// lands on (x, y); `src` is a surface other than `dst`, wholly covering the
// source rectangle.  Writes only what `dst` does not already hold from that
// copy and appends what it wrote to `wrote`, rows with the same spans merged.
void MirrorCopy(Surface& dst, const Surface& src, int offX, int offY, const IntRect& rc, const Region& clip,
                std::vector<IntRect>& wrote);

// A write to `area` of the surface `id` (surface coordinates), and the end
// of a surface; both called by Surface itself.
void NoteSurfaceWritten(uint64_t id, const IntRect& area);
void ForgetSurface(uint64_t id);

// Mirrors alive now; and a switch that makes every copy write all it covers,
// so that tests can compare the two ways.  Switching drops every mirror.
size_t MirrorCount();
bool MirrorsEnabled();
void EnableMirrors(bool on);

}  // namespace vt::gdi
