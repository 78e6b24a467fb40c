// Which host runs, from one table: headless with --headless; else the one
// $VANTREL_HOST names (wayland, x11); else Wayland in a Wayland session
// (also with DISPLAY set: X11 grabs under Xwayland hold no Wayland client),
// but X11 for XScreenSaver's modes; else X11 where $DISPLAY is set; else no
// display, an error.  None is a fallback for another: a host that cannot
// open its display ends the run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/hosts/script.h"

namespace vt::host {

struct HostRun {
    std::unique_ptr<Host> host;
    std::function<bool(std::string&)> start;  // once the screen exists
    std::function<void()> afterUser;          // once USER exists
};

// Makes the chosen host; the screen's size to create in cx, cy.  False with
// a message.
bool MakeHost(const Options& options, Script&& script, bool saverMode, int& cx, int& cy, HostRun& run,
              std::string& error);

// The name of the host the table picks for these options and environment.
std::string ChooseHost(const Options& options, std::string& error);

// The process's arguments, for a host that starts itself again.
void SetRestartArguments(char** argv);

}  // namespace vt::host
