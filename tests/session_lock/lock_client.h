// A bare Wayland client for the compositor's own tests: binds what a locker
// binds, makes a lock and its surfaces, answers configures when told to, and
// makes shm buffers of one colour.  Every step is explicit, so a test can
// also take a wrong one.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <ext-session-lock-v1-client-protocol.h>

namespace vt::lockcomp::test {

// Plays the client side of the session lock protocol over one Wayland connection. The constructor
// binds the globals it finds, and listeners store incoming events in the object itself, its
// outputs or its lock surfaces; they run while Roundtrip() dispatches, so state read before that
// is stale. The usual order is Lock, GetLockSurface, Roundtrip, Ack, Show, Roundtrip, but no step
// checks that the earlier ones were made. Long-lived proxies go on one list, which the destructor
// works through before it closes the connection. Calls that use the globals need Connected() to be
// true.
class LockClient {
public:
    struct Out {
        wl_output* output = nullptr;
        std::string name;
        int width = 0, height = 0;
    };
    struct LockSurface {
        wl_surface* surface = nullptr;
        ext_session_lock_surface_v1* lockSurface = nullptr;
        // Taken from the latest configure; Ack(ls) sends this one, and 0 means that none has come
        // yet.
        uint32_t serial = 0;
        int width = 0, height = 0, configures = 0;
    };

    // If the connection fails, the pointers stay null, Connected() is false and Roundtrip()
    // returns -1.
    explicit LockClient(const std::string& socketPath) {
        display_ = wl_display_connect(socketPath.c_str());
        if (!display_) return;
        registry_ = Track(wl_display_get_registry(display_));
        wl_registry_add_listener(registry_, &kRegistry, this);
        Roundtrip();
        Roundtrip();  // the outputs' and the seat's first events
    }
    // wl_proxy_destroy frees the client's side only and sends nothing, so a lock still held is
    // neither unlocked nor destroyed by this. The compositor just sees the client go.
    ~LockClient() {
        // Newest first: a proxy goes before the objects it was made from.
        for (auto it = proxies_.rbegin(); it != proxies_.rend(); ++it) wl_proxy_destroy(*it);
        if (display_) wl_display_disconnect(display_);
    }
    // Listeners hold this object's address, and a copy would free the same proxies twice.
    LockClient(const LockClient&) = delete;
    LockClient& operator=(const LockClient&) = delete;

    bool Connected() const { return display_ && compositor_ && shm_ && manager_ && !outs_.empty(); }
    int Roundtrip() { return display_ ? wl_display_roundtrip(display_) : -1; }
    // The protocol error that ended the connection: its interface and code.
    bool ProtocolError(std::string* iface, uint32_t* code) {
        // A connection lost for another reason, such as a closed socket, gives false and leaves
        // both results untouched.
        if (!display_ || wl_display_get_error(display_) != EPROTO) return false;
        const wl_interface* i = nullptr;
        *code = wl_display_get_protocol_error(display_, &i, nullptr);
        *iface = i ? i->name : "";
        return true;
    }

    // In the order the globals were announced. Entries are not taken out when an output goes, so
    // an index keeps its meaning.
    const std::deque<Out>& Outputs() const { return outs_; }
    std::deque<LockSurface>& Surfaces() { return surfaces_; }
    bool Locked() const { return locked_; }
    bool Finished() const { return finished_; }
    const std::vector<uint32_t>& KeysPressed() const { return keys_; }
    wl_surface* KeyboardFocus() const { return focus_; }
    size_t Releases() const { return releases_; }

