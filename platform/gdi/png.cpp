// PNG output through libpng: of any pixels, and of the screen (the one
// file that needs libpng, so a build without it leaves this file out).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/gdi/screen_surface.h"

namespace vt::gdi {
namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};

}  // namespace

bool WritePngRgb(const std::string& path, int cx, int cy, const uint32_t* pixels, int stride) {
    if (cx <= 0 || cy <= 0 || !pixels || stride < cx) {
        errno = EINVAL;
        return false;
    }
    std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<uint8_t> row(size_t(cx) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        errno = EIO;
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, png_uint_32(cx), png_uint_32(cy), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < cy; ++y) {
        const uint32_t* in = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < cx; ++x) {
            row[size_t(x) * 3 + 0] = uint8_t(in[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(in[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(in[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (fflush(f.get()) != 0) return false;
    FILE* raw = f.release();
    return fclose(raw) == 0;
}

bool WriteScreenPng(const std::string& path) {
    Surface* s = ScreenSurface();
    if (!s) return false;
    std::vector<uint32_t> px(size_t(s->cx) * size_t(s->cy));
    ReadScreenRgb(IntRect{0, 0, s->cx, s->cy}, px.data(), s->cx);
    return WritePngRgb(path, s->cx, s->cy, px.data(), s->cx);
}

}  // namespace vt::gdi
