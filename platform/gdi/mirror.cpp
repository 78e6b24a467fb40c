#include "platform/gdi/mirror.h"

#include <algorithm>
#include <utility>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/mirror_state.h"

namespace vt::gdi {

using namespace mirror_detail;

size_t detail::pendingChunks = 0;
#ifdef VT_MIRROR_SELF_CHECK
bool detail::selfCheck = true;
#else
bool detail::selfCheck = false;
#endif

// Never destroyed: surfaces held by other statics report their end during
// the program's exit.
Mirrors& mirror_detail::TheMirrors() {
    static Mirrors* m = new Mirrors;
    return *m;
}

namespace {

// Only wide runs are deferred: a narrow one (what a sprite uncovered) is
// usually drawn over again right away, and settling it first would copy it
// twice.
constexpr int kMinDeferredRun = 8;


// The masks of chunks [c0, c1) for words w0 .. w0 + n - 1, made once for the
// rows of a rectangle.
inline int WordMasks(int c0, int c1, uint64_t* masks) {
    const int w0 = c0 >> 6, n = ((c1 - 1) >> 6) - w0 + 1;
    for (int i = 0; i < n; ++i) masks[i] = WordMask(w0 + i, c0, c1);
    return n;
}

// Calls f(e0, e1) for each run [e0, e1) of chunks within [c0, c1) that are
// not known, a word at a time: a row wholly known costs a test a word.
template <class F>
void ForEachUnknownRun(const uint64_t* known, int wBase, int c0, int c1, F&& f) {
    int c = c0;
    while (c < c1) {
        const int w = c >> 6;
        const uint64_t todo = ~known[w - wBase] & WordMask(w, c, c1);
        if (!todo) {
            c = (w + 1) * 64;
            continue;
        }
        const int start = w * 64 + __builtin_ctzll(todo);
        int end = start;
        for (;;) {
            const int we = end >> 6;
            const uint64_t stop = known[we - wBase] & WordMask(we, end, c1);
            if (stop) {
                end = we * 64 + __builtin_ctzll(stop);
                break;
            }
            end = (we + 1) * 64;
            if (end >= c1) {
                end = c1;
                break;
            }
        }
        f(start, end);
        c = end;
    }
}

}  // namespace

// Sets or clears chunks [c0, c1) in rows [y0, y1).
void mirror_detail::SetChunks(Mirror& m, int y0, int y1, int c0, int c1, bool on) {
    if (on) {
        if (m.knownTop == m.knownBottom) m.knownTop = y0, m.knownBottom = y1;
        m.knownTop = std::min(m.knownTop, y0);
        m.knownBottom = std::max(m.knownBottom, y1);
    } else {
        // Rows without a known chunk have nothing to forget.
        y0 = std::max(y0, m.knownTop);
        y1 = std::min(y1, m.knownBottom);
        if (y0 >= y1) return;
    }
    if (m.words == 1) {
        // One word a row (a surface within 2048 pixels): the rows' words are
        // contiguous, a loop the compiler makes wide.
        const uint64_t mask = WordMask(0, c0, c1);
        uint64_t* p = m.Row(y0);
        const int n = y1 - y0;
        if (on)
            for (int i = 0; i < n; ++i) p[i] |= mask;
        else
            for (int i = 0; i < n; ++i) p[i] &= ~mask;
        return;
    }
    for (int w = c0 >> 6; w <= (c1 - 1) >> 6; ++w) {
        const uint64_t mask = WordMask(w, c0, c1);
        uint64_t* p = m.Row(y0) + w;
        if (on)
            for (int y = y0; y < y1; ++y, p += m.words) *p |= mask;
        else
            for (int y = y0; y < y1; ++y, p += m.words) *p &= ~mask;
    }
}

namespace {

void SetPending(Mirror& m, int y0, int y1, int c0, int c1) {
    if (m.pending.empty()) m.pending.assign(m.known.size(), 0);
    if (!m.pendingCount) {
        m.pendingTop = y0;
        m.pendingBottom = y1;
    }
    m.pendingTop = std::min(m.pendingTop, y0);
    m.pendingBottom = std::max(m.pendingBottom, y1);
    for (int w = c0 >> 6; w <= (c1 - 1) >> 6; ++w) {
        const uint64_t mask = WordMask(w, c0, c1);
        uint64_t* p = m.PendingRow(y0) + w;
        for (int y = y0; y < y1; ++y, p += m.words) {
            const size_t added = CountBits(mask & ~*p);
            *p |= mask;
            m.pendingCount += added;
            detail::pendingChunks += added;
        }
    }
}

// Performs the deferred copies of `m` within `r` (destination coordinates)
// when `copy`, or only drops them (their chunks are about to be overwritten
// whole).
void SettlePending(Mirror& m, IntRect r, bool copy) {
    if (!m.pendingCount) return;
    r = {std::max(r.left, 0), std::max(r.top, m.pendingTop), std::min(r.right, m.cx),
         std::min(r.bottom, m.pendingBottom)};
    if (r.Empty()) return;
    const int c0 = r.left / kMirrorChunk, c1 = (r.right + kMirrorChunk - 1) / kMirrorChunk;
    const size_t bpp = BytesOf(*m.dstSurface);
    uint64_t masks[kMaxWords];
    const int w0 = c0 >> 6, nw = WordMasks(c0, c1, masks);
    for (int y = r.top; y < r.bottom && m.pendingCount; ++y) {
        uint64_t* p = m.PendingRow(y) + w0;
        if (nw == 1) {
            // The usual case (a screen within 2048 pixels): rows with nothing
            // pending in the span cost a test each.
            const uint64_t mk = masks[0];
            while (!(*p & mk)) {
                if (++y == r.bottom) return;
                p += m.words;
            }
        }
        for (int i = 0; i < nw; ++i) {
            uint64_t bits = p[i] & masks[i];
            if (!bits) continue;
            p[i] &= ~bits;
            const size_t n = CountBits(bits);
            m.pendingCount -= n;
            detail::pendingChunks -= n;
            if (!copy) continue;
            // Each run of pending chunks is one copy.
            const int wc = (w0 + i) * 64;
            while (bits) {
                const int first = __builtin_ctzll(bits);
                const uint64_t from = bits >> first;
                const int last = first + (~from ? __builtin_ctzll(~from) : 64);
                bits = last >= 64 ? 0 : bits & (~uint64_t(0) << last);
                const int x0 = (wc + first) * kMirrorChunk, x1 = std::min((wc + last) * kMirrorChunk, m.cx);
                std::memcpy(m.dstSurface->Row(y) + size_t(x0) * bpp,
                            m.srcSurface->Row(y + m.offY) + size_t(x0 + m.offX) * bpp, size_t(x1 - x0) * bpp);
            }
        }
    }
}

IntRect Everywhere(const Mirror& m) { return {0, 0, m.cx, m.cy}; }

// Forgets the chunks that `r` (destination coordinates) touches; a deferred
// copy there is dropped with them, as the chunks are being overwritten.
void Unknow(Mirror& m, IntRect r) {
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, m.cx), std::min(r.bottom, m.cy)};
    if (r.Empty()) return;
    SettlePending(m, r, false);
    SetChunks(m, r.top, r.bottom, r.left / kMirrorChunk, (r.right + kMirrorChunk - 1) / kMirrorChunk, false);
}

}  // namespace

