// The SDL host: the screen in a window (borderless full screen for the saver,
// a window of --size otherwise), real time, real input.  Each Present uploads
// only the rectangles that changed, through the window surface; between
// events and timers the process sleeps in SDL_WaitEventTimeout.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/host/host.h"
#include "platform/host/options.h"
#include "platform/host/outputs.h"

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

private:
    SdlHost(const Options& options, bool saverMode) : options_(options), saverMode_(saverMode) {}
    void Translate(const SDL_Event& e);
    void PushMouse(InputEvent::Type type, int button, int x, int y);
    void WindowToScreen(int& x, int& y);
    void RedrawAll();
    void Blit(const SDL_Rect& src, SDL_Surface* target, SDL_Rect* dst);
    void UpdateTitle();

    const Options& options_;
    bool saverMode_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* frame_ = nullptr;  // the screen as last presented, XRGB8888
    uint32_t start_ = 0;
    uint32_t ticks_ = 0;
    bool closeSent_ = false;
    std::string title_;
    std::deque<InputEvent> queue_;
    RunOutputs outputs_;
};

// SDL key codes to Win16 virtual-key codes; 0 for keys the system has none
// for.
uint16_t SdlKeyToVk(SDL_Keycode key);

// Icon resource 100 of the running module as an SDL surface, or nullptr.
SDL_Surface* LoadModuleIcon();

}  // namespace vt::host
