// StretchBlt: the source is first resampled to the destination's size (in
// the source's format), then goes through the one raster engine.
#include <algorithm>
#include <vector>

#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rop.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

uint32_t ReadPixel(const Surface& s, const uint8_t* row, int x) {
    switch (s.format) {
    case Format::Mono: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case Format::Index8: return row[x];
    case Format::Rgb32: return reinterpret_cast<const uint32_t*>(row)[x];
    }
    return 0;
}

void WritePixel(Surface& s, uint8_t* row, int x, uint32_t v) {
    switch (s.format) {
    case Format::Mono:
        if (v & 1) row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
        else row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
        break;
    case Format::Index8: row[x] = uint8_t(v); break;
    case Format::Rgb32: reinterpret_cast<uint32_t*>(row)[x] = v; break;
    }
}

// The source span [first, last) that destination pixel j of n covers, for a
// source extent of sn: shrinking gathers several pixels, growing repeats one.
void SourceSpan(int j, int n, int sn, bool mirror, int& first, int& last) {
    if (mirror) j = n - 1 - j;
    first = int(int64_t(j) * sn / n);
    last = std::max(first + 1, int(int64_t(j + 1) * sn / n));
}

// How the pixels a destination pixel gathers are combined: ANDed
// (BLACKONWHITE), ORed (WHITEONBLACK), or the first one kept (COLORONCOLOR,
// which gathers one pixel only).
enum class Gather { And, Or, First };

template <Gather G>
uint32_t Combine(uint32_t a, uint32_t b) {
    if constexpr (G == Gather::And) return a & b;
    else if constexpr (G == Gather::Or) return a | b;
    else return a;
}

// Which source columns each destination column gathers, [c0, c1).
struct Columns {
    std::vector<int> c0, c1;
};

// One source row gathered into the destination row `acc` (`first`: the
// first source row, which sets it rather than combining).  `read(c)` gives
// the row's pixel c: in place for byte and 32-bit pixels, bit by bit for
// monochrome.
template <Gather G, typename Read, typename T>
void GatherRow(Read read, const Columns& cols, T* acc, int n, bool first) {
    for (int j = 0; j < n; ++j) {
        const int a = cols.c0[size_t(j)], b = cols.c1[size_t(j)];
        uint32_t v = read(a);
        for (int c = a + 1; c < b; ++c) v = Combine<G>(v, read(c));
        acc[j] = T(first ? v : Combine<G>(acc[j], v));
    }
}

// Destination row `out` of `tmp` from the source rows [r0, r1).
template <Gather G>
void ResampleRow(const Surface& ss, int r0, int r1, const Columns& cols, Surface& tmp, uint8_t* out,
                 std::vector<uint32_t>& acc) {
    const int n = tmp.cx;
    for (int r = r0; r < r1; ++r) {
        const uint8_t* row = ss.Row(r);
        const bool first = r == r0;
        switch (ss.format) {
        case Format::Index8: GatherRow<G>([row](int c) { return row[c]; }, cols, out, n, first); break;
        case Format::Rgb32: {
            const auto* px = reinterpret_cast<const uint32_t*>(row);
            GatherRow<G>([px](int c) { return px[c]; }, cols, reinterpret_cast<uint32_t*>(out), n, first);
            break;
        }
        case Format::Mono:
            GatherRow<G>([&ss, row](int c) { return ReadPixel(ss, row, c); }, cols, acc.data(), n, first);
            break;
        }
    }
    if (ss.format == Format::Mono)
        for (int j = 0; j < n; ++j) WritePixel(tmp, out, j, acc[size_t(j)]);
}

}  // namespace

