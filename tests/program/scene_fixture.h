// The scene's test fixture: a GDI screen of a chosen size and depth, USER on
// it, a black full-screen window of the Vantrel resources' module, a host
// with a virtual clock, and the scene settings set per test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/host/faults.h"
#include "platform/host/host.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "scene/scene.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace scene_test {

// A virtual clock that moves only when the program waits; a message box that
// is up is closed with its default button, so a failure report ends the run.
class FakeHost : public vt::host::Host {
public:
    uint32_t Now() override { return now_; }
    int64_t EpochSeconds() override { return 700000000 + now_ / 1000; }
    bool Wait(uint32_t deadline, vt::host::InputEvent& ev) override {
        if (vt::user::IsMessageBoxUp()) vt::user::CloseMessageBoxWithDefault();
        now_ = deadline == vt::host::kNoDeadline ? now_ + 1000 : deadline;
        return false;
    }
    bool Poll(vt::host::InputEvent&) override { return false; }
    void Present() override {}

private:
    uint32_t now_ = 0;
};

struct Settings {
    WORD bears = 0, bearStep = 20, bearRate = 8;
    WORD snows = 0, snowStep = 15, snowRate = 8;
    WORD scrolling = 0;
};

// Every setting at the top of the setup dialog's range, scrolling on.
inline Settings MaxSettings()
{
    Settings s;
    s.bears = 25;
    s.bearStep = 99;
    s.bearRate = 10;
    s.snows = 25;
    s.snowStep = 99;
    s.snowRate = 10;
    s.scrolling = 1;
    return s;
}

inline LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class SceneTest : public ::testing::Test {
protected:
    // The platform and a window covering a screen of cx x cy.
    void OpenScreen(int cx, int cy, int depth = 32)
    {
        vt::faults::Reset();
        vt::host::SetCurrent(&host_);
        vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
        ASSERT_TRUE(vt::gdi::InitScreen(cx, cy, depth));
        vt::user::Init();
        hInst = vt::kernel::ModuleInstance();
        WNDCLASS wc;
        std::memset(&wc, 0, sizeof(wc));
        wc.lpfnWndProc = TestWndProc;
        wc.hInstance = hInst;
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszClassName = "SceneTest";
        ASSERT_NE(RegisterClass(&wc), 0);
        hwnd_ = CreateWindowEx(WS_EX_TOPMOST, "SceneTest", "Scene", WS_POPUP | WS_VISIBLE, 0, 0, (INT)cx,
                               (INT)cy, 0, 0, hInst, nullptr);
        ASSERT_NE(hwnd_, 0);
        hwndSaver = hwnd_;
        screenOpen_ = true;
        baseObjects_ = vt::gdi::LiveObjectCount();
        baseBlocks_ = vt::kernel::LiveGlobalBlocks();
    }

    void Apply(const Settings& s)
    {
        nBears = s.bears;
        nBearStep = s.bearStep;
        nBearFrameRate = s.bearRate;
        nSnows = s.snows;
        nSnowStep = s.snowStep;
        nSnowFrameRate = s.snowRate;
        bScrolling = s.scrolling;
    }

    // A scene on a fresh screen; the program-lifetime counters start as at
    // program start.
    void OpenScene(int cx, int cy, const Settings& s = Settings(), int depth = 32)
    {
        OpenScreen(cx, cy, depth);
        if (HasFatalFailure()) return;
        Apply(s);
        nFrameCount = 0;
        nNextShooter = 10;
        nScrollTick = 0;
        nBobTick = 0;
        nPatternState = LOGO_HIDDEN;
        CreateScene(hwnd_);
        sceneUp_ = true;
    }

    void CloseScene()
    {
        if (sceneUp_) DestroyScene(hwnd_);
        sceneUp_ = false;
    }

    void TearDown() override
    {
        CloseScene();
        if (!screenOpen_) return;
        screenOpen_ = false;
        if (hwnd_) DestroyWindow(hwnd_);
        hwnd_ = 0;
        hwndSaver = 0;
        UnregisterClass("SceneTest", hInst);
        vt::user::Shutdown();
        vt::gdi::ShutdownScreen();
        vt::faults::Reset();
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; i++) AnimateScene();
    }

    // Fills a rectangle of a DC with a solid colour.
    static void Fill(HDC hdc, int x, int y, int cx, int cy, COLORREF cr)
    {
        HBRUSH hbr = CreateSolidBrush(cr);
        HGDIOBJ old = SelectObject(hdc, hbr);
        PatBlt(hdc, (INT)x, (INT)y, (INT)cx, (INT)cy, PATCOPY);
        SelectObject(hdc, old);
        DeleteObject(hbr);
    }

    // A COLORREF (0x00BBGGRR) as the screen reads it (0x00RRGGBB).
    static uint32_t Rgb(COLORREF cr)
    {
        return ((uint32_t)GetRValue(cr) << 16) | ((uint32_t)GetGValue(cr) << 8) | GetBValue(cr);
    }

    static uint32_t ScreenPixel(int x, int y)
    {
        uint32_t px = 0;
        vt::gdi::ReadScreenRgb(vt::gdi::IntRect{x, y, x + 1, y + 1}, &px, 1);
        return px & 0xFFFFFF;
    }

    FakeHost host_;
    HWND hwnd_ = 0;
    bool sceneUp_ = false;
    bool screenOpen_ = false;
    size_t baseObjects_ = 0;
    size_t baseBlocks_ = 0;
};

// The run time's generator as documented (state * 214013 + 2531011, bits 16
// to 30), so a test can know the draws that the scene will make next.
class Draws {
public:
    explicit Draws(unsigned seed) : state_(seed) {}
    WORD Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return (WORD)((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

inline uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

inline float FromBits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

}  // namespace scene_test
