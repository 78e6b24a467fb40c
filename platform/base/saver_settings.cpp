/*
 * Holds the fixed table that ties each numeric option to its profile key and inclusive range.
 */
#include "platform/base/saver_settings.h"

namespace vt::host {
namespace {

constexpr SaverSetting kSettings[] = {
    {"--setting-bears", "Bears", 1, 25},
    {"--setting-bear-step", "Bear Max Step Size", 1, 99},
    {"--setting-bear-rate", "Bear Frame Rate", 0, 10},
    {"--setting-snows", "Snows", 1, 25},
    {"--setting-snow-step", "Snow Max Step Size", 1, 99},
    {"--setting-snow-rate", "Snow Frame Rate", 0, 10},
};

}  // namespace

// The span views static storage, so it stays valid throughout the run.
std::span<const SaverSetting> SaverSettings() { return kSettings; }

}  // namespace vt::host
