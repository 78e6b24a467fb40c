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
    auto combine = [mode](uint32_t a, uint32_t b) {
        return mode == BLACKONWHITE ? (a & b) : mode == WHITEONBLACK ? (a | b) : a;
    };
    const uint32_t start = mode == WHITEONBLACK ? 0u : ~0u;

    // Per destination column, the source columns it gathers (clamped to the bitmap).
    const int tw = tmp->cx;
    std::vector<int> c0(static_cast<size_t>(tw)), c1(static_cast<size_t>(tw));
    for (int j = 0; j < tw; ++j) {
        int f, l;
        SourceSpan(area.left - drc.left + j, cx, scx, mirrorX, f, l);
        if (mode == COLORONCOLOR) l = f + 1;
        c0[size_t(j)] = std::clamp(sx0 + f, 0, ss.cx - 1);
        c1[size_t(j)] = std::clamp(sx0 + l, c0[size_t(j)] + 1, ss.cx);
    }
    std::vector<uint32_t> acc(static_cast<size_t>(tw));
    for (int ty = 0; ty < tmp->cy; ++ty) {
        int f, l;
        SourceSpan(area.top - drc.top + ty, cy, scy, mirrorY, f, l);
        if (mode == COLORONCOLOR) l = f + 1;
        int r0 = std::clamp(sy0 + f, 0, ss.cy - 1), r1 = std::clamp(sy0 + l, r0 + 1, ss.cy);
        std::fill(acc.begin(), acc.end(), start);
        for (int r = r0; r < r1; ++r) {
            const uint8_t* row = ss.Row(r);
            for (int j = 0; j < tw; ++j) {
                uint32_t v = ReadPixel(ss, row, c0[size_t(j)]);
                for (int c = c0[size_t(j)] + 1; c < c1[size_t(j)]; ++c) v = combine(v, ReadPixel(ss, row, c));
                acc[size_t(j)] = combine(acc[size_t(j)], v);
            }
        }
        uint8_t* out = tmp->Row(ty);
        for (int j = 0; j < tw; ++j) WritePixel(*tmp, out, j, acc[size_t(j)]);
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
