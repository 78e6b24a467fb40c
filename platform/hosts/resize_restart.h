// What the display hosts share about the size of the window they draw in.
// The screen's size is fixed once the scene is built, so a window given to
// the saver (the XScreenSaver mode) that changes size is followed by starting
// the process again, with the same arguments, on the new size, once that
// size has stood still a moment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/base/host.h"

namespace vt::host {

// The screen for an area of `w` x `h` pixels shown `scale` times enlarged.
void ScreenFor(int w, int h, int scale, int& cx, int& cy);

// The process's arguments, kept for the restart.
void SetRestartArguments(char** argv);

class ResizeRestart {
public:
    // The window is now `w` x `h` at `now`: a restart is due a moment later
    // unless the screen for that size (at `fixedScale`, else the default for
    // the width) is the one shown, `cx` x `cy` at `scale`.
    void WindowResized(int w, int h, std::optional<int> fixedScale, int cx, int cy, int scale, uint32_t now);
    // When the restart is due (kNoDeadline: none).
    uint32_t Deadline() const { return at_; }
    bool Due(uint32_t now) const { return at_ != kNoDeadline && now >= at_; }
    // Traces the restart, lets `release` give up the display, and starts the
    // process again; an exec that fails ends the run with status 0.
    [[noreturn]] void Run(const std::function<void()>& release) const;

private:
    uint32_t at_ = kNoDeadline;
    int w_ = 0, h_ = 0;
};

}  // namespace vt::host
