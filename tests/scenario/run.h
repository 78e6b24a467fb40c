// Runs the real vantrel binary for scenario tests: in a temporary directory
// that serves as its Windows directory (--windir) and holds the script, the
// trace and any screenshots; returns the exit status, what it printed, the
// trace parsed into events, and reads PNG files back as 0x00RRGGBB pixels.
//
//   vt::scenario::Sandbox box;
//   box.WriteFile("Control.Ini", "[ScreenSaver]\r\nPassword=\r\n");
//   auto r = box.Run({"--frames", "10", "/s"}, vt::scenario::RunOptions().Script("wait 100\nkey A\n"));
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(r.Count("timer"), 1u);
//   auto png = box.ReadPng("shot.png");   // a path relative to the sandbox
//
// Run adds --headless (unless RunOptions::headless is false), --windir <sandbox>
// and --trace <sandbox>/trace.jsonl (read a running one with ReadTrace), and --script <sandbox>/script.txt when
// RunOptions::script is set; the caller's arguments follow.  Relative file names
// given to the binary (screenshot FILE.png in a script, --screenshot,
// --record) are resolved in the sandbox, which is the child's working
// directory.  A run that hangs is killed after RunOptions::timeoutSeconds (a
// guard against hangs, not a timing check) and reports status 128 + signal.
//
// Sandbox::Start runs the binary the same way without waiting, for tests that
// drive it from outside while it runs (a real display):
//
//   vt::scenario::Running run = box.Start({"/s"}, vt::scenario::RunOptions().Headless(false));
//   ... run.Alive() ...
//   vt::scenario::RunResult r = run.Wait(5);   // killed (status 128 + 9) if still running
//
// RunCommand runs any other program to its end and returns its status and
// what it printed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/privileges.h"
#include "tests/support/wait.h"

#ifndef VT_VANTREL
#error "VT_VANTREL (the path of the vantrel binary) must be defined"
#endif

namespace vt::scenario {

// One trace line: "t", "ev" and the other fields.  Strings are unescaped
// (UTF-8 as written); numbers and booleans keep their JSON text.
struct TraceEvent {
    int64_t t = 0;
    std::string ev;
    std::map<std::string, std::string> fields;  // raw values, strings unescaped
    std::string line;                           // the line as written

    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    std::string Str(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
    int64_t Int(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? INT64_MIN : std::strtoll(it->second.c_str(), nullptr, 10);
    }
    bool Bool(const std::string& key) const { return Str(key) == "true"; }
};

// Parses one flat JSON object of strings, integers and booleans (the trace's
// only shapes).  Returns nullopt for anything else.
inline std::optional<TraceEvent> ParseTraceLine(std::string_view s) {
    TraceEvent e;
    e.line = std::string(s);
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    };
    auto str = [&](std::string& out) -> bool {
        if (i >= s.size() || s[i] != '"') return false;
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return false;
            char esc = s[i++];
            switch (esc) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (i + 4 > s.size()) return false;
                    unsigned cp = std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16);
                    i += 4;
                    if (cp < 0x80) {
                        out += static_cast<char>(cp);
                    } else if (cp < 0x800) {
                        out += static_cast<char>(0xC0 | (cp >> 6));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (cp >> 12));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                    break;
                }
                default: out += esc;
            }
        }
        if (i >= s.size()) return false;
        ++i;
        return true;
    };
    skip();
    if (i >= s.size() || s[i++] != '{') return std::nullopt;
    for (;;) {
        skip();
        if (i < s.size() && s[i] == '}') break;
        std::string key, value;
        if (!str(key)) return std::nullopt;
        skip();
        if (i >= s.size() || s[i++] != ':') return std::nullopt;
        skip();
        if (i < s.size() && s[i] == '"') {
            if (!str(value)) return std::nullopt;
        } else {
            while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ' ') value += s[i++];
            if (value.empty()) return std::nullopt;
        }
        if (key == "t")
            e.t = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "ev")
            e.ev = value;
        else
            e.fields[key] = value;
        skip();
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        if (i < s.size() && s[i] == '}') break;
        return std::nullopt;
    }
    return e;
}

// An RGB image read from a PNG, pixels as 0x00RRGGBB, rows top down.
using vt::test::Image;

// What the child changes of itself just before it runs the program.
struct ChildSetup {
    std::vector<std::string> unset;  // environment variables removed
    bool dropFileAccess = false;     // root loses the capabilities that ignore mode bits
    int uid = -1, gid = -1;          // root becomes this user (-1: stays)
};

struct RunOptions {
    std::string script;        // written to script.txt and passed as --script when not empty
    bool headless = true;      // adds --headless
    bool trace = true;         // adds --trace trace.jsonl
    bool windir = true;        // adds --windir <sandbox>
    std::map<std::string, std::string> env;  // extra environment (VANTREL_FAULTS, ...)
    unsigned timeoutSeconds = 120;
    ChildSetup child;
    std::string binary = VT_VANTREL;  // a copy elsewhere, for a user who cannot reach the build

