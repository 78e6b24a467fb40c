#include "platform/gdi/rop.h"

#include <cstring>

namespace vt::gdi {
namespace {

inline uint64_t Load(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Sum of the minterms the truth table selects, on 64-bit words.
inline uint64_t EvalWord(const uint64_t sel[8], uint64_t p, uint64_t s, uint64_t d) {
    uint64_t r = 0;
    for (int m = 0; m < 8; ++m) {
        uint64_t pm = (m & 4) ? p : ~p;
        uint64_t sm = (m & 2) ? s : ~s;
        uint64_t dm = (m & 1) ? d : ~d;
        r |= sel[m] & pm & sm & dm;
    }
    return r;
}

}  // namespace

// Both row functions are built for AVX2 as well as the baseline, chosen at
// run time, so that the byte loops use the machine's widest vectors (on
// x86-64; elsewhere, WebAssembly included, once for the target).
#if defined(__x86_64__)
#define VT_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VT_ROW_CLONES
#endif
VT_ROW_CLONES
void RopRowGeneric(uint8_t rop3, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    uint64_t sel[8];
    for (int m = 0; m < 8; ++m) sel[m] = ((rop3 >> m) & 1) ? ~uint64_t(0) : 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t pv = p ? Load(p + i) : 0, sv = s ? Load(s + i) : 0;
        Store(d + i, EvalWord(sel, pv, sv, Load(d + i)));
    }
    for (; i < n; ++i) {
        uint64_t pv = p ? p[i] : 0, sv = s ? s[i] : 0;
        d[i] = uint8_t(EvalWord(sel, pv, sv, d[i]));
    }
}

bool RopHasFastPath(uint8_t rop3) {
    switch (rop3) {
    case 0xCC: case 0x88: case 0xEE: case 0x00: case 0xFF: case 0xF0: case 0x0A: case 0xA0:
        return true;
    default:
        return false;
    }
}

// Plain loops over bytes: at -O3 GCC turns each into vector code.
VT_ROW_CLONES
void RopRow(uint8_t rop3, uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict p,
            size_t n) {
    switch (rop3) {
    case 0xCC:  // SRCCOPY
        std::memcpy(d, s, n);
        return;
    case 0x88:  // SRCAND
        for (size_t i = 0; i < n; ++i) d[i] &= s[i];
        return;
    case 0xEE:  // SRCPAINT
        for (size_t i = 0; i < n; ++i) d[i] |= s[i];
        return;
    case 0x00:  // BLACKNESS
        std::memset(d, 0, n);
        return;
    case 0xFF:  // WHITENESS
        std::memset(d, 0xFF, n);
        return;
    case 0xF0:  // PATCOPY
        std::memcpy(d, p, n);
        return;
    case 0x0A:  // destination AND NOT pattern
        for (size_t i = 0; i < n; ++i) d[i] &= uint8_t(~p[i]);
        return;
    case 0xA0:  // destination AND pattern
        for (size_t i = 0; i < n; ++i) d[i] &= p[i];
        return;
    default:
        RopRowGeneric(rop3, d, s, p, n);
    }
}

// Rows combined a machine word at a time (the vectoriser widens the word
// loop), so that short rows end in one or two word operations instead of a
// run of byte stores that the next blit's wide loads would stall on.
inline void AndRow(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
    size_t w = n / 8;
    for (size_t i = 0; i < w; ++i) Store(d + 8 * i, Load(d + 8 * i) & Load(s + 8 * i));
    for (size_t i = w * 8; i < n; ++i) d[i] &= s[i];
}
inline void OrRow(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
    size_t w = n / 8;
    for (size_t i = 0; i < w; ++i) Store(d + 8 * i, Load(d + 8 * i) | Load(s + 8 * i));
    for (size_t i = w * 8; i < n; ++i) d[i] |= s[i];
}

inline void MaskRow(uint8_t* __restrict d, const uint8_t* __restrict m, const uint8_t* __restrict s, size_t n) {
    size_t w = n / 8;
    for (size_t i = 0; i < w; ++i) Store(d + 8 * i, (Load(d + 8 * i) & Load(m + 8 * i)) | Load(s + 8 * i));
    for (size_t i = w * 8; i < n; ++i) d[i] = uint8_t((d[i] & m[i]) | s[i]);
}

VT_ROW_CLONES
void MaskRect(uint8_t* d, size_t dstride, const uint8_t* m, size_t mstride, const uint8_t* s, size_t sstride,
              size_t n, int rows) {
    for (int y = 0; y < rows; ++y, d += dstride, m += mstride, s += sstride) MaskRow(d, m, s, n);
}

VT_ROW_CLONES
void RopRect(uint8_t rop3, uint8_t* d, size_t dstride, const uint8_t* s, size_t sstride, size_t n, int rows) {
    switch (rop3) {
    case 0xCC:
        for (int y = 0; y < rows; ++y, d += dstride, s += sstride) std::memcpy(d, s, n);
        return;
    case 0x88:
        for (int y = 0; y < rows; ++y, d += dstride, s += sstride) AndRow(d, s, n);
        return;
    case 0xEE:
        for (int y = 0; y < rows; ++y, d += dstride, s += sstride) OrRow(d, s, n);
        return;
    default:
        for (int y = 0; y < rows; ++y, d += dstride, s += sstride) RopRow(rop3, d, s, nullptr, n);
    }
}

}  // namespace vt::gdi
