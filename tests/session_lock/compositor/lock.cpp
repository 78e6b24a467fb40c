// ext_session_lock_manager_v1: the lock, its surfaces (one an output), the
// configure and ack of each, and the answer to a lock request as the run
// asks for it.  Every rule of the protocol that a client can break is
// checked and answered with the protocol's error.
#include <algorithm>

#include <ext-session-lock-v1-server-protocol.h>

#include "tests/session_lock/compositor/compositor.h"

namespace vt::lockcomp {

namespace {

Lock* LockOf(wl_resource* r) { return static_cast<Lock*>(wl_resource_get_user_data(r)); }
LockSurface* LockSurfaceOf(wl_resource* r) { return static_cast<LockSurface*>(wl_resource_get_user_data(r)); }

// Takes the lock's surfaces off their outputs: they are no longer shown.
void DetachSurfaces(Lock* l) {
    // Each link is cut on both sides, since a lock surface can outlive its lock: the client may
    // destroy the lock object first and the lock surface later.
    for (LockSurface* ls : l->surfaces) {
        if (ls->output && ls->output->lockSurface == ls) ls->output->lockSurface = nullptr;
        // With `lock` null, LockSurfaceGone does not reach into a deleted Lock, and
        // AfterLockCommit ignores later commits on the surface.
        ls->lock = nullptr;
    }
    l->surfaces.clear();
}

// List order is creation order, so the surface made first gets the keyboard.
void FocusFirstLockSurface(Lock* l) {
    for (LockSurface* ls : l->surfaces)
        if (ls->surface) {
            SetKeyboardFocus(ls->surface);
            return;
        }
}

// ---- ext_session_lock_surface_v1 ----
void LockSurfaceDestroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

void LockSurfaceAck(wl_client*, wl_resource* r, uint32_t serial) {
    LockSurface* ls = LockSurfaceOf(r);
    // The serial may be any outstanding one, not just the oldest: a client that got several
    // configures may ack only the latest.
    auto it = std::find(ls->sentSerials.begin(), ls->sentSerials.end(), serial);
    LogLine("ack").Int("surface", ls->surface ? ls->surface->id : 0).Int("serial", serial)
        .Str("output", ls->output ? ls->output->name : "");
    if (it == ls->sentSerials.end()) {
        PostError(r, EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL, "ack of a serial not sent or already acked");
        return;
    }
    // sentSerials and sentSizes run in parallel, so the index of the serial also finds the size
    // that was sent with it.
    size_t i = static_cast<size_t>(it - ls->sentSerials.begin());
    ls->ackedSerial = serial;
    // CheckLockCommit holds later commits to this size until another ack replaces it.
    ls->ackedW = ls->sentSizes[i].first, ls->ackedH = ls->sentSizes[i].second;
    ls->acked = true;
    // An ack also uses up every older configure. With 5, 6, 7 and 8 outstanding, an ack of 7
    // leaves only 8, and a later ack of 5, 6 or 7 is an error.
    ls->sentSerials.erase(ls->sentSerials.begin(), ls->sentSerials.begin() + static_cast<long>(i) + 1);
    ls->sentSizes.erase(ls->sentSizes.begin(), ls->sentSizes.begin() + static_cast<long>(i) + 1);
}

const struct ext_session_lock_surface_v1_interface kLockSurfaceImpl = {LockSurfaceDestroy, LockSurfaceAck};

// The resource's destructor: it runs on the client's destroy request and also when the client
// disconnects. The pointers of others to `ls` must be cleared before the delete.
void OnLockSurfaceGone(wl_resource* r) {
    LockSurface* ls = LockSurfaceOf(r);
    LockSurfaceGone(ls);
    delete ls;
}

// ---- ext_session_lock_v1 ----
void LockDestroy(wl_client*, wl_resource* r) {
    Lock* l = LockOf(r);
    // Once `locked` was sent, a plain destroy would leave it unclear whether the session is to be
    // unlocked, so only unlock_and_destroy may end the lock.
    if (l->lockedSent) {
        PostError(r, EXT_SESSION_LOCK_V1_ERROR_INVALID_DESTROY, "destroy after locked: unlock_and_destroy it");
        return;
    }
    // OnLockGone logs this as the name of the event. It stays null when the client disconnects,
    // which is logged as "lock-gone".
    l->ending = "destroy";
    // This runs OnLockGone, which deletes `l`; nothing may use it afterwards.
    wl_resource_destroy(r);
}

void LockUnlockAndDestroy(wl_client*, wl_resource* r) {
    Lock* l = LockOf(r);
    if (!l->lockedSent) {
        PostError(r, EXT_SESSION_LOCK_V1_ERROR_INVALID_UNLOCK, "unlock_and_destroy before locked");
        return;
    }
    l->ending = "unlock_and_destroy";
    // A lock that was locked and then finished can still be ended this way after a newer lock took
    // its place. Only the current lock may unlock the session or move the focus.
    if (S().lock == l) {
        // Cleared before the resource is destroyed, so that OnLockGone logs the session as
        // unlocked.
        S().sessionLocked = false;
        SetKeyboardFocus(S().toplevels.empty() ? nullptr : S().toplevels.back());
    }
    wl_resource_destroy(r);
}

void LockGetSurface(wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface, wl_resource* output) {
    Lock* l = LockOf(r);
    Surface* s = SurfaceOf(surface);
    Output* o = OutputOf(output);
    LogLine("get_lock_surface").Int("surface", s->id).Str("output", o ? o->name : "");
    if (s->role != Role::kNone) {
        PostError(r, EXT_SESSION_LOCK_V1_ERROR_ROLE, "the surface already has a role");
        return;
    }
    // A commit without a buffer counts too: the surface must be untouched, because its first
    // commit has to follow an acked configure.
    if (s->everAttached || s->everCommitted) {
        PostError(r, EXT_SESSION_LOCK_V1_ERROR_ALREADY_CONSTRUCTED, "the surface already had a buffer");
        return;
    }
    // Only a surface of this same lock makes a duplicate. An output that is already gone (`o`
    // null) is not checked.
    if (o && o->lockSurface && o->lockSurface->lock == l) {
        PostError(r, EXT_SESSION_LOCK_V1_ERROR_DUPLICATE_OUTPUT, "a second lock surface for " + o->name);
        return;
    }
    wl_resource* lr = wl_resource_create(client, &ext_session_lock_surface_v1_interface, 1, id);
    if (!lr) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* ls = new LockSurface;
    ls->resource = lr;
    ls->surface = s;
    ls->output = o;
    // From here the resource owns `ls`, and OnLockSurfaceGone frees it.
    wl_resource_set_implementation(lr, &kLockSurfaceImpl, ls, OnLockSurfaceGone);
    // The role is set even for an inert surface and is not taken back when the lock surface goes,
    // so a second get_lock_surface on the same wl_surface ends in the role error.
    s->role = Role::kLock;
    s->lock = ls;
    // A lock that has ended, or an output already gone: the surface is inert.
    bool live = S().lock == l && !l->finishedSent && o;
    // An inert surface gets no configure, and with `lock` null it does not count as covering an
    // output.
    if (!live) return;
    ls->lock = l;
    l->surfaces.push_back(ls);
    o->lockSurface = ls;
    // The first configure goes out at once, as the client may not commit before it has acked one.
    // It reads the output's size, so `ls->output` must be set.
    ConfigureLockSurface(ls);
    // When `locked` went out before any lock surface existed, as with kImmediate, there was none
    // to focus then; the first one made while nothing has the focus gets it here.
    if (S().sessionLocked && !S().keyboardFocus) SetKeyboardFocus(s);
}

const struct ext_session_lock_v1_interface kLockImpl = {LockDestroy, LockGetSurface, LockUnlockAndDestroy};

void OnLockGone(wl_resource* r) {
    Lock* l = LockOf(r);
    const char* ending = l->ending;
    // Taken before S().lock is cleared: the log line and the clearing below both depend on it.
    bool current = S().lock == l;
    LogLine(ending ? ending : "lock-gone")
        .Bool("locked_sent", l->lockedSent)
        .Bool("finished_sent", l->finishedSent)
        .Bool("session_locked", current && S().sessionLocked);
    DetachSurfaces(l);
    // With no current lock, the next lock request is not refused, so a new locker can take over a
    // session that is still locked.
    if (current) S().lock = nullptr;  // a locker that died leaves the session locked
    delete l;
}

// ---- ext_session_lock_manager_v1 ----
void ManagerDestroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

void ManagerLock(wl_client* client, wl_resource* manager, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &ext_session_lock_v1_interface, 1, id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* l = new Lock;
    l->resource = r;
    wl_resource_set_implementation(r, &kLockImpl, l, OnLockGone);
    Lock* held = S().lock;
    // A finished lock stays in S().lock until its client destroys it, but it does not stand in the
    // way of a new one.
    bool other = held && !held->finishedSent;
    LogLine("lock").Bool("other_lock", other);
    if (other) {
        // Another lock is being made or held: this one is refused.
        l->finishedSent = true;
        ext_session_lock_v1_send_finished(r);
        LogLine("finished").Str("why", "another lock");
        return;
    }
    // Set before the reply, because SendLocked and SendFinished act on S().lock. With
    // kAfterSurfaces the answer comes from AfterLockCommit; with kNone nothing is sent here.
    S().lock = l;
    if (S().reply == LockReply::kImmediate) SendLocked();
    else if (S().reply == LockReply::kFinished) SendFinished();
}

const struct ext_session_lock_manager_v1_interface kManagerImpl = {ManagerDestroy, ManagerLock};

void BindManager(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &ext_session_lock_manager_v1_interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kManagerImpl, nullptr, nullptr);
    LogLine("bind").Str("iface", "ext_session_lock_manager_v1").Int("version", version);
}

// True when each current output has a surface of this lock that has been committed. With two
// outputs and one committed surface it is false; with no outputs it is true, though the question
// is only asked after a commit on a lock surface.
bool EveryOutputCovered(Lock* l) {
    for (Output* o : S().outputs)
        if (!o->lockSurface || o->lockSurface->lock != l || !o->lockSurface->surface ||
            !o->lockSurface->surface->everCommitted)
            return false;
    return true;
}

}  // namespace

