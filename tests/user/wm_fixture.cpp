/*
 * Runs USER without a real desktop, so that a test decides what input arrives and when time
 * passes. SetUp builds the screen, resources, host, trace capture and a logging window class, and
 * TearDown takes them down again. The input helpers only queue events on the host. USER fetches
 * these through Poll or Wait, and the window procedure writes the resulting messages to one shared
 * log, which the tests then query.
 */
#include "tests/user/wm_fixture.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/gdi/screen.h"
#include "platform/base/trace.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "tests/support/golden.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_test_user;

namespace vt::user::wmtest {

// One log serves every test in the process, which is why SetUp empties it.
std::vector<Logged>& TheLog() {
    static std::vector<Logged> log;
    return log;
}

bool ScriptHost::Wait(uint32_t deadline, host::InputEvent& ev) {
    ++waits;
    // Once false this stays false, so a single wait without a Present since the wait before is
    // still visible at the end of a test.
    if (!presentedSinceWait_) presentedBeforeWait = false;
    presentedSinceWait_ = false;
    if (!steps.empty()) {
        // The step leaves the queue before it runs, so a step that itself ends up waiting gets the
        // next step and not itself again.
        auto step = std::move(steps.front());
        steps.pop_front();
        stuck_ = 0;
        step();
        // Input that the step queued goes out at once, and the clock does not move. The result is
        // false if it queued none.
        return Poll(ev);
    }
    if (Poll(ev)) return true;
    // A modal loop that the script left up would idle for ever on its
    // timers (the caret's, at least).
    if (++stuck_ > 5000) throw std::runtime_error("USER idles with nothing left to do");
    if (deadline == host::kNoDeadline) {
        // Nothing will ever come: a test that waits here is wrong.
        throw std::runtime_error("USER waits for ever");
        return false;
    }
    // With the clock at 1000 and a deadline of 1054 the clock becomes 1054. A deadline already
    // past leaves it alone, so time never runs backwards here.
    if (deadline > now) now = deadline;
    return false;
}

bool ScriptHost::Poll(host::InputEvent& ev) {
    if (events.empty()) return false;
    stuck_ = 0;
    ev = events.front();
    events.pop_front();
    return true;
}

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before it is handled, so messages sent from within DefWindowProc come after the one
    // that caused them. The time is the host's virtual clock.
    TheLog().push_back(Logged{hwnd, msg, wParam, lParam, host::Current() ? host::Current()->Now() : 0});
    if (msg == WM_CREATE) return g_createResult;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void WmTest::SetUp() {
    TheLog().clear();
    g_createResult = 0;
    ASSERT_TRUE(gdi::InitScreen(640, 480, 32));
    kernel::SetResourceModule(&vt_resources_vt_res_test_user);
    host::SetCurrent(&host_);
    trace::CaptureToMemory(true);
    // The captured text may already hold earlier lines, so Trace() cuts from this offset.
    traceStart_ = trace::Captured().size();
    Init();
    WNDCLASS wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kTestClass;
    wc.cbWndExtra = 8;
    ASSERT_NE(RegisterClass(&wc), 0);
}

void WmTest::TearDown() {
    Shutdown();
    UnregisterClass(kTestClass, 0);
    trace::CaptureToMemory(false);
    // host_ dies with the fixture, so the global pointer to it must be cleared, and only after
    // Shutdown has run.
    host::SetCurrent(nullptr);
    gdi::ShutdownScreen();
}

HWND WmTest::MakeWindow(DWORD style, int x, int y, int cx, int cy, DWORD exStyle, HWND parent) {
    HWND h = CreateWindowEx(exStyle, kTestClass, "Test", style, INT(x), INT(y), INT(cx), INT(cy), parent, 0, 0,
                            nullptr);
    EXPECT_NE(h, 0);
    return h;
}

void WmTest::Pump() {
    MSG msg;
    // PeekMessage returns when nothing is pending, unlike GetMessage. The guard ends the loop if
    // handling messages keeps producing new ones.
    for (int guard = 0; guard < 10000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

std::vector<Logged> WmTest::Log(UINT msg) const {
    std::vector<Logged> out;
    for (auto& l : TheLog())
        if (l.msg == msg) out.push_back(l);
    return out;
}

std::vector<UINT> WmTest::Sequence(HWND hwnd) const {
    std::vector<UINT> out;
    for (auto& l : TheLog())
        if (l.hwnd == hwnd) out.push_back(l.msg);
    return out;
}

void WmTest::ClearLog() { TheLog().clear(); }

uint32_t WmTest::Pixel(int x, int y) const {
    uint32_t p = 0;
    gdi::ReadScreenRgb(gdi::IntRect{x, y, x + 1, y + 1}, &p, 1);
    return p;
}

std::string WmTest::Trace() const { return trace::Captured().substr(traceStart_); }

void WmTest::KeyDown(int vk) {
    host::InputEvent ev;
    ev.type = host::InputEvent::Type::KeyDown;
    ev.vk = uint16_t(vk);
    host_.events.push_back(ev);
}

void WmTest::KeyUp(int vk) {
    host::InputEvent ev;
    ev.type = host::InputEvent::Type::KeyUp;
    ev.vk = uint16_t(vk);
    host_.events.push_back(ev);
}

void WmTest::Key(int vk) {
    KeyDown(vk);
    KeyUp(vk);
}

void WmTest::Click(int x, int y) {
    host::InputEvent ev;
    ev.x = int16_t(x);
    ev.y = int16_t(y);
    // The move comes first so that the pointer is already at the spot when the button goes down.
    ev.type = host::InputEvent::Type::MouseMove;
    host_.events.push_back(ev);
    ev.type = host::InputEvent::Type::ButtonDown;
    host_.events.push_back(ev);
    ev.type = host::InputEvent::Type::ButtonUp;
    host_.events.push_back(ev);
}

void WmTest::ExpectGolden(const std::string& name, int x, int y, int cx, int cy) {
    vt::test::Image actual{cx, cy, std::vector<uint32_t>(size_t(cx) * size_t(cy))};
    gdi::ReadScreenRgb(gdi::IntRect{x, y, x + cx, y + cy}, actual.pixels.data(), cx);
    EXPECT_TRUE(vt::test::MatchesGolden(name, std::string(VT_SOURCE_DIR) + "/tests/user/golden/" + name + ".png",
                                        actual));
}

}  // namespace vt::user::wmtest
