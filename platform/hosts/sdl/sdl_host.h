// The SDL host: the screen in a window (borderless full screen for the saver,
// a window of --size otherwise), real time, real input.  Each Present uploads
// only the rectangles that changed, through the window surface, enlarged
// --scale times with sharp pixels; unscaled, the screen's pixels live in the
// window surface itself, so a present copies nothing.  Between events and
// timers the process sleeps in SDL_WaitEventTimeout.
//
// The XScreenSaver mode (options.xscreensaverMode) draws into a window it is given (or
// the root window, or a window of its own), delivers no input to the program
// (XScreenSaver handles input and locking), ends with status 0 when the
// window goes away, and follows a resize by
// starting itself again (exec) on the window's new size.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/gdi/region.h"
#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/sdl/sdl_hold.h"

namespace vt::host {

class SdlHost : public Host {
public:
    // Opens the display and the window.  `saverMode`: full screen unless
    // --window.  Fills the screen size to create; nullptr with a message.
    static std::unique_ptr<SdlHost> Create(const Options& options, bool saverMode, int& cx,
                                           int& cy, std::string& error);
    ~SdlHost() override;

    // After the screen exists: the frame buffer, the icon, the recording.
    bool Start(std::string& error);
    // After USER exists: its pointer starts where the system's pointer is,
    // so the saver measures movement from where the user left the mouse.
    void PlacePointer();

    uint32_t Now() override;
    int64_t EpochSeconds() override;
    bool Wait(uint32_t deadline, InputEvent& ev) override;
    bool Poll(InputEvent& ev) override;
    void Present() override;
    void OnFrameTick() override;
    void OnExit(int status) override;

    // The process's own arguments, for the restart after a resize.
    static void SetArguments(char** argv);

private:
    SdlHost(const Options& options, bool saverMode) : options_(options), saverMode_(saverMode) {}
    bool OpenHackWindow(int& cx, int& cy, std::string& error);
    void Translate(const SDL_Event& e);
    void TranslateXScreenSaverEvent(const SDL_Event& e);
    void CheckHackEnd();
    void WindowSizeChanged(int w, int h);
    [[noreturn]] void Restart();
    SDL_Rect ScaledRect(const SDL_Rect& src, SDL_Surface* target) const;
    void PushMouse(InputEvent::Type type, int button, int x, int y);
    void WindowToScreen(int& x, int& y);
    void RedrawAll();
    bool CanShareWindowSurface(SDL_Surface* target) const;
    void StopSharingWindowSurface();
    void PresentShared(const gdi::Region& damage);
    void Blit(const SDL_Rect& src, SDL_Surface* target, SDL_Rect* dst);
    void UpdateTitle();
    void ServiceHold();

    const Options& options_;
    bool saverMode_;
    int scale_ = 1;              // the screen is shown enlarged this many times
    uint64_t xssWindow_ = 0;    // the X window drawn into (XScreenSaver mode)
    uint32_t restartAt_ = kNoDeadline;  // a resize waits to settle, then restarts
    int pendingW_ = 0, pendingH_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Surface* frame_ = nullptr;  // the screen as last presented, XRGB8888
    uint32_t start_ = 0;
    uint32_t ticks_ = 0;
    bool closeSent_ = false;
    bool redrawOnPresent_ = false;  // the window surface was lost while shared
    std::string title_;
    std::deque<InputEvent> queue_;
    RunOutputs outputs_;
    std::unique_ptr<SdlHold> hold_;  // the full-screen saver's hold on X11 input
};

// SDL key codes to Win16 virtual-key codes; 0 for keys the system has none
// for.
uint16_t SdlKeyToVk(SDL_Keycode key);



}  // namespace vt::host
