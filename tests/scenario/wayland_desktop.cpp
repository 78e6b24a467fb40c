/*
 * Runs a headless Wayland compositor in a temporary folder of its own and drives it through
 * command-line tools. The constructor settles which user the programs run as and prepares the
 * folder; both start functions then go through Launch, which forks the compositor and finds its
 * sockets. Env hands those socket names to later commands, so Run, Spawn and the helpers built on
 * them need a successful launch first. Spawned clients are remembered, and the destructor stops
 * them before the compositor.
 */
#include "tests/scenario/wayland_desktop.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"

namespace vt::scenario {
namespace {

namespace fs = std::filesystem;

// The shell is needed because command -v is a builtin; name becomes part of the shell text, so it
// must be a plain word.
bool OnPath(const std::string& name) {
    return RunCommand({"sh", "-c", "command -v " + name + " >/dev/null"}) == 0;
}

// Asks with SIGTERM, polls 50 times at 20 ms (about a second), then kills and reaps. The guard
// matters: kill with pid 0 or -1 would signal a whole group of processes, not one child.
void StopChild(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

// A failed check leaves its reason in why_ and returns early, with dir_ still empty if the folder
// was not made yet.
WaylandDesktop::WaylandDesktop(std::vector<std::string> tools) {
    for (const std::string& t : tools)
        if (!OnPath(t)) {
            why_ = t + " is not installed (tools/deps.sh installs it)";
            return;
        }
    asRoot_ = geteuid() == 0;
    if (asRoot_) {
        if (!OnPath("setpriv") || RunCommand({"id", "nobody"}) != 0) {
            why_ = "as root, sway needs setpriv and the user nobody";
            return;
        }
        std::string out;
        RunCommand({"id", "-u", "nobody"}, {}, &out);
        // stoul stops at the newline that id prints after the number.
        uid_ = static_cast<uid_t>(std::stoul(out));
        RunCommand({"id", "-g", "nobody"}, {}, &out);
        gid_ = static_cast<gid_t>(std::stoul(out));
    } else {
        uid_ = geteuid();
        gid_ = getegid();
    }
    std::string tmpl = (fs::temp_directory_path() / "vantrel-sway-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) {
        why_ = "mkdtemp failed";
        return;
    }
    dir_ = tmpl;
    runtime_ = dir_ / "run";
    fs::create_directories(runtime_);
    // XDG_RUNTIME_DIR must be accessible to its owner alone; chmod sets that whatever the umask
    // was.
    chmod(runtime_.c_str(), 0700);
    chmod(dir_.c_str(), 0755);
    if (asRoot_) {
        if (chown(dir_.c_str(), uid_, gid_) != 0 || chown(runtime_.c_str(), uid_, gid_) != 0)
            why_ = "cannot give the test's folder to nobody";
    }
}

WaylandDesktop::~WaylandDesktop() {
    for (pid_t p : clients_) StopChild(p);
    StopChild(pid_);
    std::error_code ec;
    // Setting VT_KEEP_SANDBOX to any value keeps the folder. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    if (!dir_.empty() && !std::getenv("VT_KEEP_SANDBOX")) fs::remove_all(dir_, ec);
}

// Returns an empty path if the copy cannot be handed to the other user; a failed copy itself
// throws.
fs::path WaylandDesktop::Copy(const fs::path& from, const std::string& name) const {
    const fs::path to = dir_ / name;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    if (asRoot_ && chown(to.c_str(), uid_, gid_) != 0) return {};
    return to;
}

fs::path WaylandDesktop::MakeDir(const std::string& name) const {
    const fs::path to = dir_ / name;
    fs::create_directories(to);
    if (asRoot_ && chown(to.c_str(), uid_, gid_) != 0) return {};
    return to;
}

// The prefix that drops root's identity and supplementary groups; it is empty for an ordinary
// user. The final "--" keeps the command's own options from being read by setpriv.
std::vector<std::string> WaylandDesktop::AsUser() const {
    if (!asRoot_) return {};
    return {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
}

std::map<std::string, std::string> WaylandDesktop::Env() const {
    return {{"XDG_RUNTIME_DIR", runtime_.string()},
            {"WAYLAND_DISPLAY", (runtime_ / socket_).string()},
            {"SWAYSOCK", ipc_},
            {"HOME", dir_.string()},
            {"SHELL", "/bin/sh"},
            {"LANG", "C.UTF-8"},
            {"XDG_SESSION_TYPE", "wayland"}};
}

bool WaylandDesktop::Start(const std::string& extraConfig) {
    {
        // The inner block closes the stream, so the whole configuration is on disk before sway
        // reads it.
        std::ofstream cfg(dir_ / "sway.conf");
        cfg << "output * bg #336699 solid_color\n" << extraConfig << "\n";
    }
    if (asRoot_) chown((dir_ / "sway.conf").c_str(), uid_, gid_);
    // A SWAYSOCK or WAYLAND_DISPLAY of the test's own surroundings would
    // be taken for this compositor's (an empty SWAYSOCK is its IPC path).
    return Launch({"env", "-u", "SWAYSOCK", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY", "sway", "-c",
                   (dir_ / "sway.conf").string()},
                  {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}}, true);
}

bool WaylandDesktop::StartWeston() {
    return Launch({"env", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY", "weston", "--backend=headless-backend.so",
                   "--socket=wayland-1", "--idle-time=0"},
                  {}, false);
}

// Success means the compositor is still running and its socket exists; with ipc set, swaymsg must
// also get an answer.
bool WaylandDesktop::Launch(std::vector<std::string> command, const std::map<std::string, std::string>& extra,
                            bool ipc) {
    std::vector<std::string> args = AsUser();
    args.insert(args.end(), command.begin(), command.end());
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtime_.string()}, {"HOME", dir_.string()}};
    // insert keeps existing keys, so extra cannot replace XDG_RUNTIME_DIR or HOME.
    env.insert(extra.begin(), extra.end());
    // Empties the stdio buffers so that the child inherits no pending output to print a second
    // time.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) detail::ExecChild(args, env, dir_.string(), (dir_ / "sway.out").string(),
                                     (dir_ / "sway.log").string(), 600);
    bool up = vt::test::WaitFor([&] {
        // An early exit ends the wait at once by returning true; pid_ is -1 by then, so the final
        // test still reports failure.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        socket_.clear();
        ipc_.clear();
        for (const auto& e : fs::directory_iterator(runtime_)) {
            const std::string name = e.path().filename().string();
            // Takes "wayland-1" but skips "wayland-1.lock" beside it.
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = name;
            if (name.rfind("sway-ipc.", 0) == 0) ipc_ = e.path().string();
        }
        if (socket_.empty()) return false;
        // Run reads socket_ and ipc_ through Env, so both must be set before this call.
        return ipc ? !ipc_.empty() && Run({"swaymsg", "-t", "get_version"}) == 0 : true;
    }, 20);
    return up && pid_ > 0;
}

