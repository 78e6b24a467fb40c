#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/mirror_state.h"

namespace vt::gdi::mirror_detail {
namespace {

// The self-check (see mirror.h).  A failure describes what it found and
// aborts: the state is wrong, and every later copy could spread it.
[[noreturn]] void CheckFailed(const Mirror& m, const char* what, int y, int c) {
    std::fprintf(stderr,
                 "mirror self-check: %s (surface %llu from %llu at offset %d,%d, row %d, chunk %d)\n", what,
                 static_cast<unsigned long long>(m.dst), static_cast<unsigned long long>(m.src), m.offX, m.offY, y,
                 c);
    std::abort();
}

bool Bit(const uint64_t* row, int c) { return (row[c >> 6] >> (c & 63)) & 1; }

// The bookkeeping of `m`, whole: no bit past the row's chunks, no known
// chunk outside the known rows, every pending chunk known, counted and
// within the pending rows.
size_t CheckBits(const Mirror& m) {
    const int chunks = (m.cx + kMirrorChunk - 1) / kMirrorChunk;
    size_t pending = 0;
    for (int y = 0; y < m.cy; ++y) {
        const uint64_t* k = m.known.data() + size_t(y) * m.words;
        const uint64_t* p = m.pending.empty() ? nullptr : m.pending.data() + size_t(y) * m.words;
        for (size_t w = 0; w < m.words; ++w) {
            const int c = int(w) * 64;
            if ((k[w] & ~WordMask(int(w), 0, chunks)) != 0) CheckFailed(m, "a known bit past the row's end", y, c);
            if (k[w] && (y < m.knownTop || y >= m.knownBottom)) CheckFailed(m, "a known chunk outside the known rows", y, c);
            if (!p) continue;
            if ((p[w] & ~k[w]) != 0) CheckFailed(m, "a pending chunk not known", y, c);
            if (p[w] && (y < m.pendingTop || y >= m.pendingBottom))
                CheckFailed(m, "a pending chunk outside the pending rows", y, c);
            pending += CountBits(p[w]);
        }
    }
    if (pending != m.pendingCount) CheckFailed(m, "pending chunks miscounted", -1, -1);
    return pending;
}

// The pixels [x0, x1) of row y of `s` as they really are, into `out`: from
// the source of a copy still pending into it, or from `s` itself; a piece
// of a chunk at a time.  `into` are the mirrors with copies pending into `s`.
void TruePixels(const Surface& s, const Mirror* const* into, int n, int x0, int x1, int y, uint8_t* out) {
    const size_t bpp = BytesOf(s);
    for (int x = x0; x < x1;) {
        const int c = x / kMirrorChunk, end = std::min((c + 1) * kMirrorChunk, x1);
        const uint8_t* from = s.Row(y) + size_t(x) * bpp;
        for (int i = 0; i < n; ++i) {
            const Mirror& h = *into[i];
            if (y >= h.pendingTop && y < h.pendingBottom && Bit(h.pending.data() + size_t(y) * h.words, c)) {
                from = h.srcSurface->Row(y + h.offY) + size_t(x + h.offX) * bpp;
                break;
            }
        }
        std::memcpy(out + size_t(x - x0) * bpp, from, size_t(end - x) * bpp);
        x = end;
    }
}

// The mirrors with copies pending into surface `id`.
int PendingInto(uint64_t id, const Mirror** into) {
    int n = 0;
    for (const Mirror& h : TheMirrors().list)
        if (h.dst == id && h.pendingCount) into[n++] = &h;
    return n;
}

// What `m` believes of the chunks that `area` (destination coordinates)
// touches, held against the pixels: a known chunk that is not pending holds
// the source's pixels.
}  // namespace

void CheckKnown(const Mirror& m, IntRect area) {
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, m.cx), std::min(area.bottom, m.cy)};
    if (area.Empty()) return;
    const size_t bpp = BytesOf(*m.dstSurface);
    // Pixels are compared in place where no copy is pending into either
    // surface, the usual case, and otherwise as they really are (TruePixels).
    const Mirror* intoDst[kMaxMirrors];
    const Mirror* intoSrc[kMaxMirrors];
    const int nDst = PendingInto(m.dst, intoDst), nSrc = PendingInto(m.src, intoSrc);
    uint8_t a[kMirrorChunk * 4], b[kMirrorChunk * 4];
    for (int y = area.top; y < area.bottom; ++y) {
        const uint64_t* k = m.known.data() + size_t(y) * m.words;
        const uint64_t* p = m.pending.empty() ? nullptr : m.pending.data() + size_t(y) * m.words;
        for (int c = area.left / kMirrorChunk; c * kMirrorChunk < area.right; ++c) {
            if (!Bit(k, c) || (p && Bit(p, c))) continue;
            const int x0 = c * kMirrorChunk, x1 = std::min(x0 + kMirrorChunk, m.cx);
            const uint8_t* d = m.dstSurface->Row(y) + size_t(x0) * bpp;
            const uint8_t* o = m.srcSurface->Row(y + m.offY) + size_t(x0 + m.offX) * bpp;
            if (nDst) {
                TruePixels(*m.dstSurface, intoDst, nDst, x0, x1, y, a);
                d = a;
            }
            if (nSrc) {
                TruePixels(*m.srcSurface, intoSrc, nSrc, x0 + m.offX, x1 + m.offX, y + m.offY, b);
                o = b;
            }
            const bool same = std::memcmp(d, o, size_t(x1 - x0) * bpp) == 0;
            if (!same) CheckFailed(m, "a known chunk differs from the source", y, c);
        }
    }
}

// After a copy through `m` of `rc` within `clip`: every mirror's
// bookkeeping, the chunks the copy covered whole known, and those it
// touched holding what `m` believes of them.
void SelfCheck(const Mirror& m, const IntRect& rc, const Region& clip) {
    size_t pending = 0;
    for (const Mirror& o : TheMirrors().list) pending += CheckBits(o);
    if (pending != detail::pendingChunks) CheckFailed(m, "pending chunks miscounted in all", -1, -1);
    ForEachBox(rc, clip, [&](const IntRect& b) {
        int c0, c1;
        if (WholeChunks(m, b, c0, c1))
            for (int y = b.top; y < b.bottom; ++y)
                for (int c = c0; c < c1; ++c)
                    if (!Bit(m.known.data() + size_t(y) * m.words, c))
                        CheckFailed(m, "a chunk copied whole is not known", y, c);
        CheckKnown(m, b);
    });
}

}  // namespace vt::gdi::mirror_detail
