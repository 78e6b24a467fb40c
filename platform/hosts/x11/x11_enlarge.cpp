#include "platform/hosts/x11/x11_enlarge.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VT_X86 1
#endif

namespace vt::host::x11 {
namespace {

#if VT_X86
// Eight source pixels make k vectors of eight enlarged ones: vector c holds
// source pixels (8c + i) / k.  Up to this scale by permutation.
constexpr int kMaxVectorScale = 16;

// A row is enlarged a piece at a time into this buffer (in the first-level
// cache), each piece then streamed to the k rows it makes.
constexpr int kPiecePixels = 1024;

__attribute__((target("avx2"))) void StagedAvx2(const uint32_t* src, size_t srcStride, int n, int rows, int k,
                                               uint32_t* out, size_t outStride) {
    __m256i pick[kMaxVectorScale];
    for (int c = 0; c < k; ++c) {
        alignas(32) int32_t i8[8];
        for (int i = 0; i < 8; ++i) i8[i] = (8 * c + i) / k;
        pick[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(i8));
    }
    alignas(32) uint32_t piece[kPiecePixels];
    const size_t vectors = outStride / 8;  // a whole number of cache lines
    const int whole = n / 8;               // groups read in place
    const size_t perPiece = static_cast<size_t>(std::max(1, kPiecePixels / (8 * k))) * k;  // vectors
    for (int y = 0; y < rows; ++y, src += srcStride, out += outStride * k) {
        // The last group's pixels past the box are never read.
        alignas(32) uint32_t tail[8] = {};
        for (int i = 0; i < n % 8; ++i) tail[i] = src[8 * whole + i];
        const __m256i last = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
        for (size_t j0 = 0; j0 < vectors; j0 += perPiece) {
            const size_t jn = std::min(vectors - j0, perPiece);
            const int g0 = static_cast<int>(j0 / k), groups = static_cast<int>((jn + k - 1) / k);
            auto* p = reinterpret_cast<__m256i*>(piece);
            for (int g = g0; g < g0 + groups; ++g) {
                const __m256i v =
                    g < whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * g)) : last;
                for (int c = 0; c < k; ++c) _mm256_store_si256(p++, _mm256_permutevar8x32_epi32(v, pick[c]));
            }
            for (int r = 0; r < k; ++r) {
                auto* d = reinterpret_cast<__m256i*>(out + r * outStride) + j0;
                for (size_t j = 0; j < jn; ++j)
                    _mm256_stream_si256(d + j, _mm256_load_si256(reinterpret_cast<const __m256i*>(piece) + j));
            }
        }
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Any scale on any processor: pixel by pixel, still without reading the
// lines written.
void StagedScalar(const uint32_t* src, size_t srcStride, int n, int rows, int k, uint32_t* out, size_t outStride) {
    const size_t w = static_cast<size_t>(n) * k;
    for (int y = 0; y < rows; ++y, src += srcStride) {
        for (int r = 0; r < k; ++r, out += outStride) {
            uint32_t* p = out;
            for (int x = 0; x < n; ++x)
                for (int i = 0; i < k; ++i, ++p) {
#if VT_X86
                    _mm_stream_si32(reinterpret_cast<int*>(p), static_cast<int>(src[x]));
#else
                    *p = src[x];
#endif
                }
            for (size_t x = w; x < outStride; ++x, ++p) {
#if VT_X86
                _mm_stream_si32(reinterpret_cast<int*>(p), 0);
#else
                *p = 0;
#endif
            }
        }
    }
}

// One row of `n` pixels, each repeated K times, written to each of the K
// rows at `out` (`w` pixels apart) at once: the enlarged row is never read
// back to copy it down.  Four pixels at a time for the common scales.
template <int K>
void RepeatRow(const uint32_t* src, int n, uint32_t* out, size_t w) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i part[K];
        if constexpr (K == 2) {
            part[0] = _mm_shuffle_epi32(v, 0x50);  // a a b b
            part[1] = _mm_shuffle_epi32(v, 0xFA);  // c c d d
        } else if constexpr (K == 3) {
            part[0] = _mm_shuffle_epi32(v, 0x40);  // a a a b
            part[1] = _mm_shuffle_epi32(v, 0xA5);  // b b c c
            part[2] = _mm_shuffle_epi32(v, 0xFE);  // c d d d
        } else {
            part[0] = _mm_shuffle_epi32(v, 0x00);
            part[1] = _mm_shuffle_epi32(v, 0x55);
            part[2] = _mm_shuffle_epi32(v, 0xAA);
            part[3] = _mm_shuffle_epi32(v, 0xFF);
        }
        for (int i = 0; i < K; ++i) {
            auto* d = reinterpret_cast<__m128i*>(out + i * w + static_cast<size_t>(x) * K);
            for (int j = 0; j < K; ++j) _mm_storeu_si128(d + j, part[j]);
        }
    }
#endif
    for (; x < n; ++x)
        for (int i = 0; i < K; ++i)
            for (int j = 0; j < K; ++j) out[i * w + static_cast<size_t>(x) * K + j] = src[x];
}

// The same for any other scale: the first row, then copies of it.
void RepeatRowAny(const uint32_t* src, int n, uint32_t* out, size_t w, int k) {
    uint32_t* p = out;
    for (int x = 0; x < n; ++x)
        for (int i = 0; i < k; ++i) *p++ = src[x];
    for (int i = 1; i < k; ++i) std::memcpy(out + i * w, out, w * 4);
}

}  // namespace

void EnlargeStaged(const uint32_t* src, size_t srcStride, int n, int rows, int k, uint32_t* out, size_t outStride) {
    if (n <= 0 || rows <= 0) return;
#if VT_X86
    if (k <= kMaxVectorScale && HasAvx2()) return StagedAvx2(src, srcStride, n, rows, k, out, outStride);
#endif
    StagedScalar(src, srcStride, n, rows, k, out, outStride);
}

void EndStaged() {
#if VT_X86
    _mm_sfence();
#endif
}

void EnlargePacked(const uint32_t* src, size_t srcStride, int n, int rows, int k, uint32_t* out) {
    const size_t w = static_cast<size_t>(n) * k;
    for (int y = 0; y < rows; ++y, src += srcStride, out += w * k) {
        switch (k) {
            case 2: RepeatRow<2>(src, n, out, w); break;
            case 3: RepeatRow<3>(src, n, out, w); break;
            case 4: RepeatRow<4>(src, n, out, w); break;
            default: RepeatRowAny(src, n, out, w, k); break;
        }
    }
}

}  // namespace vt::host::x11
