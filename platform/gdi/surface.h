// Pixel surfaces: monochrome (1 bit a pixel, rows padded to 16 bits, the most
// significant bit leftmost), 8-bit palette indices, or 32-bit 0x00RRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/mirror.h"

namespace vt::gdi {

enum class Format : uint8_t { Mono, Index8, Rgb32 };

inline int BitsPerPixel(Format f) { return f == Format::Mono ? 1 : f == Format::Index8 ? 8 : 32; }
// Bytes a row of `cx` pixels occupies; monochrome rows are WORD aligned as
// Windows lays them out, the others are packed.
inline size_t RowBytes(Format f, int cx) {
    switch (f) {
    case Format::Mono: return size_t((cx + 15) / 16) * 2;
    case Format::Index8: return size_t(cx);
    case Format::Rgb32: return size_t(cx) * 4;
    }
    return 0;
}

struct Surface {
    Format format = Format::Mono;
    int cx = 0, cy = 0;
    size_t stride = 0;
    std::vector<uint8_t> bits;
    // Bumped by every drawing into the surface, so caches derived from its
    // pixels know when they are stale.
    uint64_t version = 0;
    // Unique for the process's life (0 for a loose copy), so that what is
    // known about a surface never carries over to a later one at the same
    // address.
    uint64_t id = 0;
    // A monochrome surface expanded to a colour format for given 0 and 1
    // colours: a monochrome sprite blitted every frame with the same colours
    // is expanded once.
    std::unique_ptr<Surface> expanded;
    uint32_t expandedC0 = 0, expandedC1 = 0;
    uint64_t expandedVersion = ~uint64_t(0);

    // The smallest period (in pixels, of at least kMinPeriodBytes) with which
    // every row repeats itself, or 0, as of `periodVersion`: a tiled strip
    // can then be read from its first periods (mirror.cpp).
    mutable int period = 0;
    mutable uint64_t periodVersion = ~uint64_t(0);

    // Pixels that live elsewhere (the host's window memory for the screen);
    // null when the surface owns its pixels in `bits`.
    uint8_t* external = nullptr;

    uint8_t* Row(int y) { return (external ? external : bits.data()) + size_t(y) * stride; }
    const uint8_t* Row(int y) const { return (external ? external : bits.data()) + size_t(y) * stride; }

    // Rectangles a fill left all zero bytes (black), for a sprite drawn over
    // them (blit.cpp).  Only memory bitmaps keep them; any write forgets
    // those it meets.
    std::vector<IntRect> zeroed;
    void ForgetZeroed(const IntRect& area) {
        std::erase_if(zeroed, [&area](const IntRect& z) {
            return z.left < area.right && area.left < z.right && z.top < area.bottom && area.top < z.bottom;
        });
    }

    // Every write into the pixels reports its area (surface coordinates).
    void Touch(const IntRect& area) {
        ++version;
        if (!zeroed.empty()) ForgetZeroed(area);
        if (id) NoteSurfaceWritten(id, area);
    }
    void TouchAll() { Touch(IntRect{0, 0, cx, cy}); }
    // Before pixels of `area` are read, or written, by anything but a mirror
    // copy: copies deferred there happen now (see mirror.h).
    void PrepareRead(const IntRect& area) const {
        if (AnyDeferred() && id) SettleSurface(id, area, false);
    }
    // `overwrites`: every pixel of `area` is written without being read.
    void PrepareWrite(const IntRect& area, bool overwrites = false) const {
        if (AnyDeferred() && id) SettleSurface(id, area, true, overwrites);
    }
    void PrepareReadAll() const { PrepareRead(IntRect{0, 0, cx, cy}); }
    void PrepareWriteAll() const { PrepareWrite(IntRect{0, 0, cx, cy}); }

    Surface() = default;
    // A loose copy of the pixels, owned by the copy: no caches, no id.
    Surface(const Surface& o)
        : format(o.format), cx(o.cx), cy(o.cy), stride(RowBytes(o.format, o.cx)), bits(stride * size_t(o.cy)) {
        o.PrepareReadAll();
        for (int y = 0; y < cy; ++y) std::memcpy(Row(y), o.Row(y), stride);
    }
    Surface& operator=(const Surface&) = delete;
    ~Surface() {
        if (id) ForgetSurface(id);
    }

    // Zero-filled (black); nullptr when the size is unreasonable.
    static std::unique_ptr<Surface> Create(Format f, int cx, int cy);
};

// Stores a pixel value (a 0/1 bit, an index or 0x00RRGGBB) at (x, y).
inline void PutPixel(Surface& s, int x, int y, uint32_t v) {
    uint8_t* row = s.Row(y);
    switch (s.format) {
    case Format::Mono:
        if (v) row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
        else row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
        break;
    case Format::Index8: row[x] = uint8_t(v); break;
    case Format::Rgb32: reinterpret_cast<uint32_t*>(row)[x] = v; break;
    }
}

// The largest surface accepted (in bytes), so a wild size fails cleanly.
constexpr size_t kMaxSurfaceBytes = size_t(256) << 20;

inline std::unique_ptr<Surface> Surface::Create(Format f, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || cx > 32767 || cy > 32767) return nullptr;
    size_t stride = RowBytes(f, cx);
    if (stride * size_t(cy) > kMaxSurfaceBytes) return nullptr;
    auto s = std::make_unique<Surface>();
    s->format = f;
    s->cx = cx;
    s->cy = cy;
    s->stride = stride;
    s->bits.assign(stride * size_t(cy), 0);
    static uint64_t lastId = 0;
    s->id = ++lastId;
    return s;
}

}  // namespace vt::gdi
