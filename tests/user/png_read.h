// Reads a golden PNG as 0x00RRGGBB pixels, the form vt::gdi::ReadScreenRgb
// gives, for the user tests' pixel-for-pixel comparisons.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vt::user {

inline bool ReadGoldenPng(const std::string& path, int& cx, int& cy, std::vector<uint32_t>& px) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_BGRA;
    cx = int(img.width);
    cy = int(img.height);
    px.assign(size_t(cx) * size_t(cy), 0);
    bool ok = png_image_finish_read(&img, nullptr, px.data(), 0, nullptr) != 0;
    for (uint32_t& p : px) p &= 0x00FFFFFF;
    return ok;
}

}  // namespace vt::user
