// A small Wayland compositor for tests: outputs without pixels of their own,
// one seat, shm buffers, a bare xdg shell and viewporter, and the session
// lock.  It shows nothing; it checks the protocol as a strict compositor
// would (posting the protocol's errors), keeps each surface's last buffer,
// and writes every step of the exchange as one JSON line to its log.
#pragma once

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vt::lockcomp {

// The compositor's answer to a lock request.
enum class LockReply {
    kAfterSurfaces,  // `locked` once every output's lock surface has a buffer
    kImmediate,      // `locked` at once
    kFinished,       // `finished` at once: another locker holds the session
    kNone,           // only when the control input says so
};

struct Surface;
struct LockSurface;

struct Output {
    std::string name;
    int width = 0, height = 0;
    wl_global* global = nullptr;
    std::vector<wl_resource*> resources;
    LockSurface* lockSurface = nullptr;
};

// A buffer the compositor refers to: forgotten when the client destroys it.
struct BufferRef {
    wl_listener destroyed{};  // first member: the listener's address is the record's
    wl_resource* resource = nullptr;
    void Set(wl_resource* buffer);
    void Clear();
};

struct Viewport {
    wl_resource* resource = nullptr;
    Surface* surface = nullptr;
    int pendingDstW = -1, pendingDstH = -1, dstW = -1, dstH = -1;
    double pendingSrcW = -1, pendingSrcH = -1, srcW = -1, srcH = -1;
};

enum class Role { kNone, kLock, kXdgToplevel, kXdgPopup };

struct Surface {
    wl_resource* resource = nullptr;
    uint32_t id = 0;  // the client's object id, as the log names it
    Role role = Role::kNone;
    LockSurface* lock = nullptr;
    struct XdgSurface* xdg = nullptr;
    Viewport* viewport = nullptr;

    // Pending (double-buffered) state.
    bool pendingAttach = false;
    BufferRef pendingBuffer;
    int pendingScale = 1;
    int pendingDamage = 0;
    int64_t pendingDamageArea = 0;
    std::vector<wl_resource*> pendingFrames;

    // Current state: the buffer held until the next one replaces it.
    BufferRef buffer;
    int bufferWidth = 0, bufferHeight = 0, scale = 1;
    std::vector<uint32_t> pixels;  // a copy of the buffer at commit, 0x00RRGGBB
    bool everAttached = false, everCommitted = false, hasContent = false;
    int commits = 0;
};

struct LockSurface {
    wl_resource* resource = nullptr;
    Surface* surface = nullptr;
    Output* output = nullptr;
    struct Lock* lock = nullptr;
    std::vector<uint32_t> sentSerials;  // configures not yet acked, oldest first
    std::vector<std::pair<int, int>> sentSizes;
    uint32_t ackedSerial = 0;
    int ackedW = 0, ackedH = 0;
    bool acked = false;
};

struct Lock {
    wl_resource* resource = nullptr;
    bool lockedSent = false, finishedSent = false;
    const char* ending = nullptr;  // the request that destroys it, when one does
    std::vector<LockSurface*> surfaces;
};

// ---- the compositor's state (compositor.cpp) ----
struct State {
    wl_display* display = nullptr;
    LockReply reply = LockReply::kAfterSurfaces;
    bool exitOnDisconnect = true;
    bool offerLock = true;  // false: a compositor without the session lock
    int clients = 0;
    std::vector<Output*> outputs;
    std::vector<Output*> goneOutputs;  // removed, kept: clients may still name them
    std::vector<Surface*> surfaces;
    Lock* lock = nullptr;         // the lock being made or held
    bool sessionLocked = false;   // from `locked` until unlock_and_destroy
    Surface* keyboardFocus = nullptr;
    Surface* pointerFocus = nullptr;
    double pointerX = 0, pointerY = 0;
    std::vector<Surface*> toplevels;
};
State& S();

// ---- the log: one JSON object a line ----
class LogLine {
public:
    explicit LogLine(const char* ev);
    ~LogLine();
    LogLine& Str(const char* key, const std::string& value);
    LogLine& Int(const char* key, int64_t value);
    LogLine& Bool(const char* key, bool value);

private:
    std::string text_;
};
bool OpenLog(const std::string& path);

// A protocol error, logged, then posted (the client is disconnected).
void PostError(wl_resource* resource, uint32_t code, const std::string& message);
uint32_t NextSerial();
uint32_t NowMs();

// ---- globals of each part ----
void CreateCoreGlobals(wl_display* display);     // wl_compositor (surface.cpp)
void CreateSeat(wl_display* display);            // wl_seat (seat.cpp)
void CreateShellGlobals(wl_display* display);    // xdg_wm_base, wp_viewporter (shell.cpp)
void CreateLockGlobal(wl_display* display);      // ext_session_lock_manager_v1 (lock.cpp)
// What each part keeps beyond the display, freed once the display is gone.
void TearDownSurfaces();
void TearDownSeat();
void TearDownOutputs();

// ---- outputs (output.cpp) ----
Output* AddOutput(const std::string& name, int width, int height);
bool RemoveOutput(const std::string& name);
// A new mode: the output's clients told, its lock surface configured again.
bool SetOutputMode(const std::string& name, int width, int height);
Output* FindOutput(const std::string& name);
Output* OutputOf(wl_resource* outputResource);

// ---- surfaces (surface.cpp) ----
Surface* SurfaceOf(wl_resource* surfaceResource);
// The surface's size in surface coordinates after its last commit.
void SurfaceSize(const Surface& s, int* width, int* height);
// The surface's pixels as a binary PPM file.
bool DumpSurface(const Surface& s, const std::string& path);
void ForgetSurface(Surface* s);  // the other parts' hook when a surface dies

// ---- the lock (lock.cpp) ----
// Checks a commit on a lock surface; false when it posted an error.
bool CheckLockCommit(Surface* s);
void AfterLockCommit(Surface* s);
void SendLocked();
void SendFinished();
void LockSurfaceGone(LockSurface* ls);
void OutputGoneFromLock(Output* o);
void ConfigureLockSurface(LockSurface* ls);
// While locked, the keyboard to the first lock surface other than `leaving`.
void RefocusLock(Surface* leaving);

// ---- the shell (shell.cpp) ----
bool CheckXdgCommit(Surface* s);
void XdgSurfaceGone(Surface* s);

// ---- input (seat.cpp) ----
bool LoadKeymap();
void SetKeyboardFocus(Surface* s);
// Presses and releases a key named by its keysym (Return, a, A, BackSpace);
// Shift is held around keys on the shifted level.  False for a name the
// keymap cannot type.
bool TapKey(const std::string& keysym);
bool TypeText(const std::string& utf8);
void MovePointer(double x, double y);
void ClickPointer();
void SurfaceGoneFromSeat(Surface* s);

}  // namespace vt::lockcomp