// The chunks a box covers whole; the last chunk of a row ends at the
// surface's edge.
bool mirror_detail::WholeChunks(const Mirror& m, const IntRect& b, int& c0, int& c1) {
    c0 = (b.left + kMirrorChunk - 1) / kMirrorChunk;
    c1 = b.right == m.cx ? (m.cx + kMirrorChunk - 1) / kMirrorChunk : b.right / kMirrorChunk;
    return c0 < c1;
}

namespace {

// Drops the pending chunks that `b` covers whole: a write is about to
// replace all of them.
void DropCoveredPending(Mirror& m, const IntRect& b) {
    int c0, c1;
    if (WholeChunks(m, b, c0, c1))
        SettlePending(m, {c0 * kMirrorChunk, b.top, std::min(c1 * kMirrorChunk, m.cx), b.bottom}, false);
}

// An area of the source in destination coordinates.
IntRect FromSource(const Mirror& m, const IntRect& a) {
    return {a.left - m.offX, a.top - m.offY, a.right - m.offX, a.bottom - m.offY};
}

// A new offset: what was deferred at the old one happens now, except where
// the coming copy overwrites whole chunks anyway.
void Rebase(Mirror& m, int offX, int offY, const IntRect& rc, const Region& clip) {
    if (m.pendingCount) {
        ForEachBox(rc, clip, [&](const IntRect& b) { DropCoveredPending(m, b); });
        SettlePending(m, Everywhere(m), true);
    }
    std::fill(m.known.begin(), m.known.end(), 0);
    m.knownTop = m.knownBottom = 0;
    m.offX = offX;
    m.offY = offY;
}

Mirror& MirrorFor(Surface& dst, const Surface& src, int offX, int offY, const IntRect& rc, const Region& clip) {
    Mirror* m = FindMirror(dst.id, src.id);
    if (!m)
        m = &AddMirror(dst, src, offX, offY);
    else if (m->offX != offX || m->offY != offY)
        Rebase(*m, offX, offY, rc, clip);
    m->lastUse = ++TheMirrors().clock;
    return *m;
}

}  // namespace

