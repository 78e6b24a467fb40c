// The scene's whole frame (every element's update and draw into the back
// buffer, the update region, the clipped copy to the screen) against its
// physical floor: a memcpy of the bytes of that frame's update region, twice,
// once for the back buffer and once for the screen.  Each frame benchmark
// records the area of its update region frame by frame (the screen DC's clip
// after the frame, within the screen); the floor benchmark that follows it
// replays exactly those byte counts and reports the ratio.  The screen's
// damage, what the host would present, is reported beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/screen.h"
#include "scene/scene.h"
#include "tests/program/scene_rig.h"

namespace {

// The settings' defaults (scrolling on, as the saver starts), and every
// setting at the top of its range.
constexpr scene_rig::Settings kDefaults{1, 20, 8, 10, 15, 8, 1};
const scene_rig::Settings kMaximum = scene_rig::MaxSettings();

// The platform, a full-screen saver window and the scene on it, as the
// program sets them up; torn down in reverse.
class SceneRig {
public:
    SceneRig(int cx, int cy, const scene_rig::Settings& s) {
        hwnd_ = scene_rig::OpenSceneWindow(host_, cx, cy, 32, "FrameBench");
        if (!hwnd_) return;
        scene_rig::ApplySettings(s);
        scene_rig::ResetProgramCounters();
        ok_ = CreateScene(hwnd_);
        vt::gdi::TakeScreenDamage();
    }
    ~SceneRig() {
        if (hwnd_) DestroyScene(hwnd_);
        scene_rig::CloseSceneWindow(hwnd_, "FrameBench");
    }
    bool ok() const { return ok_; }

private:
    scene_rig::VirtualHost host_;
    HWND hwnd_ = 0;
    bool ok_ = false;
};

// Pixels in a region.
int64_t Area(const vt::gdi::Region& rgn) {
    int64_t a = 0;
    for (const pixman_box32_t& b : rgn.Boxes()) a += int64_t(b.x2 - b.x1) * (b.y2 - b.y1);
    return a;
}

using Key = std::tuple<int, int, int>;  // width, height, maximum settings
struct FrameRecord {
    std::vector<size_t> bytes;  // update-region bytes, frame by frame
    double nsPerFrame = 0;
};
std::map<Key, FrameRecord>& Records() {
    static std::map<Key, FrameRecord> records;
    return records;
}

constexpr int kWarmUpFrames = 200;  // past the start, where sprites enter the screen

void BM_Frame(benchmark::State& st) {
    const int cx = int(st.range(0)), cy = int(st.range(1));
    const bool maxed = st.range(2) != 0;
    SceneRig rig(cx, cy, maxed ? kMaximum : kDefaults);
    if (!rig.ok()) {
        st.SkipWithError("the scene could not be set up");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) AnimateScene();
    vt::gdi::TakeScreenDamage();

    FrameRecord rec;
    rec.bytes.reserve(size_t(st.max_iterations));
    auto t0 = std::chrono::steady_clock::now();
    vt::gdi::DC* screen = vt::gdi::LookupDC(hdcScreen);
    double damaged = 0;
    for (auto _ : st) {
        AnimateScene();
        // The frame leaves its update region as the screen DC's clip.
        rec.bytes.push_back(size_t(Area(screen->EffectiveClip())) * 4);
        // The host takes the damage every frame.
        damaged += double(Area(vt::gdi::TakeScreenDamage()));
    }
    auto t1 = std::chrono::steady_clock::now();
    rec.nsPerFrame = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(st.iterations());

    double mean = 0;
    for (size_t b : rec.bytes) mean += double(b);
    mean /= double(rec.bytes.size());
    st.counters["region_px"] = mean / 4;
    st.counters["damage_px"] = damaged / double(st.iterations());
    st.counters["frames_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    Records()[Key{cx, cy, int(maxed)}] = std::move(rec);
}

// The floor of the frames just measured: each frame's update-region bytes
// copied twice, cycling through the recorded frames.
void BM_Floor(benchmark::State& st) {
    const Key key{int(st.range(0)), int(st.range(1)), int(st.range(2))};
    auto it = Records().find(key);
    if (it == Records().end() || it->second.bytes.empty()) {
        st.SkipWithError("run with its frame benchmark first");
        return;
    }
    const FrameRecord& rec = it->second;
    size_t most = 0;
    for (size_t b : rec.bytes) most = std::max(most, b);
    std::vector<uint8_t> back(most, 1), drawn(most, 2), screen(most, 3);
    size_t i = 0, copied = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        size_t n = rec.bytes[i];
        if (++i == rec.bytes.size()) i = 0;
        std::memcpy(back.data(), drawn.data(), n);
        benchmark::ClobberMemory();
        std::memcpy(screen.data(), back.data(), n);
        benchmark::ClobberMemory();
        copied += 2 * n;
    }
    auto t1 = std::chrono::steady_clock::now();
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(st.iterations());
    st.SetBytesProcessed(int64_t(copied));
    st.counters["frame_over_floor"] = rec.nsPerFrame / ns;
}

}  // namespace

// Each floor right after its frames, in the same order.
#define FRAME_PAIR(cx, cy, max)                                                            \
    BENCHMARK(BM_Frame)->Args({cx, cy, max})->Unit(benchmark::kMicrosecond)->MinTime(1.0); \
    BENCHMARK(BM_Floor)->Args({cx, cy, max})->Unit(benchmark::kMicrosecond)
FRAME_PAIR(640, 480, 0);
FRAME_PAIR(1920, 1080, 0);
FRAME_PAIR(640, 480, 1);
FRAME_PAIR(1920, 1080, 1);

BENCHMARK_MAIN();
