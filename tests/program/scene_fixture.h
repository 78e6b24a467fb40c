// The scene's test fixture: the scene rig (a GDI screen of a chosen size and
// depth, USER on it, a black full-screen window of the Vantrel resources'
// module, a host with a virtual clock) and the scene settings set per test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "scene/scene.h"
#include "tests/program/scene_rig.h"

namespace scene_test {

using FakeHost = scene_rig::VirtualHost;
using scene_rig::MaxSettings;
using scene_rig::Settings;

class SceneTest : public ::testing::Test {
protected:
    // The platform and a window covering a screen of cx x cy.
    void OpenScreen(int cx, int cy, int depth = 32)
    {
        hwnd_ = scene_rig::OpenSceneWindow(host_, cx, cy, depth, "SceneTest");
        screenOpen_ = true;
        ASSERT_NE(hwnd_, 0);
        baseObjects_ = vt::gdi::LiveObjectCount();
        baseBlocks_ = vt::kernel::LiveGlobalBlocks();
    }

    void Apply(const Settings& s) { scene_rig::ApplySettings(s); }

    // A scene on a fresh screen; the program-lifetime counters start as at
    // program start.
    void OpenScene(int cx, int cy, const Settings& s = Settings(), int depth = 32)
    {
        OpenScreen(cx, cy, depth);
        if (HasFatalFailure()) return;
        Apply(s);
        scene_rig::ResetProgramCounters();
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
        scene_rig::CloseSceneWindow(hwnd_, "SceneTest");
        hwnd_ = 0;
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
