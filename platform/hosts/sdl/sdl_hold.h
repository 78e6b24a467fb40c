// The full-screen saver's hold on an X11 desktop, on SDL's own connection to
// the display (grabs belong to the connection that reads the window's input,
// and SDL must go on reading it).  It feeds the x11::Hold the X events SDL
// passes on, gives up as the saver's protection demands, and puts the window
// back when another client unmaps, moves, resizes or covers it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace vt::host {

class SdlHold {
public:
    // nullptr when the window is not on X11 (nothing to hold there).
    static std::unique_ptr<SdlHold> Start(SDL_Window* window, uint32_t now);
    ~SdlHold();

    // An SDL_SYSWMEVENT's message.
    void OnEvent(const SDL_SysWMmsg* msg);
    uint32_t NextDeadline() const;
    // Retries; a protected saver without its hold in time ends here.
    void OnDeadline(uint32_t now);

    struct State;

private:
    explicit SdlHold(std::unique_ptr<State> state);
    void Restore();
    std::unique_ptr<State> s_;
};


}  // namespace vt::host
