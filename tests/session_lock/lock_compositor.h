// Runs the test compositor (vt_lock_compositor) for a test: in a runtime
// folder of its own, with its control lines on a pipe and its log read back
// as events.
//
//   LockCompositor comp({.reply = "after-surfaces"});
//   ASSERT_TRUE(comp.Started()) << comp.Why();
//   ... a client with comp.Env() (XDG_RUNTIME_DIR, WAYLAND_DISPLAY) ...
//   comp.Send("type abc");
//   comp.WaitFor([&](const Events& log) { return Count(log, "locked") == 1; });
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/scenario/run.h"
#include "tests/support/wait.h"

#ifndef VT_LOCK_COMPOSITOR
#error "VT_LOCK_COMPOSITOR (the path of vt_lock_compositor) must be defined"
#endif

namespace vt::lockcomp::test {

using vt::scenario::TraceEvent;
using Events = std::vector<TraceEvent>;

struct CompositorOptions {
    std::string reply = "after-surfaces";  // after-surfaces, immediate, finished, none
    std::vector<std::string> outputs;      // NAME:WxH each; none: two, 800x600 and 640x480
    bool keepRunning = false;              // stay after the client disconnects
    bool offerLock = true;                 // false: no ext_session_lock_manager_v1 at all
};

inline size_t Count(const Events& log, const std::string& ev) {
    size_t n = 0;
    for (const TraceEvent& e : log) n += e.ev == ev;
    return n;
}

inline const TraceEvent* FirstOf(const Events& log, const std::string& ev) {
    for (const TraceEvent& e : log)
        if (e.ev == ev) return &e;
    return nullptr;
}

// The position of the first event ev (that matches), or -1.
inline long IndexOf(const Events& log, const std::string& ev,
                    const std::function<bool(const TraceEvent&)>& match = nullptr) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].ev == ev && (!match || match(log[i]))) return static_cast<long>(i);
    return -1;
}

class LockCompositor {
public:
    explicit LockCompositor(const CompositorOptions& opt = {}) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-wl-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir_ = tmpl;
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        std::vector<std::string> args{VT_LOCK_COMPOSITOR, "--socket", kSocket, "--log", LogPath(), "--reply",
                                      opt.reply};
        for (const std::string& o : opt.outputs) args.insert(args.end(), {"--output", o});
        if (opt.keepRunning) args.push_back("--keep-running");
        if (!opt.offerLock) args.push_back("--without-lock");
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeFds[0], 0);
            int err = open((dir_ / "compositor.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0) dup2(err, 2);
            setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[0]);
        control_ = pipeFds[1];
        ready_ = pid_ > 0 && WaitFor([&](const Events& log) { return Count(log, "ready") == 1; }, 10);
    }
    ~LockCompositor() {
        if (control_ >= 0) close(control_);  // standard input closed: it ends
        if (pid_ > 0 && !status_) Wait(5);
        std::error_code ec;
        if (!dir_.empty() && !std::getenv("VT_KEEP_SANDBOX")) std::filesystem::remove_all(dir_, ec);
    }
    LockCompositor(const LockCompositor&) = delete;
    LockCompositor& operator=(const LockCompositor&) = delete;

    bool Started() const { return ready_; }
    std::string Why() const {
        return "the test compositor did not start: " + vt::scenario::detail::Slurp(dir_ / "compositor.err");
    }
    std::string Err() const { return vt::scenario::detail::Slurp(dir_ / "compositor.err"); }
    const std::filesystem::path& Dir() const { return dir_; }
    std::string SocketPath() const { return (dir_ / kSocket).string(); }
    std::string LogPath() const { return (dir_ / "compositor.jsonl").string(); }
    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", dir_.string()}, {"WAYLAND_DISPLAY", kSocket}};
    }

    void Send(const std::string& line) {
        std::string l = line + "\n";
        if (control_ >= 0 && write(control_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) {
            close(control_);
            control_ = -1;
        }
    }
    // Sends the line, then waits until the compositor has carried it out.
    // The line and its `sync` go in one write (atomic on a pipe), so the
    // compositor reads them together: a key that ends the client, and with
    // it the compositor, still gets its `sync` logged.
    bool Do(const std::string& line) {
        size_t before = Count(Log(), "sync");
        Send(line + "\nsync");
        return WaitFor([&](const Events& log) { return Count(log, "sync") > before; }, 10);
    }

    // The log so far (only whole lines).
    Events Log() const {
        std::string all = vt::scenario::detail::Slurp(LogPath());
        Events out;
        size_t start = 0;
        for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
            if (auto e = vt::scenario::ParseTraceLine(std::string_view(all).substr(start, nl - start)))
                out.push_back(std::move(*e));
        return out;
    }
    // What the lock surface on the output shows now; nullopt when it has none.
    std::optional<vt::test::Image> Shot(const std::string& output) {
        std::filesystem::path file = dir_ / (output + ".ppm");
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (!Do("dump " + output + " " + file.string())) return std::nullopt;
        return ReadPpm(file);
    }
    std::string LogText() const { return vt::scenario::detail::Slurp(LogPath()); }

    bool WaitFor(const std::function<bool(const Events&)>& ready, double seconds = 20) const {
        return vt::test::WaitFor([&] { return ready(Log()); }, seconds);
    }

    bool Alive() {
        if (pid_ <= 0 || status_) return false;
        int ws = 0;
        if (waitpid(pid_, &ws, WNOHANG) == pid_) status_ = vt::scenario::detail::StatusOf(ws);
        return !status_;
    }
    // Its exit status once it ends; killed (128 + 9) after `seconds`.
    int Wait(double seconds) {
        if (!vt::test::WaitFor([&] { return !Alive(); }, seconds) && pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            int ws = 0;
            while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
            }
            status_ = vt::scenario::detail::StatusOf(ws);
        }
        return status_ ? *status_ : -1;
    }

private:
    static std::optional<vt::test::Image> ReadPpm(const std::filesystem::path& file) {
        std::string all = vt::scenario::detail::Slurp(file);
        vt::test::Image img;
        int maxval = 0, used = 0;
        if (std::sscanf(all.c_str(), "P6 %d %d %d%n", &img.cx, &img.cy, &maxval, &used) != 3 || maxval != 255)
            return std::nullopt;
        size_t at = static_cast<size_t>(used) + 1, n = static_cast<size_t>(img.cx) * img.cy;
        if (all.size() < at + n * 3) return std::nullopt;
        img.pixels.resize(n);
        for (size_t i = 0; i < n; ++i) {
            auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(all[at + i * 3 + k])); };
            img.pixels[i] = b(0) << 16 | b(1) << 8 | b(2);
        }
        return img;
    }

    static constexpr const char* kSocket = "wayland-vt";
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int control_ = -1;
    bool ready_ = false;
    std::optional<int> status_;
};

}  // namespace vt::lockcomp::test
