// The host: the only part that talks to Linux's display, input and clock.
// Every host (headless, X11, Wayland: platform/hosts/host_table.cpp lists
// them) implements this one interface; USER asks it for time and input when
// its queue is empty, and for presentation before it waits.
#pragma once

#include <cstdint>
#include <string>

namespace vt::host {

struct InputEvent {
    enum class Type : uint8_t { None, KeyDown, KeyUp, Char, MouseMove, ButtonDown, ButtonUp, Close,
                                EndSession };
    Type type = Type::None;
    uint16_t vk = 0;      // virtual-key code (KeyDown, KeyUp)
    uint8_t ch = 0;       // code page 1252 character (Char) that no key produces
    uint8_t button = 0;   // 0 left, 1 right, 2 middle (ButtonDown, ButtonUp)
    int16_t x = 0, y = 0; // screen position (mouse events)
    int signal = 0;       // the stop signal that ends the session (EndSession)
};

// The end of the session for a stop signal that arrived (SIGTERM, SIGINT,
// SIGHUP), once: hosts return it from Wait and Poll before any other input.
bool TakeEndSessionEvent(InputEvent& ev);

// A mouse event at a screen position.
inline InputEvent MouseEvent(InputEvent::Type type, int button, int x, int y) {
    InputEvent ev;
    ev.type = type;
    ev.button = static_cast<uint8_t>(button);
    ev.x = static_cast<int16_t>(x);
    ev.y = static_cast<int16_t>(y);
    return ev;
}

constexpr uint32_t kNoDeadline = UINT32_MAX;

class Host {
public:
    virtual ~Host() = default;
    // Once the screen exists: what the host makes for it (a frame buffer,
    // the recording).  False with a message ends the run.
    virtual bool Start(std::string& error) { (void)error; return true; }
    // Once USER exists: its pointer starts where the system's pointer is,
    // so the saver measures movement from where the user left the mouse.
    virtual void PlacePointer() {}
    // Milliseconds since start: virtual in the headless host, real in the
    // display hosts.
    virtual uint32_t Now() = 0;
    // Seconds since 1970 for the C run time's time().
    virtual int64_t EpochSeconds() = 0;
    // Called when the program's queue is empty: blocks (or, headless, moves
    // the clock) until input arrives or Now() reaches `deadline`.  Returns true
    // with an event, false at the deadline.  Never busy-waits.
    virtual bool Wait(uint32_t deadline, InputEvent& ev) = 0;
    // Non-blocking: an input event that is already waiting.
    virtual bool Poll(InputEvent& ev) = 0;
    // Brings the screen's changed rectangles to the display (or recording).
    virtual void Present() = 0;
    // Timer 1 of the saver window ticked (for --frames).
    virtual void OnFrameTick() {}
    // The task ends with `status`: last screenshot, recording, trace.
    virtual void OnExit(int status) { (void)status; }
};

Host* Current();
void SetCurrent(Host* host);

// Ends the process: tells the host, writes the trace's "exit" event and exits
// with the status's low byte (-1 reaches Linux as 255).
[[noreturn]] void ExitProcess(int status);

}  // namespace vt::host
