#include "platform/hosts/wayland/wl_catchup.h"

#include <algorithm>
#include <cstring>

#include "platform/hosts/move_rows.h"

namespace vt::host::wl {
namespace {

// Reads from the screen a few rows at a time: each read maps the palette
// anew.
constexpr int kReadPixels = 16384;

// The first x in [x0, x1) where `buf` (every k-th pixel) and `scr` differ,
// or x1; and the end of the last difference, or x0.
int FirstDiff(const uint32_t* buf, int k, const uint32_t* scr, int x0, int x1) {
    for (; x0 + 8 <= x1; x0 += 8) {
        uint32_t d = 0;
        for (int i = 0; i < 8; ++i) d |= buf[static_cast<size_t>(x0 + i) * k] ^ scr[x0 + i];
        if (d) break;
    }
    while (x0 < x1 && buf[static_cast<size_t>(x0) * k] == scr[x0]) ++x0;
    return x0;
}
int LastDiffEnd(const uint32_t* buf, int k, const uint32_t* scr, int x0, int x1) {
    for (; x1 - 8 >= x0; x1 -= 8) {
        uint32_t d = 0;
        for (int i = 1; i <= 8; ++i) d |= buf[static_cast<size_t>(x1 - i) * k] ^ scr[x1 - i];
        if (d) break;
    }
    while (x1 > x0 && buf[static_cast<size_t>(x1 - 1) * k] == scr[x1 - 1]) --x1;
    return x1;
}

}  // namespace

void Catchup::Reset(int w, int h, int scale, bool moves) {
    w_ = w;
    h_ = h;
    k_ = std::max(1, scale);
    moves_ = moves;
    pending_.clear();
    fromLast_ = true;
    read_.Clear();
    touched_.Clear();
    last_ = nullptr;
}

// The part of the screen the buffers show; the rest stays out.
gdi::IntRect Catchup::Visible() const {
    return {0, 0, std::min(gdi::ScreenWidth(), w_ / k_), std::min(gdi::ScreenHeight(), h_ / k_)};
}

void Catchup::Add(const gdi::ScreenDamage& damage) {
    const gdi::IntRect v = Visible();
    for (const gdi::ScreenMove& m : damage.moves) {
        touched_.Union(m.rect);
        // Only what the buffers show moves, from what they show; the rest of
        // the rectangle is read.
        const gdi::IntRect to =
            IntersectRects(IntersectRects(m.rect, v), {v.left + m.dx, v.top + m.dy, v.right + m.dx, v.bottom + m.dy});
        if (!moves_ || to.Empty()) {
            read_.Union(m.rect);
            continue;
        }
        // Where the source is still to be read, so is its destination.
        gdi::Region from = read_;
        from.Intersect(gdi::IntRect{to.left - m.dx, to.top - m.dy, to.right - m.dx, to.bottom - m.dy});
        from.Translate(m.dx, m.dy);
        read_.Union(m.rect);
        read_.Subtract(to);
        read_.Union(from);
        const gdi::IntRect source{to.left - m.dx, to.top - m.dy, to.right - m.dx, to.bottom - m.dy};
        for (const gdi::ScreenMove& earlier : pending_)
            fromLast_ = fromLast_ && IntersectRects(earlier.rect, source).Empty();
        pending_.push_back({to, m.dx, m.dy});
    }
    read_.Union(damage.changed);
    touched_.Union(damage.changed);
}

void Catchup::Bring(BufferImage& b, std::span<BufferImage* const> all) {
    const bool lastHere = last_ && std::find(all.begin(), all.end(), last_) != all.end();
    // With nothing to catch up from, everything is read.
    if (!b.behind.Empty() && (!lastHere || last_ == &b)) b.whole = true;
    if (b.whole) {
        Read(b, gdi::Region(Visible()), nullptr);
        differs_ = touched_;
        b.whole = false;
    } else {
        if (lastHere && last_ != &b && fromLast_) {
            // Each move reads only pixels the last buffer shows: they come
            // from there at its offset, and the rest of what this one misses
            // as is.
            gdi::Region rest = b.behind;
            for (const gdi::ScreenMove& m : pending_) rest.Subtract(m.rect);
            CopyFrom(b, *last_, rest);
            for (const gdi::ScreenMove& m : pending_) Move(b, *last_, m);
        } else {
            if (!b.behind.Empty()) CopyFrom(b, *last_, b.behind);
            for (const gdi::ScreenMove& m : pending_) Move(b, b, m);
        }
        // Now the buffer is the last one moved: what differs from it is new.
        differs_.Clear();
        for (const gdi::ScreenMove& m : pending_) differs_.Union(m.rect);
        Read(b, read_, &differs_);
    }
    b.behind.Clear();
    for (BufferImage* o : all)
        if (o != &b && !o->whole) o->behind.Union(differs_);
    damage_ = touched_;
    last_ = &b;
    pending_.clear();
    fromLast_ = true;
    read_.Clear();
    touched_.Clear();
}

// Writes `area` (screen coordinates) of the screen into the buffer,
// enlarged.  With `changed`, only what differs from the buffer is written
// (a row from its first to its last differing pixel), and the rectangle
// around what differs in each box of `area` is added to `changed`.
void Catchup::Read(BufferImage& b, const gdi::Region& area, gdi::Region* changed) {
    const int k = k_;
    const gdi::IntRect v = Visible();
    rects_.clear();
    for (const pixman_box32_t& box : area.Boxes()) {
        const int l = std::max(v.left, box.x1), t = std::max(v.top, box.y1);
        const int r = std::min(v.right, box.x2), bot = std::min(v.bottom, box.y2);
        if (l >= r || t >= bot) continue;
        const int w = r - l;
        if (!changed && k == 1) {
            gdi::ReadScreenRgb(gdi::IntRect{l, t, r, bot}, b.pixels + static_cast<size_t>(t) * b.w + l, b.w);
            if (counts_) counts_->sentPixels += static_cast<uint64_t>(w) * (bot - t);
            continue;
        }
        const int rows = std::max(1, kReadPixels / w);
        gdi::IntRect diff{};  // around what differs in the box
        for (int y0 = t; y0 < bot; y0 += rows) {
            const int y1 = std::min(bot, y0 + rows);
            if (rows_.size() < static_cast<size_t>(w) * (y1 - y0)) rows_.resize(static_cast<size_t>(w) * (y1 - y0));
            gdi::ReadScreenRgb(gdi::IntRect{l, y0, r, y1}, rows_.data(), w);
            for (int y = y0; y < y1; ++y) {
                const uint32_t* in = rows_.data() + static_cast<size_t>(y - y0) * w;
                uint32_t* out = b.pixels + static_cast<size_t>(y) * k * b.w + static_cast<size_t>(l) * k;
                int x0 = 0, x1 = w;
                if (changed) {
                    x0 = FirstDiff(out, k, in, 0, w);
                    if (x0 == w) continue;
                    x1 = LastDiffEnd(out, k, in, x0, w);
                    if (diff.Empty()) diff = {l + x0, y, l + x1, y + 1};
                    diff = {std::min(diff.left, l + x0), diff.top, std::max(diff.right, l + x1), y + 1};
                }
                if (counts_) counts_->sentPixels += static_cast<uint64_t>(x1 - x0) * k * k;
                if (k == 1) {
                    std::memcpy(out + x0, in + x0, static_cast<size_t>(x1 - x0) * 4);
                    continue;
                }
                for (int x = x0; x < x1; ++x)
                    for (int i = 0; i < k; ++i) out[x * k + i] = in[x];
                for (int i = 1; i < k; ++i)
                    std::memcpy(out + static_cast<size_t>(i) * b.w + static_cast<size_t>(x0) * k,
                                out + static_cast<size_t>(x0) * k, static_cast<size_t>(x1 - x0) * k * 4);
            }
        }
        if (!diff.Empty()) rects_.push_back(diff);
    }
    if (changed) changed->UnionRects(rects_);
}

// The buffer's pixels of `area` (screen coordinates) from another buffer of
// the same size.
void Catchup::CopyFrom(BufferImage& b, const BufferImage& from, const gdi::Region& area) {
    const int k = k_;
    const gdi::IntRect v = Visible();
    for (const pixman_box32_t& box : area.Boxes()) {
        const int l = std::max(v.left, box.x1) * k, t = std::max(v.top, box.y1) * k;
        const int r = std::min(v.right, box.x2) * k, bot = std::min(v.bottom, box.y2) * k;
        if (l >= r || t >= bot) continue;
        if (counts_) counts_->copiedPixels += static_cast<uint64_t>(r - l) * (bot - t);
        for (int y = t; y < bot; ++y) {
            const size_t at = static_cast<size_t>(y) * b.w + l;
            std::memcpy(b.pixels + at, from.pixels + at, static_cast<size_t>(r - l) * 4);
        }
    }
}

// The move in buffer pixels, `from`'s pixels at its offset into `b`: its
// rectangle and offset times the scale; within one buffer, rows in the
// order that reads each source row before it is written.
void Catchup::Move(BufferImage& b, const BufferImage& from, const gdi::ScreenMove& m) {
    const int k = k_;
    const int x0 = m.rect.left * k, y0 = m.rect.top * k, y1 = m.rect.bottom * k;
    const int mx = m.dx * k, my = m.dy * k;
    const size_t bytes = static_cast<size_t>(m.rect.right - m.rect.left) * k * 4;
    MoveRows([&](int y) { return b.pixels + static_cast<size_t>(y) * b.w; },
             [&](int y) { return from.pixels + static_cast<size_t>(y) * from.w; }, x0, y0, y1, mx, my, bytes);
    if (counts_) {
        ++counts_->moves;
        counts_->movedPixels += bytes / 4 * static_cast<uint64_t>(y1 - y0);
    }
}

}  // namespace vt::host::wl
