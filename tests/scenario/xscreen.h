// A connection to an X server for the real-display tests: whether it
// answers, and its screen's pixels.  Kept apart from the tests so that
// Xlib's macros (None, Status, Bool) stay out of them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/scenario/run.h"

namespace vt::scenario {

class XScreen {
public:
    // Connects to `display` (":N"); nullptr while the server does not answer.
    static std::unique_ptr<XScreen> Open(const std::string& display);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    int Width() const;
    int Height() const;
    // The rectangle of the root window as it is on the screen now, as
    // 0x00RRGGBB pixels; nullopt when the server cannot give it.
    std::optional<Image> Capture(int x, int y, int cx, int cy) const;
    std::optional<Image> Capture() const { return Capture(0, 0, Width(), Height()); }

private:
    explicit XScreen(void* display) : display_(display) {}
    void* display_;  // Display*
};

}  // namespace vt::scenario
