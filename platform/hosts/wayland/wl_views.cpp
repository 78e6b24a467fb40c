// The Wayland host's surfaces: the roles they take (lock surface, overlay
// layer surface, xdg_toplevel), which output shows the scene, and the hold
// on the desktop's input (session lock or input inhibitor).
#include "platform/hosts/wayland/wl_protocols.h"
#include "platform/hosts/wayland/wl_views.h"

#include <wayland-client.h>

#include <algorithm>

#include "platform/base/exit_status.h"
#include "platform/hosts/saver_protection.h"

namespace vt::host {
namespace {

// The longest wait for the compositor's answer to a lock request.
constexpr uint32_t kLockWaitMs = 5000;

using View = WaylandHost::View;

View* Of(void* data) { return static_cast<View*>(data); }

const zwlr_layer_surface_v1_listener kLayerListener = {
    .configure =
        [](void* d, zwlr_layer_surface_v1* s, uint32_t serial, uint32_t w, uint32_t h) {
            zwlr_layer_surface_v1_ack_configure(s, serial);
            Of(d)->host->OnConfigure(*Of(d), static_cast<int>(w), static_cast<int>(h));
        },
    .closed = [](void* d, zwlr_layer_surface_v1*) { Of(d)->host->OnViewClosed(*Of(d)); },
};

const ext_session_lock_surface_v1_listener kLockSurfaceListener = {
    .configure =
        [](void* d, ext_session_lock_surface_v1* s, uint32_t serial, uint32_t w, uint32_t h) {
            ext_session_lock_surface_v1_ack_configure(s, serial);
            Of(d)->host->OnConfigure(*Of(d), static_cast<int>(w), static_cast<int>(h));
        },
};

const ext_session_lock_v1_listener kLockListener = {
    .locked = [](void* d, ext_session_lock_v1*) { static_cast<WaylandHost*>(d)->OnLocked(); },
    .finished = [](void* d, ext_session_lock_v1*) { static_cast<WaylandHost*>(d)->OnLockFinished(); },
};

// The window's size is its own: a suggested size (a tiling compositor's)
// only changes what a full-screen window shows.
const xdg_toplevel_listener kToplevelListener = {
    .configure =
        [](void* d, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
            View* v = Of(d);
            if (v->outputName && w > 0 && h > 0) v->host->OnConfigure(*v, w, h);
        },
    .close = [](void* d, xdg_toplevel*) { Of(d)->host->OnWindowClose(); },
    .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const xdg_surface_listener kXdgSurfaceListener = {
    .configure =
        [](void* d, xdg_surface* s, uint32_t serial) {
            xdg_surface_ack_configure(s, serial);
            View* v = Of(d);
            if (!v->configured || !v->outputName) v->host->OnConfigure(*v, 0, 0);
        },
};

}  // namespace

View::~View() {
    canvas.reset();
    if (lockSurface) ext_session_lock_surface_v1_destroy(lockSurface);
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (toplevel) xdg_toplevel_destroy(toplevel);
    if (xsurface) xdg_surface_destroy(xsurface);
    if (surface) wl_surface_destroy(surface);
}

// The first present: the window, or the hold and the surfaces over every
// output.  A protected saver that cannot hold the input ends here.
void WaylandHost::Show() {
    shown_ = true;
    if (kind_ == Kind::Window) {
        MakeWindowView(nullptr);
        return;
    }
    if (seat_) seat_->HidePointer(true);
    const bool protect = SaverIsProtected();
    if (protect && lockManager_) {
        hold_ = Hold::Lock;
        lock_ = ext_session_lock_manager_v1_lock(lockManager_);
        ext_session_lock_v1_add_listener(lock_, &kLockListener, this);
        lockDeadline_ = Now() + kLockWaitMs;
        // The lock surfaces at once, black until the compositor says the
        // session is locked: a compositor may lock only once every output
        // has its lock surface.
        ShowSurfaces();
        return;
    }
    if (protect && inhibitManager_ && layerShell_) {
        hold_ = Hold::Inhibit;
        inhibitor_ = zwlr_input_inhibit_manager_v1_get_inhibitor(inhibitManager_);
    } else if (protect) {
        EmitHold(false, "none");
        Fail(kExitNoHold, "input not held",
             "this compositor offers neither a session lock nor an input inhibitor, so the password "
             "would not protect the desktop; lock it with the desktop's own lock instead "
             "(loginctl lock-session); the saver ends");
        return;
    }
    if (!layerShell_) {
        // An unprotected saver without the layer shell: a full-screen window.
        MakeWindowView(outputs_.empty() ? nullptr : outputs_.front().get());
        return;
    }
    ShowSurfaces();
}

void WaylandHost::ShowSurfaces() {
    for (auto& o : outputs_)
        if (o->done) AddOutputView(*o);
    AssignScene();
}

std::unique_ptr<View> WaylandHost::MakeView(Output* o) {
    auto v = std::make_unique<View>();
    v->host = this;
    v->outputName = o ? o->name : 0;
    v->bufferScale = o ? o->scale : 1;
    v->surface = wl_compositor_create_surface(compositor_);
    v->canvas = std::make_unique<wl::Canvas>(shm_, v->surface, &counts_, moves_);
    return v;
}

// A surface over output `o`, black until AssignScene gives it the scene.
void WaylandHost::AddOutputView(Output& o) {
    for (auto& v : views_)
        if (v->outputName == o.name) return;
    auto v = MakeView(&o);
    if (hold_ == Hold::Lock) {
        v->lockSurface = ext_session_lock_v1_get_lock_surface(lock_, v->surface, o.output);
        ext_session_lock_surface_v1_add_listener(v->lockSurface, &kLockSurfaceListener, v.get());
    } else {
        v->layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, v->surface, o.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vantrel");
        zwlr_layer_surface_v1_add_listener(v->layer, &kLayerListener, v.get());
        zwlr_layer_surface_v1_set_anchor(v->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(v->layer, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(v->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(v->layer,
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        // The first commit, without a buffer, asks for the configure.
        wl_surface_commit(v->surface);
    }
    views_.push_back(std::move(v));
}

void WaylandHost::MakeWindowView(Output* fullscreenOn) {
    auto v = MakeView(fullscreenOn);
    v->xsurface = xdg_wm_base_get_xdg_surface(wmBase_, v->surface);
    xdg_surface_add_listener(v->xsurface, &kXdgSurfaceListener, v.get());
    v->toplevel = xdg_surface_get_toplevel(v->xsurface);
    xdg_toplevel_add_listener(v->toplevel, &kToplevelListener, v.get());
    xdg_toplevel_set_app_id(v->toplevel, "vantrel");
    xdg_toplevel_set_title(v->toplevel, "Vantrel");
    title_ = "Vantrel";
    if (fullscreenOn) {
        xdg_toplevel_set_fullscreen(v->toplevel, fullscreenOn->output);
    } else {
        // Our own size, not the compositor's: a tiling compositor floats it.
        const int w = sx_ * scale_, h = sy_ * scale_;
        xdg_toplevel_set_min_size(v->toplevel, w, h);
        xdg_toplevel_set_max_size(v->toplevel, w, h);
    }
    wl_surface_commit(v->surface);
    views_.push_back(std::move(v));
    AssignScene();
}

// The scene on the first output's surface (the window's), black elsewhere.
void WaylandHost::AssignScene() {
    View* scene = nullptr;
    for (auto& o : outputs_) {
        for (auto& v : views_)
            if (v->outputName == o->name) scene = v.get();
        if (scene) break;
    }
    if (!scene && !views_.empty()) scene = views_.front().get();
    if (hold_ == Hold::Lock && !locked_) scene = nullptr;  // the scene only inside the locked session
    for (auto& v : views_) {
        if (v.get() == scene) v->canvas->ShowScreen(scale_);
        else v->canvas->ShowBlack();
    }
}

void WaylandHost::OnConfigure(View& v, int w, int h) {
    if (!v.outputName || w <= 0 || h <= 0) {
        // A window: the screen's own size, enlarged.
        w = sx_ * scale_;
        h = sy_ * scale_;
        v.bufferScale = 1;
    }
    v.canvas->Resize(w, h, v.bufferScale);
    v.configured = true;
    if (hold_ == Hold::Inhibit && v.canvas->ShowsScreen()) EmitHold(true, "input-inhibitor");
}

void WaylandHost::OnViewClosed(View& v) { v.closed = true; }

void WaylandHost::DropView(View* v) {
    const bool scene = v->canvas && v->canvas->ShowsScreen();
    views_.erase(std::remove_if(views_.begin(), views_.end(), [&](const auto& p) { return p.get() == v; }),
                 views_.end());
    if (scene) AssignScene();
}

void WaylandHost::OnLocked() {
    locked_ = true;
    lockDeadline_ = kNoDeadline;
    EmitHold(true, "session-lock");
    ShowSurfaces();
}

void WaylandHost::OnLockFinished() {
    if (!locked_) {
        EmitHold(false, "session-lock");
        Fail(kExitNoHold, "lock refused",
             "the compositor refused to lock the session (another program holds its lock): the password "
             "would not protect the desktop; the saver ends");
        return;
    }
    // The compositor ended our lock: the saver no longer protects anything.
    lockFinished_ = true;
    Fail(kExitUnlockedOtherwise, "lock ended",
         "the compositor ended the session's lock before the password was given; the saver ends");
}

void WaylandHost::OnWindowClose() {
    InputEvent ev;
    ev.type = InputEvent::Type::Close;
    queue_.push_back(ev);
}

void WaylandHost::EmitHold(bool held, const char* how) {
    if (held && heldReported_) return;
    heldReported_ = held;
    trace::Emit("host-hold", {{"held", held}, {"how", how}});
}

// Gives the desktop back: the session lock only after the program ended the
// saver itself (the right password) or the compositor ended the lock;
// otherwise the compositor keeps the session locked, as the lock promises.
// A lock never granted is destroyed.
void WaylandHost::Release(bool unlock) {
    if (lock_) {
        if (locked_ && (unlock || lockFinished_)) {
            // Then the lock surfaces go, and the caller's round trip makes
            // sure the compositor has unlocked before the process ends.
            ext_session_lock_v1_unlock_and_destroy(lock_);
            lock_ = nullptr;
            views_.clear();
        } else if (!locked_) {
            ext_session_lock_v1_destroy(lock_);
            lock_ = nullptr;
        }
    }
    if (inhibitor_) {
        zwlr_input_inhibitor_v1_destroy(inhibitor_);
        inhibitor_ = nullptr;
    }
}

void WaylandHost::UpdateTitle() {
    if (views_.empty() || !views_.front()->toplevel) return;
    std::string title = WindowTitle();
    if (title == title_) return;
    title_ = title;
    xdg_toplevel_set_title(views_.front()->toplevel, title.c_str());
}

}  // namespace vt::host
