/*
 * Puts screen damage on one Wayland surface through shared-memory buffers. A change of size or
 * content drops the buffers and sets fresh_, AddDamage gathers later changes in catchup_, and
 * Commit attaches a buffer holding the result. Two compositor events set the pace: a release
 * clears a buffer's busy flag, and the frame callback nulls frame_. A Commit that returns false
 * leaves whatever waits pending, so it can be tried again.
 */
#include "platform/hosts/wayland/wl_canvas.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/screen.h"
#include "platform/hosts/wayland/wl_protocols.h"

namespace vt::host::wl {

struct Canvas::Buffer {
    wl_buffer* buffer = nullptr;
    size_t bytes = 0;
    bool busy = false;
    BufferImage image;

    ~Buffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (image.pixels) munmap(image.pixels, bytes);
    }
};

namespace {

const wl_buffer_listener kBufferListener = {
    .release = [](void* data, wl_buffer*) { static_cast<bool*>(data)[0] = false; },
};

void FrameDone(void* data, wl_callback* cb, uint32_t) {
    wl_callback_destroy(cb);
    *static_cast<wl_callback**>(data) = nullptr;
}
const wl_callback_listener kFrameListener = {.done = FrameDone};

}  // namespace

Canvas::Canvas(wl_shm* shm, wl_surface* surface, CanvasCounts* counts, bool moves)
    : shm_(shm), surface_(surface), counts_(counts), moves_(moves), catchup_(counts) {}

Canvas::~Canvas() {
    // A callback still in flight holds the address of frame_, so it must go before the canvas
    // does.
    if (frame_) wl_callback_destroy(frame_);
    buffers_.clear();
    retired_.clear();
}

// Buffers the compositor still holds are destroyed only once it let them go.
void Canvas::DropBuffers() {
    // Moving leaves null entries behind, which the clear below removes; catchup_ is reset too,
    // since it points at images in these buffers.
    for (auto& b : buffers_)
        if (b->busy) retired_.push_back(std::move(b));
    buffers_.clear();
    ForgetRetired();
    catchup_.Reset(pw_, ph_, scale_, moves_);
}

void Canvas::ForgetRetired() {
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(), [](const auto& b) { return !b->busy; }),
                   retired_.end());
}

void Canvas::Resize(int w, int h, int bufferScale) {
    w = std::max(1, w);
    h = std::max(1, h);
    bufferScale = std::max(1, bufferScale);
    if (sized_ && w == w_ && h == h_ && bufferScale == bufferScale_) return;
    w_ = w;
    h_ = h;
    bufferScale_ = bufferScale;
    // A 1280x720 surface at buffer scale 2 gets 2560x1440 pixels.
    pw_ = w * bufferScale;
    ph_ = h * bufferScale;
    sized_ = true;
    fresh_ = true;
    DropBuffers();
}

void Canvas::ShowScreen(int scale) {
    if (screen_ && scale == scale_) return;
    screen_ = true;
    scale_ = std::max(1, scale);
    fresh_ = true;
    DropBuffers();
}

void Canvas::ShowBlack() {
    // Black that already has its buffer needs no new commit; Resize empties buffers_ itself.
    if (!screen_ && !buffers_.empty()) return;
    screen_ = false;
    fresh_ = true;
    DropBuffers();
}

void Canvas::AddDamage(const gdi::ScreenDamage& damage) {
    if (!screen_ || damage.Empty()) return;
    catchup_.Add(damage);
}

std::unique_ptr<Canvas::Buffer> Canvas::MakeBuffer(int w, int h) {
    auto b = std::make_unique<Buffer>();
    b->image.w = w;
    b->image.h = h;
    b->bytes = static_cast<size_t>(w) * h * 4;
    int fd = memfd_create("vantrel-wayland", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    b->image.pixels = static_cast<uint32_t*>(p);  // zero: black
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(b->bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive and our mapping outlasts the descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    // The listener keeps the address of busy, which stays put because the Buffer lives on the heap
    // while its unique_ptr moves between vectors.
    wl_buffer_add_listener(b->buffer, &kBufferListener, &b->busy);
    if (counts_) ++counts_->buffers;
    return b;
}

Canvas::Buffer* Canvas::FreeBuffer() {
    for (auto& b : buffers_)
        if (!b->busy) return b.get();
    // Retired buffers don't count towards these three.
    if (buffers_.size() >= 3) return nullptr;
    auto b = MakeBuffer(pw_, ph_);
    if (!b) return nullptr;
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

// A buffer of the surface's size that is never written: black, and none of
// its pages is ever touched on our side.
void Canvas::CommitBlack() {
    auto b = MakeBuffer(pw_, ph_);
    if (!b) return;
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    wl_surface_attach(surface_, b->buffer, 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
    b->busy = true;
    buffers_.push_back(std::move(b));
    fresh_ = false;
    if (counts_) ++counts_->commits;
}

bool Canvas::Commit() {
    ForgetRetired();
    if (!Pending() || frame_) return false;
    if (!screen_) {
        CommitBlack();
        // fresh_ is still set if no buffer could be made. Black asks for no frame callback, so it
        // is never in flight.
        return !fresh_;
    }
    Buffer* b = FreeBuffer();
    if (!b) return false;
    images_.clear();
    for (auto& o : buffers_) images_.push_back(&o->image);
    // Bring empties the pending damage, so it runs only once a buffer is in hand; Damage() still
    // holds the boxes for below.
    catchup_.Bring(b->image, images_);
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    wl_surface_attach(surface_, b->buffer, 0, 0);
    if (fresh_) {
        // The black around the screen is new as well, and the catch-up's boxes don't cover it.
        wl_surface_damage_buffer(surface_, 0, 0, pw_, ph_);
        if (counts_) ++counts_->boxes;
    } else {
        const int k = scale_;
        for (const pixman_box32_t& box : catchup_.Damage().Boxes()) {
            // At scale 2 the box (10,5)-(30,15) is damaged at 20,10 with size 40x20, but counted
            // as 200 unscaled pixels.
            wl_surface_damage_buffer(surface_, box.x1 * k, box.y1 * k, (box.x2 - box.x1) * k, (box.y2 - box.y1) * k);
            if (counts_) {
                ++counts_->boxes;
                counts_->damagedPixels += static_cast<uint64_t>(box.x2 - box.x1) * (box.y2 - box.y1);
            }
        }
    }
    // The frame request belongs to the commit that follows it, so it must come first.
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrameListener, &frame_);
    wl_surface_commit(surface_);
    b->busy = true;
    fresh_ = false;
    if (counts_) ++counts_->commits;
    return true;
}

}  // namespace vt::host::wl
