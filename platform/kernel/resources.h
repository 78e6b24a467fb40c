// Resources of the current module: lookup by type and name, loading into
// global memory, string tables.
#pragma once

#include <string_view>

#include "platform/kernel/resource_table.h"
#include "platform/win16.h"

namespace vt::kernel {

// The text of string `id` (code page 1252), or an empty view when missing.
std::string_view StringResource(UINT id);

}  // namespace vt::kernel
