// The X11 presenter's own work for the saver's frames: the scene runs as in
// the frame benchmark, on the screen the saver has on a 1920 x 1080 display
// (640 x 360, enlarged three times), and each frame's damage is presented to
// a window on an Xvfb of the benchmark's own.  Only Presenter::Present is
// timed (compare, moves, enlarging, the requests queued); the flush, the
// server's work and the wait for its completion are not.  The server's own
// time a frame is reported beside it.  Back to back the
// caches are warm; the Cold benchmark sleeps the saver's interval between
// frames, as the saver does.  The counters say what went out a frame, so a
// change that makes the presenter cheaper can be checked to send no more.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/hosts/x11/x11_present.h"
#include "scene/scene.h"
#include "tests/program/scene_rig.h"
#include "tests/support/xvfb.h"

namespace {

// The nanoseconds the X server (the benchmark's child) has run, from its
// scheduler statistics; 0 where they cannot be read.
uint64_t ServerNs() {
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    long pid = 0;
    if (!(children >> pid)) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    uint64_t ns = 0;
    stat >> ns;
    return ns;
}

using vt::host::x11::Presenter;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUpFrames = 200;
constexpr auto kFrameInterval = std::chrono::milliseconds(FRAME_MS);

// An Xvfb, a window on it and a presenter for a screen of sx x sy shown k
// times enlarged, with the scene on that screen.
class Rig {
public:
    Rig(int sx, int sy, int k) : xvfb_(std::to_string(sx * k) + "x" + std::to_string(sy * k) + "x24") {
        if (!xvfb_.Ok()) {
            why_ = xvfb_.Why();
            return;
        }
        hwnd_ = scene_rig::OpenSceneWindow(host_, sx, sy, 32, "PresentBench");
        if (!hwnd_) {
            why_ = "the scene's window could not be made";
            return;
        }
        scene_rig::ApplySettings(scene_rig::DefaultSettings());
        scene_rig::ResetProgramCounters();
        if (!CreateScene(hwnd_)) {
            why_ = "the scene could not be set up";
            return;
        }
        c_ = xcb_connect(xvfb_.Name().c_str(), nullptr);
        if (xcb_connection_has_error(c_)) {
            why_ = "no connection to the X server";
            return;
        }
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {s->black_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, s->root, 0, 0, static_cast<uint16_t>(sx * k),
                          static_cast<uint16_t>(sy * k), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        // The presenter's own connection finds the server through $DISPLAY.
        setenv("DISPLAY", xvfb_.Name().c_str(), 1);
        std::string error;
        if (!p_.Init(c_, xcb_get_setup(c_), window_, s->root_depth, s->root_visual, sx, sy, error)) {
            why_ = error;
            return;
        }
        p_.SetView(0, 0, sx * k, sy * k, sx * k, sy * k);
        p_.RedrawAll();
        Settle();
        for (int i = 0; i < kWarmUpFrames; ++i) AnimateScene();
        vt::gdi::TakeScreenDamage();
        ok_ = true;
    }
    ~Rig() {
        if (c_) xcb_disconnect(c_);
        if (hwnd_) DestroyScene(hwnd_);
        scene_rig::CloseSceneWindow(hwnd_, "PresentBench");
    }
    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }
    Presenter& P() { return p_; }

    // Until the server has done everything and the shadow is free again.
    void Settle() {
        p_.Flush();
        xcb_flush(c_);
        const auto until = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(p_.Connection())) {
                p_.OnEvent(e);
                std::free(e);
            }
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
            if (!p_.Busy()) return;
            if (Clock::now() > until) {
                p_.ForgetBusy();
                return;
            }
            pollfd fd{xcb_get_file_descriptor(p_.Connection()), POLLIN, 0};
            poll(&fd, 1, 100);
        }
    }

private:
    vt::test::Xvfb xvfb_;
    scene_rig::VirtualHost host_;
    HWND hwnd_ = 0;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    Presenter p_;
    bool ok_ = false;
    std::string why_;
};

void Run(benchmark::State& st, bool cold) {
    Rig rig(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), static_cast<int>(st.range(2)));
    if (!rig.Ok()) {
        st.SkipWithError(rig.Why().c_str());
        return;
    }
    Presenter& p = rig.P();
    const uint64_t sent0 = p.SentPixels(), puts0 = p.Requests(), moves0 = p.Moves(), damaged0 = p.DamagePixels();
    const uint64_t server0 = ServerNs();
    uint64_t changedPx = 0, changedBoxes = 0, changedRows = 0;
    std::vector<double> times;
    for (auto _ : st) {
        if (cold) std::this_thread::sleep_for(kFrameInterval);
        AnimateScene();
        const vt::gdi::ScreenDamage damage = vt::gdi::TakeScreenChanges();
        changedPx += static_cast<uint64_t>(damage.changed.Area());
        changedBoxes += damage.changed.Count();
        for (const pixman_box32_t& b : damage.changed.Boxes()) changedRows += static_cast<uint64_t>(b.y2 - b.y1);
        const auto t0 = Clock::now();
        if (!damage.Empty()) p.Present(damage);
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(took);
        times.push_back(took);
        rig.Settle();
    }
    const double frames = static_cast<double>(st.iterations());
    // The median frame, which a busy machine's slow frames move less than the mean.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    if (!times.empty()) st.counters["median_us"] = times[times.size() / 2] * 1e6;
    // What the server spent a frame on the requests (and on waking for them).
    st.counters["server_us"] = static_cast<double>(ServerNs() - server0) / 1e3 / frames;
    st.counters["damaged_px"] = static_cast<double>(p.DamagePixels() - damaged0) / frames;
    // What the GDI said may have changed beside its moves: what is compared.
    st.counters["changed_px"] = static_cast<double>(changedPx) / frames;
    st.counters["changed_rows"] = static_cast<double>(changedRows) / frames;
    st.counters["changed_boxes"] = static_cast<double>(changedBoxes) / frames;
    st.counters["sent_px"] = static_cast<double>(p.SentPixels() - sent0) / frames;
    st.counters["puts"] = static_cast<double>(p.Requests() - puts0) / frames;
    st.counters["moves"] = static_cast<double>(p.Moves() - moves0) / frames;
}

void BM_Present(benchmark::State& st) { Run(st, false); }
void BM_PresentCold(benchmark::State& st) { Run(st, true); }

}  // namespace

BENCHMARK(BM_Present)->Args({640, 360, 3})->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentCold)->Args({640, 360, 3})->Iterations(150)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
