// The saver's settings as the world outside the program sees them: the one
// table of their profile keys, the setup dialog's ranges, defaults and page
// steps, and the options that XScreenSaver's form passes for them.  The
// option parser is built from it; the tests check the setup dialog's code,
// the XScreenSaver form and the manual against it.
#pragma once

#include <span>

namespace vt::host {

struct SaverSetting {
    const char* option;  // XScreenSaver mode's option, e.g. "--setting-bears"
    const char* key;     // the key in the saver's section of Control.Ini
    int low, high;       // the setup dialog's range
    int byDefault;       // the value without a profile (on a 486)
    int pageStep;        // what a click in the scroll bar's page area moves
};

// The six numbers, in the setup dialog's order (bears, then snowflakes:
// number, speed, animation).
std::span<const SaverSetting> SaverSettings();

// The seventh setting, the mountains' scrolling, a flag that is on by default.
inline constexpr const char* kScrollingKey = "Mountains Scrolling";
inline constexpr const char* kScrollingOn = "--setting-scrolling";
inline constexpr const char* kScrollingOff = "--no-setting-scrolling";

}  // namespace vt::host