    // Chainable setters (designated initializers trip -Wmissing-field-initializers).
    RunOptions& Script(std::string text) { script = std::move(text); return *this; }
    RunOptions& Headless(bool on) { headless = on; return *this; }
    RunOptions& Trace(bool on) { trace = on; return *this; }
    RunOptions& Windir(bool on) { windir = on; return *this; }
    RunOptions& Env(const std::string& key, const std::string& value) { env[key] = value; return *this; }
    RunOptions& Timeout(unsigned seconds) { timeoutSeconds = seconds; return *this; }
    RunOptions& Unset(const std::string& key) { child.unset.push_back(key); return *this; }
    RunOptions& DropFileAccess() { child.dropFileAccess = true; return *this; }
    RunOptions& AsUser(int uid, int gid, std::string copiedBinary) {
        child.uid = uid;
        child.gid = gid;
        binary = std::move(copiedBinary);
        return *this;
    }
};

struct RunResult {
    int status = -1;           // the exit status (0..255), or 128 + signal
    bool signaled = false;
    std::string out, err;      // stdout and stderr
    std::vector<TraceEvent> trace;
    std::vector<std::string> badTraceLines;  // lines that did not parse

    std::vector<const TraceEvent*> Events(std::string_view ev) const {
        std::vector<const TraceEvent*> found;
        for (const TraceEvent& e : trace)
            if (e.ev == ev) found.push_back(&e);
        return found;
    }
    size_t Count(std::string_view ev) const { return Events(ev).size(); }
    const TraceEvent* First(std::string_view ev) const {
        for (const TraceEvent& e : trace)
            if (e.ev == ev) return &e;
        return nullptr;
    }
    const TraceEvent* Last(std::string_view ev) const {
        for (auto it = trace.rbegin(); it != trace.rend(); ++it)
            if (it->ev == ev) return &*it;
        return nullptr;
    }
};

namespace detail {

// The child's side of a run: its output to the two files, the environment
// changed, the working directory, the guard alarm, then exec.  Never returns.
[[noreturn]] inline void ExecChild(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env,
                                   const std::string& dir, const std::string& outPath,
                                   const std::string& errPath, unsigned timeoutSeconds,
                                   const ChildSetup& setup = {}) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || (!dir.empty() && chdir(dir.c_str()) != 0)) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("VANTREL_FAULTS");
    unsetenv("VANTREL_WINDIR");
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    for (const std::string& k : setup.unset) unsetenv(k.c_str());
    if (setup.dropFileAccess && !vt::test::DropFileAccessOverride()) _exit(125);
    if (setup.uid >= 0 && !vt::test::BecomeUser(static_cast<uid_t>(setup.uid), static_cast<gid_t>(setup.gid)))
        _exit(125);
    std::vector<char*> cargs;
    for (const std::string& a : args) cargs.push_back(const_cast<char*>(a.c_str()));
    cargs.push_back(nullptr);
    alarm(timeoutSeconds);  // survives exec: the default action kills a hung run
    execvp(cargs[0], cargs.data());
    _exit(127);
}

inline int StatusOf(int wstatus, bool* signaled = nullptr) {
    if (signaled) *signaled = WIFSIGNALED(wstatus);
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace detail

// Runs a program (looked up in PATH) to its end with extra environment;
// returns its status (128 + signal when killed, 127 when it could not be run)
// and puts its standard output in `out` when given.  Killed after
// `timeoutSeconds`, a guard against hangs.
inline int RunCommand(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}, std::string* out = nullptr,
                      unsigned timeoutSeconds = 20) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-cmd-XXXXXX").string();
    int fd = mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) detail::ExecChild(args, env, "", tmpl, "/dev/null", timeoutSeconds);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (out) *out = detail::Slurp(tmpl);
    std::filesystem::remove(tmpl);
    return detail::StatusOf(wstatus);
}

// The temporary file of the trace at `path` being written (".NAME.XXXXXX"
// beside it, the newest), if there is one.
inline std::optional<std::filesystem::path> LiveTraceOf(const std::filesystem::path& path) {
    const std::string prefix = "." + path.filename().string() + ".";
    std::optional<std::filesystem::path> newest;
    std::filesystem::file_time_type newestTime;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path(), ec)) {
        std::string file = e.path().filename().string();
        if (file.size() != prefix.size() + 6 || file.compare(0, prefix.size(), prefix) != 0) continue;
        auto when = std::filesystem::last_write_time(e.path(), ec);
        if (ec) continue;
        if (!newest || when > newestTime) {
            newest = e.path();
            newestTime = when;
        }
    }
    return newest;
}

