#include "platform/hosts/fps.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/options.h"
#include "platform/gdi/screen_surface.h"

namespace vt::host {
namespace {

// A 5 x 7 font for the overlay's few characters, one byte a row, the
// leftmost pixel in bit 4.
struct Glyph {
    char ch;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
};
constexpr int kGlyphW = 5, kGlyphH = 7, kAdvance = 6, kLineH = 9, kMargin = 3;

const uint8_t* RowsOf(char ch) {
    for (const Glyph& g : kGlyphs)
        if (g.ch == ch) return g.rows;
    return nullptr;  // a blank
}

// ---- the overlay's state ----
struct Overlay {
    // The measuring window: presents with something new since `since`, and
    // the process's CPU time then.
    bool started = false;
    uint32_t since = 0;
    double cpuSince = 0;
    uint32_t frames = 0;
    std::string text = "FPS: -\nLoad: -";
    // What the overlay covers while it is drawn: the box and its pixels.
    bool drawn = false;
    gdi::IntRect box{};
    std::vector<uint8_t> saved;
};

Overlay& TheOverlay() {
    static Overlay o;
    return o;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Once a second the counts become the text: frames a second, and CPU time
// over the time that passed (above 100% on several cores, as top shows it).
void UpdateText(Overlay& o, uint32_t now, bool newFrame) {
    if (!o.started) {
        o.started = true;
        o.since = now;
        o.cpuSince = CpuSeconds();
        o.frames = 0;
    }
    if (newFrame) ++o.frames;
    uint32_t elapsed = now - o.since;
    if (elapsed < 1000) return;
    double cpu = CpuSeconds();
    double seconds = elapsed / 1000.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "FPS: %.1f\nLoad: %.1f%%", o.frames / seconds,
                  100.0 * (cpu - o.cpuSince) / seconds);
    o.text = buf;
    o.since = now;
    o.cpuSince = cpu;
    o.frames = 0;
}

// Glyphs grow with the screen, so they stay legible on a large display.
int ScaleFor(const gdi::Surface& s) { return std::clamp(s.cx / 640, 1, 4); }

gdi::IntRect BoxFor(const gdi::Surface& s, const std::string& text) {
    int lines = 1, longest = 0, run = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    int k = ScaleFor(s);
    int w = (2 * kMargin + longest * kAdvance - 1) * k;
    int h = (2 * kMargin + (lines - 1) * kLineH + kGlyphH) * k;
    gdi::IntRect box{0, s.cy - h, w, s.cy};
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, s.cx);
    return box;
}

size_t PixelBytes(const gdi::Surface& s) { return s.format == gdi::Format::Rgb32 ? 4 : 1; }

void CopyBox(gdi::Surface& s, const gdi::IntRect& box, std::vector<uint8_t>& buf, bool save) {
    size_t n = static_cast<size_t>(box.right - box.left) * PixelBytes(s);
    if (save) buf.resize(n * static_cast<size_t>(box.bottom - box.top));
    for (int y = box.top; y < box.bottom; ++y) {
        uint8_t* row = s.Row(y) + static_cast<size_t>(box.left) * PixelBytes(s);
        uint8_t* keep = buf.data() + static_cast<size_t>(y - box.top) * n;
        if (save)
            std::copy(row, row + n, keep);
        else
            std::copy(keep, keep + n, row);
    }
}

// Black box, white text.  On the palette device 0 and 255 are the static
// black and white.
void Paint(gdi::Surface& s, const gdi::IntRect& box, const std::string& text) {
    const bool rgb = s.format == gdi::Format::Rgb32;
    const uint32_t black = 0, white = rgb ? 0x00FFFFFF : 255;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) gdi::PutPixel(s, x, y, black);
    int k = ScaleFor(s);
    int penX = box.left + kMargin * k, penY = box.top + kMargin * k;
    for (char c : text) {
        if (c == '\n') {
            penX = box.left + kMargin * k;
            penY += kLineH * k;
            continue;
        }
        if (const uint8_t* rows = RowsOf(c)) {
            for (int gy = 0; gy < kGlyphH * k; ++gy)
                for (int gx = 0; gx < kGlyphW * k; ++gx) {
                    if (!(rows[gy / k] & (0x10 >> (gx / k)))) continue;
                    int x = penX + gx, y = penY + gy;
                    if (x < box.right && y >= box.top && y < box.bottom) gdi::PutPixel(s, x, y, white);
                }
        }
        penX += kAdvance * k;
    }
}

}  // namespace

bool FpsEnabled() { return TheOptions().fps; }

void DrawFpsOverlay(uint32_t now, gdi::Region& damage) {
    if (!FpsEnabled()) return;
    Overlay& o = TheOverlay();
    gdi::Surface* s = gdi::ScreenSurface();
    if (!s || o.drawn) return;
    UpdateText(o, now, !damage.Empty());
    gdi::IntRect box = BoxFor(*s, o.text);
    if (box.Empty()) return;
    // Copies deferred into the box happen first, and the write is reported,
    // so nothing that knows the screen's pixels trusts them while covered.
    s->PrepareWrite(box);
    CopyBox(*s, box, o.saved, true);
    Paint(*s, box, o.text);
    s->Touch(box);
    o.box = box;
    o.drawn = true;
    damage.Union(box);
}

void EraseFpsOverlay() {
    Overlay& o = TheOverlay();
    gdi::Surface* s = gdi::ScreenSurface();
    if (!o.drawn) return;
    o.drawn = false;
    // A screen made again in between (a new size) has other pixels.
    if (!s || o.box.right > s->cx || o.box.bottom > s->cy) return;
    CopyBox(*s, o.box, o.saved, false);
    s->Touch(o.box);
}

const char* FpsOverlayText() { return TheOverlay().text.c_str(); }

}  // namespace vt::host
