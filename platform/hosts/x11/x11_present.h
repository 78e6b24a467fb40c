// The screen's pixels on an X window.  A shadow of what the window shows
// (in an MIT-SHM segment the server reads from, or in our memory for plain
// PutImage on a remote display) is compared with each changed rectangle,
// and only the spans of pixels that really changed are sent.  Each frame's
// last SHM put asks for a completion event; the shadow is written again
// only after it came, never after a round trip.  The presenter speaks on a
// connection of its own: its completions and errors wait in that socket,
// which the host reads at the next present, so they wake nobody between
// frames (the host's poll watches only input's connection).
//
// Enlarged a whole number of times (--scale), each changed span is enlarged
// on our side into a staging segment and put as it is (x11_enlarge.h): the
// server only copies, which on a framebuffer costs far less than RENDER's
// enlarging transform.  Boxes close together go as one request.  No
// enlarged copy of the screen is kept: the segment is packed
// from its start at each present, so only as much of it as the largest
// frame needs is ever touched.  Exposures, which may come while the server
// still reads the segment, go through the socket.
// Stretched (a window of another size), the pixels go into a pixmap of the
// screen's size and RENDER copies them to the window through a
// nearest-neighbour transform.
//
// What the GDI reports moved (a scrolling band) is moved on the server
// instead of sent (x11_moves.h).
#pragma once

#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/gdi/screen.h"
#include "platform/hosts/x11/x11_moves.h"

namespace vt::host::x11 {

// Whether a window of `depth` and `visual` is one the presenter fills:
// 24-bit true colour, 32 bits a pixel, least significant byte first.
bool CanDraw(const xcb_setup_t* setup, uint8_t depth, xcb_visualid_t visual);

// Pixels [start, end) of a row.
struct Span {
    int start, end;
};

class Presenter {
public:
    // For `window` (of `depth` and `visual`, already made on the server) and
    // a screen of sx x sy, on a second connection to the display of `main`
    // (on `main` itself when that one cannot be opened).  False with a
    // message for a window format the host cannot fill.
    bool Init(xcb_connection_t* main, const xcb_setup_t* setup, xcb_window_t window, uint8_t depth,
              xcb_visualid_t visual, int sx, int sy, std::string& error);
    ~Presenter();

    // Where the presenter's requests go and its events come from.
    xcb_connection_t* Connection() const { return c_; }
    bool OwnConnection() const { return own_ != nullptr; }
    void Flush() const {
        if (c_) xcb_flush(c_);
    }

    // The screen is shown in the window at (ox, oy), vw x vh pixels large
    // (sx x sy unscaled), in a window of winW x winH.
    void SetView(int ox, int oy, int vw, int vh, int winW, int winH);
    int ViewX() const { return ox_; }
    int ViewY() const { return oy_; }
    int ViewW() const { return vw_; }
    int ViewH() const { return vh_; }

    // Sends what changed (screen coordinates): the damage's moves as copies
    // of the window onto itself, then what the shadow shows unlike the
    // screen within its changed region.  The shadow must be free (!Busy()).
    void Present(const gdi::ScreenDamage& damage);
    // The window's area (window coordinates), exposed as another connection
    // reported, shown again from the shadow, widened by every copy kept.
    void Expose(const Box& area);
    // The same for an exposure the server reported after the request
    // `sequence` (the event's full_sequence, on the presenter's
    // connection): widened by the copies made after it.
    void Expose(const Box& area, uint32_t sequence);
    // Everything shown again: black around the view, the view itself.
    void RedrawAll();

    // A put still reads the shadow: it may not be written yet.
    bool Busy() const { return busy_; }
    // Takes the SHM completion (and an error on the last put) and the
    // copies' GraphicsExpose and NoExpose, and notes the window's
    // VisibilityNotify (left to the host too); true when the event was the
    // presenter's alone.
    bool OnEvent(const xcb_generic_event_t* e);
    // Gives up waiting for a completion that will not come.
    void ForgetBusy() { busy_ = false; }