    void Lock() {
        lock_ = Track(ext_session_lock_manager_v1_lock(manager_));
        ext_session_lock_v1_add_listener(lock_, &kLock, this);
    }
    // A second lock object beside the first; finished or locked as it says.
    ext_session_lock_v1* LockAgain(bool* finished) {
        // Tracked for cleanup but not stored in lock_, so GetLockSurface and the two ways of
        // destroying still act on the first lock.
        ext_session_lock_v1* l = Track(ext_session_lock_manager_v1_lock(manager_));
        static const ext_session_lock_v1_listener kOther = {
            [](void*, ext_session_lock_v1*) {},
            [](void* data, ext_session_lock_v1*) { *static_cast<bool*>(data) = true; },
        };
        ext_session_lock_v1_add_listener(l, &kOther, finished);
        return l;
    }
    LockSurface& GetLockSurface(size_t outputIndex, wl_surface* surface = nullptr) {
        // A deque leaves its elements in place when it grows at the end, so the returned reference
        // and the address given to the listener stay good as more surfaces are made.
        LockSurface& ls = surfaces_.emplace_back();
        ls.surface = surface ? surface : NewSurface();
        ls.lockSurface = Track(ext_session_lock_v1_get_lock_surface(lock_, ls.surface, outs_.at(outputIndex).output));
        ext_session_lock_surface_v1_add_listener(ls.lockSurface, &kLockSurface, &ls);
        return ls;
    }
    wl_surface* NewSurface() { return Track(wl_compositor_create_surface(compositor_)); }
    void Ack(LockSurface& ls) { ext_session_lock_surface_v1_ack_configure(ls.lockSurface, ls.serial); }
    void Ack(LockSurface& ls, uint32_t serial) { ext_session_lock_surface_v1_ack_configure(ls.lockSurface, serial); }
    // A buffer of one colour attached and committed.
    wl_buffer* Show(wl_surface* s, int w, int h, uint32_t colour) {
        wl_buffer* b = Buffer(w, h, colour);
        wl_surface_attach(s, b, 0, 0);
        // Needs version 4 of wl_surface, which is why OnGlobal binds wl_compositor at 4.
        wl_surface_damage_buffer(s, 0, 0, w, h);
        wl_surface_commit(s);
        return b;
    }
    wl_buffer* Buffer(int w, int h, uint32_t colour, uint32_t** pixels = nullptr) {
        // Four bytes a pixel and no padding between rows: 800x600 takes 1920000 bytes, with a
        // stride of 3200.
        size_t size = static_cast<size_t>(w) * h * 4;
        int fd = memfd_create("vt-buffer", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        auto* px = static_cast<uint32_t*>(map);
        for (size_t i = 0; i < size / 4; ++i) px[i] = colour;
        if (pixels) *pixels = px;  // left mapped for the caller: a test's few bytes
        else munmap(map, size);
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(size));
        wl_buffer* b = Track(wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888));
        // The buffer keeps the pool's memory alive on the compositor's side, and libwayland sends
        // a duplicate of the descriptor, so both can go before the buffer is used.
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(b, &kBuffer, this);
        return b;
    }
    void UnlockAndDestroy() {
        // The request below frees the proxy as well, so it has to leave the list first, or the
        // destructor would free it a second time.
        Untrack(lock_);
        ext_session_lock_v1_unlock_and_destroy(lock_);
        lock_ = nullptr;
    }
    void DestroyLock() {
        // Off the list for the same reason as in UnlockAndDestroy. Only the request differs, and
        // which one the protocol accepts depends on whether locked has been sent.
        Untrack(lock_);
        ext_session_lock_v1_destroy(lock_);
        lock_ = nullptr;
    }

    // Destroyed with the client (wl_display_disconnect leaves proxies alone).
    template <typename T>
    T* Track(T* proxy) {
        if (proxy) proxies_.push_back(reinterpret_cast<wl_proxy*>(proxy));
        return proxy;
    }

private:
    template <typename T>
    void Untrack(T* proxy) {
        proxies_.erase(std::remove(proxies_.begin(), proxies_.end(), reinterpret_cast<wl_proxy*>(proxy)),
                       proxies_.end());
    }

