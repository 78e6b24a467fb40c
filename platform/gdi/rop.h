// Ternary raster operations on rows of pixel bytes.  A ROP3 code is the truth
// table of the result over the pattern (P = 0xF0), source (S = 0xCC) and
// destination (D = 0xAA) bits: bit (4p + 2s + d) is the result for those
// input bits.  Since the operation is bitwise, it applies to the bytes of any
// pixel format alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::gdi {

// SRCCOPY's index: the result is the source.
constexpr uint8_t kRopSrcCopy = 0xCC;
// SRCAND and SRCPAINT, the two halves of a sprite drawn through its mask.
constexpr uint8_t kRopSrcAnd = 0x88;
constexpr uint8_t kRopSrcPaint = 0xEE;
// BLACKNESS: every bit 0.
constexpr uint8_t kRopBlackness = 0x00;
constexpr uint8_t kRopWhiteness = 0xFF;

inline uint8_t Rop3Index(uint32_t rop) { return uint8_t(rop >> 16); }
inline bool RopUsesSource(uint8_t r) { return ((r >> 2) ^ r) & 0x33; }
inline bool RopUsesPattern(uint8_t r) { return ((r >> 4) ^ r) & 0x0F; }
inline bool RopUsesDest(uint8_t r) { return ((r >> 1) ^ r) & 0x55; }

// The generic path: the truth table evaluated per machine word over
// n bytes.  s and p may be null when the operation does not use them.
void RopRowGeneric(uint8_t rop3, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);

// The fast path when there is one for rop3 (SRCCOPY, SRCAND, SRCPAINT,
// BLACKNESS, WHITENESS, PATCOPY, 0x0A0329, 0xA000C9), else the generic path.
void RopRow(uint8_t rop3, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);
bool RopHasFastPath(uint8_t rop3);

// A rectangle of rows without a pattern: `rows` rows of n bytes, the
// destination and source rows `dstride` and `sstride` bytes apart.  The
// choice of path is made once for the whole rectangle.
void RopRect(uint8_t rop3, uint8_t* d, size_t dstride, const uint8_t* s, size_t sstride, size_t n, int rows);

// SRCAND with `m` then SRCPAINT with `s` in one pass: d = (d & m) | s.
void MaskRect(uint8_t* d, size_t dstride, const uint8_t* m, size_t mstride, const uint8_t* s, size_t sstride,
              size_t n, int rows);

// One pixel-byte evaluation of the truth table (the definition the others
// are tested against).
inline uint8_t RopByte(uint8_t rop3, uint8_t p, uint8_t s, uint8_t d) {
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit) {
        int idx = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        r = uint8_t(r | (((rop3 >> idx) & 1) << bit));
    }
    return r;
}

}  // namespace vt::gdi
