// A bare xdg shell (toplevels configured once, popups accepted) and
// wp_viewporter, for what a client binds beside the session lock.
#include <algorithm>

#include <viewporter-server-protocol.h>
#include <xdg-shell-server-protocol.h>

#include "tests/session_lock/compositor/compositor.h"

namespace vt::lockcomp {

// Drives a client through the configure and ack handshake and keeps just enough state to judge it.
// get_xdg_surface ties one XdgSurface record to a Surface, and get_toplevel or get_popup then
// gives that record its role object. The first commit reaches CheckXdgCommit, which sends a
// configure; a buffer is accepted once XsAck has matched a sent serial. Surface, XdgSurface, role
// object and Viewport point at one another and can die in different orders, so their teardown
// functions clear the pointers that would dangle. Viewport requests fill pending values that
// SurfaceCommit applies.
struct XdgSurface {
    wl_resource* resource = nullptr;
    wl_resource* role = nullptr;  // the xdg_toplevel or xdg_popup
    bool toplevel = false;
    // Null once the wl_surface is destroyed before its xdg_surface; XdgSurfaceGone clears it, so
    // users test it first.
    Surface* surface = nullptr;
    // Configures sent and not yet acked, oldest first; XsAck trims from the front.
    std::vector<uint32_t> sentSerials;
    // acked stays true after the first valid ack. fullscreen holds the client's latest request and
    // is read when the next configure is built.
    bool acked = false, fullscreen = false;
};

namespace {

// Returns null for a role object that outlived its xdg_surface, because OnXdgSurfaceGone resets
// the role's user data.
XdgSurface* XdgOf(wl_resource* r) { return static_cast<XdgSurface*>(wl_resource_get_user_data(r)); }
void Destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

// Sends the role's own configure event first and the xdg_surface configure last, since the latter
// closes the sequence and carries the serial the client acks.
void SendXdgConfigure(XdgSurface* x) {
    // No role object means there is nothing to configure. No serial is recorded either, so a later
    // commit can try again.
    if (!x->role) return;
    wl_array states;
    wl_array_init(&states);
    int w = 0, h = 0;
    // Fullscreen takes the first output's size. Without fullscreen or any output the size stays
    // 0x0, which leaves the choice to the client.
    if (x->fullscreen && !S().outputs.empty()) {
        w = S().outputs.front()->width, h = S().outputs.front()->height;
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = XDG_TOPLEVEL_STATE_FULLSCREEN;
    }
    if (x->toplevel)
        xdg_toplevel_send_configure(x->role, w, h, &states);
    else
        xdg_popup_send_configure(x->role, 0, 0, 1, 1);
    wl_array_release(&states);
    uint32_t serial = NextSerial();
    // Recorded so that XsAck can tell a serial that was really sent from an invented one.
    x->sentSerials.push_back(serial);
    xdg_surface_send_configure(x->resource, serial);
    LogLine("xdg-configure").Int("surface", x->surface ? x->surface->id : 0).Int("serial", serial);
}

// ---- xdg_toplevel ----
void TlSetParent(wl_client*, wl_resource*, wl_resource*) {}
// The empty handlers fill slots in the tables below: libwayland dispatches by position and needs a
// function in each slot that a client can call.
void TlSetString(wl_client*, wl_resource*, const char*) {}
void TlShowMenu(wl_client*, wl_resource*, wl_resource*, uint32_t, int32_t, int32_t) {}
void TlMove(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
void TlResize(wl_client*, wl_resource*, wl_resource*, uint32_t, uint32_t) {}
void TlSetSize(wl_client*, wl_resource*, int32_t, int32_t) {}
void TlNoArgs(wl_client*, wl_resource*) {}
void TlSetFullscreen(wl_client*, wl_resource* r, wl_resource*) {
    XdgSurface* x = XdgOf(r);
    if (!x) return;
    x->fullscreen = true;
    // Before the first configure only the flag is set, and the configure answering the initial
    // commit carries it. Once one has been sent, the client needs a fresh configure to learn the
    // new size.
    if (!x->sentSerials.empty() || x->acked) SendXdgConfigure(x);
}
void TlUnsetFullscreen(wl_client*, wl_resource* r) {
    if (XdgSurface* x = XdgOf(r)) x->fullscreen = false;
}
// The order is that of the requests in the protocol, so a handler with a matching signature can
// serve several slots: TlSetString takes both title and app id, TlSetSize both maximum and minimum
// size.
const struct xdg_toplevel_interface kToplevelImpl = {
    Destroy,  TlSetParent, TlSetString, TlSetString, TlShowMenu, TlMove,        TlResize,
    TlSetSize, TlSetSize,  TlNoArgs,    TlNoArgs,    TlSetFullscreen, TlUnsetFullscreen, TlNoArgs,
};

// Shared by toplevels and popups. The record is null when the xdg_surface was destroyed first, and
// then there is nothing left to clear.
void OnRoleGone(wl_resource* r) {
    XdgSurface* x = XdgOf(r);
    if (x) x->role = nullptr;
}

// ---- xdg_popup ----
void PopupGrab(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
void PopupReposition(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
const struct xdg_popup_interface kPopupImpl = {Destroy, PopupGrab, PopupReposition};

// ---- xdg_surface ----
void XsGetToplevel(wl_client* client, wl_resource* r, uint32_t id) {
    XdgSurface* x = XdgOf(r);
    wl_resource* t = wl_resource_create(client, &xdg_toplevel_interface, wl_resource_get_version(r), id);
    if (!t) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(t, &kToplevelImpl, x, OnRoleGone);
    x->role = t;
    x->toplevel = true;
    // The role lives on the Surface because SurfaceCommit picks its check from it. The toplevels
    // list holds bare pointers, which XdgSurfaceGone must remove before the Surface is deleted.
    if (x->surface) {
        x->surface->role = Role::kXdgToplevel;
        S().toplevels.push_back(x->surface);
    }
    LogLine("toplevel").Int("surface", x->surface ? x->surface->id : 0);
}

void XsGetPopup(wl_client* client, wl_resource* r, uint32_t id, wl_resource*, wl_resource*) {
    XdgSurface* x = XdgOf(r);
    wl_resource* p = wl_resource_create(client, &xdg_popup_interface, wl_resource_get_version(r), id);
    if (!p) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(p, &kPopupImpl, x, OnRoleGone);
    x->role = p;
    if (x->surface) x->surface->role = Role::kXdgPopup;
    LogLine("popup").Int("surface", x->surface ? x->surface->id : 0);
}

void XsSetGeometry(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}

// Accepts only a serial still in sentSerials, so acking the same one twice is an error.
void XsAck(wl_client*, wl_resource* r, uint32_t serial) {
    XdgSurface* x = XdgOf(r);
    auto it = std::find(x->sentSerials.begin(), x->sentSerials.end(), serial);
    if (it == x->sentSerials.end()) {
        PostError(r, XDG_SURFACE_ERROR_INVALID_SERIAL, "ack of a serial not sent");
        return;
    }
    // An ack also covers the configures before it: with 3, 5 and 7 outstanding, acking 5 leaves
    // only 7, and a later ack of 3 is refused.
    x->sentSerials.erase(x->sentSerials.begin(), it + 1);
    x->acked = true;
}

const struct xdg_surface_interface kXdgSurfaceImpl = {Destroy, XsGetToplevel, XsGetPopup, XsSetGeometry, XsAck};

void OnXdgSurfaceGone(wl_resource* r) {
    XdgSurface* x = XdgOf(r);
    // The role object may outlive this record, so its user data is reset before the delete;
    // OnRoleGone and the fullscreen handlers then see null.
    if (x->role) wl_resource_set_user_data(x->role, nullptr);
    if (x->surface) x->surface->xdg = nullptr;
    delete x;
}

// ---- xdg_positioner: every request accepted, none kept ----
void PosSetSize(wl_client*, wl_resource*, int32_t, int32_t) {}
void PosSetRect(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void PosSetEnum(wl_client*, wl_resource*, uint32_t) {}
void PosNoArgs(wl_client*, wl_resource*) {}
void PosSetParentConfigure(wl_client*, wl_resource*, uint32_t) {}
const struct xdg_positioner_interface kPositionerImpl = {
    Destroy, PosSetSize, PosSetRect, PosSetEnum, PosSetEnum, PosSetEnum, PosSetSize, PosNoArgs, PosSetSize,
    PosSetParentConfigure,
};

// ---- xdg_wm_base ----
void WmCreatePositioner(wl_client* client, wl_resource* r, uint32_t id) {
    wl_resource* p = wl_resource_create(client, &xdg_positioner_interface, wl_resource_get_version(r), id);
    if (!p) {
        wl_client_post_no_memory(client);
        return;
    }
    // No user data and no destructor, as the positioner has no record to free.
    wl_resource_set_implementation(p, &kPositionerImpl, nullptr, nullptr);
}

void WmGetXdgSurface(wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface) {
    Surface* s = SurfaceOf(surface);
    // Both tests are needed: the role stays kNone until get_toplevel or get_popup, so only s->xdg
    // reveals an xdg_surface that has no role object yet.
    if (s->role != Role::kNone || s->xdg) {
        PostError(r, XDG_WM_BASE_ERROR_ROLE, "the surface already has a role");
        return;
    }
    wl_resource* xr = wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(r), id);
    if (!xr) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* x = new XdgSurface;
    x->resource = xr;
    x->surface = s;
    s->xdg = x;
    // Set only after the record is filled in and linked; from here OnXdgSurfaceGone owns the
    // delete.
    wl_resource_set_implementation(xr, &kXdgSurfaceImpl, x, OnXdgSurfaceGone);
}

void WmPong(wl_client*, wl_resource*, uint32_t) {}
const struct xdg_wm_base_interface kWmBaseImpl = {Destroy, WmCreatePositioner, WmGetXdgSurface, WmPong};

void BindWmBase(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &xdg_wm_base_interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kWmBaseImpl, nullptr, nullptr);
    LogLine("bind").Str("iface", "xdg_wm_base").Int("version", version);
}

// ---- wp_viewport ----
Viewport* ViewportOf(wl_resource* r) { return static_cast<Viewport*>(wl_resource_get_user_data(r)); }

// The rectangle's origin is checked but not stored, since SurfaceSize needs only the width and
// height.
void VpSetSource(wl_client*, wl_resource* r, wl_fixed_t x, wl_fixed_t y, wl_fixed_t w, wl_fixed_t h) {
    Viewport* v = ViewportOf(r);
    if (!v->surface) {
        PostError(r, WP_VIEWPORT_ERROR_NO_SURFACE, "the surface is gone");
        return;
    }
    double dw = wl_fixed_to_double(w), dh = wl_fixed_to_double(h);
    // All four values at -1 remove the source rectangle. The wire format is 24.8 fixed point, so a
    // raw -256 converts to -1.0.
    bool unset = dw == -1 && dh == -1 && wl_fixed_to_double(x) == -1 && wl_fixed_to_double(y) == -1;
    // x and y are compared in raw fixed point, which is enough because the conversion keeps the
    // sign.
    if (!unset && (dw <= 0 || dh <= 0 || x < 0 || y < 0)) {
        PostError(r, WP_VIEWPORT_ERROR_BAD_VALUE, "bad source rectangle");
        return;
    }
    v->pendingSrcW = unset ? -1 : dw, v->pendingSrcH = unset ? -1 : dh;
}

void VpSetDestination(wl_client*, wl_resource* r, int32_t w, int32_t h) {
    Viewport* v = ViewportOf(r);
    if (!v->surface) {
        PostError(r, WP_VIEWPORT_ERROR_NO_SURFACE, "the surface is gone");
        return;
    }
    // -1 by -1 removes the destination. It is stored as it stands, and SurfaceSize ignores a width
    // that is not above zero.
    bool unset = w == -1 && h == -1;
    if (!unset && (w <= 0 || h <= 0)) {
        PostError(r, WP_VIEWPORT_ERROR_BAD_VALUE, "bad destination size");
        return;
    }
    v->pendingDstW = w, v->pendingDstH = h;
    LogLine("viewport").Int("surface", v->surface->id).Int("width", w).Int("height", h);
}

const struct wp_viewport_interface kViewportImpl = {Destroy, VpSetSource, VpSetDestination};

void OnViewportGone(wl_resource* r) {
    Viewport* v = ViewportOf(r);
    // The surface may already be gone, in which case ForgetSurface has cleared this pointer.
    if (v->surface) v->surface->viewport = nullptr;
    delete v;
}

void ViewporterGetViewport(wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface) {
    Surface* s = SurfaceOf(surface);
    // One viewport per surface at a time; destroying it clears s->viewport and allows another.
    if (s->viewport) {
        PostError(r, WP_VIEWPORTER_ERROR_VIEWPORT_EXISTS, "the surface already has a viewport");
        return;
    }
    wl_resource* vr = wl_resource_create(client, &wp_viewport_interface, 1, id);
    if (!vr) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* v = new Viewport;
    v->resource = vr;
    v->surface = s;
    s->viewport = v;
    wl_resource_set_implementation(vr, &kViewportImpl, v, OnViewportGone);
}

const struct wp_viewporter_interface kViewporterImpl = {Destroy, ViewporterGetViewport};

void BindViewporter(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wp_viewporter_interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kViewporterImpl, nullptr, nullptr);
    LogLine("bind").Str("iface", "wp_viewporter").Int("version", version);
}

}  // namespace

void CreateShellGlobals(wl_display* display) {
    wl_global_create(display, &xdg_wm_base_interface, 5, nullptr, BindWmBase);
    wl_global_create(display, &wp_viewporter_interface, 1, nullptr, BindViewporter);
}

// An xdg surface's commit: the first one (no buffer) asks for a configure;
// a buffer before the first ack is the protocol's error.
bool CheckXdgCommit(Surface* s) {
    XdgSurface* x = s->xdg;
    if (!x) return true;
    // hasContent already reflects the commit being checked, because SurfaceCommit applies the
    // attach before calling here.
    if (s->hasContent && !x->acked) {
        PostError(x->resource, XDG_SURFACE_ERROR_UNCONFIGURED_BUFFER, "a buffer before the first ack_configure");
        return false;
    }
    // The sentSerials test keeps further bufferless commits from sending another configure while
    // one awaits its ack.
    if (!x->acked && x->sentSerials.empty()) SendXdgConfigure(x);
    // A toplevel's first buffer maps it: it takes the focus unless the session is locked.
    if (s->hasContent && !s->everCommitted && s->role == Role::kXdgToplevel && !S().sessionLocked)
        SetKeyboardFocus(s);
    return true;
}

// Called from ForgetSurface while the Surface is still valid. The XdgSurface itself survives until
// its own resource is destroyed.
void XdgSurfaceGone(Surface* s) {
    auto& tl = S().toplevels;
    tl.erase(std::remove(tl.begin(), tl.end(), s), tl.end());
    if (s->xdg) s->xdg->surface = nullptr;
}

}  // namespace vt::lockcomp