    // Runs inside a roundtrip, also for outputs added later. Here name is the registry's number
    // for the global, not an output's name.
    static void OnGlobal(void* data, wl_registry* reg, uint32_t name, const char* iface, uint32_t version) {
        auto* self = static_cast<LockClient*>(data);
        std::string i = iface;
        if (i == "wl_compositor") {
            self->compositor_ = self->Track(static_cast<wl_compositor*>(wl_registry_bind(reg, name, &wl_compositor_interface, 4)));
        } else if (i == "wl_shm") {
            self->shm_ = self->Track(static_cast<wl_shm*>(wl_registry_bind(reg, name, &wl_shm_interface, 1)));
        } else if (i == "wl_seat") {
            self->seat_ = self->Track(static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 5)));
            self->keyboard_ = self->Track(wl_seat_get_keyboard(self->seat_));
            wl_keyboard_add_listener(self->keyboard_, &kKeyboard, self);
        } else if (i == "wl_output") {
            // Its address becomes the listener's data, so a third output that turns up later must
            // not move the first two; the deque sees to that.
            Out& o = self->outs_.emplace_back();
            // Version 4 is where wl_output gained its name event; an older compositor is bound at
            // its own version and leaves the name empty.
            o.output = self->Track(
                static_cast<wl_output*>(wl_registry_bind(reg, name, &wl_output_interface, std::min(version, 4u))));
            wl_output_add_listener(o.output, &kOutput, &o);
        } else if (i == "ext_session_lock_manager_v1") {
            self->manager_ = self->Track(static_cast<ext_session_lock_manager_v1*>(
                wl_registry_bind(reg, name, &ext_session_lock_manager_v1_interface, 1)));
        }
    }
    static const wl_registry_listener kRegistry;

    static void OnMode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
        auto* o = static_cast<Out*>(data);
        if (flags & WL_OUTPUT_MODE_CURRENT) o->width = w, o->height = h;
    }
    static const wl_output_listener kOutput;

    static const ext_session_lock_v1_listener kLock;
    static void OnConfigure(void* data, ext_session_lock_surface_v1*, uint32_t serial, uint32_t w, uint32_t h) {
        auto* ls = static_cast<LockSurface*>(data);
        // Only noted, not acked, so that a test can leave the ack out, delay it or send another
        // serial.
        ls->serial = serial;
        ls->width = static_cast<int>(w), ls->height = static_cast<int>(h);
        ++ls->configures;
    }
    static const ext_session_lock_surface_v1_listener kLockSurface;

    static const wl_buffer_listener kBuffer;

    static const wl_keyboard_listener kKeyboard;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    ext_session_lock_manager_v1* manager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    std::deque<Out> outs_;
    std::deque<LockSurface> surfaces_;
    bool locked_ = false, finished_ = false;
    std::vector<uint32_t> keys_;
    wl_surface* focus_ = nullptr;
    size_t releases_ = 0;
    std::vector<wl_proxy*> proxies_;
};

inline const wl_registry_listener LockClient::kRegistry = {OnGlobal, [](void*, wl_registry*, uint32_t) {}};

// Six handlers, in the protocol's order up to version 4: geometry, mode, done, scale, name,
// description.
inline const wl_output_listener LockClient::kOutput = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    OnMode,
    [](void*, wl_output*) {},
    [](void*, wl_output*, int32_t) {},
    [](void* data, wl_output*, const char* name) { static_cast<Out*>(data)->name = name; },
    [](void*, wl_output*, const char*) {},
};

inline const ext_session_lock_v1_listener LockClient::kLock = {
    [](void* data, ext_session_lock_v1*) { static_cast<LockClient*>(data)->locked_ = true; },
    [](void* data, ext_session_lock_v1*) { static_cast<LockClient*>(data)->finished_ = true; },
};

inline const ext_session_lock_surface_v1_listener LockClient::kLockSurface = {OnConfigure};

inline const wl_buffer_listener LockClient::kBuffer = {
    [](void* data, wl_buffer*) { ++static_cast<LockClient*>(data)->releases_; }};

// The keymap's descriptor belongs to the receiver and is closed unread, since keys are recorded by
// their raw codes.
inline const wl_keyboard_listener LockClient::kKeyboard = {
    [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* s, wl_array*) {
        static_cast<LockClient*>(data)->focus_ = s;
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface*) { static_cast<LockClient*>(data)->focus_ = nullptr; },
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<LockClient*>(data)->keys_.push_back(key);
    },
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

}  // namespace vt::lockcomp::test