void CreateLockGlobal(wl_display* display) {
    wl_global_create(display, &ext_session_lock_manager_v1_interface, 1, nullptr, BindManager);
}

// Needs a non-null `ls->output`. Serial and size are pushed together, which keeps the two lists in
// step for LockSurfaceAck.
void ConfigureLockSurface(LockSurface* ls) {
    uint32_t serial = NextSerial();
    ls->sentSerials.push_back(serial);
    ls->sentSizes.emplace_back(ls->output->width, ls->output->height);
    ext_session_lock_surface_v1_send_configure(ls->resource, serial, static_cast<uint32_t>(ls->output->width),
                                               static_cast<uint32_t>(ls->output->height));
    LogLine("configure")
        .Int("surface", ls->surface ? ls->surface->id : 0)
        .Str("output", ls->output->name)
        .Int("serial", serial)
        .Int("width", ls->output->width)
        .Int("height", ls->output->height);
}

// The order of the checks decides which error a client sees: a first commit with neither an ack
// nor a buffer is reported as the missing ack.
bool CheckLockCommit(Surface* s) {
    LockSurface* ls = s->lock;
    if (!ls) return true;  // its lock surface object is gone: nothing is shown
    if (!ls->acked) {
        PostError(ls->resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_COMMIT_BEFORE_FIRST_ACK,
                  "commit before the first ack_configure");
        return false;
    }
    if (!s->hasContent) {
        PostError(ls->resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_NULL_BUFFER, "commit with no buffer");
        return false;
    }
    int w = 0, h = 0;
    SurfaceSize(*s, &w, &h);
    // Measured against the acked configure, not the newest one sent. If 800x600 was acked and
    // 1024x768 is still waiting for its ack, a commit of 800x600 passes and one of 1024x768 fails.
    if (w != ls->ackedW || h != ls->ackedH) {
        PostError(ls->resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_DIMENSIONS_MISMATCH,
                  std::to_string(w) + "x" + std::to_string(h) + " committed, " + std::to_string(ls->ackedW) +
                      "x" + std::to_string(ls->ackedH) + " acked");
        return false;
    }
    return true;
}

