// The seat's keyboard and pointer: keys through xkbcommon with the keymap the
// compositor sends (and its repeat rate), pointer positions in the surface's
// own units.  What they bring waits in a queue of raw events the host turns
// into its input; nothing here blocks.
#pragma once

#include <cstdint>
#include <deque>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace vt::host::wl {

struct SeatEvent {
    enum class Type : uint8_t { Key, Enter, Motion, Button };
    Type type = Type::Key;
    uint32_t code = 0;    // xkb key code (Key), button (Button)
    bool down = false;    // pressed (Key, Button)
    bool repeat = false;  // a repeat of a held key
    wl_surface* surface = nullptr;  // under the pointer (Enter, Motion, Button)
    double x = 0, y = 0;  // surface units
};

class Seat {
public:
    explicit Seat(wl_seat* seat);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // Hide the pointer over our surfaces (the full-screen saver).
    void HidePointer(bool hide) { hidePointer_ = hide; }

    std::deque<SeatEvent>& Events() { return events_; }
    // When the held key repeats next (host milliseconds), or UINT32_MAX.
    uint32_t NextRepeat() const;
    // Queues the repeats due by `now`.
    void Repeat(uint32_t now);
    // The time source for repeats: the host's clock.
    void SetClock(uint32_t (*now)(void*), void* ctx) {
        now_ = now;
        nowCtx_ = ctx;
    }

    uint16_t VirtualKey(uint32_t code) const;
    uint8_t WideChar(uint32_t code) const;
    uint32_t Symbol(uint32_t code) const;
    bool HasKeymap() const { return state_ != nullptr; }

    // Listener entry points (the protocol's callbacks).
    void OnCapabilities(uint32_t caps);
    void OnKeymap(uint32_t format, int fd, uint32_t size);
    void OnKey(uint32_t key, uint32_t state);
    void OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void OnRepeatInfo(int32_t rate, int32_t delay);
    void OnKeyboardLeave();
    void OnPointerEnter(uint32_t serial, wl_surface* surface, double x, double y);
    void OnPointerMotion(double x, double y);
    void OnButton(uint32_t button, uint32_t state);

private:
    uint32_t Now() const { return now_ ? now_(nowCtx_) : 0; }

    wl_seat* seat_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* pointerSurface_ = nullptr;
    bool hidePointer_ = false;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    int32_t rate_ = 25, delay_ = 600;  // repeats a second, ms before the first
    uint32_t repeatKey_ = 0;           // 0: none held
    uint32_t repeatAt_ = UINT32_MAX;
    uint32_t (*now_)(void*) = nullptr;
    void* nowCtx_ = nullptr;
    std::deque<SeatEvent> events_;
};

}  // namespace vt::host::wl
