// The Wayland host: the screen on a Wayland compositor, spoken to through
// libwayland-client.  The full-screen saver is one surface on every output
// (the scene on the first, black on the others; outputs that come and go
// while it runs are covered and dropped): lock surfaces of the compositor's
// session lock (ext_session_lock_v1) when the saver has a password and the
// compositor offers the lock, else overlay layer surfaces (wlr layer shell)
// that take the keyboard, held with the compositor's input inhibitor when
// the saver has a password.  A protected saver that can neither lock nor
// hold ends with status 5.  `--window` and setup mode use an xdg_toplevel.
// Between frames the process sleeps in one poll on the display, the stop
// signal's pipe and the next deadline; while a frame is in flight and the
// next tick is near, the compositor's answers (and input) wait in the
// socket for that tick.  Nothing is made on the compositor before the first
// present, so a second instance, which only exits, shows nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/wayland/wl_canvas.h"
#include "platform/hosts/wayland/wl_seat.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_input_inhibit_manager_v1;
struct zwlr_input_inhibitor_v1;
struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;

namespace vt::host {

class WaylandHost : public Host {
public:
    // Connects to the compositor and decides the surfaces; fills the screen
    // size to create.  nullptr with a message.
    static std::unique_ptr<WaylandHost> Create(const Options& options, bool saverMode, int& cx, int& cy,
                                               std::string& error);
    ~WaylandHost() override;

    bool Start(std::string& error) override;
    // The compositor tells where the pointer is only when it first comes
    // over our surfaces: until then USER's pointer has no place, so the
    // saver measures movement from the first position it is given.
    void PlacePointer() override;

    uint32_t Now() override;
    int64_t EpochSeconds() override;
    bool Wait(uint32_t deadline, InputEvent& ev) override;
    bool Poll(InputEvent& ev) override;
    void Present() override;
    void OnFrameTick() override { ++ticks_; }
    void OnExit(int status) override;

    // The protocol's callbacks.
    struct Output;
    struct View;
    void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void OnGlobalRemove(uint32_t name);
    void OnOutputDone(Output& o);
    void OnConfigure(View& v, int w, int h);
    void OnViewClosed(View& v);
    void OnLocked();
    void OnLockFinished();
    void OnWindowClose();

private:
    enum class Kind { FullScreen, Window };
    enum class Hold { None, Inhibit, Lock };

    explicit WaylandHost(const Options& options);
    void Show();
    void ShowSurfaces();
    void AddOutputView(Output& o);
    std::unique_ptr<View> MakeView(Output* o);
    void MakeWindowView(Output* fullscreenOn);
    void DropView(View* v);
    void AssignScene();
    void CommitReady();
    void UpdateTitle();
    std::string WindowTitle();
    void Translate();
    void ScreenPoint(const wl::SeatEvent& e, int& x, int& y);
    bool TakeEndSession(InputEvent& ev);
    void Sleep(uint32_t until);
    void ReadNow();
    bool Dispatched(int result, bool commit = true);
    void CheckEnds();
    void Fail(int status, const char* reason, const std::string& message);
    [[noreturn]] void Lost();
    [[noreturn]] void Stop(int status, std::initializer_list<trace::Field> fields);
    void EmitCounts();
    void EmitHold(bool held, const char* how);
    void Release(bool unlock);

    const Options& options_;
    Kind kind_ = Kind::Window;
    Hold hold_ = Hold::None;
    bool saverMode_ = false;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    zwlr_input_inhibit_manager_v1* inhibitManager_ = nullptr;
    zwlr_input_inhibitor_v1* inhibitor_ = nullptr;
    ext_session_lock_manager_v1* lockManager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    uint32_t seatName_ = 0;
    std::unique_ptr<wl::Seat> seat_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<View>> views_;
    wl::CanvasCounts counts_;
    bool moves_ = true;  // the screen's moves made in the buffers (VANTREL_WAYLAND_NO_MOVES=1: read as changed)

    int scale_ = 1;
    int sx_ = 0, sy_ = 0;
    bool shown_ = false, closed_ = false, stopping_ = false, countsEmitted_ = false;
    bool locked_ = false, lockFinished_ = false, endSessionHanded_ = false, hostStopped_ = false;
    bool heldReported_ = false;
    uint32_t lockDeadline_ = kNoDeadline;
    int failStatus_ = -1;
    std::string failReason_, failMessage_;
    int lastX_ = 0, lastY_ = 0;
    uint64_t start_ = 0;
    uint32_t ticks_ = 0;
    uint32_t checkedAt_ = 0;
    std::string title_;
    std::deque<InputEvent> queue_;
    RunOutputs files_;  // --record, --screenshot
};

}  // namespace vt::host
