// The windows' icon, shared by the display hosts: icon resource 100 of the
// running module as rows of ARGB pixels, top row first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vt::host {

struct ModuleIcon {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // width * height, 0xAARRGGBB
};

// Nothing when the module has no usable icon 100.
std::optional<ModuleIcon> LoadModuleIcon();

}  // namespace vt::host
