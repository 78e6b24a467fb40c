// The scene outside the program: a GDI screen of a chosen size and depth,
// USER on it, the Vantrel resources' module, a host with a virtual clock, a
// black full-screen saver window, and the scene's settings.  Shared by the
// scene tests and the frame benchmark, so it uses no test framework.
#pragma once

#include <cstring>

#include "platform/gdi/screen.h"
#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "scene/scene.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace scene_rig {

// A virtual clock that moves only when the program waits; a message box that
// is up is closed with its default button, so a failure report ends the run.
class VirtualHost : public vt::host::Host {
public:
    uint32_t Now() override { return now_; }
    int64_t EpochSeconds() override { return 700000000 + now_ / 1000; }
    bool Wait(uint32_t deadline, vt::host::InputEvent&) override {
        if (vt::user::IsMessageBoxUp()) vt::user::CloseMessageBoxWithDefault();
        now_ = deadline == vt::host::kNoDeadline ? now_ + 1000 : deadline;
        return false;
    }
    bool Poll(vt::host::InputEvent&) override { return false; }
    void Present() override {}

private:
    uint32_t now_ = 0;
};

// The scene's settings in the program's table order; a field left out takes
// its default from the program's settings table, but the counts start at 0.
struct Settings {
    WORD bears = 0, bearStep = aSettingInfo[1].nDefault, bearRate = aSettingInfo[2].nDefault;
    WORD snows = 0, snowStep = aSettingInfo[4].nDefault, snowRate = aSettingInfo[5].nDefault;
    WORD scrolling = 0;
};

// One field of the program's settings table for every setting.
inline Settings TableSettings(WORD (*pick)(const SETTINGINFO& info)) {
    const SETTINGINFO* t = aSettingInfo;
    return Settings{pick(t[0]), pick(t[1]), pick(t[2]), pick(t[3]), pick(t[4]), pick(t[5]), pick(t[6])};
}

// The settings a fresh install runs with.
inline Settings DefaultSettings() {
    return TableSettings([](const SETTINGINFO& info) { return info.nDefault; });
}

// Every setting at the top of the setup dialog's range, scrolling on.
inline Settings MaxSettings() {
    return TableSettings([](const SETTINGINFO& info) { return WORD(info.nMax); });
}

inline void ApplySettings(const Settings& s) {
    nBears = s.bears;
    nBearStep = s.bearStep;
    nBearFrameRate = s.bearRate;
    nSnows = s.snows;
    nSnowStep = s.snowStep;
    nSnowFrameRate = s.snowRate;
    bScrolling = s.scrolling;
}

// The counters that live as long as the program, as at its start.
inline void ResetProgramCounters() {
    nFrameCount = 0;
    nNextShooter = 10;
    nScrollTick = 0;
    nBobTick = 0;
    nPatternState = LOGO_HIDDEN;
}

inline LRESULT CALLBACK RigWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The platform on a screen of cx x cy with `host`, and a topmost black window
// of class `className` covering it, which becomes hwndSaver; 0 when a step
// fails.  CloseSceneWindow undoes it all.
inline HWND OpenSceneWindow(vt::host::Host& host, int cx, int cy, int depth, const char* className) {
    vt::faults::Reset();
    vt::host::SetCurrent(&host);
    vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
    if (!vt::gdi::InitScreen(cx, cy, depth)) return 0;
    vt::user::Init();
    hInst = vt::kernel::ModuleInstance();
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = RigWndProc;
    wc.hInstance = hInst;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = className;
    if (!RegisterClass(&wc)) return 0;
    hwndSaver = CreateWindowEx(WS_EX_TOPMOST, className, "Scene", WS_POPUP | WS_VISIBLE, 0, 0, (INT)cx, (INT)cy,
                               0, 0, hInst, nullptr);
    return hwndSaver;
}

inline void CloseSceneWindow(HWND hwnd, const char* className) {
    if (hwnd) DestroyWindow(hwnd);
    hwndSaver = 0;
    UnregisterClass(className, hInst);
    vt::user::Shutdown();
    vt::gdi::ShutdownScreen();
    vt::faults::Reset();
    vt::host::SetCurrent(nullptr);
}

}  // namespace scene_rig
