// wl_compositor: surfaces and regions.  A commit applies the pending buffer,
// scale and damage, checks the surface's role, copies the buffer's pixels,
// and releases the buffer it replaces; frame callbacks are answered 16 ms
// after their commit.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/session_lock/compositor/compositor.h"

namespace vt::lockcomp {

// Turns a client's surface requests into committed state and a log of what each commit contained.
// Attach, damage, scale and frame requests gather in pending fields; SurfaceCommit moves them
// over, logs the result, and hands it to the lock or xdg check before queueing the frame
// callbacks. BufferRef follows a buffer the client may destroy at any moment, and the copied
// pixels let ReleaseHeld notice later writes. The callback queue and its timer are shared by all
// surfaces, so CreateCoreGlobals must run before the first commit and TearDownSurfaces after the
// last.
void BufferRef::Set(wl_resource* buffer) {
    // The listener can sit in only one list, so it is unlinked from the old buffer before it is
    // added to the new one. While linked, the BufferRef must stay at the same address.
    Clear();
    resource = buffer;
    if (!buffer) return;
    destroyed.notify = [](wl_listener* l, void*) {
        auto* self = reinterpret_cast<BufferRef*>(l);  // the listener is the record's first member
        // The buffer is being destroyed. Unlinking here and nulling the resource keeps Clear from
        // removing the same link twice, and keeps a release from being sent to a dead buffer.
        wl_list_remove(&self->destroyed.link);
        self->resource = nullptr;
    };
    wl_resource_add_destroy_listener(buffer, &destroyed);
}

void BufferRef::Clear() {
    if (resource) wl_list_remove(&destroyed.link);
    resource = nullptr;
}

namespace {

// ---- module state: frame callbacks waiting for their 16 ms, with their
// surfaces (null once a surface is gone) ----
struct FrameCallback {
    wl_resource* callback;
    Surface* surface;
};
std::vector<FrameCallback> gFrameCallbacks;
// Created unarmed by CreateCoreGlobals; QueueFrames arms it for one shot at a time.
wl_event_source* gFrameTimer = nullptr;

const char* RoleName(Role r) {
    switch (r) {
        case Role::kLock: return "lock";
        case Role::kXdgToplevel: return "xdg_toplevel";
        case Role::kXdgPopup: return "xdg_popup";
        case Role::kNone: break;
    }
    return "none";
}

void DropCallback(std::vector<wl_resource*>& list, wl_resource* cb) {
    list.erase(std::remove(list.begin(), list.end(), cb), list.end());
}

// Looks in both places a callback can wait: the queue if its commit has happened, or a surface's
// pendingFrames if not. Neither list may keep a pointer to a destroyed resource.
void OnCallbackGone(wl_resource* cb) {
    gFrameCallbacks.erase(std::remove_if(gFrameCallbacks.begin(), gFrameCallbacks.end(),
                                         [&](const FrameCallback& f) { return f.callback == cb; }),
                          gFrameCallbacks.end());
    for (Surface* s : S().surfaces) DropCallback(s->pendingFrames, cb);
}

int OnFrameTimer(void*) {
    std::vector<FrameCallback> due;
    // Emptying the shared queue first lets the next QueueFrames see it idle and arm the timer
    // again, which does not repeat by itself.
    due.swap(gFrameCallbacks);
    for (const FrameCallback& f : due) {
        // The callback has already left the queue, so OnCallbackGone has nothing to remove.
        wl_resource_set_destructor(f.callback, nullptr);
        wl_callback_send_done(f.callback, NowMs());
        wl_resource_destroy(f.callback);
    }
    return 0;
}

void QueueFrames(Surface* s) {
    if (s->pendingFrames.empty()) return;
    bool wasIdle = gFrameCallbacks.empty();
    for (wl_resource* cb : s->pendingFrames) gFrameCallbacks.push_back({cb, s});
    s->pendingFrames.clear();
    // Only the first callback in an idle queue arms the timer; later ones join that batch. A
    // commit 10 ms after the arming one is therefore answered about 6 ms after its own commit.
    if (wasIdle) wl_event_source_timer_update(gFrameTimer, 16);
}

// The buffer's pixels as 0x00RRGGBB rows, or false for a buffer that is not shm.
bool ReadShm(wl_resource* buffer, int* w, int* h, std::vector<uint32_t>* out) {
    // Null for any other kind of buffer; the outputs are then left untouched.
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm) return false;
    *w = wl_shm_buffer_get_width(shm);
    *h = wl_shm_buffer_get_height(shm);
    int stride = wl_shm_buffer_get_stride(shm);
    out->resize(static_cast<size_t>(*w) * static_cast<size_t>(*h));
    // Between begin and end, libwayland guards the read against a client that shrinks its pool, so
    // all pixel access stays inside this pair.
    wl_shm_buffer_begin_access(shm);
    const auto* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
    for (int y = 0; y < *h; ++y) {
        // The stride is in bytes and may exceed width * 4: with a stride of 512, row 2 starts at
        // byte 1024.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < *w; ++x) (*out)[static_cast<size_t>(y) * *w + x] = row[x] & 0xFFFFFF;
    }
    wl_shm_buffer_end_access(shm);
    return true;
}

// ReadShm has masked off the top byte, so opaque black, 0xFF000000, is 0 here and does not count
// as lit.
size_t CountLit(const std::vector<uint32_t>& px) {
    return static_cast<size_t>(std::count_if(px.begin(), px.end(), [](uint32_t p) { return p != 0; }));
}

// Gives the held buffer back, after checking that the client left it alone
// while the compositor held it.
void ReleaseHeld(Surface* s) {
    wl_resource* old = s->buffer.resource;
    // Nothing is held, or the client destroyed the buffer and the listener cleared the reference.
    if (!old) return;
    int w = 0, h = 0;
    std::vector<uint32_t> now;
    // s->pixels must still be the copy taken when this buffer was committed, so this runs before
    // SurfaceCommit clears it.
    if (ReadShm(old, &w, &h, &now) && now != s->pixels)
        LogLine("violation").Str("what", "buffer written while the compositor held it").Int("surface", s->id);
    wl_buffer_send_release(old);
    s->buffer.Clear();
}

// ---- wl_surface ----
void SurfaceDestroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

void SurfaceAttach(wl_client*, wl_resource* r, wl_resource* buffer, int32_t x, int32_t y) {
    Surface* s = SurfaceOf(r);
    // From version 5 the offset has its own request, and attach must pass zeros. The error returns
    // before any pending state changes.
    if (wl_resource_get_version(r) >= WL_SURFACE_OFFSET_SINCE_VERSION && (x != 0 || y != 0)) {
        PostError(r, WL_SURFACE_ERROR_INVALID_OFFSET, "attach with an offset on wl_surface 5");
        return;
    }
    // Kept apart from the buffer because attaching null is a real request that removes the
    // content, unlike not attaching at all.
    s->pendingAttach = true;
    s->pendingBuffer.Set(buffer);
    s->everAttached = s->everAttached || buffer;
}

void SurfaceDamage(wl_client*, wl_resource* r, int32_t, int32_t, int32_t w, int32_t h) {
    Surface* s = SurfaceOf(r);
    ++s->pendingDamage;
    // Whole-surface damage is often INT32_MAX wide: the area is counted up to 65536 a side.
    auto side = [](int32_t v) { return static_cast<int64_t>(std::clamp(v, 0, 65536)); };
    // Negative sides count as 0. The product is taken in 64 bits because 65536 * 65536 is
    // 4294967296, which does not fit in 32.
    s->pendingDamageArea += side(w) * side(h);
}

void SurfaceFrame(wl_client* client, wl_resource* r, uint32_t id) {
    wl_resource* cb = wl_resource_create(client, &wl_callback_interface, 1, id);
    if (!cb) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(cb, nullptr, nullptr, OnCallbackGone);
    // Stays with the surface until a commit that passes its role check moves it to the shared
    // queue.
    SurfaceOf(r)->pendingFrames.push_back(cb);
}

void SurfaceSetRegion(wl_client*, wl_resource*, wl_resource*) {}

void SurfaceCommit(wl_client*, wl_resource* r) {
    Surface* s = SurfaceOf(r);
    bool attached = s->pendingAttach;
    if (attached) {
        wl_resource* next = s->pendingBuffer.resource;
        // Committing the same buffer again keeps it held: no release is sent and no comparison
        // made, and its pixels are simply read anew.
        if (next != s->buffer.resource) ReleaseHeld(s);
        s->buffer.Set(next);
        s->pendingBuffer.Clear();
        s->pendingAttach = false;
        s->bufferWidth = s->bufferHeight = 0;
        s->pixels.clear();
        if (next && !ReadShm(next, &s->bufferWidth, &s->bufferHeight, &s->pixels))
            LogLine("violation").Str("what", "a buffer that is not shm").Int("surface", s->id);
        // Counts any non-null buffer, even one ReadShm refused, whose size then stays 0x0.
        s->hasContent = next != nullptr;
    }
    // Applied on each commit, with or without a new buffer, as are the viewport values.
    s->scale = s->pendingScale;
    if (s->viewport) {
        Viewport* v = s->viewport;
        v->dstW = v->pendingDstW, v->dstH = v->pendingDstH, v->srcW = v->pendingSrcW, v->srcH = v->pendingSrcH;
    }
    int sw = 0, sh = 0;
    // Must follow the scale and viewport updates, since it computes the logged size from them.
    SurfaceSize(*s, &sw, &sh);
    ++s->commits;
    // A new buffer while the last frame's callback is still unanswered: more
    // than one frame in flight.
    bool inFlight = attached && std::any_of(gFrameCallbacks.begin(), gFrameCallbacks.end(),
                                            [&](const FrameCallback& f) { return f.surface == s; });
    // Logged before the role check, so a commit that is then refused still appears.
    LogLine("commit")
        .Int("surface", s->id)
        .Str("role", RoleName(s->role))
        .Str("output", s->lock && s->lock->output ? s->lock->output->name : "")
        .Bool("attached", attached)
        .Bool("buffer", s->hasContent)
        .Int("buffer_width", s->bufferWidth)
        .Int("buffer_height", s->bufferHeight)
        .Int("scale", s->scale)
        .Int("width", sw)
        .Int("height", sh)
        .Int("lit", static_cast<int64_t>(CountLit(s->pixels)))
        .Int("damage", s->pendingDamage)
        .Int("damage_area", s->pendingDamageArea)
        .Bool("frame_in_flight", inFlight)
        .Bool("session_locked", S().sessionLocked);
    s->pendingDamage = s->pendingDamageArea = 0;
    bool ok = true;
    if (s->role == Role::kLock) ok = CheckLockCommit(s);
    else if (s->role == Role::kXdgToplevel || s->role == Role::kXdgPopup) ok = CheckXdgCommit(s);
    // A refused commit neither marks the surface as committed nor queues its frame callbacks.
    if (!ok) return;
    // Set after the check because CheckXdgCommit uses the old value to recognise a toplevel's
    // first buffer.
    s->everCommitted = s->everCommitted || s->hasContent;
    // Comes after inFlight is computed, so a commit's own callbacks do not count as an earlier
    // frame.
    QueueFrames(s);
    if (s->role == Role::kLock) AfterLockCommit(s);
}

void SurfaceSetBufferTransform(wl_client*, wl_resource* r, int32_t transform) {
    if (transform != WL_OUTPUT_TRANSFORM_NORMAL)
        LogLine("violation").Str("what", "a buffer transform").Int("surface", SurfaceOf(r)->id);
}

void SurfaceSetBufferScale(wl_client*, wl_resource* r, int32_t scale) {
    if (scale < 1) {
        PostError(r, WL_SURFACE_ERROR_INVALID_SCALE, "buffer scale below 1");
        return;
    }
    // Takes effect at the next commit.
    SurfaceOf(r)->pendingScale = scale;
}

void SurfaceDamageBuffer(wl_client* c, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
    SurfaceDamage(c, r, x, y, w, h);
}

void SurfaceOffset(wl_client*, wl_resource*, int32_t, int32_t) {}

const struct wl_surface_interface kSurfaceImpl = {
    SurfaceDestroy, SurfaceAttach,  SurfaceDamage, SurfaceFrame, SurfaceSetRegion, SurfaceSetRegion,
    SurfaceCommit,  SurfaceSetBufferTransform, SurfaceSetBufferScale, SurfaceDamageBuffer, SurfaceOffset,
};

// Other objects are detached first, while the Surface is intact; then its buffers and callbacks
// are let go, and the delete comes last.
void OnSurfaceGone(wl_resource* r) {
    Surface* s = SurfaceOf(r);
    LogLine("surface").Str("op", "destroy").Int("surface", s->id);
    ForgetSurface(s);
    if (s->buffer.resource) wl_buffer_send_release(s->buffer.resource);
    s->buffer.Clear();
    s->pendingBuffer.Clear();
    // These were never committed, so they get no done event. Their resources stay with the client,
    // and the destructor is dropped because the list it would clean dies with the surface.
    for (wl_resource* cb : s->pendingFrames) wl_resource_set_destructor(cb, nullptr);
    // Queued callbacks are still answered. Nulling the surface keeps a new Surface at the same
    // address from matching in the in-flight test.
    for (FrameCallback& f : gFrameCallbacks)
        if (f.surface == s) f.surface = nullptr;
    auto& all = S().surfaces;
    all.erase(std::remove(all.begin(), all.end(), s), all.end());
    delete s;
}

// ---- wl_region: kept by nobody ----
void RegionDestroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
void RegionBox(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
const struct wl_region_interface kRegionImpl = {RegionDestroy, RegionBox, RegionBox};

// ---- wl_compositor ----
void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
    // The surface takes the compositor's bound version, which SurfaceAttach later reads to decide
    // whether offsets are allowed.
    wl_resource* r = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* s = new Surface;
    s->resource = r;
    // This is the client's protocol object id, so two clients can log the same number, and one
    // client can reuse it after a destroy.
    s->id = id;
    S().surfaces.push_back(s);
    wl_resource_set_implementation(r, &kSurfaceImpl, s, OnSurfaceGone);
    LogLine("surface").Str("op", "create").Int("surface", id);
}

void CreateRegion(wl_client* client, wl_resource* compositor, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_region_interface, 1, id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kRegionImpl, nullptr, nullptr);
}

