/*
 * Reads pixels from an X server's root window into an Image. Open creates an object only after the
 * connection succeeds, so the other methods use display_ without checking it, and the destructor
 * closes it. Capture fetches the rectangle in one request, then copies whole rows when the layout
 * already matches, or else rebuilds each pixel through Channel.
 */
#include "tests/scenario/xscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::scenario {
namespace {

Display* Dpy(void* p) { return static_cast<Display*>(p); }

// The position of the lowest set bit of a channel mask and the mask's width,
// to take one channel out of a pixel whatever the visual's layout.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no set bit, so the loop below would never find one.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Scales the channel to 0..255: mask 0xF800 gives shift 11 and max 31, so a value of 16
    // becomes 16 * 255 / 31 = 131.
    unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
    return static_cast<uint32_t>(v * 255 / max);
}

}  // namespace

std::unique_ptr<XScreen> XScreen::Open(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return nullptr;
    return std::unique_ptr<XScreen>(new XScreen(d));
}

XScreen::~XScreen() { XCloseDisplay(Dpy(display_)); }

int XScreen::Width() const { return DisplayWidth(Dpy(display_), DefaultScreen(Dpy(display_))); }
int XScreen::Height() const { return DisplayHeight(Dpy(display_), DefaultScreen(Dpy(display_))); }

std::optional<Image> XScreen::Capture(int x, int y, int cx, int cy) const {
    Display* d = Dpy(display_);
    XSync(d, False);
    XImage* xi = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(cx),
                           static_cast<unsigned>(cy), AllPlanes, ZPixmap);
    if (!xi) return std::nullopt;
    Image img;
    img.cx = cx;
    img.cy = cy;
    img.pixels.resize(static_cast<size_t>(cx) * cy);
    if (xi->bits_per_pixel == 32 && xi->red_mask == 0xFF0000 && xi->green_mask == 0xFF00 &&
        xi->blue_mask == 0xFF && xi->byte_order == LSBFirst) {
        // The usual true-colour layout: whole rows at once.
        for (int row = 0; row < cy; ++row) {
            // Source rows advance by bytes_per_line, which may include padding; destination rows
            // are packed.
            const auto* src = reinterpret_cast<const uint32_t*>(xi->data + static_cast<size_t>(row) * xi->bytes_per_line);
            uint32_t* dst = img.pixels.data() + static_cast<size_t>(row) * cx;
            for (int col = 0; col < cx; ++col) dst[col] = src[col] & 0x00FFFFFF;
        }
        // Frees the pixel data too, so it must follow the copy.
        XDestroyImage(xi);
        return img;
    }
    for (int row = 0; row < cy; ++row)
        for (int col = 0; col < cx; ++col) {
            unsigned long p = XGetPixel(xi, col, row);
            img.pixels[static_cast<size_t>(row) * cx + col] =
                Channel(p, xi->red_mask) << 16 | Channel(p, xi->green_mask) << 8 | Channel(p, xi->blue_mask);
        }
    XDestroyImage(xi);
    return img;
}

}  // namespace vt::scenario