void AfterLockCommit(Surface* s) {
    LockSurface* ls = s->lock;
    Lock* l = ls ? ls->lock : nullptr;
    // `lock` is null for an inert or detached surface, whose commits cannot complete the lock.
    if (!l || S().lock != l || S().reply != LockReply::kAfterSurfaces) return;
    // The flags make this happen once: later commits on a covered session do not send `locked`
    // again.
    if (!l->lockedSent && !l->finishedSent && EveryOutputCovered(l)) SendLocked();
}

void SendLocked() {
    Lock* l = S().lock;
    // An event that the lock's state does not allow is logged as a failed command instead of being
    // sent, so the client never sees `locked` twice or after `finished`.
    if (!l || l->lockedSent || l->finishedSent) {
        LogLine("cmd-failed").Str("line", "locked: no lock waiting for it");
        return;
    }
    l->lockedSent = true;
    S().sessionLocked = true;
    ext_session_lock_v1_send_locked(l->resource);
    LogLine("locked");
    FocusFirstLockSurface(l);
}

void SendFinished() {
    Lock* l = S().lock;
    // Unlike SendLocked, this accepts a lock that is already locked: `finished` may refuse a
    // request or end a lock that was held.
    if (!l || l->finishedSent) {
        LogLine("cmd-failed").Str("line", "finished: no lock to finish");
        return;
    }
    l->finishedSent = true;
    ext_session_lock_v1_send_finished(l->resource);
    LogLine("finished").Str("why", l->lockedSent ? "unlocked otherwise" : "refused");
    // The compositor's own policy ends the lock: its surfaces are not shown.
    S().sessionLocked = false;
    // S().lock keeps pointing at the finished lock until the client destroys it; only its surfaces
    // are let go here.
    DetachSurfaces(l);
    SetKeyboardFocus(S().toplevels.empty() ? nullptr : S().toplevels.back());
}

