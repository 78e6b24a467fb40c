// Endurance: the whole scene at 640 x 480 with the largest settings the setup
// dialog offers, for hours of saver time in one process.  Every 10 000 frames
// the live GDI objects, global blocks, heap bytes and resident memory are
// sampled: objects and blocks must stay exactly constant, heap and RSS flat.
//
// The sanitizer build runs the full 300 000 frames (4.5 hours of saver time:
// four wraps of each 16-bit counter, 33 logo reveals); the ordinary build
// runs 30 000 frames starting just before the counters wrap, so both builds
// pass a wrap.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "tests/program/scene_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VT_ENDURE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_ENDURE_ASAN 1
#endif
#endif

#ifdef VT_ENDURE_ASAN
// The sanitizer run time's count of live heap bytes (GCC ships no header
// for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace scene_test {
namespace {

#ifdef VT_ENDURE_ASAN
constexpr long kFrames = 300000;
#else
constexpr long kFrames = 30000;
#endif
constexpr long kSampleEvery = 10000;
constexpr long kMaxGrowth = 2L << 20;  // bytes of heap or RSS growth allowed after the first sample

// Bytes the program has allocated and not freed (the sanitizer's allocator
// counts them itself; quarantined blocks are not counted).
long HeapBytes()
{
#ifdef VT_ENDURE_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long>(mallinfo2().uordblks);
#endif
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

struct Sample {
    long frame;
    size_t objects, blocks;
    long heap, rss;
};

// Counts how often a 16-bit counter went round: each time it is found below
// its previous value.
struct WrapCounter {
    WORD last = 0;
    int wraps = 0;
    void See(WORD now)
    {
        if (now < last) wraps++;
        last = now;
    }
};

class EnduranceTest : public SceneTest {};

TEST_F(EnduranceTest, HoursOfFramesAtTheLargestSettingsLeakNothing)
{
    OpenScene(640, 480, MaxSettings());
    ASSERT_NE(lpMountains, nullptr);
#ifndef VT_ENDURE_ASAN
    // The short run starts where the full one would be after 50 536 frames.
    nFrameCount = (WORD)(65536 - 15000);
    nScrollTick = nFrameCount;
    nBobTick = nFrameCount;
#endif
    WrapCounter frames, scroll, bob;
    frames.last = nFrameCount, scroll.last = nScrollTick, bob.last = nBobTick;
    int nReveals = 0;
    INT nStatePrev = GetLogoState();
    std::vector<Sample> samples;
    for (long frame = 1; frame <= kFrames; frame++) {
        AnimateScene();
        frames.See(nFrameCount);
        scroll.See(nScrollTick);
        bob.See(nBobTick);
        if (GetLogoState() == LOGO_REVEALING && nStatePrev == LOGO_HIDDEN) nReveals++;
        nStatePrev = GetLogoState();
        if (frame % kSampleEvery == 0) {
            samples.push_back(Sample{frame, vt::gdi::LiveObjectCount(), vt::kernel::LiveGlobalBlocks(), HeapBytes(),
                                     ResidentBytes()});
            const Sample& first = samples.front();
            const Sample& now = samples.back();
            std::printf("frame %6ld: %zu objects, %zu blocks, heap %ld KB, rss %ld KB\n", now.frame, now.objects,
                        now.blocks, now.heap >> 10, now.rss >> 10);
            std::fflush(stdout);
            ASSERT_EQ(now.objects, first.objects) << "live GDI objects at frame " << frame;
            ASSERT_EQ(now.blocks, first.blocks) << "live global blocks at frame " << frame;
            ASSERT_LT(now.heap - first.heap, kMaxGrowth) << "heap bytes at frame " << frame;
#ifndef VT_ENDURE_ASAN
            // Under the sanitizer freed blocks wait in its quarantine (up to
            // 256 MB) before they are reused, so only its own count of live
            // bytes says whether memory is flat.
            ASSERT_LT(now.rss - first.rss, kMaxGrowth) << "resident bytes at frame " << frame;
#endif
        }
    }
    ASSERT_FALSE(samples.empty());
    ASSERT_GT(samples.front().rss, 0);
    // The elements made their objects once: a frame adds none beyond those.
    EXPECT_LE(samples.front().objects, baseObjects_ + 200);
#ifdef VT_ENDURE_ASAN
    EXPECT_EQ(frames.wraps, 4);
    EXPECT_EQ(scroll.wraps, 4);
    EXPECT_EQ(bob.wraps, 4);
    EXPECT_EQ(nReveals, 33) << "reveals every 9214 frames";
#else
    EXPECT_EQ(frames.wraps, 1);
    EXPECT_EQ(scroll.wraps, 1);
    EXPECT_EQ(bob.wraps, 1);
    EXPECT_GE(nReveals, 3);
#endif
}

}  // namespace
}  // namespace scene_test
