#include "platform/hosts/x11/x11_moves.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/gdi/screen.h"

namespace vt::host::x11 {
namespace {

// A run of damaged boxes is tried as a move when at least this wide and
// this tall; this many of its rows, spread over it, are compared (a few
// thousand pixels tell the right move from the wrong ones by far).
constexpr int kMoveMinWidth = 64;
constexpr int kMoveMinRows = 8;
constexpr int kSampleRows = 8;
// A move is made when it spares at least this many pixels and a sixteenth
// of the rectangle: less does not pay for the request and the server's copy.
constexpr int kMoveMinGain = 512;
// More wide boxes than this in one present are sent as they are: finding
// their runs would cost more than it could spare.
constexpr size_t kMaxWideBoxes = 256;
// The window's copies are remembered for this many presents: an exposure
// arrives well within that, and is widened by the copies made after it.
constexpr uint64_t kCopiesKept = 16;
// The last move found is taken again when at most one sampled pixel in
// this many is left unequal by it.
constexpr int kLastMoveMiss = 32;
// The eight moves tried, in Win16 pixels.
constexpr int kMoves[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

}  // namespace

// One plain loop, which the compiler turns into vector compares (a call to
// memcmp a block would cost more than the block).
VT_PIXEL_LOOP int CountEqual(const uint32_t* a, const uint32_t* b, int n) {
    int equal = 0;
    for (int x = 0; x < n; ++x) equal += a[x] == b[x];
    return equal;
}

const std::vector<Box>& MoveFinder::Runs(const gdi::Region& damage, int sx, int sy) {
    wide_.clear();
    runs_.clear();
    for (const pixman_box32_t& pb : damage.Boxes()) {
        Box b{std::max(pb.x1, 0), std::max(pb.y1, 0), std::min(pb.x2, sx), std::min(pb.y2, sy)};
        if (b.x1 - b.x0 >= kMoveMinWidth && b.y1 > b.y0) wide_.push_back(b);
    }
    if (wide_.size() > kMaxWideBoxes) return runs_;
    for (const Box& b : wide_) {
        bool grown = false;
        for (Box& r : runs_)
            if (r.x0 == b.x0 && r.x1 == b.x1 && r.y1 == b.y0) {
                r.y1 = b.y1;
                grown = true;
                break;
            }
        if (!grown) runs_.push_back(b);
    }
    // Too short to be told apart from a sprite's rectangle.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(), [](const Box& r) { return r.y1 - r.y0 < kMoveMinRows; }),
                runs_.end());
    return runs_;
}

// How many pixels of sampled row i of `r` (screen row y) equal the shadow
// moved by move m (-1: not moved); pixels a move has no source for keep
// their old value.
int MoveFinder::CountMoved(const Pixels& px, const Box& r, size_t i, int y, int m) const {
    const uint32_t* now = sampled_[i];
    const uint32_t* old = px.Row(y);
    if (m < 0) return CountEqual(now + r.x0, old + r.x0, r.x1 - r.x0);
    const int dx = kMoves[m][0], dy = kMoves[m][1];
    if (y - dy < 0 || y - dy >= px.sy) return equal0_[i];
    const int x0 = std::max(r.x0, dx), x1 = std::min(r.x1, px.sx + dx);
    int e = CountEqual(now + x0, px.Row(y - dy) + x0 - dx, x1 - x0);
    for (int x = r.x0; x < x0; ++x) e += now[x] == old[x];
    for (int x = x1; x < r.x1; ++x) e += now[x] == old[x];
    return e;
}

bool MoveFinder::Pick(const Pixels& px, const Box& r, int& mx, int& my) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const size_t rows = static_cast<size_t>(std::min(kSampleRows, h));
    sampled_.clear();
    sampledY_.clear();
    equal0_.assign(rows, 0);
    if (!px.screen) samples_.resize(rows * static_cast<size_t>(px.sx));
    for (size_t i = 0; i < rows; ++i) {
        const int y = r.y0 + static_cast<int>((2 * i + 1) * static_cast<size_t>(h) / (2 * rows));
        sampledY_.push_back(y);
        if (px.screen) {
            sampled_.push_back(px.screen + static_cast<size_t>(y) * px.sx);
            continue;
        }
        uint32_t* row = samples_.data() + i * static_cast<size_t>(px.sx);
        gdi::ReadScreenRgb(gdi::IntRect{r.x0, y, r.x1, y + 1}, row + r.x0, w);
        sampled_.push_back(row);
    }
    // Sums over the rows [from, to) in steps: unmoved, and each move.  A
    // row's counts are made once: the probe's rows count again in the sums
    // over all rows.
    int equal0 = 0, equal[8] = {};
    int counts[kSampleRows][8];
    bool counted[kSampleRows] = {}, counted0[kSampleRows] = {};
    auto unmoved = [&](size_t i) {
        if (!counted0[i]) equal0_[i] = CountMoved(px, r, i, sampledY_[i], -1);
        counted0[i] = true;
        return equal0_[i];
    };
    auto score = [&](size_t from, size_t to, size_t step) {
        equal0 = 0;
        std::fill(std::begin(equal), std::end(equal), 0);
        for (size_t i = from; i < to; i += step) {
            unmoved(i);
            if (!counted[i]) {
                for (int m = 0; m < 8; ++m) counts[i][m] = CountMoved(px, r, i, sampledY_[i], m);
                counted[i] = true;
            }
            equal0 += equal0_[i];
            for (int m = 0; m < 8; ++m) equal[m] += counts[i][m];
        }
    };
    auto pick = [&](int total, int minGain) {
        int best = -1;
        for (int m = 0; m < 8; ++m)
            if (equal[m] - equal0 >= minGain && (best < 0 || equal[m] > equal[best])) best = m;
        return total - equal0 < minGain ? -1 : best;
    };
    const int total = static_cast<int>(rows) * w;
    // The least gain worth a move, in sampled pixels.
    const int minGain =
        std::max(static_cast<int>(int64_t{kMoveMinGain} * static_cast<int64_t>(rows) / h), total / 16);
    const size_t probe = rows / 4, probeStep = std::max<size_t>(1, rows / 2);
    const int probed = static_cast<int>((rows - probe + probeStep - 1) / probeStep) * w;
    // A run whose probe rows hardly changed (a sprite's box) is no move:
    // told before the moves are counted.
    int probedSame = 0;
    for (size_t i = probe; i < rows; i += probeStep) probedSame += unmoved(i);
    if (probed - probedSame < probed / 16) return false;
    score(probe, rows, probeStep);
    if (pick(probed, probed / 16) < 0) return false;
    // A band moves the same way frame after frame: the last move found is
    // taken when the other rows say it leaves nearly every sampled pixel
    // equal, as no other move could spare much more.
    if (last_ >= 0) {
        int same = 0, moved = 0;
        for (size_t i = 0; i < rows; ++i) {
            same += unmoved(i);
            moved += counted[i] ? counts[i][last_] : CountMoved(px, r, i, sampledY_[i], last_);
        }
        if (moved - same >= minGain && total - moved <= total / kLastMoveMiss) {
            mx = kMoves[last_][0];
            my = kMoves[last_][1];
            return true;
        }
    }
    score(0, rows, 1);
    const int best = pick(total, minGain);
    if (best < 0) return false;
    last_ = best;
    mx = kMoves[best][0];
    my = kMoves[best][1];
    return true;
}

