// A headless Wayland compositor of a test's own, for the Wayland host's
// tests: sway (or weston, which offers neither layer shell nor session
// lock), run as the unprivileged user nobody (through setpriv) when the
// test runs as root, since sway refuses root, in a folder that user owns
// (its runtime folder and whatever the test puts there).  The compositor renders with pixman on
// headless outputs (HEADLESS-1, and more through AddOutput); grim reads an
// output's pixels, wtype types (with a lead-in: the seat has no keyboard
// until wtype adds one), swaymsg drives the compositor.
//
//   vt::scenario::WaylandDesktop sway;        // the tools it needs: sway, swaymsg, grim, wtype
//   if (!sway.Ok()) GTEST_SKIP() << sway.Why();   // a tool is missing
//   ASSERT_TRUE(sway.Start()) << sway.Log();
//   auto img = sway.Grab("HEADLESS-1");
//   sway.Type("abc");
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/png.h"

namespace vt::scenario {

class WaylandDesktop {
public:
    // Finds the tools; `extraConfig` goes after the test's own lines
    // (bindings, output modes).  `tools` must all be on PATH.
    explicit WaylandDesktop(std::vector<std::string> tools = {"sway", "swaymsg", "grim", "wtype"});
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    bool Ok() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

    // Starts sway; false when it did not come up (Log() says why).
    bool Start(const std::string& extraConfig = "");
    // Starts weston on its headless backend instead.
    bool StartWeston();
    // Kills the compositor now (SIGKILL), as a crash would.
    void Kill();
    std::string Log() const;

    // The folder the user owns, and a path in it.
    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    // A copy of `from` (a file) as `name` in the folder, or a new folder
    // `name`, owned by the user: what a tool started as the user must reach
    // (the checkout may be a folder only root can enter).
    std::filesystem::path Copy(const std::filesystem::path& from, const std::string& name) const;
    std::filesystem::path MakeDir(const std::string& name) const;
    // What a client needs to reach the compositor.
    std::map<std::string, std::string> Env() const;

    // Runs a tool as the user with the compositor's environment; its status,
    // its output in `out`.
    int Run(std::vector<std::string> args, std::string* out = nullptr, unsigned timeout = 20) const;
    // Starts a client as the user and leaves it running (killed with the object).
    pid_t Spawn(std::vector<std::string> args, const std::string& logName);

    // A swaymsg command, true when it succeeded.
    bool Msg(const std::string& command) const;
    // The outputs' names, in the compositor's order.
    std::vector<std::string> Outputs() const;
    // A new headless output; its name.
    std::string AddOutput() const;
    // Whether a window with this app id is in the tree.
    bool HasWindow(const std::string& appId) const;
    // The output's pixels (grim), nullopt when grim failed.
    std::optional<vt::test::Image> Grab(const std::string& output) const;
    // Types text (or, with `keys`, named keys such as Return) through wtype.
    bool Type(const std::string& text) const;
    bool Key(const std::string& key, const std::string& modifier = "") const;

private:
    std::vector<std::string> AsUser() const;
    bool Launch(std::vector<std::string> args, const std::map<std::string, std::string>& env, bool ipc);

    std::string why_;
    std::filesystem::path dir_, runtime_;
    std::string socket_, ipc_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool asRoot_ = false;
    pid_t pid_ = -1;
    std::vector<pid_t> clients_;
};

}  // namespace vt::scenario
