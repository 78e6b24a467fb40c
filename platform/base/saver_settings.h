// The saver's settings as the XScreenSaver mode sees them: the option that
// XScreenSaver's form passes for each, the profile key it stands for, and
// the range the option parser accepts.  The facts themselves are the
// program's (its settings table: keys, defaults, the setup dialog's ranges),
// which the platform cannot reach; a test checks this view against it.
#pragma once

#include <span>

namespace vt::host {

struct SaverSetting {
    const char* option;  // XScreenSaver mode's option, e.g. "--setting-bears"
    const char* key;     // the key in the saver's section of Control.Ini
    int low, high;       // the setup dialog's range
};

// The six numbers, in the setup dialog's order (bears, then snowflakes:
// number, speed, animation).
std::span<const SaverSetting> SaverSettings();

// The seventh setting, the mountains' scrolling, a flag that is on by default.
inline constexpr const char* kScrollingKey = "Mountains Scrolling";
inline constexpr const char* kScrollingOn = "--setting-scrolling";
inline constexpr const char* kScrollingOff = "--no-setting-scrolling";

}  // namespace vt::host
