#include "platform/gdi/region.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vt::gdi {
namespace {

// Up to this many rectangles a union is built here: a sweep over the
// rectangles' top and bottom edges costs (edges x rectangles), which for the
// few dozen a frame's update region or damage holds is a fraction of
// pixman's sort and band merging.  More go through pixman.
constexpr size_t kMaxSweptRects = 64;

struct Span {
    int x1, x2, y2;
};

// The union of `rects` (none empty) as y-x banded boxes in `out`: bands split
// only where the set of covered columns changes, touching boxes in a band
// merged, and a band equal to the one just above it joined to it; the form
// pixman keeps its own regions in, so that regions compare equal box by box.
// The sweep keeps the rectangles that cover the current band, sorted by
// their left edge, so that a band costs only the rectangles in it.
void SweepUnion(std::span<const pixman_box32_t> rects, std::vector<pixman_box32_t>& out) {
    const size_t n = rects.size();
    const pixman_box32_t* byTop[kMaxSweptRects];
    for (size_t k = 0; k < n; ++k) byTop[k] = &rects[k];
    // Insertion sort: the lists come mostly in order already.
    for (size_t k = 1; k < n; ++k) {
        const pixman_box32_t* r = byTop[k];
        size_t j = k;
        for (; j > 0 && byTop[j - 1]->y1 > r->y1; --j) byTop[j] = byTop[j - 1];
        byTop[j] = r;
    }
    Span active[kMaxSweptRects], spans[kMaxSweptRects];
    size_t nActive = 0, next = 0;
    size_t prevBegin = 0, prevEnd = 0;  // the last band emitted, in `out`
    out.clear();
    int y1 = byTop[0]->y1;
    for (;;) {
        for (; next < n && byTop[next]->y1 == y1; ++next) {
            const Span s{byTop[next]->x1, byTop[next]->x2, byTop[next]->y2};
            size_t k = nActive++;
            for (; k > 0 && active[k - 1].x1 > s.x1; --k) active[k] = active[k - 1];
            active[k] = s;
        }
        if (!nActive) {
            if (next == n) break;
            y1 = byTop[next]->y1;
            continue;
        }
        // The band ends where a rectangle in it ends or the next one starts.
        int y2 = next < n ? byTop[next]->y1 : active[0].y2;
        for (size_t k = 0; k < nActive; ++k) y2 = std::min(y2, active[k].y2);
        // The band's columns: the active spans merged where they meet.
        size_t m = 0;
        spans[0] = active[0];
        for (size_t k = 1; k < nActive; ++k) {
            if (active[k].x1 <= spans[m].x2)
                spans[m].x2 = std::max(spans[m].x2, active[k].x2);
            else
                spans[++m] = active[k];
        }
        ++m;
        // The same columns as the band just above, touching it: one band.
        bool same = prevEnd > prevBegin && out[prevBegin].y2 == y1 && prevEnd - prevBegin == m;
        for (size_t k = 0; same && k < m; ++k)
            same = out[prevBegin + k].x1 == spans[k].x1 && out[prevBegin + k].x2 == spans[k].x2;
        if (same) {
            for (size_t k = prevBegin; k < prevEnd; ++k) out[k].y2 = y2;
        } else {
            prevBegin = out.size();
            for (size_t k = 0; k < m; ++k) out.push_back({spans[k].x1, y1, spans[k].x2, y2});
            prevEnd = out.size();
        }
        size_t kept = 0;
        for (size_t k = 0; k < nActive; ++k)
            if (active[k].y2 > y2) active[kept++] = active[k];
        nActive = kept;
        y1 = y2;
    }
}

// Hands pixman a region made of `boxes`, already in its banded form, without
// its validation pass.  The rectangles follow the data header in one block
// from malloc, which is how pixman allocates, grows and frees them.
bool AdoptBoxes(pixman_region32_t& r, const std::vector<pixman_box32_t>& boxes) {
    const size_t n = boxes.size();
    auto* data =
        static_cast<pixman_region32_data_t*>(std::malloc(sizeof(pixman_region32_data_t) + n * sizeof(pixman_box32_t)));
    if (!data) return false;
    data->size = long(n);
    data->numRects = long(n);
    std::memcpy(reinterpret_cast<pixman_box32_t*>(data + 1), boxes.data(), n * sizeof(pixman_box32_t));
    pixman_box32_t e = boxes.front();
    for (const pixman_box32_t& b : boxes) {
        e.x1 = std::min(e.x1, b.x1);
        e.x2 = std::max(e.x2, b.x2);
    }
    e.y2 = boxes.back().y2;
    r.extents = e;
    r.data = data;
    return true;
}

std::vector<pixman_box32_t>& BandScratch() {
    static std::vector<pixman_box32_t> boxes;
    return boxes;
}

// Of y-x banded `in`, the part within `rc`, banded alike in `out`: every
// box cut to the rectangle, and a band whose boxes are then the same as
// those of the band just above it, touching it, joined to it.  One pass,
// where a general intersection would merge two regions band by band.
void ClipBands(std::span<const pixman_box32_t> in, const IntRect& rc, std::vector<pixman_box32_t>& out) {
    out.clear();
    size_t prevBegin = 0, prevEnd = 0;  // the last band emitted, in `out`
    for (size_t i = 0; i < in.size();) {
        size_t j = i;
        while (j < in.size() && in[j].y1 == in[i].y1) ++j;
        const int y1 = std::max(in[i].y1, rc.top), y2 = std::min(in[i].y2, rc.bottom);
        if (y1 < y2) {
            const size_t begin = out.size();
            for (size_t k = i; k < j; ++k) {
                const int x1 = std::max(in[k].x1, rc.left), x2 = std::min(in[k].x2, rc.right);
                if (x1 < x2) out.push_back({x1, y1, x2, y2});
            }
            const size_t m = out.size() - begin;
            bool same = m && prevEnd > prevBegin && out[prevBegin].y2 == y1 && prevEnd - prevBegin == m;
            for (size_t k = 0; same && k < m; ++k)
                same = out[prevBegin + k].x1 == out[begin + k].x1 && out[prevBegin + k].x2 == out[begin + k].x2;
            if (same) {
                out.resize(begin);
                for (size_t k = prevBegin; k < prevEnd; ++k) out[k].y2 = y2;
            } else if (m) {
                prevBegin = begin;
                prevEnd = out.size();
            }
        }
        i = j;
    }
}

}  // namespace

