// PNG files as the tests see them: 0x00RRGGBB pixels, the form
// vt::gdi::ReadScreenRgb gives (or 0xAARRGGBB when the alpha matters).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vt::test {

struct Image {
    int cx = 0, cy = 0;
    std::vector<uint32_t> pixels;  // row by row, no padding
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * cx + x]; }
    // How many pixels of the rectangle [x0,x1) x [y0,y1) have this colour.
    size_t CountColor(uint32_t rgb, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const;
};

// The file's pixels; nullopt when it is missing or not a readable PNG.
// Alpha is cleared unless `keepAlpha`.
std::optional<Image> ReadPng(const std::filesystem::path& path, bool keepAlpha = false);

// Writes 0x00RRGGBB pixels as an RGB PNG (creating its folder); false on failure.
bool WritePng(const std::filesystem::path& path, const Image& image);

}  // namespace vt::test
