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

#include "platform/gdi/screen.h"
#include "platform/base/cmdline.h"
#include "platform/base/faults.h"
#include "platform/base/signals.h"
#include "platform/base/wayland.h"
#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/base/program_facts.h"
#include "platform/hosts/saver_protection.h"
#include "platform/hosts/outputs.h"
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

// Exit statuses of the host itself (the program's own are 0, 1 and 255).
constexpr int kBadUsage = 2;
constexpr int kBadScript = 3;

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
        return kBadUsage;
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
        return kBadUsage;
    }
    if (parsed.action == Action::Run) {
        std::string error;
        if (!vt::host::ApplyXScreenSaverWindow(options, std::getenv("XSCREENSAVER_WINDOW"), error)) {
            ReportError(error);
            return kBadUsage;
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
        return 0;
    }
    if (parsed.action == Action::Version) {
        std::fputs(vt::host::VersionText(), stdout);
        return 0;
    }
    vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
    if (parsed.action == Action::ModuleInfo) {
        std::fputs(vt::kernel::ModuleInfoText().c_str(), stdout);
        return 0;
    }

    // A bad script is refused before anything runs.
    vt::host::Script script;
    if (!options.script.empty()) {
        if (!options.headless) {
            ReportError("--script needs --headless");
            return kBadUsage;
        }
        std::string error;
        if (!vt::host::LoadScript(options.script, script, error)) {
            ReportError("--script: " + error);
            return kBadScript;
        }
    }

    if (!options.trace.empty() && !vt::trace::Open(options.trace)) {
        ReportError("--trace: cannot write '" + options.trace + "'");
        return kBadUsage;
    }
    std::string faultError;
    if (!vt::faults::Configure(options.faults, &faultError, true)) {
        ReportError((parsed.faultsFromEnvironment ? "VANTREL_FAULTS: " : "option --fail: ") +
                    faultError);
        return kBadUsage;
    }
    vt::kernel::Init();
    // In a Wayland session only the Wayland host can hold the desktop's
    // input: a protected saver on another host says so and runs on.
    if (!options.headless && !options.xscreensaverMode && IsSaverCommandLine(options.commandLine) &&
        vt::host::InWaylandSession() && vt::host::SaverIsProtected()) {
        std::string ignored;
        if (vt::host::ChooseHost(options, ignored) != "wayland")
            std::fprintf(stderr, "%s\n", vt::host::WaylandWarning());
    }

    // The host, then the screen it shows.
    vt::host::HostRun host;
    int cx = options.cx, cy = options.cy;
    std::string error;
    if (!vt::host::MakeHost(options, std::move(script), IsSaverCommandLine(options.commandLine), cx, cy, host,
                            error)) {
        ReportError(error);
        return kBadUsage;
    }
    vt::host::SetCurrent(host.host.get());
    options.cx = cx;
    options.cy = cy;
    if (!vt::gdi::InitScreen(cx, cy, options.depth)) {
        ReportError("cannot create a " + std::to_string(cx) + "x" + std::to_string(cy) +
                    " screen of depth " + std::to_string(options.depth));
        return kBadUsage;
    }
    if (!host.start(error)) {
        ReportError(error);
        return kBadUsage;
    }
    vt::user::Init();
    host.afterUser();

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