Mirror* mirror_detail::FindMirror(uint64_t dst, uint64_t src) {
    for (Mirror& m : TheMirrors().list)
        if (m.dst == dst && m.src == src) return &m;
    return nullptr;
}

Mirror& mirror_detail::AddMirror(Surface& dst, const Surface& src, int offX, int offY) {
    Mirrors& all = TheMirrors();
    if (all.list.size() == kMaxMirrors) {
        auto old = std::min_element(all.list.begin(), all.list.end(),
                                    [](const Mirror& a, const Mirror& b) { return a.lastUse < b.lastUse; });
        SettlePending(*old, Everywhere(*old), true);
        all.list.erase(old);
    }
    Mirror& m = all.list.emplace_back();
    m.dst = dst.id;
    m.src = src.id;
    m.dstSurface = &dst;
    m.srcSurface = &src;
    m.cx = dst.cx;
    m.cy = dst.cy;
    m.words = size_t((dst.cx + kMirrorChunk * 64 - 1) / (kMirrorChunk * 64));
    m.known.assign(m.words * size_t(dst.cy), 0);
    m.offX = offX;
    m.offY = offY;
    m.lastUse = ++all.clock;
    return m;
}

namespace {

// A write to `area` of surface `id`, for every mirror but `skip`.
void NoteWritten(uint64_t id, const IntRect& area, const Mirror* skip) {
    if (area.Empty()) return;
    for (Mirror& m : TheMirrors().list) {
        if (&m == skip) continue;
        if (m.dst == id) Unknow(m, area);
        if (m.src == id) Unknow(m, FromSource(m, area));
    }
}

// Settles, before `s` is read (or written) in `area`, what is deferred into
// it (and, for a write, what is deferred from it), but for `skip`.  A write
// that `overwrites` all of `area` without reading it needs only the chunks
// it covers in part.
void Settle(uint64_t id, const IntRect& area, bool write, const Mirror* skip, bool overwrites = false) {
    if (!AnyDeferred() || area.Empty()) return;
    for (Mirror& m : TheMirrors().list) {
        if (&m == skip || !m.pendingCount) continue;
        if (m.dst == id && overwrites) DropCoveredPending(m, area);
        if (m.dst == id) SettlePending(m, area, true);
        if (write && m.src == id) SettlePending(m, FromSource(m, area), true);
    }
}

}  // namespace