void WaylandDesktop::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Keeps the destructor from signalling a pid that the system may have reused.
    pid_ = -1;
}

std::string WaylandDesktop::Log() const { return detail::Slurp(dir_ / "sway.log"); }

int WaylandDesktop::Run(std::vector<std::string> args, std::string* out, unsigned timeout) const {
    std::vector<std::string> full = AsUser();
    full.insert(full.end(), args.begin(), args.end());
    return RunCommand(full, Env(), out, timeout);
}

// Returns without waiting: a positive pid shows that the fork worked, not that the program has
// started.
pid_t WaylandDesktop::Spawn(std::vector<std::string> args, const std::string& logName) {
    std::vector<std::string> full = AsUser();
    full.insert(full.end(), args.begin(), args.end());
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) detail::ExecChild(full, Env(), dir_.string(), "/dev/null", (dir_ / logName).string(), 600);
    clients_.push_back(pid);
    return pid;
}

bool WaylandDesktop::Msg(const std::string& command) const { return Run({"swaymsg", command}) == 0; }

std::vector<std::string> WaylandDesktop::Outputs() const {
    std::string out;
    Run({"swaymsg", "-t", "get_outputs", "-r"}, &out);
    std::vector<std::string> names;
    static const std::regex kName("\"name\": \"([^\"]+)\"");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), kName); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

// Finds the new output by comparing names with the list taken before the request; the result is
// empty if none appears in time.
std::string WaylandDesktop::AddOutput() const {
    std::vector<std::string> before = Outputs();
    Msg("create_output");
    std::string added;
    vt::test::WaitFor([&] {
        for (const std::string& n : Outputs())
            if (std::find(before.begin(), before.end(), n) == before.end()) added = n;
        return !added.empty();
    }, 10);
    return added;
}

bool WaylandDesktop::HasWindow(const std::string& appId) const {
    std::string out;
    Run({"swaymsg", "-t", "get_tree", "-r"}, &out);
    // The closing quote makes the match exact: "vt-term" does not match a window named "vt-term2".
    return out.find("\"app_id\": \"" + appId + "\"") != std::string::npos;
}

std::optional<vt::test::Image> WaylandDesktop::Grab(const std::string& output) const {
    const fs::path png = dir_ / ("grab-" + output + ".png");
    std::error_code ec;
    // Removes an earlier grab of the same output, so the picture read below can only be the new
    // one.
    fs::remove(png, ec);
    if (Run({"grim", "-o", output, png.string()}) != 0) return std::nullopt;
    return vt::test::ReadPng(png);
}

bool WaylandDesktop::Type(const std::string& text) const { return Run({"wtype", "-s", "300", text}) == 0; }

bool WaylandDesktop::Key(const std::string& key, const std::string& modifier) const {
    if (modifier.empty()) return Run({"wtype", "-s", "300", "-k", key}) == 0;
    // Presses the modifier, types the key, then releases the modifier: "Return" with "logo"
    // becomes -M logo -k Return -m logo.
    return Run({"wtype", "-s", "300", "-M", modifier, "-k", key, "-m", modifier}) == 0;
}

}  // namespace vt::scenario
