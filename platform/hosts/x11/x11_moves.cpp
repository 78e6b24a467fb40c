#include "platform/hosts/x11/x11_moves.h"

#include <algorithm>
#include <cstring>

#include "platform/hosts/move_rows.h"

namespace vt::host::x11 {
namespace {

// The window's copies are remembered for this many presents: an exposure
// arrives well within that, and is widened by the copies made after it.
constexpr uint64_t kCopiesKept = 16;
}  // namespace

Box MovedPart(const Box& r, int mx, int my, int sx, int sy) {
    return Box{std::max(r.x0, mx), std::max(r.y0, my), std::min(r.x1, sx + mx), std::min(r.y1, sy + my)};
}

// Rows in the order that reads each source row before it is written.
void MoveShadow(const Pixels& px, const Box& d, int mx, int my) {
    auto row = [&](int y) { return px.Row(y); };
    MoveRows(row, row, d.x0, d.y0, d.y1, mx, my, static_cast<size_t>(d.x1 - d.x0) * 4);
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