bool mirror_detail::HasDeferredInto(uint64_t id) {
    if (!AnyDeferred()) return false;
    for (const Mirror& m : TheMirrors().list)
        if (m.dst == id && m.pendingCount) return true;
    return false;
}

namespace {

// Of the mirrors deferring into a surface, the one whose copy chunk c of
// row y is pending in, or null when that chunk holds its own pixels.
Mirror* Holder(Mirror* const* into, int n, int y, int c) {
    for (int i = 0; i < n; ++i)
        if (y >= into[i]->pendingTop && y < into[i]->pendingBottom &&
            (into[i]->PendingRow(y)[c >> 6] & (uint64_t(1) << (c & 63))))
            return into[i];
    return nullptr;
}

// The first chunk from c on, before c1, whose pending bit differs from `set`.
int RunEnd(const uint64_t* bits, int c, int c1, bool set) {
    while (c < c1) {
        const int w = c >> 6;
        const uint64_t ends = (set ? ~bits[w] : bits[w]) & WordMask(w, c, c1);
        if (ends) return w * 64 + __builtin_ctzll(ends);
        c = (w + 1) * 64;
    }
    return c1;
}

// A tiled strip, the usual source of a deferred copy, repeats itself along
// its rows.  Read from its first two periods, a long copy's source stays in
// the cache, where reading the whole width would stream it from memory.
// Periods shorter than this are not looked for: their pieces would be too
// short to copy well.
constexpr size_t kMinPeriodBytes = 512;

// The smallest period of the n pixels at `row`, by the prefix function:
// linear whatever the row holds, where trying each period in turn costs the
// square of the width on a row that differs only at its end.
int SmallestPeriod(const uint8_t* row, int n, size_t bpp) {
    auto px = [&](int i) {
        uint32_t v = 0;
        std::memcpy(&v, row + size_t(i) * bpp, bpp);
        return v;
    };
    std::vector<int> border(size_t(n), 0);  // of each prefix, its longest proper border
    for (int i = 1, k = 0; i < n; ++i) {
        while (k > 0 && px(i) != px(k)) k = border[size_t(k - 1)];
        if (px(i) == px(k)) ++k;
        border[size_t(i)] = k;
    }
    return n - border[size_t(n - 1)];
}

// The period of `s` (see Surface::period), found again after any change: the
// first row gives the candidate, every row confirms it.  Every period of at
// most half a row is a multiple of its smallest one, so the candidate is the
// least multiple of that of at least kMinPeriodBytes.
int PeriodOf(const Surface& s) {
    if (s.periodVersion == s.version) return s.period;
    s.periodVersion = s.version;
    s.period = 0;
    if (s.cx < 2) return 0;
    const size_t bpp = BytesOf(s);
    const int pMin = int((kMinPeriodBytes + bpp - 1) / bpp);
    const int p0 = SmallestPeriod(s.Row(0), s.cx, bpp);
    const int p = (pMin + p0 - 1) / p0 * p0;
    if (2 * p > s.cx) return 0;
    for (int y = 1; y < s.cy; ++y)
        if (std::memcmp(s.Row(y), s.Row(y) + size_t(p) * bpp, size_t(s.cx - p) * bpp) != 0) return 0;
    s.period = p;
    return p;
}

// Copies `n` bytes of row `sy` of `s` from pixel `sx` to `d`: in pieces of
// one period read from the first two when the surface repeats itself and
// the copy is long enough for that to pay.
void CopyFromRow(uint8_t* d, const Surface& s, int sy, int sx, size_t n) {
    const size_t bpp = BytesOf(s);
    const uint8_t* row = s.Row(sy);
    const size_t piece = n < 4 * kMinPeriodBytes ? 0 : size_t(PeriodOf(s)) * bpp;
    if (!piece || n <= piece) {
        std::memcpy(d, row + size_t(sx) * bpp, n);
        return;
    }
    // Pixel x equals pixel x mod period, so each piece of one period starts
    // at the same place within the first period.
    const uint8_t* from = row + (size_t(sx) * bpp) % piece;
    for (size_t done = 0; done < n;) {
        const size_t len = std::min(piece, n - done);
        std::memcpy(d + done, from, len);
        done += len;
    }
}

// Copies pixels [x0, x1) of rows [y0, y1) from `src` (pixel (x + offX,
// y + offY)) into `dst`, reading what `src` holds only as a deferred copy
// from that copy's source: each run of chunks with one holder is one memcpy.
void CopyPixels(Surface& dst, const Surface& src, int offX, int offY, int x0, int x1, int y0, int y1) {
    const size_t bpp = BytesOf(dst);
    const size_t n = size_t(x1 - x0) * bpp;
    Mirror* into[kMaxMirrors];
    int nInto = 0;
    if (AnyDeferred())
        for (Mirror& m : TheMirrors().list)
            if (m.dst == src.id && m.pendingCount && y0 + offY < m.pendingBottom && y1 + offY > m.pendingTop)
                into[nInto++] = &m;
    if (!nInto) {
        if (n == dst.stride && n == src.stride)  // whole rows of both: one block
            std::memcpy(dst.Row(y0), src.Row(y0 + offY), n * size_t(y1 - y0));
        else
            for (int y = y0; y < y1; ++y)
                std::memcpy(dst.Row(y) + size_t(x0) * bpp, src.Row(y + offY) + size_t(x0 + offX) * bpp, n);
        return;
    }
    const int sx0 = x0 + offX, sx1 = x1 + offX, c1 = (sx1 - 1) / kMirrorChunk + 1;
    uint64_t masks[kMaxWords];
    const int w0 = (sx0 / kMirrorChunk) >> 6, nw = WordMasks(sx0 / kMirrorChunk, c1, masks);
    for (int y = y0; y < y1; ++y) {
        const int sy = y + offY;
        if (nInto == 1) {
            // The usual rows: none of the span is pending, or all of it is
            // pending from the one copy; either is a single memcpy.
            const Mirror& h = *into[0];
            uint64_t any = 0, all = ~uint64_t(0);
            if (sy >= h.pendingTop && sy < h.pendingBottom) {
                const uint64_t* p = h.pending.data() + size_t(sy) * h.words + w0;
                for (int i = 0; i < nw; ++i) {
                    const uint64_t b = p[i] & masks[i];
                    any |= b;
                    all &= b == masks[i] ? ~uint64_t(0) : 0;
                }
            } else {
                all = 0;
            }
            if (!any || all) {
                if (!any)
                    std::memcpy(dst.Row(y) + size_t(x0) * bpp, src.Row(sy) + size_t(sx0) * bpp, n);
                else
                    CopyFromRow(dst.Row(y) + size_t(x0) * bpp, *h.srcSurface, sy + h.offY, sx0 + h.offX, n);
                continue;
            }
            if (nw == 1) {
                // A row partly pending, within one word: its runs of pending
                // and settled chunks found from the word's bits.
                uint8_t* to = dst.Row(y);
                const uint8_t* own = src.Row(sy);
                const int wc = w0 * 64;
                for (int sx = sx0; sx < sx1;) {
                    const int b = sx / kMirrorChunk - wc;
                    const bool pending = (any >> b) & 1;
                    const uint64_t rest = (pending ? ~any : any) & masks[0] & (~uint64_t(0) << b);
                    const int end = rest ? std::min((wc + __builtin_ctzll(rest)) * kMirrorChunk, sx1) : sx1;
                    if (pending)
                        CopyFromRow(to + size_t(sx - offX) * bpp, *h.srcSurface, sy + h.offY, sx + h.offX,
                                    size_t(end - sx) * bpp);
                    else
                        std::memcpy(to + size_t(sx - offX) * bpp, own + size_t(sx) * bpp, size_t(end - sx) * bpp);
                    sx = end;
                }
                continue;
            }
        }
        for (int sx = sx0; sx < sx1;) {
            const int c = sx / kMirrorChunk;
            const Mirror* from = Holder(into, nInto, sy, c);
            int ce = c + 1;
            if (nInto == 1) {  // the usual case: runs found a word at a time
                if (sy >= into[0]->pendingTop && sy < into[0]->pendingBottom)
                    ce = RunEnd(into[0]->PendingRow(sy), c + 1, c1, from != nullptr);
                else
                    ce = c1;
            } else {
                while (ce < c1 && Holder(into, nInto, sy, ce) == from) ++ce;
            }
            const int end = std::min(ce * kMirrorChunk, sx1);
            const uint8_t* p = from ? from->srcSurface->Row(sy + from->offY) + size_t(sx + from->offX) * bpp
                                    : src.Row(sy) + size_t(sx) * bpp;
            std::memcpy(dst.Row(y) + size_t(sx - offX) * bpp, p, size_t(end - sx) * bpp);
            sx = end;
        }
    }
}

}  // namespace