    bool UsesShm() const { return shmSeg_ != 0; }
    uint64_t SentPixels() const { return sent_; }
    // The pixels the damage named: its changed region and its moves'
    // rectangles (counted apart, so both where they meet).
    uint64_t DamagePixels() const { return damaged_; }
    uint64_t Requests() const { return puts_; }
    // Rectangles moved on the server instead of sent.
    uint64_t Moves() const { return moves_; }

private:
    bool InitShm(std::string& error);
    bool InitRender();
    bool InitStaging();
    // The view is the screen stretched, not enlarged a whole number of times.
    bool Stretched() const { return k_ == 0; }
    uint32_t* Row(int y) { return shadow_ + static_cast<size_t>(y) * sx_; }
    Pixels Shadow() const { return Pixels{shadow_, screen_.empty() ? nullptr : screen_.data(), sx_, sy_}; }
    void DiffBox(const Box& b);
    void Put(xcb_drawable_t target, const Box& r, bool notify);
    void PutStaged(const std::vector<Box>& boxes);
    void PutEnlarged(const Box& r);
    void Enlarge(const Box& r, int y0, int rows, uint32_t* out) const;
    void Composite(const Box& screenBox);
    void FillBlack(const Box& area);
    void UpdatePixmap(bool notify);
    int CopyScale() const;
    void ApplyMove(const Box& r, int mx, int my, int scale);
    Box Widened(const Box& area, uint32_t sequence, bool all = false) const;
    uint64_t Redraw(const Box& area, bool notify);

    xcb_connection_t* c_ = nullptr;
    xcb_connection_t* own_ = nullptr;  // the second connection, when open
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    uint8_t depth_ = 24;
    xcb_visualid_t visual_ = 0;
    int sx_ = 0, sy_ = 0;
    int ox_ = 0, oy_ = 0, vw_ = 0, vh_ = 0, winW_ = 0, winH_ = 0;
    uint32_t maxPutBytes_ = 0;

    uint32_t* shadow_ = nullptr;       // sx_ x sy_, what the window shows
    std::vector<uint32_t> ownShadow_;  // the shadow without SHM
    std::vector<uint32_t> packed_;     // a rectangle's rows packed for PutImage
    std::vector<uint32_t> row_;        // one row of the screen being compared
    std::vector<Span> spans_;          // the changed spans of that row
    std::vector<uint32_t> screen_;     // the screen's own pixels, when attached
    xcb_shm_seg_t shmSeg_ = 0;
    void* shmAddr_ = nullptr;
    bool busy_ = false;
    uint32_t busySeq_ = 0;

    // Enlarged views: the whole number of times (0 when stretched), and the
    // staging segment the enlarged spans of a present are packed into.
    int k_ = 1;
    xcb_shm_seg_t stageSeg_ = 0;
    uint32_t* stage_ = nullptr;
    size_t stageCap_ = 0;  // in pixels
    std::vector<size_t> offsets_;  // of the boxes staged, in pixels
    bool stageFailed_ = false;

    // RENDER, for a view of another size than the screen.
    bool render_ = false;
    xcb_render_pictformat_t format_ = 0;
    xcb_pixmap_t pixmap_ = 0;
    xcb_render_picture_t srcPicture_ = 0, dstPicture_ = 0;
    bool pixmapFresh_ = false;

    // Moves of rectangles on the server.
    xcb_gcontext_t copyGc_ = 0;   // graphics exposures on, for the window's copies
    bool unobscured_ = false;     // the last VisibilityNotify said wholly visible
    bool copiedBlind_ = false;    // copied without exposures since
    bool movesOff_ = false;       // VANTREL_X11_NO_MOVES: every change sent
    CopyLog copies_;              // the window's copies of the last presents
    uint64_t presents_ = 0;

    // The spans of this present: rectangles still growing down (same x
    // range on consecutive rows) and the finished ones.
    std::vector<Box> open_, next_, done_;

    uint64_t sent_ = 0, damaged_ = 0, puts_ = 0, moves_ = 0;
};

}  // namespace vt::host::x11
