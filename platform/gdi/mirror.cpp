#include "platform/gdi/mirror.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/gdi/surface.h"

namespace vt::gdi {
namespace {

struct Mirror {
    uint64_t dst = 0, src = 0;
    int offX = 0, offY = 0;
    int cx = 0, cy = 0;  // the destination's size
    size_t words = 0;    // bit words a row
    std::vector<uint64_t> known;  // bit c of row y: chunk c of row y equals the source
    uint64_t lastUse = 0;

    uint64_t* Row(int y) { return known.data() + size_t(y) * words; }
};

constexpr size_t kMaxMirrors = 8;

struct Mirrors {
    std::vector<Mirror> list;
    uint64_t clock = 0;
    bool enabled = true;
};
// Never destroyed: surfaces held by other statics report their end during
// the program's exit.
Mirrors& TheMirrors() {
    static Mirrors* m = new Mirrors;
    return *m;
}

// The bits of chunks [c0, c1) that fall in word w.
inline uint64_t WordMask(int w, int c0, int c1) {
    const int lo = std::max(c0 - w * 64, 0), hi = std::min(c1 - w * 64, 64);
    if (hi <= lo) return 0;
    const uint64_t upto = hi == 64 ? ~uint64_t(0) : (uint64_t(1) << hi) - 1;
    return upto & ~((uint64_t(1) << lo) - 1);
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

// Sets or clears chunks [c0, c1) in rows [y0, y1).
void SetChunks(Mirror& m, int y0, int y1, int c0, int c1, bool on) {
    for (int w = c0 >> 6; w <= (c1 - 1) >> 6; ++w) {
        const uint64_t mask = WordMask(w, c0, c1);
        uint64_t* p = m.Row(y0) + w;
        for (int y = y0; y < y1; ++y, p += m.words) *p = on ? (*p | mask) : (*p & ~mask);
    }
}

// Forgets the chunks that `r` (destination coordinates) touches.
void Unknow(Mirror& m, IntRect r) {
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, m.cx), std::min(r.bottom, m.cy)};
    if (r.Empty()) return;
    SetChunks(m, r.top, r.bottom, r.left / kMirrorChunk, (r.right + kMirrorChunk - 1) / kMirrorChunk, false);
}

Mirror& MirrorFor(const Surface& dst, const Surface& src, int offX, int offY) {
    Mirrors& all = TheMirrors();
    auto it = std::find_if(all.list.begin(), all.list.end(),
                           [&](const Mirror& m) { return m.dst == dst.id && m.src == src.id; });
    if (it == all.list.end()) {
        if (all.list.size() == kMaxMirrors)
            all.list.erase(std::min_element(all.list.begin(), all.list.end(),
                                            [](const Mirror& a, const Mirror& b) { return a.lastUse < b.lastUse; }));
        all.list.emplace_back();
        it = all.list.end() - 1;
        it->dst = dst.id;
        it->src = src.id;
        it->cx = dst.cx;
        it->cy = dst.cy;
        it->words = size_t((dst.cx + kMirrorChunk * 64 - 1) / (kMirrorChunk * 64));
        it->known.assign(it->words * size_t(dst.cy), 0);
        it->offX = offX;
        it->offY = offY;
    } else if (it->offX != offX || it->offY != offY) {
        std::fill(it->known.begin(), it->known.end(), 0);
        it->offX = offX;
        it->offY = offY;
    }
    it->lastUse = ++all.clock;
    return *it;
}

// A write to `area` of surface `id`, for every mirror but `skip`.
void NoteWritten(uint64_t id, const IntRect& area, const Mirror* skip) {
    if (area.Empty()) return;
    for (Mirror& m : TheMirrors().list) {
        if (&m == skip) continue;
        if (m.dst == id) Unknow(m, area);
        if (m.src == id) Unknow(m, {area.left - m.offX, area.top - m.offY, area.right - m.offX, area.bottom - m.offY});
    }
}

}  // namespace

void MirrorCopy(Surface& dst, const Surface& src, int offX, int offY, const IntRect& rc, const Region& clip,
                std::vector<IntRect>& wrote) {
    assert(dst.format == src.format && dst.format != Format::Mono && dst.id != src.id);
    const size_t bpp = dst.format == Format::Rgb32 ? 4 : 1;
    Mirror& m = MirrorFor(dst, src, offX, offY);
    const size_t first = wrote.size();
    constexpr int kMaxWords = (32767 / kMirrorChunk) / 64 + 1;
    uint64_t group[kMaxWords], row[kMaxWords];
    for (const pixman_box32_t& box : clip.Boxes()) {
        const IntRect b{std::max(rc.left, box.x1), std::max(rc.top, box.y1), std::min(rc.right, box.x2),
                        std::min(rc.bottom, box.y2)};
        if (b.Empty()) continue;
        const int c0 = b.left / kMirrorChunk, c1 = (b.right - 1) / kMirrorChunk + 1;
        const int w0 = c0 >> 6, nw = ((c1 - 1) >> 6) - w0 + 1;
        // Rows whose knowledge within the box is the same have the same
        // spans to write: they are copied, and reported, as one rectangle.
        auto flush = [&](int y0, int y1) {
            ForEachUnknownRun(group, w0, c0, c1, [&](int e0, int e1) {
                const int x0 = std::max(b.left, e0 * kMirrorChunk), x1 = std::min(b.right, e1 * kMirrorChunk);
                const size_t n = size_t(x1 - x0) * bpp;
                if (n == dst.stride && n == src.stride)  // whole rows of both: one block
                    std::memcpy(dst.Row(y0), src.Row(y0 + offY), n * size_t(y1 - y0));
                else
                    for (int y = y0; y < y1; ++y)
                    std::memcpy(dst.Row(y) + size_t(x0) * bpp, src.Row(y + offY) + size_t(x0 + offX) * bpp, n);
                wrote.push_back({x0, y0, x1, y1});
            });
        };
        uint64_t mask[kMaxWords];
        for (int i = 0; i < nw; ++i) mask[i] = WordMask(w0 + i, c0, c1);
        int groupTop = b.top;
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
    }
    // What was written is news to every other mirror of the destination;
    // here the chunks the copy covered whole become known.
    if (wrote.size() > first) ++dst.version;
    for (size_t i = first; i < wrote.size(); ++i) NoteWritten(dst.id, wrote[i], &m);
    for (const pixman_box32_t& box : clip.Boxes()) {
        IntRect b{std::max(rc.left, box.x1), std::max(rc.top, box.y1), std::min(rc.right, box.x2),
                  std::min(rc.bottom, box.y2)};
        if (b.Empty()) continue;
        // Chunks the box covers whole; the last chunk of a row ends at the
        // surface's edge.
        const int c0 = (b.left + kMirrorChunk - 1) / kMirrorChunk;
        const int c1 = b.right == m.cx ? (m.cx + kMirrorChunk - 1) / kMirrorChunk : b.right / kMirrorChunk;
        if (c0 < c1) SetChunks(m, b.top, b.bottom, c0, c1, true);
    }
}

void NoteSurfaceWritten(uint64_t id, const IntRect& area) { NoteWritten(id, area, nullptr); }

void ForgetSurface(uint64_t id) {
    std::erase_if(TheMirrors().list, [id](const Mirror& m) { return m.dst == id || m.src == id; });
}

size_t MirrorCount() { return TheMirrors().list.size(); }
bool MirrorsEnabled() { return TheMirrors().enabled; }
void EnableMirrors(bool on) {
    TheMirrors().enabled = on;
    TheMirrors().list.clear();
}

}  // namespace vt::gdi