void MirrorCopy(Surface& dst, const Surface& src, int offX, int offY, const IntRect& rc, const Region& clip,
                std::vector<IntRect>& wrote, bool mayDefer, std::vector<MovedPart>* moved) {
    assert(dst.format == src.format && dst.format != Format::Mono && dst.id != src.id);
    // What other copies deferred into the destination, or from it, must be
    // in place before anything of it changes; a source that holds deferred
    // copies itself is read through them, and is never deferred from, so
    // that a deferred copy never reads stale pixels.
    Mirror& m = MirrorFor(dst, src, offX, offY, rc, clip);
    Settle(dst.id, rc, true, &m);
    const bool defer = mayDefer && !HasDeferredInto(src.id);
    const size_t first = wrote.size();
    uint64_t group[kMaxWords], row[kMaxWords];
    ForEachBox(rc, clip, [&](const IntRect& b) {
        const int c0 = b.left / kMirrorChunk, c1 = (b.right - 1) / kMirrorChunk + 1;
        const int w0 = c0 >> 6, nw = ((c1 - 1) >> 6) - w0 + 1;
        int whole0 = 0, whole1 = 0;
        const bool anyWhole = defer && WholeChunks(m, b, whole0, whole1);
        // Rows whose knowledge within the box is the same have the same
        // spans to write: they are copied, and reported, as one rectangle.
        auto flush = [&](int y0, int y1) {
            ForEachUnknownRun(group, w0, c0, c1, [&](int e0, int e1) {
                const int x0 = std::max(b.left, e0 * kMirrorChunk), x1 = std::min(b.right, e1 * kMirrorChunk);
                wrote.push_back({x0, y0, x1, y1});
                // Whole chunks of a deferring copy are only marked; the
                // pixels of partial ones are copied now.
                const int d0 = anyWhole ? std::max(e0, whole0) : 0, d1 = anyWhole ? std::min(e1, whole1) : 0;
                if (d1 - d0 < kMinDeferredRun) {
                    CopyPixels(dst, src, offX, offY, x0, x1, y0, y1);
                    return;
                }
                const int px0 = d0 * kMirrorChunk, px1 = std::min(d1 * kMirrorChunk, m.cx);
                if (x0 < px0) CopyPixels(dst, src, offX, offY, x0, px0, y0, y1);
                if (px1 < x1) CopyPixels(dst, src, offX, offY, px1, x1, y0, y1);
                SetPending(m, y0, y1, d0, d1);
            });
        };
        uint64_t mask[kMaxWords];
        for (int i = 0; i < nw; ++i) mask[i] = WordMask(w0 + i, c0, c1);
        int groupTop = b.top;
        if (nw == 1) {  // the usual case (a box within 2048 pixels of chunks): a word a row
            const uint64_t* known = m.Row(b.top) + w0;
            const uint64_t mk = mask[0];
            uint64_t g = *known & mk;
            for (int y = b.top + 1; y < b.bottom; ++y) {
                known += m.words;
                const uint64_t r = *known & mk;
                if (r == g) continue;
                group[0] = g;
                flush(groupTop, y);
                g = r;
                groupTop = y;
            }
            group[0] = g;
            flush(groupTop, b.bottom);
            return;
        }
        for (int y = b.top; y < b.bottom; ++y) {
            const uint64_t* known = m.Row(y) + w0;
            bool same = y > b.top;
            for (int i = 0; i < nw; ++i) {
                row[i] = known[i] & mask[i];
                same = same && row[i] == group[i];
            }
            if (same) continue;
            if (y > b.top) flush(groupTop, y);
            std::copy(row, row + nw, group);
            groupTop = y;
        }
        flush(groupTop, b.bottom);
    });
    // What was written is news to every other mirror of the destination;
    // here the chunks the copy covered whole become known.
    if (wrote.size() > first) ++dst.version;
    if (moved && wrote.size() > first) FindMoved(dst, src, offX, offY, wrote.data() + first, wrote.size() - first, *moved);
    // The screen copy writes a hundred rectangles; most often no other
    // mirror involves its destination, and then none of them is news.
    bool others = false;
    for (const Mirror& o : TheMirrors().list) others = others || (&o != &m && (o.dst == dst.id || o.src == dst.id));
    for (size_t i = first; i < wrote.size(); ++i) {
        if (!dst.zeroed.empty()) dst.ForgetZeroed(wrote[i]);
        if (others) NoteWritten(dst.id, wrote[i], &m);
    }
    ForEachBox(rc, clip, [&](const IntRect& b) {
        int c0, c1;
        if (WholeChunks(m, b, c0, c1)) SetChunks(m, b.top, b.bottom, c0, c1, true);
    });
    if (detail::selfCheck) SelfCheck(m, rc, clip);
    // Last: it may add a mirror, and `m` may move.
    if (moved && wrote.size() > first) NoteComposed(dst, src, offX, offY, wrote.data() + first, wrote.size() - first);
}

