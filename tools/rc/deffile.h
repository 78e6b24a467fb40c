// The module-definition file: NAME, DESCRIPTION, HEAPSIZE, STACKSIZE and
// EXPORTS name @ordinal; other statements are accepted and ignored.
#pragma once

#include <string>

#include "tools/rc/model.h"

namespace vt::rc {

ModuleDefinition ParseDefFile(const std::string& path);

}  // namespace vt::rc
