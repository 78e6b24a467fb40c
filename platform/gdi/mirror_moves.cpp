// The moves a copy onto the screen makes (mirror.h).  A scene copies a
// strip into its back buffer and the back buffer onto the screen; the
// screen's mirror from the back buffer is forgotten whenever the band is
// copied again, but what the screen holds of the strip is kept in a mirror
// of its own, composed at each screen copy from what the back buffer is
// known to hold.  When the next screen copy shows the strip at another
// offset, the screen's old pixels of the strip, moved by the difference,
// are the new ones wherever both are known.
#include <algorithm>
#include <climits>

#include "platform/gdi/mirror_state.h"

namespace vt::gdi::mirror_detail {
namespace {

// Whether pixel (x, y) of `m`'s destination lies in a known chunk, and the
// first x after it where that may change.
struct Probe {
    bool known;
    int next;
};
constexpr int kFar = INT_MAX / 4;

Probe ProbeKnown(const Mirror& m, int x, int y) {
    if (y < m.knownTop || y >= m.knownBottom) return {false, kFar};
    if (x < 0) return {false, 0};
    if (x >= m.cx) return {false, kFar};
    const int c = x / kMirrorChunk;
    const uint64_t* row = m.known.data() + size_t(y) * m.words;
    return {((row[c >> 6] >> (c & 63)) & 1) != 0, std::min((c + 1) * kMirrorChunk, m.cx)};
}

using Spans = std::vector<std::pair<int, int>>;

// The pixels x of [x0, x1) on row y for which `a` knows (x + ax, y + ay)
// and `b` knows (x + bx, y + by).
void BothKnown(const Mirror& a, int ax, int ay, const Mirror& b, int bx, int by, int x0, int x1, int y, Spans& out) {
    out.clear();
    for (int x = x0; x < x1;) {
        const Probe pa = ProbeKnown(a, x + ax, y + ay), pb = ProbeKnown(b, x + bx, y + by);
        const int end = std::min({pa.next - ax, pb.next - bx, x1});
        if (pa.known && pb.known) {
            if (!out.empty() && out.back().second == x)
                out.back().second = end;
            else
                out.emplace_back(x, end);
        }
        x = end;
    }
}

// Whether `m` knows all of pixels [x0, x1) of row y.
bool AllKnown(const Mirror& m, int x0, int x1, int y) {
    if (x0 < 0 || x1 > m.cx || y < m.knownTop || y >= m.knownBottom) return false;
    const uint64_t* row = m.known.data() + size_t(y) * m.words;
    for (int c = x0 / kMirrorChunk; c * kMirrorChunk < x1; ++c)
        if (!((row[c >> 6] >> (c & 63)) & 1)) return false;
    return true;
}

}  // namespace

void FindMoved(const Surface& dst, const Surface& src, int offX, int offY, const IntRect* wrote, size_t n,
               std::vector<MovedPart>& out) {
    Spans spans, prev;
    std::vector<size_t> open;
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
            MovedPart part;
            part.dx = mx;
            part.dy = my;
            prev.clear();
            open.clear();
            for (int y = w.top; y < w.bottom; ++y) {
                BothKnown(h, offX, offY, *c, -mx, -my, w.left, w.right, y, spans);
                if (spans == prev) {
                    for (size_t k : open) part.parts[k].bottom = y + 1;
                    continue;
                }
                open.clear();
                for (const auto& [x0, x1] : spans) {
                    open.push_back(part.parts.size());
                    part.parts.push_back({x0, y, x1, y + 1});
                }
                prev.swap(spans);
            }
            if (part.parts.empty()) continue;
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
            if (!WholeChunks(*c, w, c0, c1)) continue;
            for (int y = w.top; y < w.bottom; ++y) {
                int run = -1;
                for (int ch = c0; ch <= c1; ++ch) {
                    const bool known = ch < c1 && AllKnown(*h, ch * kMirrorChunk + offX,
                                                           std::min((ch + 1) * kMirrorChunk, c->cx) + offX, y + offY);
                    if (known && run < 0) run = ch;
                    if (!known && run >= 0) {
                        SetChunks(*c, y, y + 1, run, ch, true);
                        run = -1;
                    }
                }
            }
        }
    }
}

}  // namespace vt::gdi::mirror_detail
