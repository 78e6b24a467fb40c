#include "platform/base/saver_settings.h"

namespace vt::host {
namespace {

// The page step is a fifth of the range, as the setup dialog computes it.
constexpr SaverSetting kSettings[] = {
    {"--setting-bears", "Bears", 1, 25, 1, 4},
    {"--setting-bear-step", "Bear Max Step Size", 1, 99, 20, 19},
    {"--setting-bear-rate", "Bear Frame Rate", 0, 10, 8, 2},
    {"--setting-snows", "Snows", 1, 25, 10, 4},
    {"--setting-snow-step", "Snow Max Step Size", 1, 99, 15, 19},
    {"--setting-snow-rate", "Snow Frame Rate", 0, 10, 8, 2},
};

}  // namespace

std::span<const SaverSetting> SaverSettings() { return kSettings; }

}  // namespace vt::host
