// The scene's whole frame (every element's update and draw into the back
// buffer, the update region, the clipped copy to the screen) against its
// physical floor: the bytes the frame really writes to the screen, copied
// twice with memcpy, once for the back buffer and once for the screen.  What
// the frame writes is the screen's damage after it, frame by frame: the band
// of mountains moves only every second frame, and on the others neither copy
// writes it again (platform/gdi/mirror.h), so counting the update region
// instead would credit the frame with work it never does.  Each frame
// benchmark records those byte counts; the floor benchmark that follows it
// replays exactly them and reports the ratio.
//
// Back to back, frames find the caches warm.  The saver runs one frame every
// 54 ms and sleeps between them, so the Cold benchmarks do the same: they
// sleep the saver's interval between frames and time only the frame (and, for
// their floor, only the copies).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/screen.h"
#include "scene/scene.h"
#include "tests/program/scene_rig.h"

namespace {

// Every setting at the top of its range (beside scene_rig::DefaultSettings(),
// scrolling on, as the saver starts).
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

using Key = std::tuple<int, int, int, int>;  // width, height, maximum settings, cold
struct FrameRecord {
    std::vector<size_t> bytes;  // bytes written to the screen, frame by frame
    double nsPerFrame = 0;
};
std::map<Key, FrameRecord>& Records() {
    static std::map<Key, FrameRecord> records;
    return records;
}

constexpr int kWarmUpFrames = 200;  // past the start, where sprites enter the screen
constexpr auto kFrameInterval = std::chrono::milliseconds(FRAME_MS);  // the saver's timer
constexpr int kColdFrames = 110;                                 // about 6 s of frames

using Clock = std::chrono::steady_clock;
double NsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// One frame as the host sees it: the scene's frame, then the damage taken,
// whose bytes are returned; the update region's pixels are added to `region`.
// Kept out of line so that a profiler can collect exactly the frames timed.
[[gnu::noinline]] size_t RunFrame(vt::gdi::DC* screen, double& region) {
    AnimateScene();
    // The frame leaves its update region as the screen DC's clip.
    region += double(screen->EffectiveClip().Area());
    return size_t(vt::gdi::TakeScreenDamage().Area()) * 4;
}

void ReportFrames(benchmark::State& st, const Key& key, FrameRecord&& rec, double region) {
    double written = 0;
    for (size_t b : rec.bytes) written += double(b);
    const double frames = double(rec.bytes.size());
    st.counters["region_px"] = region / frames;
    st.counters["written_px"] = written / 4 / frames;
    Records()[key] = std::move(rec);
}

// The scene set up from the benchmark's arguments (width, height, maximum
// settings) and run past its start; null, with the benchmark told, when it
// cannot be set up.
std::unique_ptr<SceneRig> StartScene(benchmark::State& st) {
    const bool maxed = st.range(2) != 0;
    auto rig = std::make_unique<SceneRig>(int(st.range(0)), int(st.range(1)), maxed ? kMaximum : scene_rig::DefaultSettings());
    if (!rig->ok()) {
        st.SkipWithError("the scene could not be set up");
        return nullptr;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) AnimateScene();
    vt::gdi::TakeScreenDamage();
    return rig;
}

Key KeyOf(const benchmark::State& st, bool cold) {
    return Key{int(st.range(0)), int(st.range(1)), int(st.range(2) != 0), int(cold)};
}

// Frames back to back.
void BM_Frame(benchmark::State& st) {
    auto rig = StartScene(st);
    if (!rig) return;
    FrameRecord rec;
    rec.bytes.reserve(size_t(st.max_iterations));
    vt::gdi::DC* screen = vt::gdi::LookupDC(hdcScreen);
    double region = 0;
    auto t0 = Clock::now();
    for (auto _ : st) rec.bytes.push_back(RunFrame(screen, region));
    rec.nsPerFrame = NsBetween(t0, Clock::now()) / double(st.iterations());
    st.counters["frames_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    ReportFrames(st, KeyOf(st, false), std::move(rec), region);
}

// Frames the saver's interval apart; only the frame is timed.
void BM_FrameCold(benchmark::State& st) {
    auto rig = StartScene(st);
    if (!rig) return;
    FrameRecord rec;
    vt::gdi::DC* screen = vt::gdi::LookupDC(hdcScreen);
    double region = 0, total = 0;
    for (auto _ : st) {
        std::this_thread::sleep_for(kFrameInterval);
        auto t0 = Clock::now();
        rec.bytes.push_back(RunFrame(screen, region));
        double ns = NsBetween(t0, Clock::now());
        st.SetIterationTime(ns * 1e-9);
        total += ns;
    }
    rec.nsPerFrame = total / double(st.iterations());
    ReportFrames(st, KeyOf(st, true), std::move(rec), region);
}

// The floor of the frames just measured: each frame's written bytes copied
// twice, cycling through the recorded frames; cold, with the frames'
// interval between copies and only the copies timed.
void BM_Floor(benchmark::State& st) {
    const bool cold = st.range(3) != 0;
    const Key key{int(st.range(0)), int(st.range(1)), int(st.range(2)), int(cold)};
    auto it = Records().find(key);
    if (it == Records().end() || it->second.bytes.empty()) {
        st.SkipWithError("run with its frame benchmark first");
        return;
    }
    const FrameRecord& rec = it->second;
    size_t most = 1;
    for (size_t b : rec.bytes) most = std::max(most, b);
    std::vector<uint8_t> back(most, 1), drawn(most, 2), screen(most, 3);
    size_t i = 0, copied = 0;
    double total = 0;
    auto t0 = Clock::now();
    for (auto _ : st) {
        size_t n = rec.bytes[i];
        if (++i == rec.bytes.size()) i = 0;
        if (cold) std::this_thread::sleep_for(kFrameInterval);
        auto c0 = cold ? Clock::now() : Clock::time_point{};
        std::memcpy(back.data(), drawn.data(), n);
        benchmark::ClobberMemory();
        std::memcpy(screen.data(), back.data(), n);
        benchmark::ClobberMemory();
        if (cold) {
            double ns = NsBetween(c0, Clock::now());
            st.SetIterationTime(ns * 1e-9);
            total += ns;
        }
        copied += 2 * n;
    }
    if (!cold) total = NsBetween(t0, Clock::now());
    double ns = total / double(st.iterations());
    st.SetBytesProcessed(int64_t(copied));
    st.counters["frame_over_floor"] = ns > 0 ? rec.nsPerFrame / ns : 0;
}

}  // namespace

// Each floor right after its frames, in the same order.
#define FRAME_PAIR(cx, cy, max)                                                            \
    BENCHMARK(BM_Frame)->Args({cx, cy, max})->Unit(benchmark::kMicrosecond)->MinTime(1.0); \
    BENCHMARK(BM_Floor)->Args({cx, cy, max, 0})->Unit(benchmark::kMicrosecond)
#define COLD_PAIR(cx, cy, max)                                                                          \
    BENCHMARK(BM_FrameCold)->Args({cx, cy, max})->Unit(benchmark::kMicrosecond)->UseManualTime()        \
        ->Iterations(kColdFrames);                                                                      \
    BENCHMARK(BM_Floor)->Name("BM_FloorCold")->Args({cx, cy, max, 1})->Unit(benchmark::kMicrosecond)    \
        ->UseManualTime()->Iterations(kColdFrames)
FRAME_PAIR(640, 480, 0);
FRAME_PAIR(1920, 1080, 0);
FRAME_PAIR(640, 480, 1);
FRAME_PAIR(1920, 1080, 1);
COLD_PAIR(640, 480, 0);
COLD_PAIR(1920, 1080, 0);
// A fixed number of frames back to back, for instruction counts that compare
// exactly between builds (run under callgrind, collecting RunFrame).
BENCHMARK(BM_Frame)->Name("BM_FrameFixed")->Args({640, 480, 0})->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_Frame)->Name("BM_FrameFixed")->Args({1920, 1080, 0})->Unit(benchmark::kMicrosecond)->Iterations(500);

BENCHMARK_MAIN();