const struct wl_compositor_interface kCompositorImpl = {CreateSurface, CreateRegion};

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kCompositorImpl, nullptr, nullptr);
    LogLine("bind").Str("iface", "wl_compositor").Int("version", version);
}

}  // namespace

Surface* SurfaceOf(wl_resource* r) {
    return r ? static_cast<Surface*>(wl_resource_get_user_data(r)) : nullptr;
}

// The viewport destination wins, then the source size cut to whole units, then the buffer divided
// by its scale: a 200x100 buffer at scale 2 gives 100x50.
void SurfaceSize(const Surface& s, int* width, int* height) {
    const Viewport* v = s.viewport;
    if (v && v->dstW > 0) {
        *width = v->dstW, *height = v->dstH;
    } else if (v && v->srcW > 0) {
        *width = static_cast<int>(v->srcW), *height = static_cast<int>(v->srcH);
    } else {
        *width = s.bufferWidth / std::max(1, s.scale), *height = s.bufferHeight / std::max(1, s.scale);
    }
}

// Writes the last committed pixels as a binary PPM, three bytes each: 0x00123456 becomes 12 34 56.
// With no buffer the header says 0 0 and no pixels follow.
bool DumpSurface(const Surface& s, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", s.bufferWidth, s.bufferHeight);
    for (uint32_t p : s.pixels) {
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    // Closing flushes buffered output, so a write that fails only at this point still returns
    // false.
    return std::fclose(f) == 0;
}

void ForgetSurface(Surface* s) {
    if (s->lock) s->lock->surface = nullptr;  // the lock surface object lives on, inert
    XdgSurfaceGone(s);
    if (s->viewport) s->viewport->surface = nullptr;
    // Read before SurfaceGoneFromSeat, so the answer does not depend on what that call does to the
    // focus.
    bool focused = S().keyboardFocus == s;
    SurfaceGoneFromSeat(s);
    if (focused) RefocusLock(s);
}

void CreateCoreGlobals(wl_display* display) {
    // Version 5 matches kSurfaceImpl, whose last slot is the offset request added in that version.
    wl_global_create(display, &wl_compositor_interface, 5, nullptr, BindCompositor);
    gFrameTimer = wl_event_loop_add_timer(wl_display_get_event_loop(display), OnFrameTimer, nullptr);
}

// No commit with frame callbacks may follow, as QueueFrames arms the timer without testing it. The
// callback resources are only forgotten here, not destroyed; they still belong to their clients.
void TearDownSurfaces() {
    if (gFrameTimer) wl_event_source_remove(gFrameTimer);
    gFrameTimer = nullptr;
    gFrameCallbacks.clear();
}

}  // namespace vt::lockcomp