Box MovedPart(const Box& r, int mx, int my, int sx, int sy) {
    return Box{std::max(r.x0, mx), std::max(r.y0, my), std::min(r.x1, sx + mx), std::min(r.y1, sy + my)};
}

// Rows in the order that reads each source row before it is written.
void MoveShadow(const Pixels& px, const Box& d, int mx, int my) {
    const size_t bytes = static_cast<size_t>(d.x1 - d.x0) * 4;
    if (my > 0) {
        for (int y = d.y1 - 1; y >= d.y0; --y) std::memmove(px.Row(y) + d.x0, px.Row(y - my) + d.x0 - mx, bytes);
    } else {
        for (int y = d.y0; y < d.y1; ++y) std::memmove(px.Row(y) + d.x0, px.Row(y - my) + d.x0 - mx, bytes);
    }
}

void CopyLog::Add(uint32_t sequence, int dx, int dy, uint64_t present) {
    copies_.push_back(Copy{sequence, dx, dy, present});
}

void CopyLog::Age(uint64_t present) {
    while (!copies_.empty() && copies_.front().present + kCopiesKept < present) {
        copies_.pop_front();
        dropped_ = true;
    }
}

// An exposure reported on another connection cannot be ordered against the
// copies (`all`): it is widened by all of them still kept, which holds every
// copy the server may have made after it, since that connection is read at
// each wakeup, well within kCopiesKept presents.
Box CopyLog::Widened(const Box& area, uint32_t sequence, bool all, int winW, int winH) const {
    Box a = area;
    bool first = true;
    for (const Copy& cp : copies_) {
        if (!all) {
            if (static_cast<int32_t>(cp.sequence - sequence) <= 0) {
                first = false;
                continue;
            }
            if (first && dropped_) return Box{0, 0, winW, winH};
            first = false;
        }
        if (cp.dx > 0) a.x1 += cp.dx;
        else a.x0 += cp.dx;
        if (cp.dy > 0) a.y1 += cp.dy;
        else a.y0 += cp.dy;
    }
    return Box{std::max(a.x0, 0), std::max(a.y0, 0), std::min(a.x1, winW), std::min(a.y1, winH)};
}

}  // namespace vt::host::x11
