// A rectangle's pixels moved within an image, or taken from another at an
// offset, row by row: the hosts' move of what the GDI says moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt::host {

// Rows y0..y1 (`bytes` wide from pixel x0) of `to` get the pixels of `from`
// (mx, my) pixels up and to the left; `to(y)` and `from(y)` give a row's
// first pixel.  When both are one image, the rows go in the order that reads
// each source row before it is written.
template <class To, class From>
void MoveRows(To to, From from, int x0, int y0, int y1, int mx, int my, size_t bytes) {
    if (my > 0) {
        for (int y = y1 - 1; y >= y0; --y) std::memmove(to(y) + x0, from(y - my) + x0 - mx, bytes);
    } else {
        for (int y = y0; y < y1; ++y) std::memmove(to(y) + x0, from(y - my) + x0 - mx, bytes);
    }
}

}  // namespace vt::host
