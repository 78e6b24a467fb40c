// GDI throughput, each figure next to its reference in the same run: the
// screen-sized SRCCOPY against memcpy of the same bytes, the masked sprite
// draws against memcpy of the bytes they write, a band copy, and building a
// 30-rectangle region and selecting it as a clip.  The copies run with the
// mirrors off (copies write everything), since they measure the copy loops;
// the saving the mirrors bring shows in the frame benchmark.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/mirror.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/win16.h"
#include "tests/support/mem_dc.h"

namespace {

struct Screen {
    explicit Screen(int depth) {
        vt::gdi::InitScreen(1920, 1080, depth);
        dc = vt::gdi::CreateScreenDC();
        vt::gdi::EnableMirrors(false);
    }
    ~Screen() {
        vt::gdi::EnableMirrors(true);
        vt::gdi::DestroyScreenDC(dc);
    }
    HDC dc;
};

using Mem = test_support::MemDC;

int BytesPerPixel(int depth) { return depth / 8; }

void BM_ScreenSrcCopy(benchmark::State& st) {
    int depth = int(st.range(0));
    Screen s(depth);
    Mem back(s.dc, 1920, 1080);
    PatBlt(back.hdc, 0, 0, 1920, 1080, WHITENESS);
    for (auto _ : st) {
        BitBlt(s.dc, 0, 0, 1920, 1080, back.hdc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 1920 * 1080 * BytesPerPixel(depth));
}

void BM_ScreenMemcpy(benchmark::State& st) {
    size_t n = size_t(1920) * 1080 * size_t(BytesPerPixel(int(st.range(0))));
    std::vector<uint8_t> a(n, 1), b(n, 2);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

// SRCAND of the mask half then SRCPAINT of the picture half, as a sprite is
// drawn: a 120 x 100 frame of an 8-bit strip, or an 18 x 18 monochrome one.
void BM_MaskedSprite(benchmark::State& st) {
    int depth = int(st.range(0));
    bool mono = st.range(1) != 0;
    int cx = mono ? 18 : 120, cy = mono ? 18 : 100;
    Screen s(depth);
    Mem back(s.dc, 640, 480);
    Mem strip(s.dc, 2 * cx, cy * 3, mono);
    PatBlt(strip.hdc, 0, 0, 2 * cx, 3 * cy, WHITENESS);
    for (auto _ : st) {
        BitBlt(back.hdc, 200, 150, cx, cy, strip.hdc, cx, cy, SRCAND);
        BitBlt(back.hdc, 200, 150, cx, cy, strip.hdc, 0, cy, SRCPAINT);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 2 * cx * cy * BytesPerPixel(depth));
}

// The reference for a sprite draw: memcpy of the bytes the two blits write,
// row by row as they lie in the back buffer.
void BM_MaskedSpriteMemcpy(benchmark::State& st) {
    int bpp = BytesPerPixel(int(st.range(0)));
    bool mono = st.range(1) != 0;
    int cx = mono ? 18 : 120, cy = mono ? 18 : 100;
    std::vector<uint8_t> a(size_t(640 * 480 * bpp), 1), b(size_t(640 * 480 * bpp), 2);
    size_t row = size_t(cx * bpp), stride = size_t(640 * bpp);
    for (auto _ : st) {
        for (int pass = 0; pass < 2; ++pass)
            for (int y = 0; y < cy; ++y) std::memcpy(b.data() + size_t(y) * stride, a.data() + size_t(y) * stride, row);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 2 * cx * cy * bpp);
}

void BM_BandCopy(benchmark::State& st) {
    int depth = int(st.range(0));
    Screen s(depth);
    Mem band(s.dc, 1920, 122), back(s.dc, 1920, 1080);
    for (auto _ : st) {
        BitBlt(back.hdc, 0, 500, 1920, 122, band.hdc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 1920 * 122 * BytesPerPixel(depth));
}

void BM_BandMemcpy(benchmark::State& st) {
    size_t n = size_t(1920) * 122 * size_t(BytesPerPixel(int(st.range(0))));
    std::vector<uint8_t> a(n, 1), b(n, 2);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

// A frame's update region: 30 sprite rectangles united, selected as the
// screen DC's clip, and deleted.
void BM_Region30(benchmark::State& st) {
    Screen s(32);
    for (auto _ : st) {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < 30; ++i) {
            int x = (i * 197) % 1800, y = (i * 113) % 1000;
            HRGN r = CreateRectRgn(x, y, x + 120, y + 100);
            CombineRgn(rgn, rgn, r, RGN_OR);
            DeleteObject(r);
        }
        SelectClipRgn(s.dc, rgn);
        DeleteObject(rgn);
        benchmark::DoNotOptimize(rgn);
    }
}

}  // namespace

BENCHMARK(BM_ScreenSrcCopy)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenMemcpy)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskedSprite)->Args({8, 0})->Args({32, 0})->Args({8, 1})->Args({32, 1});
BENCHMARK(BM_MaskedSpriteMemcpy)->Args({8, 0})->Args({32, 0})->Args({8, 1})->Args({32, 1});
BENCHMARK(BM_BandCopy)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandMemcpy)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Region30);

BENCHMARK_MAIN();