// The trace at `path` as written so far.  While the run goes on its lines
// are in a temporary file beside it, put in place at its end; a killed run
// leaves them there.
inline std::string ReadTraceAt(const std::filesystem::path& path) {
    for (const std::optional<std::filesystem::path>& p : {LiveTraceOf(path), std::optional(path)}) {
        if (!p) continue;
        std::ifstream f(*p, std::ios::binary);
        if (!f) continue;
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    return {};
}

class Sandbox;

// A run of the binary that is still going (Sandbox::Start).  Going out of
// scope kills it if it has not ended.
class Running {
public:
    Running(Running&& other) noexcept
        : box_(other.box_), pid_(other.pid_), wstatus_(other.wstatus_), tracePath_(other.tracePath_) {
        other.pid_ = -1;
    }
    Running& operator=(Running&&) = delete;
    ~Running() {
        if (pid_ > 0 && !wstatus_) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    pid_t Pid() const { return pid_; }
    // Whether the process has not ended yet (it is reaped when it has).
    bool Alive() {
        if (pid_ <= 0 || wstatus_) return false;
        int ws = 0;
        if (waitpid(pid_, &ws, WNOHANG) == pid_) wstatus_ = ws;
        return !wstatus_;
    }
    // Waits until the process ends, at most `seconds`; then kills it (status
    // 128 + SIGKILL).  The result holds what it printed and its trace.
    RunResult Wait(double seconds);

private:
    friend class Sandbox;
    Running(const Sandbox& box, pid_t pid, std::filesystem::path tracePath)
        : box_(&box), pid_(pid), tracePath_(std::move(tracePath)) {}

    const Sandbox* box_;
    pid_t pid_;
    std::optional<int> wstatus_;
    std::filesystem::path tracePath_;
};

// A temporary directory that lives as long as the object.
class Sandbox {
public:
    Sandbox() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    ~Sandbox() {
        std::error_code ec;
        if (!std::getenv("VT_KEEP_SANDBOX")) std::filesystem::remove_all(dir_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    void WriteFile(const std::string& name, std::string_view content) const {
        std::ofstream f(Path(name), std::ios::binary);
        f.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::optional<Image> ReadPng(const std::string& name) const { return vt::test::ReadPng(Path(name)); }

    // The trace `name` as written so far (ReadTraceAt).
    std::string ReadTrace(const std::string& name = "trace.jsonl") const { return ReadTraceAt(Path(name)); }
    // The temporary file of a trace being written, if there is one.
    std::optional<std::filesystem::path> LiveTrace(const std::string& name = "trace.jsonl") const {
        return LiveTraceOf(Path(name));
    }

    RunResult Run(const std::vector<std::string>& args, const RunOptions& how = {}) const {
        std::filesystem::path tracePath = Path("trace.jsonl");
        pid_t pid = Spawn(args, how, tracePath);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        return Collect(wstatus, tracePath);
    }

    // The same run, not waited for.
    Running Start(const std::vector<std::string>& args, const RunOptions& how = {}) const {
        std::filesystem::path tracePath = Path("trace.jsonl");
        pid_t pid = Spawn(args, how, tracePath);
        return Running(*this, pid, tracePath);
    }

private:
    friend class Running;

    pid_t Spawn(const std::vector<std::string>& args, const RunOptions& how,
                const std::filesystem::path& tracePath) const {
        std::vector<std::string> argv{how.binary};
        if (how.headless) argv.push_back("--headless");
        if (how.windir) argv.insert(argv.end(), {"--windir", dir_.string()});
        std::error_code ec;
        std::filesystem::remove(tracePath, ec);
        for (auto stale = LiveTrace(tracePath.filename().string()); stale && std::filesystem::remove(*stale, ec);
             stale = LiveTrace(tracePath.filename().string())) {
        }
        if (how.trace) argv.insert(argv.end(), {"--trace", tracePath.string()});
        if (!how.script.empty()) {
            WriteFile("script.txt", how.script);
            argv.insert(argv.end(), {"--script", Path("script.txt").string()});
        }
        argv.insert(argv.end(), args.begin(), args.end());
        std::string outPath = Path(".stdout").string(), errPath = Path(".stderr").string();
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0)
            detail::ExecChild(argv, how.env, dir_.string(), outPath, errPath, how.timeoutSeconds, how.child);
        return pid;
    }

    RunResult Collect(int wstatus, const std::filesystem::path& tracePath) const {
        RunResult r;
        r.status = detail::StatusOf(wstatus, &r.signaled);
        r.out = ReadFile(".stdout");
        r.err = ReadFile(".stderr");
        std::istringstream tf(ReadTrace(tracePath.filename().string()));  // a killed run's too
        for (std::string line; std::getline(tf, line);) {
            if (line.empty()) continue;
            if (auto e = ParseTraceLine(line))
                r.trace.push_back(std::move(*e));
            else
                r.badTraceLines.push_back(line);
        }
        return r;
    }

    std::filesystem::path dir_;
};

inline RunResult Running::Wait(double seconds) {
    if (!vt::test::WaitFor([&] { return !Alive(); }, seconds, 10)) {
        kill(pid_, SIGKILL);
        int ws = 0;
        while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
        }
        wstatus_ = ws;
    }
    return box_->Collect(wstatus_.value_or(0), tracePath_);
}

}  // namespace vt::scenario