void NoteSurfaceWritten(uint64_t id, const IntRect& area) { NoteWritten(id, area, nullptr); }

void SettleSurface(uint64_t id, const IntRect& area, bool write, bool overwrites) {
    if (detail::maskHeld) SettleHeldMask(id, write);
    Settle(id, area, write, nullptr, overwrites);
}

void ForgetSurface(uint64_t id) {
    if (detail::maskHeld) SettleHeldMask(id, true);
    Mirrors& all = TheMirrors();
    // Copies deferred from a surface that ends happen while its pixels last;
    // those deferred into it are only dropped (and uncounted).
    for (Mirror& m : all.list) {
        if (m.src == id) SettlePending(m, Everywhere(m), true);
        if (m.dst == id) SettlePending(m, Everywhere(m), false);
    }
    std::erase_if(all.list, [id](const Mirror& m) { return m.dst == id || m.src == id; });
}

size_t MirrorCount() { return TheMirrors().list.size(); }
bool MirrorsEnabled() { return TheMirrors().enabled; }
bool MirrorSelfCheck(bool on) { return std::exchange(detail::selfCheck, on); }
void EnableMirrors(bool on) {
    FlushHeldMask();
    for (Mirror& m : TheMirrors().list) SettlePending(m, Everywhere(m), true);
    TheMirrors().enabled = on;
    TheMirrors().list.clear();
}

}  // namespace vt::gdi
