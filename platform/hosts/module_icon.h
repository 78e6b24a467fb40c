// The window's icon: icon resource 100 of the module, decoded from its
// RT_GROUP_ICON directory and the chosen RT_ICON image (a DIB of doubled
// height: the colour bits, then the AND mask), for a display host to give
// its window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vt::host {

struct IconImage {
    int cx = 0, cy = 0;
    std::vector<uint32_t> argb;  // rows top down, 0xAARRGGBB (a set AND bit: alpha 0)
};

// The running module's icon 100, its largest and deepest image; nullopt when
// it has none or it cannot be read.
std::optional<IconImage> LoadModuleIcon();

}  // namespace vt::host
