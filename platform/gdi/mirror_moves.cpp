// The moves a copy onto the screen makes (mirror.h).  A scene copies a
// strip into its back buffer and the back buffer onto the screen; the
// screen's mirror from the back buffer is forgotten whenever the band is
// copied again, but what the screen holds of the strip is kept in a mirror
// of its own, composed at each screen copy from what the back buffer is
// known to hold.  When the next screen copy shows the strip at another
// offset, the screen's old pixels of the strip, moved by the difference,
// are the new ones wherever both are known.
#include <algorithm>

#include "platform/gdi/mirror_state.h"

namespace vt::gdi::mirror_detail {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// The pixels x of [x0, x1) whose pixel x + shift of row y `m` knows, as
// runs: a word of bits at a time.
void KnownRuns(const Mirror& m, int y, int shift, int x0, int x1, Spans& out) {
    out.clear();
    if (y < m.knownTop || y >= m.knownBottom) return;
    const int a = std::max(x0 + shift, 0), b = std::min(x1 + shift, m.cx);
    if (a >= b) return;
    const int c0 = a / kMirrorChunk, c1 = (b - 1) / kMirrorChunk + 1;
    const uint64_t* row = m.known.data() + size_t(y) * m.words;
    for (int c = c0; c < c1;) {
        const int w = c >> 6;
        const uint64_t bits = row[w] & WordMask(w, c, c1);
        if (!bits) {
            c = (w + 1) * 64;
            continue;
        }
        const int first = w * 64 + __builtin_ctzll(bits);
        // The run's end: the first chunk after it not known.
        int end = first;
        for (;;) {
            const int we = end >> 6;
            const uint64_t gaps = ~row[we] & WordMask(we, end, c1);
            if (gaps) {
                end = we * 64 + __builtin_ctzll(gaps);
                break;
            }
            end = (we + 1) * 64;
            if (end >= c1) {
                end = c1;
                break;
            }
        }
        const int p0 = std::max(first * kMirrorChunk, a) - shift, p1 = std::min(end * kMirrorChunk, b) - shift;
        if (!out.empty() && out.back().second == p0)
            out.back().second = p1;
        else
            out.emplace_back(p0, p1);
        c = end;
    }
}

// Whether rows y and y - 1 of `m` know the same chunks (both within the
// destination).
inline bool SameBits(const Mirror& m, int y, int above) {
    if (unsigned(y) >= unsigned(m.cy) || unsigned(above) >= unsigned(m.cy)) return false;
    const bool inY = y >= m.knownTop && y < m.knownBottom, inAbove = above >= m.knownTop && above < m.knownBottom;
    if (!inY || !inAbove) return inY == inAbove;
    const uint64_t* a = m.known.data() + size_t(y) * m.words;
    const uint64_t* b = m.known.data() + size_t(above) * m.words;
    if (m.words == 1) return *a == *b;  // the usual surface, within 2048 pixels
    for (size_t i = 0; i < m.words; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The common part of two sorted lists of runs.
void Common(const Spans& a, const Spans& b, Spans& out) {
    out.clear();
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        const int lo = std::max(a[i].first, b[j].first), hi = std::min(a[i].second, b[j].second);
        if (lo < hi) out.emplace_back(lo, hi);
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
}

// The 64 bits of a row of `m`'s bits from bit `pos` on; bits outside the
// row are 0.
uint64_t BitsAt(const uint64_t* row, size_t words, int pos) {
    auto word = [&](int w) { return w < 0 || size_t(w) >= words ? uint64_t(0) : row[w]; };
    const int w = pos >= 0 ? pos / 64 : -((-pos + 63) / 64), r = pos - w * 64;
    return r ? (word(w) >> r) | (word(w + 1) << (64 - r)) : word(w);
}

// Whether `m` knows all of pixels [x0, x1) of row y.
bool AllKnown(const Mirror& m, int x0, int x1, int y) {
    if (x0 < 0 || x1 > m.cx || y < m.knownTop || y >= m.knownBottom) return false;
    const uint64_t* row = m.known.data() + size_t(y) * m.words;
    for (int c = x0 / kMirrorChunk; c * kMirrorChunk < x1; ++c)
        if (!((row[c >> 6] >> (c & 63)) & 1)) return false;
    return true;
}

// The chunks [c0, c1) of `c`'s row y whose pixels `h` knows at (x + offX,
// y + offY), as bits of the words from c0's on.
void ComposedBits(const Mirror& c, const Mirror& h, int offX, int offY, int y, int c0, int c1, uint64_t* out) {
    const int w0 = c0 >> 6, nw = ((c1 - 1) >> 6) - w0 + 1, hy = y + offY;
    std::fill(out, out + nw, 0);
    if (hy < h.knownTop || hy >= h.knownBottom) return;
    if (offX % kMirrorChunk == 0) {
        // Chunks line up: the source's bits, shifted a word at a time.
        const uint64_t* from = h.known.data() + size_t(hy) * h.words;
        const int k = offX / kMirrorChunk, lastChunk = (c.cx - 1) / kMirrorChunk;
        for (int i = 0; i < nw; ++i) {
            const int w = w0 + i;
            uint64_t bits = BitsAt(from, h.words, w * 64 + k) & WordMask(w, c0, c1);
            // The screen's last chunk may end inside the source's chunk
            // (known then) or past the source's edge (never copied whole).
            if ((WordMask(w, lastChunk, lastChunk + 1) & bits) != 0 && c.cx + offX > h.cx)
                bits &= ~WordMask(w, lastChunk, lastChunk + 1);
            out[i] = bits;
        }
        return;
    }
    for (int ch = c0; ch < c1; ++ch)
        if (AllKnown(h, ch * kMirrorChunk + offX, std::min((ch + 1) * kMirrorChunk, c.cx) + offX, hy))
            out[(ch >> 6) - w0] |= uint64_t(1) << (ch & 63);
}

// Marks in `c` the chunks [c0, c1) of rows [y0, y1) whose pixels `h` knows
// at (x + offX, y + offY); a row whose bits in `h` are the row above's takes
// its bits.
void ComposeRows(Mirror& c, const Mirror& h, int offX, int offY, int y0, int y1, int c0, int c1) {
    uint64_t bits[kMaxWords];
    const int w0 = c0 >> 6, nw = ((c1 - 1) >> 6) - w0 + 1;
    for (int y = y0; y < y1; ++y) {
        if (y == y0 || !SameBits(h, y + offY, y + offY - 1)) ComposedBits(c, h, offX, offY, y, c0, c1, bits);
        uint64_t* row = c.known.data() + size_t(y) * c.words + w0;
        uint64_t any = 0;
        for (int i = 0; i < nw; ++i) {
            row[i] |= bits[i];
            any |= bits[i];
        }
        if (!any) continue;
        if (c.knownTop == c.knownBottom) c.knownTop = y, c.knownBottom = y + 1;
        c.knownTop = std::min(c.knownTop, y);
        c.knownBottom = std::max(c.knownBottom, y + 1);
    }
}

}  // namespace

void FindMoved(const Surface& dst, const Surface& src, int offX, int offY, const IntRect* wrote, size_t n,
               std::vector<MovedPart>& out) {
    // Scratch kept between calls: a screen copy runs this for every
    // rectangle it wrote, every frame.
    static Spans spans, prev, inH, inC;
    static std::vector<size_t> open, openRest;
    open.clear();
    openRest.clear();
    for (const Mirror& h : TheMirrors().list) {
        // What the source holds of a third surface, and what the screen held of it.
        if (h.dst != src.id || h.src == dst.id || h.knownTop == h.knownBottom) continue;
        const int ox = offX + h.offX, oy = offY + h.offY;
        const Mirror* c = FindMirror(dst.id, h.src);
        if (!c || (c->offX == ox && c->offY == oy) || c->knownTop == c->knownBottom) continue;
        // The screen's pixel p now is the third one's p + (ox, oy); before,
        // its pixel q was the third one's q + c's offset.
        const int mx = c->offX - ox, my = c->offY - oy;
        for (size_t i = 0; i < n; ++i) {
            const IntRect& w = wrote[i];
            // Only the rows where both know something can have moved.
            const int y0 = std::max({w.top, h.knownTop - offY, c->knownTop + my});
            const int y1 = std::min({w.bottom, h.knownBottom - offY, c->knownBottom + my});
            if (y0 >= y1) continue;
            MovedPart part;
            part.dx = mx;
            part.dy = my;
            part.wrote = i;
            if (w.top < y0) part.rest.push_back({w.left, w.top, w.right, y0});
            prev.clear();
            open.clear();
            for (int y = y0; y < y1; ++y) {
                // A band's rows are mostly known alike: a row whose bits
                // equal the row above's has its runs.
                if (y > y0 && SameBits(h, y + offY, y + offY - 1) && SameBits(*c, y - my, y - my - 1)) {
                    for (size_t k : open) part.parts[k].bottom = y + 1;
                    for (size_t k : openRest) part.rest[k].bottom = y + 1;
                    continue;
                }
                KnownRuns(h, y + offY, offX, w.left, w.right, inH);
                KnownRuns(*c, y - my, -mx, w.left, w.right, inC);
                Common(inH, inC, spans);
                if (y > y0 && spans == prev) {
                    for (size_t k : open) part.parts[k].bottom = y + 1;
                    for (size_t k : openRest) part.rest[k].bottom = y + 1;
                    continue;
                }
                open.clear();
                openRest.clear();
                int x = w.left;
                for (const auto& [x0, x1] : spans) {
                    open.push_back(part.parts.size());
                    part.parts.push_back({x0, y, x1, y + 1});
                    if (x < x0) {
                        openRest.push_back(part.rest.size());
                        part.rest.push_back({x, y, x0, y + 1});
                    }
                    x = x1;
                }
                if (x < w.right) {
                    openRest.push_back(part.rest.size());
                    part.rest.push_back({x, y, w.right, y + 1});
                }
                prev.swap(spans);
            }
            if (part.parts.empty()) continue;
            if (y1 < w.bottom) part.rest.push_back({w.left, y1, w.right, w.bottom});
            part.box = part.parts.front();
            for (const IntRect& r : part.parts)
                part.box = {std::min(part.box.left, r.left), std::min(part.box.top, r.top),
                            std::max(part.box.right, r.right), std::max(part.box.bottom, r.bottom)};
            out.push_back(std::move(part));
        }
    }
}

void NoteComposed(Surface& dst, const Surface& src, int offX, int offY, const IntRect* wrote, size_t n) {
    // The surfaces the source holds copies of; mirrors may be added below,
    // so they are looked up again by id.
    struct Third {
        uint64_t id;
        const Surface* surface;
        int ox, oy;
    };
    Third thirds[kMaxMirrors];
    size_t count = 0;
    for (const Mirror& h : TheMirrors().list)
        if (h.dst == src.id && h.src != dst.id && h.knownTop != h.knownBottom && count < kMaxMirrors)
            thirds[count++] = {h.src, h.srcSurface, offX + h.offX, offY + h.offY};
    for (size_t t = 0; t < count; ++t) {
        const Third& th = thirds[t];
        Mirror* c = FindMirror(dst.id, th.id);
        if (!c) {
            c = &AddMirror(dst, *th.surface, th.ox, th.oy);
        } else if (c->offX != th.ox || c->offY != th.oy) {
            if (c->pendingCount) continue;  // only copies onto the screen compose, and they are never deferred
            std::fill(c->known.begin(), c->known.end(), 0);
            c->knownTop = c->knownBottom = 0;
            c->offX = th.ox;
            c->offY = th.oy;
        }
        c->lastUse = ++TheMirrors().clock;
        const Mirror* h = FindMirror(src.id, th.id);
        if (!h) continue;
        // The chunks the copy wrote whole, where the source held the third
        // surface's pixels.
        for (size_t i = 0; i < n; ++i) {
            const IntRect& w = wrote[i];
            int c0, c1;
            const int y0 = std::max(w.top, h->knownTop - offY), y1 = std::min(w.bottom, h->knownBottom - offY);
            if (y0 >= y1 || !WholeChunks(*c, w, c0, c1)) continue;
            ComposeRows(*c, *h, offX, offY, y0, y1, c0, c1);
            if (detail::selfCheck) CheckKnown(*c, w);
        }
    }
}

}  // namespace vt::gdi::mirror_detail
