// The Win16 names a resource script may use without defining them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vt::rc {

std::optional<int64_t> BuiltinConstant(const std::string& name);

}  // namespace vt::rc
