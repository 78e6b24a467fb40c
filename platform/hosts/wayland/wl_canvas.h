// A Wayland surface's pixels in wl_shm buffers (XRGB8888).  A buffer the
// compositor still holds is never written: it is used again only after its
// release, and a third is made while two are held.  Each buffer remembers
// what changed on the screen since it was last filled, so only that is
// written into it; the compositor is told only the boxes that changed since
// the last commit (damage_buffer).  At most one frame is in flight: the next
// commit waits for the last one's frame callback.
//
// The screen is shown at the buffer's top-left corner enlarged a whole
// number of times by our own copy, pixel for pixel (a compositor's scaling
// is not: filters blur, and pixman's fixed-point transform of a stretched
// buffer misses the last rows); the rest of the surface is black.  A black
// surface is one buffer of its size that is never written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/region.h"

struct wl_buffer;
struct wl_callback;
struct wl_shm;
struct wl_surface;

namespace vt::host::wl {

struct CanvasCounts {
    uint64_t damagedPixels = 0;  // screen pixels in the boxes presented
    uint64_t sentPixels = 0;     // buffer pixels written
    uint64_t boxes = 0;          // damage_buffer boxes sent
    uint64_t commits = 0;
    uint64_t buffers = 0;        // buffers made
};

class Canvas {
public:
    Canvas(wl_shm* shm, wl_surface* surface, CanvasCounts* counts);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The surface's size in its own (logical) units and the output's buffer
    // scale: the buffers are w*bufferScale x h*bufferScale pixels.
    void Resize(int w, int h, int bufferScale);
    // Shows the screen enlarged `scale` times, or black.
    void ShowScreen(int scale);
    void ShowBlack();
    bool ShowsScreen() const { return screen_; }

    // The screen changed in `damage` (screen coordinates).
    void AddDamage(const gdi::Region& damage);
    // Whether something waits to be committed.
    bool Pending() const { return sized_ && (fresh_ || !commitDamage_.Empty()); }
    // Commits what waits if the last frame is done and a buffer is free;
    // false when it has to wait.
    bool Commit();
    // A frame committed whose callback has not come yet.
    bool InFlight() const { return frame_ != nullptr; }

    // Buffer pixels to surface units, for pointer positions.
    int BufferScale() const { return bufferScale_; }
    int Width() const { return w_; }
    int Height() const { return h_; }

private:
    struct Buffer;
    Buffer* FreeBuffer();
    std::unique_ptr<Buffer> MakeBuffer(int w, int h);
    void Fill(Buffer& b, const gdi::Region& area);
    void CommitBlack();
    void DropBuffers();
    void ForgetRetired();

    wl_shm* shm_;
    wl_surface* surface_;
    CanvasCounts* counts_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<std::unique_ptr<Buffer>> retired_;  // dropped while the compositor held them
    wl_callback* frame_ = nullptr;
    int w_ = 0, h_ = 0, bufferScale_ = 1, pw_ = 0, ph_ = 0;  // logical, scale, pixels
    int scale_ = 1;
    bool screen_ = false, sized_ = false, fresh_ = true;
    gdi::Region commitDamage_;  // screen coordinates, since the last commit
    std::vector<uint32_t> row_;
};

}  // namespace vt::host::wl