void Region::ClipTo(const IntRect& rc) {
    std::vector<pixman_box32_t>& clipped = BandScratch();
    ClipBands(Boxes(), rc, clipped);
    pixman_region32_fini(&r_);
    if (clipped.empty()) {
        pixman_region32_init(&r_);
        return;
    }
    if (clipped.size() == 1) {
        const pixman_box32_t& b = clipped.front();
        pixman_region32_init_rect(&r_, b.x1, b.y1, unsigned(b.x2 - b.x1), unsigned(b.y2 - b.y1));
        return;
    }
    if (!AdoptBoxes(r_, clipped)) pixman_region32_init_rects(&r_, clipped.data(), int(clipped.size()));
}

void Region::SetBoxes(const std::vector<pixman_box32_t>& boxes) {
    pixman_region32_fini(&r_);
    if (boxes.empty()) {
        pixman_region32_init(&r_);
        return;
    }
    if (boxes.size() == 1) {
        const pixman_box32_t& b = boxes.front();
        pixman_region32_init_rect(&r_, b.x1, b.y1, unsigned(b.x2 - b.x1), unsigned(b.y2 - b.y1));
        return;
    }
    if (boxes.size() <= kMaxSweptRects) {
        std::vector<pixman_box32_t>& banded = BandScratch();
        SweepUnion(boxes, banded);
        if (banded.size() == 1) {
            const pixman_box32_t& b = banded.front();
            pixman_region32_init_rect(&r_, b.x1, b.y1, unsigned(b.x2 - b.x1), unsigned(b.y2 - b.y1));
            return;
        }
        if (AdoptBoxes(r_, banded)) return;
    }
    pixman_region32_init_rects(&r_, boxes.data(), int(boxes.size()));
}

}  // namespace vt::gdi