bool StretchBltInner(DC& dst, int x, int y, int cx, int cy, DC* src, int sx, int sy, int scx, int scy,
                     uint32_t rop) {
    uint8_t rop3 = Rop3Index(rop);
    if (!RopUsesSource(rop3)) return BitBltInner(dst, x, y, cx, cy, nullptr, 0, 0, rop);
    if (!src || !src->Target() || !dst.Target()) return false;
    if (cx == scx && cy == scy) return BitBltInner(dst, x, y, cx, cy, src, sx, sy, rop);
    if (cx == 0 || cy == 0 || scx == 0 || scy == 0) return true;
    bool mirrorX = (cx < 0) != (scx < 0), mirrorY = (cy < 0) != (scy < 0);
    if (cx < 0) x += cx, cx = -cx;
    if (cy < 0) y += cy, cy = -cy;
    if (scx < 0) sx += scx, scx = -scx;
    if (scy < 0) sy += scy, scy = -scy;

    Surface& ss = *src->Target();
    Surface& ds = *dst.Target();
    ss.PrepareReadAll();  // the copy to the destination goes through BltCore
    IntRect drc{x + dst.originX, y + dst.originY, x + dst.originX + cx, y + dst.originY + cy};
    IntRect area = dst.EffectiveClip().Bounds();
    area = IntRect{std::max({drc.left, area.left, 0}), std::max({drc.top, area.top, 0}),
                   std::min({drc.right, area.right, ds.cx}), std::min({drc.bottom, area.bottom, ds.cy})};
    if (area.Empty()) return true;

    auto tmp = Surface::Create(ss.format, area.right - area.left, area.bottom - area.top);
    if (!tmp) return false;
    tmp->id = 0;  // a temporary: no copy from it is worth remembering
    const int sx0 = sx + src->originX, sy0 = sy + src->originY;
    const int mode = dst.st.stretchMode;

    // Per destination column, the source columns it gathers (clamped to the bitmap).
    const int tw = tmp->cx;
    Columns cols;
    cols.c0.resize(static_cast<size_t>(tw));
    cols.c1.resize(static_cast<size_t>(tw));
    for (int j = 0; j < tw; ++j) {
        int f, l;
        SourceSpan(area.left - drc.left + j, cx, scx, mirrorX, f, l);
        if (mode == COLORONCOLOR) l = f + 1;
        cols.c0[size_t(j)] = std::clamp(sx0 + f, 0, ss.cx - 1);
        cols.c1[size_t(j)] = std::clamp(sx0 + l, cols.c0[size_t(j)] + 1, ss.cx);
    }
    std::vector<uint32_t> acc(ss.format == Format::Mono ? static_cast<size_t>(tw) : 0);
    for (int ty = 0; ty < tmp->cy; ++ty) {
        int f, l;
        SourceSpan(area.top - drc.top + ty, cy, scy, mirrorY, f, l);
        if (mode == COLORONCOLOR) l = f + 1;
        int r0 = std::clamp(sy0 + f, 0, ss.cy - 1), r1 = std::clamp(sy0 + l, r0 + 1, ss.cy);
        uint8_t* out = tmp->Row(ty);
        if (mode == BLACKONWHITE) ResampleRow<Gather::And>(ss, r0, r1, cols, *tmp, out, acc);
        else if (mode == WHITEONBLACK) ResampleRow<Gather::Or>(ss, r0, r1, cols, *tmp, out, acc);
        else ResampleRow<Gather::First>(ss, r0, r1, cols, *tmp, out, acc);
    }
    SourceRef ref;
    ref.surface = tmp.get();
    ref.dc = src;
    ref.offX = -area.left;
    ref.offY = -area.top;
    return BltCore(dst, area, &ref, rop3);
}

}  // namespace vt::gdi

using namespace vt::gdi;

BOOL WINAPI StretchBlt(HDC hdcDest, INT nXOriginDest, INT nYOriginDest, INT nWidthDest, INT nHeightDest,
                       HDC hdcSrc, INT nXOriginSrc, INT nYOriginSrc, INT nWidthSrc, INT nHeightSrc,
                       DWORD dwRop) {
    VT_FAULT("StretchBlt", FALSE);
    DC *dst, *src;
    if (!LookupBlitDCs(hdcDest, hdcSrc, dwRop, dst, src)) return FALSE;
    return StretchBltInner(*dst, nXOriginDest, nYOriginDest, nWidthDest, nHeightDest, src, nXOriginSrc,
                           nYOriginSrc, nWidthSrc, nHeightSrc, dwRop)
               ? TRUE
               : FALSE;
}
