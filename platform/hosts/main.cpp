// The process entry: reads the host options, sets up the platform (trace,
// faults, KERNEL, the host, the screen, USER) and calls the program's
// WinMain with the Win16 command line; its status ends the process.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exit_status.h"
#include "platform/gdi/screen.h"
#include "platform/base/cmdline.h"
#include "platform/base/faults.h"
#include "platform/base/signals.h"
#include "platform/base/wayland.h"
#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/base/program_facts.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/resize_restart.h"
#include "platform/hosts/host_table.h"
#include "platform/hosts/script.h"
#include "platform/base/trace.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "platform/win16.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

using vt::host::ReportError;

// The program's own rule: "/s", "-s", "/l", "-l" in either case, by the
// first two characters only, run the saver; anything else is setup.
bool IsSaverCommandLine(const std::string& line) {
    if (line.size() < 2 || (line[0] != '/' && line[0] != '-')) return false;
    char c = line[1];
    return c == 's' || c == 'S' || c == 'l' || c == 'L';
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: no core file may hold a typed password, and a stop
    // signal from here on ends the run as the end of the session.
    vt::signals::DisableCoreDumps();
    if (!vt::signals::Install()) {
        ReportError(std::string("cannot set up the stop signals: ") + std::strerror(errno));
        return vt::kExitUsage;
    }
    // What the platform must know of the program: its frame timer (the
    // saver window's timer 1) and its secret (the shared password).
    vt::host::TheProgramFacts() = {1, "ScreenSaver", "Password"};
    vt::host::Options& options = vt::host::TheOptions();
    std::vector<std::string> args(argv + 1, argv + argc);
    vt::host::ParsedCommandLine parsed =
        vt::host::ParseCommandLine(args, options, std::getenv("VANTREL_FAULTS"));
    using Action = vt::host::ParsedCommandLine::Action;
    if (parsed.action == Action::Error) {
        ReportError(parsed.error);
        return vt::kExitUsage;
    }
    if (parsed.action == Action::Run) {
        std::string error;
        if (!vt::host::ApplyXScreenSaverWindow(options, std::getenv("XSCREENSAVER_WINDOW"), error)) {
            ReportError(error);
            return vt::kExitUsage;
        }
    }
    const bool xscreensaverMode = options.xscreensaverMode;
    if (xscreensaverMode) {
        // XScreenSaver's screen saver is the saver itself; the settings it
        // passes are read as if they stood in the saver's section.
        options.commandLine = "/s";
        vt::kernel::SetProfileOverlay("Control.Ini", "Screen Saver.Vantrel", options.settingOverrides);
        vt::host::SetRestartArguments(argv);
    }
    if (parsed.action == Action::Help) {
        std::fputs(vt::host::UsageText(), stdout);
        return vt::kExitOk;
    }
    if (parsed.action == Action::Version) {
        std::fputs(vt::host::VersionText(), stdout);
        return vt::kExitOk;
    }
    vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
    if (parsed.action == Action::ModuleInfo) {
        std::fputs(vt::kernel::ModuleInfoText().c_str(), stdout);
        return vt::kExitOk;
    }

    std::string hostError;
    const vt::host::HostKind* hostKind = vt::host::ChooseHost(options, hostError);
    if (hostKind) hostError = vt::host::RefusedOptions(*hostKind, options);
    if (!hostError.empty()) {
        ReportError(hostError);
        return vt::kExitUsage;
    }

    // A bad script is refused before anything runs.
    vt::host::Script script;
    if (!options.script.empty()) {
        std::string error;
        if (!vt::host::LoadScript(options.script, script, error)) {
            ReportError("--script: " + error);
            return vt::kExitScript;
        }
    }

    if (!options.trace.empty() && !vt::trace::Open(options.trace)) {
        ReportError("--trace: cannot write '" + options.trace + "'");
        return vt::kExitUsage;
    }
    std::string faultError;
    if (!vt::faults::Configure(options.faults, &faultError, true)) {
        ReportError((parsed.faultsFromEnvironment ? "VANTREL_FAULTS: " : "option --fail: ") +
                    faultError);
        return vt::kExitUsage;
    }
    vt::kernel::Init();
    const bool saverMode = IsSaverCommandLine(options.commandLine);
    // In a Wayland session only the Wayland host can hold the desktop's
    // input: a protected saver on another host says so and runs on.
    if (vt::host::WarnsOfUnprotectedDesktop(*hostKind, options, saverMode))
        std::fprintf(stderr, "%s\n", vt::host::WaylandWarning());

    // The host, then the screen it shows.
    int cx = options.cx, cy = options.cy;
    std::string error;
    std::unique_ptr<vt::host::Host> host = hostKind->make(options, std::move(script), saverMode, cx, cy, error);
    if (!host) {
        ReportError(error);
        return vt::kExitUsage;
    }
    vt::host::SetCurrent(host.get());
    options.cx = cx;
    options.cy = cy;
    if (!vt::gdi::InitScreen(cx, cy, options.depth)) {
        ReportError("cannot create a " + std::to_string(cx) + "x" + std::to_string(cy) +
                    " screen of depth " + std::to_string(options.depth));
        return vt::kExitUsage;
    }
    if (!host->Start(error)) {
        ReportError(error);
        return vt::kExitUsage;
    }
    vt::user::Init();
    host->PlacePointer();

    HINSTANCE hInstance = vt::kernel::ModuleInstance();
    // XScreenSaver runs one screen saver per monitor and starts the next
    // before the last has gone, so its mode keeps no single-instance rule.
    HINSTANCE hPrev = !xscreensaverMode && vt::kernel::AnotherInstanceRuns() ? hInstance : 0;
    // WinMain may write into its command line, as a Win16 program may.
    std::vector<char> line(options.commandLine.begin(), options.commandLine.end());
    line.push_back('\0');
    INT status = WinMain(hInstance, hPrev, line.data(), SW_SHOWNORMAL);
    vt::host::ExitProcess(status);
}
