// Bitmap and icon files turned into their resource forms.
#pragma once

#include <string>
#include <vector>

#include "tools/rc/model.h"

namespace vt::rc {

// The packed DIB of a .bmp file: BITMAPINFOHEADER, colour table, bits.
std::vector<uint8_t> PackedDibFromBmp(const std::string& bytes, const std::string& path,
                                      const std::string& rcFile, int line);

// The RT_GROUP_ICON directory named `nameId`/`name` and one RT_ICON per image,
// numbered from `nextIconId` (advanced past the ones used).
void IconResources(const std::string& bytes, const std::string& path, const std::string& rcFile,
                   int line, const Resource& group, uint16_t& nextIconId,
                   std::vector<Resource>& out);

}  // namespace vt::rc
