// The protocols' client code, generated into the build folder (so included
// as the system's headers are), for C++: the layer shell names an argument
// `namespace`, which C++ reserves.
#pragma once

#include <wayland-client.h>

#include <ext-session-lock-v1-client-protocol.h>
#include <wlr-input-inhibitor-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>
#define namespace namespace_
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#undef namespace
