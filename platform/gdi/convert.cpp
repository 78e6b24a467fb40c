#include "platform/gdi/convert.h"

#include <cstring>

namespace vt::gdi {

void ExtractBits(const uint8_t* row, int x, int n, uint8_t* out) {
    if (n <= 0) return;
    int nbytes = (n + 7) / 8;
    const uint8_t* in = row + (x >> 3);
    int sh = x & 7;
    // Bytes past the pixels asked for may lie beyond the row, so the last
    // byte's neighbour is read only when some of its bits are needed.
    int srcBytes = (sh + n + 7) / 8;
    if (sh == 0) {
        std::memcpy(out, in, size_t(nbytes));
    } else {
        for (int i = 0; i < nbytes; ++i) {
            uint8_t hi = uint8_t(in[i] << sh);
            uint8_t lo = (i + 1 < srcBytes) ? uint8_t(in[i + 1] >> (8 - sh)) : 0;
            out[i] = uint8_t(hi | lo);
        }
    }
    if (n & 7) out[nbytes - 1] &= uint8_t(0xFF << (8 - (n & 7)));
}

void InsertBits(uint8_t* row, int x, int n, const uint8_t* in) {
    if (n <= 0) return;
    int first = x >> 3, last = (x + n - 1) >> 3;
    int sh = x & 7;
    int nbytes = (n + 7) / 8;
    for (int b = first; b <= last; ++b) {
        // The bits of `in` that land in output byte b.
        int k = b - first;  // in[k] starts sh bits into byte b
        uint8_t v = k < nbytes ? uint8_t(in[k] >> sh) : 0;
        if (sh && k > 0) v = uint8_t(v | (in[k - 1] << (8 - sh)));
        int lo = b == first ? sh : 0;                              // first bit (from the left) written
        int hi = b == last ? ((x + n - 1) & 7) : 7;                // last bit written
        uint8_t mask = uint8_t((0xFF >> lo) & (0xFF << (7 - hi)));
        row[b] = uint8_t((row[b] & ~mask) | (v & mask));
    }
}

void MonoToIndex8(const uint8_t* row, int x, int n, uint8_t c0, uint8_t c1, uint8_t* out) {
    uint8_t diff = uint8_t(c0 ^ c1);
    for (int i = 0; i < n; ++i) {
        int px = x + i;
        uint8_t bit = uint8_t((row[px >> 3] >> (7 - (px & 7))) & 1);
        out[i] = uint8_t(c0 ^ (diff & uint8_t(-bit)));
    }
}

void MonoToRgb32(const uint8_t* row, int x, int n, uint32_t c0, uint32_t c1, uint32_t* out) {
    uint32_t diff = c0 ^ c1;
    for (int i = 0; i < n; ++i) {
        int px = x + i;
        uint32_t bit = (row[px >> 3] >> (7 - (px & 7))) & 1;
        out[i] = c0 ^ (diff & (0u - bit));
    }
}

void Index8ToMono(const uint8_t* in, int n, uint8_t bk, uint8_t* out) {
    int nbytes = (n + 7) / 8;
    std::memset(out, 0, size_t(nbytes));
    for (int i = 0; i < n; ++i)
        if (in[i] == bk) out[i >> 3] = uint8_t(out[i >> 3] | (0x80 >> (i & 7)));
}

void Rgb32ToMono(const uint32_t* in, int n, uint32_t bk, uint8_t* out) {
    int nbytes = (n + 7) / 8;
    std::memset(out, 0, size_t(nbytes));
    bk &= 0x00FFFFFF;
    for (int i = 0; i < n; ++i)
        if ((in[i] & 0x00FFFFFF) == bk) out[i >> 3] = uint8_t(out[i >> 3] | (0x80 >> (i & 7)));
}

const Surface& ExpandedMono(Surface& mono, Format f, uint32_t c0, uint32_t c1) {
    Surface* e = mono.expanded.get();
    if (e && e->format == f && mono.expandedVersion == mono.version && mono.expandedC0 == c0 &&
        mono.expandedC1 == c1)
        return *e;
    if (!e || e->format != f) {
        mono.expanded = Surface::Create(f, mono.cx, mono.cy);
        e = mono.expanded.get();
    } else {
        e->PrepareWriteAll();  // a blit held with the old expansion as its source happens first
    }
    for (int y = 0; y < mono.cy; ++y) {
        if (f == Format::Index8)
            MonoToIndex8(mono.Row(y), 0, mono.cx, uint8_t(c0), uint8_t(c1), e->Row(y));
        else
            MonoToRgb32(mono.Row(y), 0, mono.cx, c0, c1, reinterpret_cast<uint32_t*>(e->Row(y)));
    }
    mono.expandedC0 = c0;
    mono.expandedC1 = c1;
    mono.expandedVersion = mono.version;
    return *e;
}

}  // namespace vt::gdi
