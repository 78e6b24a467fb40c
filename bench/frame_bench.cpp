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
#include "platform/host/faults.h"
#include "platform/host/host.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "scene/scene.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

// A virtual clock that moves only when asked; the scene never waits.
class BenchHost : public vt::host::Host {
public:
    uint32_t Now() override { return now_; }
    int64_t EpochSeconds() override { return 700000000; }
    bool Wait(uint32_t deadline, vt::host::InputEvent&) override {
        now_ = deadline == vt::host::kNoDeadline ? now_ + 1000 : deadline;
        return false;
    }
    bool Poll(vt::host::InputEvent&) override { return false; }
    void Present() override {}

private:
    uint32_t now_ = 0;
};

LRESULT CALLBACK BenchWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Settings {
    WORD bears, bearStep, bearRate, snows, snowStep, snowRate;
};
// The settings' defaults, and every setting at the top of its range.
constexpr Settings kDefaults{1, 20, 8, 10, 15, 8};
constexpr Settings kMaximum{25, 99, 10, 25, 99, 10};

// The platform, a full-screen saver window and the scene on it, as the
// program sets them up; torn down in reverse.
class SceneRig {
public:
    SceneRig(int cx, int cy, const Settings& s) {
        vt::faults::Reset();
        vt::host::SetCurrent(&host_);
        vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
        ok_ = vt::gdi::InitScreen(cx, cy, 32);
        if (!ok_) return;
        vt::user::Init();
        hInst = vt::kernel::ModuleInstance();
        WNDCLASS wc;
        std::memset(&wc, 0, sizeof(wc));
        wc.lpfnWndProc = BenchWndProc;
        wc.hInstance = hInst;
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszClassName = "FrameBench";
        RegisterClass(&wc);
        hwnd_ = CreateWindowEx(WS_EX_TOPMOST, "FrameBench", "Scene", WS_POPUP | WS_VISIBLE, 0, 0, (INT)cx,
                               (INT)cy, 0, 0, hInst, nullptr);
        hwndSaver = hwnd_;
        nBears = s.bears;
        nBearStep = s.bearStep;
        nBearFrameRate = s.bearRate;
        nSnows = s.snows;
        nSnowStep = s.snowStep;
        nSnowFrameRate = s.snowRate;
        bScrolling = 1;
        nFrameCount = 0;
        nNextShooter = 10;
        nScrollTick = 0;
        nBobTick = 0;
        nPatternState = LOGO_HIDDEN;
        ok_ = hwnd_ != 0 && CreateScene(hwnd_);
        vt::gdi::TakeScreenDamage();
    }
    ~SceneRig() {
        if (hwnd_) {
            DestroyScene(hwnd_);
            DestroyWindow(hwnd_);
            hwndSaver = 0;
            UnregisterClass("FrameBench", hInst);
        }
        vt::user::Shutdown();
        vt::gdi::ShutdownScreen();
        vt::host::SetCurrent(nullptr);
    }
    bool ok() const { return ok_; }

private:
    BenchHost host_;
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
