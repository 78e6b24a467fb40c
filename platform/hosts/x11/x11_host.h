// The X11 host: the screen on an X server, spoken to through xcb.  The
// full-screen saver is an override-redirect window over the whole X screen,
// the scene on the primary monitor and the others black, held on top with
// the keyboard and pointer grabbed; `--window` and setup mode use a window
// of `--size`; the XScreenSaver mode draws into the window it is given.
// Between frames the process sleeps in one poll on the connection, the
// stop signal's pipe and the next deadline; the pixels go on a connection
// of the presenter's own, whose answers wait for the next frame.  A window of its own is made
// and mapped only on the first present, so a second instance, which only
// exits, shows nothing.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/resize_restart.h"
#include "platform/hosts/x11/x11_desktop.h"
#include "platform/hosts/x11/x11_keyboard.h"
#include "platform/hosts/x11/x11_present.h"

namespace vt::host {

class X11Host : public Host {
public:
    // Opens $DISPLAY and decides the window; fills the screen size to
    // create.  nullptr with a message.
    static std::unique_ptr<X11Host> Create(const Options& options, bool saverMode, int& cx, int& cy,
                                           std::string& error);
    ~X11Host() override;

    bool Start(std::string& error) override;
    void PlacePointer() override;

    uint32_t Now() override;
    int64_t EpochSeconds() override;
    bool Wait(uint32_t deadline, InputEvent& ev) override;
    bool Poll(InputEvent& ev) override;
    void Present() override;
    void OnFrameTick() override { ++ticks_; }
    void OnExit(int status) override;

private:
    enum class Kind { FullScreen, Window, Foreign };

    X11Host(const Options& options) : options_(options) {}
    bool OpenForeign(uint64_t id, std::string& error);
    bool ShowWindow();
    void Drain(bool read);
    void Handle(const xcb_generic_event_t* e);
    void HandleError(const xcb_generic_error_t* e);
    void HandleInput(const xcb_generic_event_t* e);
    void WindowResized(int w, int h);
    bool TakeEndSession(InputEvent& ev);
    void CheckEnds();
    [[noreturn]] void Lost();
    [[noreturn]] void Stop(int status, std::initializer_list<trace::Field> fields);
    void EmitPixelCounts();
    [[noreturn]] void Restart();
    void WaitShadowFree();
    void DrainPresenter();
    void PushMouse(InputEvent::Type type, int button, int x, int y);
    void WindowToScreen(int& x, int& y) const;
    void UpdateTitle();
    bool SleepUntil(uint32_t until);

    const Options& options_;
    Kind kind_ = Kind::Window;
    bool xscreensaverMode_ = false;
    bool saverMode_ = false;
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    x11::Atoms atoms_;
    xcb_window_t window_ = 0;
    uint8_t depth_ = 24;
    xcb_visualid_t visual_ = 0;
    int winX_ = 0, winY_ = 0, winW_ = 0, winH_ = 0;  // the window's place and size
    x11::Monitor view_;                               // where the screen shows in it
    int scale_ = 1;
    int sx_ = 0, sy_ = 0;
    bool shown_ = false, gone_ = false, closed_ = false;
    bool countsEmitted_ = false, stopping_ = false;
    int otherErrors_ = 0;
    ResizeRestart restart_;
    uint64_t start_ = 0;
    uint32_t ticks_ = 0;
    uint32_t checkedAt_ = 0;  // when the socket was last found empty or read
    std::string title_;
    std::unique_ptr<x11::Keyboard> keyboard_;
    x11::Presenter presenter_;
    x11::SaverHold hold_;
    xcb_cursor_t blank_ = 0;
    std::deque<InputEvent> queue_;
    RunOutputs outputs_;
};

}  // namespace vt::host
