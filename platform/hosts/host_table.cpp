#include "platform/hosts/host_table.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/wayland.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/wayland/wayland_host.h"
#include "platform/hosts/x11/x11_host.h"

namespace vt::host {
namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}


template <class T>
void Keep(HostRun& run, std::unique_ptr<T> host) {
    T* p = host.get();
    run.start = [p](std::string& error) { return p->Start(error); };
    if constexpr (requires { p->PlacePointer(); }) run.afterUser = [p] { p->PlacePointer(); };
    else run.afterUser = [] {};
    run.host = std::move(host);
}

struct HostKind {
    const char* name;
    bool (*runsHere)(const Options& options);
    bool (*make)(const Options& options, Script&& script, bool saverMode, int& cx, int& cy, HostRun& run,
                 std::string& error);
};

const HostKind kHosts[] = {
    {"headless", [](const Options& o) { return o.headless; },
     [](const Options& o, Script&& script, bool, int& cx, int& cy, HostRun& run, std::string&) {
         cx = o.cx;
         cy = o.cy;
         Keep(run, std::make_unique<HeadlessHost>(o, std::move(script)));
         return true;
     }},
    // In a Wayland session even with DISPLAY set: an X11 client's grabs under
    // Xwayland hold no Wayland client.  XScreenSaver's modes draw into an X
    // window, so they stay on X11.
    {"wayland", [](const Options& o) { return InWaylandSession() && !o.xscreensaverMode && !o.windowId; },
     [](const Options& o, Script&&, bool saver, int& cx, int& cy, HostRun& run, std::string& error) {
         auto host = WaylandHost::Create(o, saver, cx, cy, error);
         if (!host) return false;
         Keep(run, std::move(host));
         return true;
     }},
    {"x11", [](const Options&) { return Set("DISPLAY"); },
     [](const Options& o, Script&&, bool saver, int& cx, int& cy, HostRun& run, std::string& error) {
         auto host = X11Host::Create(o, saver, cx, cy, error);
         if (!host) return false;
         Keep(run, std::move(host));
         return true;
     }},
};

const HostKind* Find(const std::string& name) {
    for (const HostKind& k : kHosts)
        if (name == k.name) return &k;
    return nullptr;
}

}  // namespace

std::string ChooseHost(const Options& options, std::string& error) {
    if (options.headless) return "headless";
    if (const char* named = std::getenv("VANTREL_HOST"); named && *named) {
        if (std::strcmp(named, "headless") == 0 || !Find(named)) {
            error = std::string("VANTREL_HOST: no display host '") + named + "' (wayland or x11)";
            return {};
        }
        return named;
    }
    for (const HostKind& k : kHosts)
        if (k.runsHere(options)) return k.name;
    error = "cannot open a display (neither WAYLAND_DISPLAY nor DISPLAY is set); use --headless to run without one";
    return {};
}

bool MakeHost(const Options& options, Script&& script, bool saverMode, int& cx, int& cy, HostRun& run,
              std::string& error) {
    std::string name = ChooseHost(options, error);
    if (name.empty()) return false;
    return Find(name)->make(options, std::move(script), saverMode, cx, cy, run, error);
}

void SetRestartArguments(char** argv) {
    X11Host::SetArguments(argv);
}

}  // namespace vt::host
