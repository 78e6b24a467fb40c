// The stock objects, created on first use and never deleted.
#pragma once

#include "platform/win16.h"

namespace vt::gdi {

// The handle of stock object `fnObject`, 0 for an unknown index.
HGDIOBJ StockHandle(int fnObject);

}  // namespace vt::gdi