void RefocusLock(Surface* leaving) {
    Lock* l = S().lock;
    // Outside a locked session the focus is left as it is.
    if (!l || !S().sessionLocked) return;
    for (LockSurface* ls : l->surfaces)
        if (ls->surface && ls->surface != leaving) {
            SetKeyboardFocus(ls->surface);
            return;
        }
    // With no other lock surface the keyboard goes to nobody, not to a toplevel, while the session
    // is locked. LockGetSurface then gives it to the next lock surface made.
    SetKeyboardFocus(nullptr);
}

void LockSurfaceGone(LockSurface* ls) {
    LogLine("lock_surface-destroy")
        .Int("surface", ls->surface ? ls->surface->id : 0)
        .Str("output", ls->output ? ls->output->name : "")
        .Bool("session_locked", ls->lock && S().sessionLocked);
    // The output may already point elsewhere or nowhere after DetachSurfaces, so it is cleared
    // only if it still names this surface.
    if (ls->output && ls->output->lockSurface == ls) ls->output->lockSurface = nullptr;
    if (ls->lock) {
        auto& v = ls->lock->surfaces;
        v.erase(std::remove(v.begin(), v.end(), ls), v.end());
    }
    // The wl_surface can live on without its lock surface; CheckLockCommit then lets its commits
    // through unchecked.
    if (ls->surface) ls->surface->lock = nullptr;
    // Comes after the removal from the lock's list, so the search for a new focus sees only the
    // surfaces that remain.
    if (ls->surface && S().keyboardFocus == ls->surface) RefocusLock(ls->surface);
}

void OutputGoneFromLock(Output* o) {
    LockSurface* ls = o->lockSurface;
    if (!ls) return;
    // The lock surface object stays until its client destroys it. It has no size to follow any
    // more, and with the output's link cleared too, SetOutputMode cannot configure it.
    ls->output = nullptr;
    o->lockSurface = nullptr;
    if (ls->lock) {
        auto& v = ls->lock->surfaces;
        v.erase(std::remove(v.begin(), v.end(), ls), v.end());
        ls->lock = nullptr;
    }
}

}  // namespace vt::lockcomp
