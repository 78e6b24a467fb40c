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

// Everything drawn on the screen since the last call; clears the record.  A
// change of the system palette damages the whole screen.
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
