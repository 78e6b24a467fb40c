// A Wayland surface's pixels in wl_shm buffers (XRGB8888).  A buffer the
// compositor still holds is never written: it is used again only after its
// release, and a third is made while two are held.  A buffer taken again
// catches up with the one committed last and makes the screen's moves in
// itself (wl_catchup.h), so only what is new is read from the screen; the
// compositor is told only the boxes that moved or changed since the last
// commit (damage_buffer).  At most one frame is in flight: the next commit
// waits for the last one's frame callback.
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

#include "platform/gdi/screen.h"
#include "platform/hosts/wayland/wl_catchup.h"

struct wl_buffer;
struct wl_callback;
struct wl_shm;
struct wl_surface;

namespace vt::host::wl {

class Canvas {
public:
    // Without `moves`, the screen's moves are read from it as changed.
    Canvas(wl_shm* shm, wl_surface* surface, CanvasCounts* counts, bool moves = true);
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

    // What a present took from the screen.
    void AddDamage(const gdi::ScreenDamage& damage);
    // Whether something waits to be committed.
    bool Pending() const { return sized_ && (fresh_ || !catchup_.Empty()); }
    // Commits what waits if the last frame is done and a buffer is free;
    // false when it has to wait.  The screen must hold what the last present
    // took (see wl_catchup.h).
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
    bool moves_ = true;
    bool screen_ = false, sized_ = false, fresh_ = true;
    Catchup catchup_;
    std::vector<BufferImage*> images_;  // the buffers', for Bring
};

}  // namespace vt::host::wl
