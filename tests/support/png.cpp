/*
 * Moves images between PNG files and packed 32-bit pixels, reading through libpng's simplified API
 * and writing through the platform's own writer. Failures come back as nullopt or false.
 */
#include "tests/support/png.h"

#include <png.h>

#include "platform/gdi/screen.h"

#include <system_error>

namespace vt::test {

size_t Image::CountColor(uint32_t rgb, int x0, int y0, int x1, int y1) const {
    // A negative end means the image's edge, while 0 gives an empty range.
    if (x1 < 0) x1 = cx;
    if (y1 < 0) y1 = cy;
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += At(x, y) == rgb;
    return n;
}

std::optional<Image> ReadPng(const std::filesystem::path& path, bool keepAlpha) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
    // Set between the two read calls, this makes libpng convert whatever the file holds to four
    // bytes a pixel, matching the vector's words.
    img.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    Image out;
    out.cx = static_cast<int>(img.width);
    out.cy = static_cast<int>(img.height);
    out.pixels.assign(static_cast<size_t>(out.cx) * static_cast<size_t>(out.cy), 0);
    if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    // Alpha is dropped, not blended: 0x80FF0000 becomes 0x00FF0000.
    if (!keepAlpha)
        for (uint32_t& p : out.pixels) p &= 0x00FFFFFF;
    return out;
}

bool WritePng(const std::filesystem::path& path, const Image& image) {
    // The writer receives a bare pointer, so the size must match the buffer here.
    if (image.cx <= 0 || image.cy <= 0 || image.pixels.size() != static_cast<size_t>(image.cx) * image.cy)
        return false;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // The platform's writer, so that a rewritten golden has the bytes the
    // program's own screenshots have.
    return gdi::WritePngRgb(path.string(), image.cx, image.cy, image.pixels.data(), image.cx);
}

}  // namespace vt::test
