// The window manager's test fixture: a 640 x 480 screen, USER on a fake host
// with a virtual clock and scripted input, the test program's resources, and
// a message log that the test program's window procedures write.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/host.h"
#include "platform/win16.h"

namespace vt::user::wmtest {

// A host whose clock moves only when USER waits.  Each wait first runs the
// next scripted step (a test's action inside a modal loop), then hands out
// queued input, then jumps the clock to the deadline.
class ScriptHost : public host::Host {
public:
    uint32_t now = 1000;
    std::deque<host::InputEvent> events;
    std::deque<std::function<void()>> steps;
    int presents = 0, waits = 0, frameTicks = 0;
    bool presentedBeforeWait = true;

    uint32_t Now() override { return now; }
    int64_t EpochSeconds() override { return 0; }
    bool Wait(uint32_t deadline, host::InputEvent& ev) override;
    bool Poll(host::InputEvent& ev) override;
    void Present() override { ++presents, presentedSinceWait_ = true; }
    void OnFrameTick() override { ++frameTicks; }

private:
    bool presentedSinceWait_ = false;
    int stuck_ = 0;
};

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t time;
};

class WmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level window of the test class (white background, logging).
    HWND MakeWindow(DWORD style, int x, int y, int cx, int cy, DWORD exStyle = 0, HWND parent = 0);
    // Messages dispatched until nothing is left and nothing is due.
    void Pump();
    std::vector<Logged> Log(UINT msg) const;
    std::vector<UINT> Sequence(HWND hwnd) const;
    void ClearLog();
    uint32_t Pixel(int x, int y) const;  // screen pixel, 0x00RRGGBB
    std::string Trace() const;           // trace lines since SetUp

    void Key(int vk);                    // press and release
    void KeyDown(int vk);
    void KeyUp(int vk);
    void Click(int x, int y);
    // Compares the screen (or a part) with tests/user/golden/<name>.png
    // (see tests/support/golden.h).
    void ExpectGolden(const std::string& name, int x, int y, int cx, int cy);

    ScriptHost host_;
    size_t traceStart_ = 0;
};

std::vector<Logged>& TheLog();
inline constexpr char kTestClass[] = "WmTestWindow";
// The test class's procedure: logs every message, then DefWindowProc.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// What LoggingProc answers to WM_CREATE (set -1 to refuse creation).
inline LRESULT g_createResult = 0;

}  // namespace vt::user::wmtest
