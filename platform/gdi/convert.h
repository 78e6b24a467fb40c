// Row conversions between the surface formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/surface.h"

namespace vt::gdi {

// n monochrome pixels from `row` starting at pixel x, packed from bit 7 of
// out[0]; the unused low bits of the last byte are zero.
void ExtractBits(const uint8_t* row, int x, int n, uint8_t* out);
// The reverse: n packed pixels written at pixel x, the neighbours kept.
void InsertBits(uint8_t* row, int x, int n, const uint8_t* in);

// Monochrome pixels (bits from `row` at x) to colour: 0 bits take c0, 1 bits c1.
void MonoToIndex8(const uint8_t* row, int x, int n, uint8_t c0, uint8_t c1, uint8_t* out);
void MonoToRgb32(const uint8_t* row, int x, int n, uint32_t c0, uint32_t c1, uint32_t* out);
// Colour to monochrome: pixels equal to `bk` become 1, the rest 0 (packed).
void Index8ToMono(const uint8_t* in, int n, uint8_t bk, uint8_t* out);
void Rgb32ToMono(const uint32_t* in, int n, uint32_t bk, uint8_t* out);

// The whole of a monochrome surface in a colour format, cached on it.
const Surface& ExpandedMono(Surface& mono, Format f, uint32_t c0, uint32_t c1);

}  // namespace vt::gdi
