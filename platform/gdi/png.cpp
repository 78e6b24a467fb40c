// PNG output through libpng, written whole or not at all: of any pixels,
// and of the screen (the one file that needs libpng, so a build without it
// leaves this file out).
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base/replace_file.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/screen_surface.h"

namespace vt::gdi {
namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};

// libpng's failure: the errno of the write that failed is kept for the
// caller's message (libpng would print one of its own and lose it).
[[noreturn]] void PngFailed(png_structp png, png_const_charp) {
    if (int* saved = static_cast<int*>(png_get_error_ptr(png))) *saved = errno;
    png_longjmp(png, 1);
}

}  // namespace

bool WritePngRgb(const std::string& path, int cx, int cy, const uint32_t* pixels, int stride) {
    if (cx <= 0 || cy <= 0 || !pixels || stride < cx) {
        errno = EINVAL;
        return false;
    }
    // Through a temporary file: a failure leaves the old picture whole.
    std::string error;
    auto out = files::ReplacingFile::Create(path, error);
    if (!out) return false;
    int fd = ::dup(out->Fd());
    std::unique_ptr<FILE, FileCloser> f(fd >= 0 ? fdopen(fd, "wb") : nullptr);
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    // On the heap: a local changed before the longjmp would be indeterminate after it.
    auto writeErrno = std::make_unique<int>(0);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, writeErrno.get(), PngFailed, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<uint8_t> row(size_t(cx) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        errno = *writeErrno ? *writeErrno : EIO;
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
    if (fclose(raw) != 0) return false;
    return out->Commit(error);
}

bool WriteScreenPng(const std::string& path) {
    Surface* s = ScreenSurface();
    if (!s) return false;
    std::vector<uint32_t> px(size_t(s->cx) * size_t(s->cy));
    ReadScreenRgb(IntRect{0, 0, s->cx, s->cy}, px.data(), s->cx);
    return WritePngRgb(path, s->cx, s->cy, px.data(), s->cx);
}

}  // namespace vt::gdi
