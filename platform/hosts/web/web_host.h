// The web host: the program in a browser page, built with emscripten.  The
// screen is drawn into the page's canvas (only the changed boxes, with
// putImageData), keys, clicks and pointer motion come from the page, and the
// message loop sleeps through the page's timers (asyncify), so the page stays
// live and nothing spins.  Control.Ini lives in the page's local storage
// (page.js copies it in before the program starts and out after each write).
//
// With the page's virtual clock (?clock=virtual) time moves as in the
// headless host: only when the program waits with nothing due, straight to
// its next timer, so a run with a seed draws exactly what the headless
// program draws; the page still gets a turn at every wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/gdi/region.h"

namespace vt::host {

class WebHost : public Host {
public:
    // The screen's size: --size, else the page's over the scale.
    static std::unique_ptr<WebHost> Create(const Options& options, bool saverMode, int& cx, int& cy,
                                           std::string& error);

    // After the screen exists: the canvas takes its size.
    bool Start(std::string& error) override;

    uint32_t Now() override;
    int64_t EpochSeconds() override;
    bool Wait(uint32_t deadline, InputEvent& ev) override;
    bool Poll(InputEvent& ev) override;
    void Present() override;
    void OnFrameTick() override { ++ticks_; }
    void OnExit(int status) override;

private:
    explicit WebHost(const Options& options) : options_(options) {}
    bool TakeInput(InputEvent& ev);
    void PutBox(const gdi::IntRect& rc);
    // --frames or the virtual clock's limit reached.
    [[noreturn]] void Stop();

    const Options& options_;
    bool virtualClock_ = false;
    bool saverMode_ = false;
    int scale_ = 1;
    uint32_t now_ = 0;  // the virtual clock
    uint32_t ticks_ = 0;
    bool pointerPlaced_ = false;
    int offsetX_ = 0, offsetY_ = 0;  // the saver's pointer from the page's
    std::vector<uint32_t> rgb_;   // one box's pixels as the screen gives them
    std::vector<uint8_t> rgba_;   // the same as the canvas takes them
};

}  // namespace vt::host
