// The one raster engine behind BitBlt, PatBlt, StretchBlt and the fills.
#pragma once

#include <cstdint>

#include "platform/gdi/region.h"
#include "platform/win16.h"

namespace vt::gdi {

class DC;
class Brush;
struct Surface;

// Which way to read a source: pixels of `surface` at dst + (offX, offY).
struct SourceRef {
    Surface* surface = nullptr;
    DC* dc = nullptr;  // whose background colour decides colour-to-monochrome
    int offX = 0, offY = 0;
};

// Applies rop3 to `rc` (surface coordinates) of dst's target, clipped by the
// DC's clip, with dst's brush (or `brush` when given) as the pattern.
// False when the operation needs a source or surface that is missing.
bool BltCore(DC& dst, IntRect rc, const SourceRef* src, uint8_t rop3, Brush* brush = nullptr);

// BitBlt and PatBlt in logical coordinates.
bool BitBltInner(DC& dst, int x, int y, int cx, int cy, DC* src, int sx, int sy, uint32_t rop);
bool StretchBltInner(DC& dst, int x, int y, int cx, int cy, DC* src, int sx, int sy, int scx, int scy,
                     uint32_t rop);
// Fills a logical rectangle with a brush (FillRect and friends).
bool FillLogicalRect(DC& dc, int l, int t, int r, int b, Brush* brush, uint8_t rop3);

// The DCs of a blit entry point: the destination, and the source when the
// raster operation reads one.  False for a bad handle.
bool LookupBlitDCs(HDC hdcDest, HDC hdcSrc, DWORD dwRop, DC*& dst, DC*& src);

// Records a drawing into dst's target: version bump and screen damage.
void NoteDrawn(DC& dst, const IntRect& area);
// Counts one drawing operation on the screen (once per call, however many
// rectangles of its clip it touched).
void NoteDrawCall(DC& dst, bool drew);

}  // namespace vt::gdi
