#include "platform/hosts/host_table.h"

#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include "platform/hosts/web/web_host.h"
#else
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/sdl/sdl_host.h"
#include "platform/hosts/x11/x11_host.h"
#endif

namespace vt::host {
namespace {

#ifndef __EMSCRIPTEN__
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool WaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return Set("WAYLAND_DISPLAY") || (type && std::strcmp(type, "wayland") == 0);
}
#endif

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

// A build for the web page has the one host that runs there.
const HostKind kHosts[] = {
#ifdef __EMSCRIPTEN__
    {"web", [](const Options&) { return true; },
     [](const Options& o, Script&&, bool saver, int& cx, int& cy, HostRun& run, std::string& error) {
         auto host = WebHost::Create(o, saver, cx, cy, error);
         if (!host) return false;
         Keep(run, std::move(host));
         return true;
     }},
#else
    {"headless", [](const Options& o) { return o.headless; },
     [](const Options& o, Script&& script, bool, int& cx, int& cy, HostRun& run, std::string&) {
         cx = o.cx;
         cy = o.cy;
         Keep(run, std::make_unique<HeadlessHost>(o, std::move(script)));
         return true;
     }},
    {"x11", [](const Options&) { return Set("DISPLAY") && !WaylandSession(); },
     [](const Options& o, Script&&, bool saver, int& cx, int& cy, HostRun& run, std::string& error) {
         auto host = X11Host::Create(o, saver, cx, cy, error);
         if (!host) return false;
         Keep(run, std::move(host));
         return true;
     }},
    {"sdl", [](const Options&) { return true; },
     [](const Options& o, Script&&, bool saver, int& cx, int& cy, HostRun& run, std::string& error) {
         auto host = SdlHost::Create(o, saver, cx, cy, error);
         if (!host) return false;
         Keep(run, std::move(host));
         return true;
     }},
#endif
};

const HostKind* Find(const std::string& name) {
    for (const HostKind& k : kHosts)
        if (name == k.name) return &k;
    return nullptr;
}

}  // namespace

std::string ChooseHost(const Options& options, std::string& error) {
#ifdef __EMSCRIPTEN__
    (void)options;
    (void)error;
    return "web";
#else
    if (options.headless) return "headless";
    if (const char* named = std::getenv("VANTREL_HOST"); named && *named) {
        if (std::strcmp(named, "headless") == 0 || !Find(named)) {
            error = std::string("VANTREL_HOST: no display host '") + named + "' (x11 or sdl)";
            return {};
        }
        return named;
    }
    for (const HostKind& k : kHosts)
        if (k.runsHere(options)) return k.name;
    return "sdl";
#endif
}

bool MakeHost(const Options& options, Script&& script, bool saverMode, int& cx, int& cy, HostRun& run,
              std::string& error) {
    std::string name = ChooseHost(options, error);
    if (name.empty()) return false;
    return Find(name)->make(options, std::move(script), saverMode, cx, cy, run, error);
}

void SetRestartArguments(char** argv) {
#ifdef __EMSCRIPTEN__
    (void)argv;  // a page starts again by loading itself
#else
    SdlHost::SetArguments(argv);
    X11Host::SetArguments(argv);
#endif
}

}  // namespace vt::host
