// The host options that reach below the host: each layer reads the few it
// needs (the Windows directory, the system facts, the screen format, the seed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::host {

struct Options {
    bool headless = false;
    bool window = false;           // a window of `size` instead of full screen
    int cx = 640, cy = 480;        // --size; a full-screen host replaces it by the display's size
    bool sizeGiven = false;
    int depth = 32;                // --depth 8|32
    std::string windir;            // --windir, else $VANTREL_WINDIR, else XDG config
    std::optional<uint32_t> seed;  // --seed: fixes the C run time's generator
    std::optional<uint32_t> frames;  // --frames N
    uint32_t untilMs = 600000;     // --until MS (headless); no limit when only --frames is given
    std::string script, screenshot, record, trace;
    std::string faults;            // --fail or $VANTREL_FAULTS
    int cpu = 486;                 // --cpu 286|386|486
    int winverMajor = 3, winverMinor = 10;  // --winver X.YY
    std::optional<uint32_t> freeMemory;     // --free-memory BYTES
    std::optional<uint32_t> freeGdi;        // --free-gdi PERCENT
    std::string commandLine;       // the Win16 command line
    // The XScreenSaver mode: the saver drawn into a window XScreenSaver gives
    // (--window-id, $XSCREENSAVER_WINDOW), the root window (--root) or a
    // window of its own; no input reaches the program.
    bool xscreensaverMode = false;
    bool xscreensaverRoot = false;                // --root or -root
    std::optional<uint64_t> windowId;      // --window-id, else $XSCREENSAVER_WINDOW
    // --setting-*: Control.Ini values of the saver's section that XScreenSaver mode
    // reads instead of the file's (key, value), never written.
    std::vector<std::pair<std::string, std::string>> settingOverrides;
    std::optional<int> scale;              // --scale N: the screen is the area / N, shown N times
    bool fps = false;                      // --fps: the frame rate and load drawn in a corner
};

// The one set of options of this process; tests may change it freely.
Options& TheOptions();

}  // namespace vt::host
