// The one screen surface, as the hosts see it: its size and format, its
// pixels as 0x00RRGGBB, the rectangles changed since the last present, and
// PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/region.h"

namespace vt::gdi {

// Creates (or re-creates) the screen: depth 8 is the palette device with the
// 20 static colours at 0..9 and 246..255, depth 32 true colour.  False for an
// unsupported depth or size.
bool InitScreen(int cx, int cy, int depth);
void ShutdownScreen();
int ScreenWidth();
int ScreenHeight();
int ScreenDepth();

// The screen's pixels in `rc` (clipped to the screen) as 0x00RRGGBB, rows top
// down, `dstStride` pixels apart.  The palette device maps through the system
// palette.
void ReadScreenRgb(const IntRect& rc, uint32_t* dst, int dstStride);

// Lets the screen's pixels live in memory the host owns (its window's
// surface, 0x00RRGGBB rows `stride` bytes apart), so that presenting needs no
// copy: the picture so far is copied there, and drawing goes there until
// DetachScreenPixels copies it back.  True colour only; false otherwise.  The
// memory must outlive the attachment.
bool AttachScreenPixels(void* pixels, size_t stride);
void DetachScreenPixels();
// The memory the screen is attached to, or null.
const void* ScreenPixelsAttachedTo();

// What changed on the screen since the last take, for a host that keeps
// what it showed (a window's shadow, a recording's last frame):
//
//   1. apply `moves` in their order: each rectangle `rect` takes the pixels
//      shown at (x - dx, y - dy), as a copy that reads all of its source
//      before writing (a server-side copy does so).  A move's source lies
//      on the screen and was not written by an earlier move of the list,
//      so the moves may also be made one after another on the server;
//   2. read every pixel of `changed` from the screen (ReadScreenRgb or the
//      attached pixels): only those may differ from what the moves left.
//
// Pixels outside both are unchanged.  A move may cover pixels that are in
// `changed` too (what was drawn over the moved picture); `changed` never
// needs to be compared where a move alone made the picture.  The moves are
// the GDI's own knowledge (a band copied again at an offset one pixel on),
// never guessed from the pixels.  A change of the system palette changes
// the whole screen.
struct ScreenMove {
    IntRect rect;  // the destination
    int dx = 0, dy = 0;
};
struct ScreenDamage {
    std::vector<ScreenMove> moves;
    Region changed;
    bool Empty() const { return moves.empty() && changed.Empty(); }
    // Everything that may differ: `changed` and the moves' rectangles.
    Region Touched() const;
};
ScreenDamage TakeScreenChanges();
// The same for a host that redraws what may differ without moving: the
// moves' rectangles are included in the region.
Region TakeScreenDamage();

// PNG of 0x00RRGGBB pixels, put in place whole (a failure leaves the file
// that was there); false with errno when it cannot be written.
bool WritePngRgb(const std::string& path, int cx, int cy, const uint32_t* pixels, int stride);
// PNG of the whole screen.
bool WriteScreenPng(const std::string& path);

// Diagnostics for tests: GDI objects alive now (stock objects excluded), and
// how many times something was drawn onto the screen surface (blits, fills,
// text, pixels).
size_t LiveObjectCount();
uint64_t ScreenDrawCount();

// The free share of the GDI handle table, 0..100, for USER's
// GetFreeSystemResources.
int FreeGdiPercent();

}  // namespace vt::gdi
