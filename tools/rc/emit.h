// Writes the compiled module as a C++ source defining one ResourceModule.
#pragma once

#include <string>
#include <vector>

#include "tools/rc/model.h"

namespace vt::rc {

std::string EmitModule(const std::string& symbol, const ModuleDefinition& def,
                       const std::vector<Resource>& resources);

}  // namespace vt::rc
