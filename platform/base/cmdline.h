// The host's command line: host options first, then the Win16 command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/options.h"

namespace vt::host {

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, ModuleInfo, Error };
    Action action = Action::Run;
    std::string error;  // one line naming the option (Action::Error)
    bool faultsFromEnvironment = false;  // options.faults is $VANTREL_FAULTS
};

// Fills `options` from argv[1..]: every argument that starts with "--" up to
// the first one that does not (or up to "--") is a host option; the rest,
// joined by single blanks, is the Win16 command line.  `faultsEnv` is
// $VANTREL_FAULTS (or null), used when --fail is not given.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, Options& options,
                                   const char* faultsEnv);

// $XSCREENSAVER_WINDOW (or null): the window XScreenSaver gives its screen
// savers.  It selects the XScreenSaver mode when there is no Win16 command
// line, and it is the window --root draws into.  --window-id wins over it;
// the headless host ignores it.  False with a message for a bad value.
bool ApplyXScreenSaverWindow(Options& options, const char* xssWindow, std::string& error);

// An X window id as XScreenSaver writes it: 0x... or decimal, nonzero.
bool ParseWindowId(std::string_view text, uint64_t& id);

// --scale's default for an area `width` pixels wide: 1 up to kNativeWidth,
// else the smallest N that brings the screen to kSceneWidth pixels or less
// (1366 gives 2, 1920 gives 3, 2560 gives 4, 3840 gives 5), at most 8.
constexpr int kNativeWidth = 1024;
constexpr int kSceneWidth = 800;
int DefaultScale(int width);

// The usage text for --help.
const char* UsageText();

// The line --version prints: "vantrel VERSION".
const char* VersionText();

}  // namespace vt::host
