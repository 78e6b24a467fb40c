// The test compositor's program: its options, its log, the control lines it
// reads on standard input, and its event loop.
//
//   vt_lock_compositor --socket NAME --log FILE [--reply after-surfaces|immediate|finished|none]
//                      [--output NAME:WxH]... [--without-lock] [--keep-running] [--timeout SECONDS]
//
// The socket is made in XDG_RUNTIME_DIR.  Control lines (one command each):
//   key KEYSYM        press and release one key (Return, a, BackSpace, Escape)
//   type TEXT         the keys that type TEXT
//   motion X Y        the pointer to X,Y on the surface it is over
//   click             the left button pressed and released
//   locked | finished send that event on the lock now
//   add-output NAME WxH | remove-output NAME | mode NAME WxH
//   dump OUTPUT FILE  the lock surface of OUTPUT as a PPM file
//   sync              logs {"ev":"sync"} once the lines before it are done
//   quit
// It ends when the client disconnects (unless --keep-running), at `quit`,
// when standard input closes, or after the timeout (status 3).
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/session_lock/compositor/compositor.h"

namespace vt::lockcomp {

// ---- module state ----
namespace {
// Serves Wayland clients from one event loop, which also takes control lines on descriptor 0 and a
// timer, and logs what happens as one JSON object a line. Control lines are gathered in a buffer,
// run one at a time and passed to the seat, lock and output functions, which share gState. No
// handler leaves the loop itself: it records an exit status, and main stops once the current
// dispatch returns. The start time must be set before the first log line, and the display must
// exist before serials are drawn or clients flushed.
State gState;
FILE* gLog = nullptr;
timespec gStart{};
std::string gControlBuffer;  // standard input's unfinished line
int gExitStatus = -1;        // set when the loop is to end
}  // namespace

State& S() { return gState; }

// Milliseconds since gStart. The nanosecond part may be negative and still comes out right: from
// 1.9 s to 3.1 s gives 2000 - 800 = 1200.
uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>((now.tv_sec - gStart.tv_sec) * 1000 + (now.tv_nsec - gStart.tv_nsec) / 1000000);
}

// Each call uses up one number of the display's own counter, so gState.display must already be
// created.
uint32_t NextSerial() { return wl_display_next_serial(gState.display); }

namespace {
std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

// Empties an existing file. Until this has succeeded, finished log lines are dropped.
bool OpenLog(const std::string& path) {
    gLog = std::fopen(path.c_str(), "w");
    return gLog != nullptr;
}

// Leaves the object open for the chained calls to add fields; the destructor closes and writes it.
// For a temporary that is at the end of the statement, while the time is the one at construction.
// LogLine("exit").Int("status", 0) might give {"t":5,"ev":"exit","status":0}.
LogLine::LogLine(const char* ev) { text_ = "{\"t\":" + std::to_string(NowMs()) + ",\"ev\":\"" + ev + "\""; }
LogLine::~LogLine() {
    if (!gLog) return;
    std::fputs((text_ + "}\n").c_str(), gLog);
    // Flushed at each line so that a program following the file sees events while the compositor
    // still runs.
    std::fflush(gLog);
}
// Only the value is escaped; the key goes in as it is, so it must need no escaping.
LogLine& LogLine::Str(const char* key, const std::string& value) {
    text_ += std::string(",\"") + key + "\":\"" + Escape(value) + "\"";
    return *this;
}
LogLine& LogLine::Int(const char* key, int64_t value) {
    text_ += std::string(",\"") + key + "\":" + std::to_string(value);
    return *this;
}
LogLine& LogLine::Bool(const char* key, bool value) {
    text_ += std::string(",\"") + key + "\":" + (value ? "true" : "false");
    return *this;
}

// Logs the error, then sends it, which is fatal to that client's connection. The message goes
// through "%s" so that a percent sign in it is not taken for a format.
void PostError(wl_resource* resource, uint32_t code, const std::string& message) {
    LogLine("error").Str("iface", wl_resource_get_class(resource)).Int("code", code).Str("message", message);
    wl_resource_post_error(resource, code, "%s", message.c_str());
}

namespace {

// The first status stays: once the timeout has set 3, a later Quit(0) changes nothing. The status
// must not be negative, or the loop in main would go on.
void Quit(int status) {
    if (gExitStatus < 0) gExitStatus = status;
}

// "NAME:WxH" or "WxH" for the named forms of outputs.
bool ParseSize(const std::string& s, int* w, int* h) {
    // Reads only the WxH part; callers cut the name off first. Each side must be from 1 to 16384.
    // On a refusal such as "0x600" the outputs may already have been written.
    return std::sscanf(s.c_str(), "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 16384 && *h <= 16384;
}

// Returns the output, not its surface; nullptr both for an unknown name and for an output that has
// no lock surface.
Output* LockedOutputSurface(const std::string& name) {
    Output* o = FindOutput(name);
    return o && o->lockSurface ? o : nullptr;
}

// The command is logged before it runs, so whatever it logs comes after its "cmd" line. An unknown
// command or one that reports failure adds "cmd-failed" and the run goes on.
void RunControl(const std::string& line) {
    LogLine("cmd").Str("line", line);
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::string rest;
    // Skips the blanks after the command but keeps those inside the argument: "type a b" leaves "a
    // b".
    std::getline(in >> std::ws, rest);
    bool ok = true;
    if (cmd == "key") {
        ok = TapKey(rest);
    } else if (cmd == "type") {
        ok = TypeText(rest);
    } else if (cmd == "motion") {
        double x = 0, y = 0;
        ok = std::sscanf(rest.c_str(), "%lf %lf", &x, &y) == 2;
        if (ok) MovePointer(x, y);
    } else if (cmd == "click") {
        ClickPointer();
    } else if (cmd == "locked") {
        SendLocked();
    } else if (cmd == "finished") {
        SendFinished();
    } else if (cmd == "add-output") {
        std::istringstream args(rest);
        std::string name, size;
        int w = 0, h = 0;
        args >> name >> size;
        // A name already in use is refused here; changing an output's size is the job of "mode".
        ok = !name.empty() && !FindOutput(name) && ParseSize(size, &w, &h);
        if (ok) AddOutput(name, w, h);
    } else if (cmd == "mode") {
        std::istringstream args(rest);
        std::string name, size;
        int w = 0, h = 0;
        args >> name >> size;
        ok = ParseSize(size, &w, &h) && SetOutputMode(name, w, h);
    } else if (cmd == "remove-output") {
        ok = RemoveOutput(rest);
    } else if (cmd == "dump") {
        std::istringstream args(rest);
        std::string name, path;
        args >> name >> path;
        Output* o = LockedOutputSurface(name);
        // The checks run left to right, so the surface is reached only through an output known to
        // have one. The path was read up to the first blank and so cannot contain any.
        ok = o && !path.empty() && DumpSurface(*o->lockSurface->surface, path);
    } else if (cmd == "sync") {
        LogLine("sync");
    } else if (cmd == "quit") {
        Quit(0);
    } else {
        ok = false;
    }
    if (!ok) LogLine("cmd-failed").Str("line", line);
    // One read can bring several commands; flushing after each sends its events now instead of
    // after the whole batch.
    wl_display_flush_clients(gState.display);
}

// Reads once per call and keeps an unfinished line for the next: "key a\nty" runs "key a" and
// leaves "ty". End of input, a hangup with nothing to read or a failed read ends the run with
// status 0, and an unfinished line is dropped. Lines that follow "quit" in the buffer still run,
// since Quit only records the status.
int OnControl(int fd, uint32_t mask, void*) {
    char buf[4096];
    ssize_t n = (mask & WL_EVENT_READABLE) ? read(fd, buf, sizeof buf) : 0;
    if (n <= 0) {
        LogLine("control-closed");
        Quit(0);
        return 0;
    }
    gControlBuffer.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = gControlBuffer.find('\n')) != std::string::npos;) {
        std::string line = gControlBuffer.substr(0, nl);
        gControlBuffer.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) RunControl(line);
    }
    return 0;
}

int OnTimeout(void*) {
    LogLine("timeout");
    Quit(3);
    return 0;
}

// ---- clients ----
wl_listener gClientCreated{};

// The listener is unlinked before it is freed, as the client's list still points to it. This also
// runs for clients that main destroys after the loop, so "disconnect" lines can follow "exit";
// Quit has no effect by then.
void OnClientDestroyed(wl_listener* listener, void*) {
    wl_list_remove(&listener->link);
    delete listener;
    --gState.clients;
    LogLine("client").Str("op", "disconnect").Bool("session_locked", gState.sessionLocked);
    if (gState.exitOnDisconnect && gState.clients == 0) Quit(0);
}

void OnClientCreated(wl_listener*, void* data) {
    auto* client = static_cast<wl_client*>(data);
    ++gState.clients;
    pid_t pid = 0;
    wl_client_get_credentials(client, &pid, nullptr, nullptr);
    LogLine("client").Str("op", "connect").Int("pid", pid);
    // One listener per client, since a wl_listener can be linked into only one list at a time.
    // OnClientDestroyed frees it.
    auto* l = new wl_listener{};
    l->notify = OnClientDestroyed;
    wl_client_add_destroy_listener(client, l);
}

struct Options {
    std::string socket, log;
    std::vector<std::string> outputs;
    int timeout = 120;
};

// An option lacking its value leaves v null, matches no branch and ends in the final return false.
// Some options go straight into gState, the others into o.
bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--socket" && (v = value())) {
            o->socket = v;
        } else if (a == "--log" && (v = value())) {
            o->log = v;
        } else if (a == "--output" && (v = value())) {
            o->outputs.push_back(v);
        } else if (a == "--timeout" && (v = value())) {
            o->timeout = std::atoi(v);
        } else if (a == "--without-lock") {
            gState.offerLock = false;
        } else if (a == "--keep-running") {
            gState.exitOnDisconnect = false;
        } else if (a == "--reply" && (v = value())) {
            std::string r = v;
            if (r == "after-surfaces") gState.reply = LockReply::kAfterSurfaces;
            else if (r == "immediate") gState.reply = LockReply::kImmediate;
            else if (r == "finished") gState.reply = LockReply::kFinished;
            else if (r == "none") gState.reply = LockReply::kNone;
            else return false;
        } else {
            return false;
        }
    }
    // The defaults apply only when no --output is given; a single one replaces both.
    if (o->outputs.empty()) o->outputs = {"OUT-1:800x600", "OUT-2:640x480"};
    // A timeout that is not a number is refused here too, because atoi turns "abc" into 0.
    return !o->socket.empty() && !o->log.empty() && o->timeout > 0;
}

}  // namespace
}  // namespace vt::lockcomp

int main(int argc, char** argv) {
    using namespace vt::lockcomp;
    clock_gettime(CLOCK_MONOTONIC, &gStart);
    // Writing to a pipe or socket whose reader has gone then fails with an error instead of
    // killing the process.
    signal(SIGPIPE, SIG_IGN);
    Options opt;
    if (!ParseOptions(argc, argv, &opt)) {
        std::fprintf(stderr, "usage: vt_lock_compositor --socket NAME --log FILE [--reply "
                             "after-surfaces|immediate|finished|none] [--output NAME:WxH]... "
                             "[--without-lock] [--keep-running] [--timeout SECONDS]\n");
        return 2;
    }
    if (!OpenLog(opt.log)) {
        std::perror(opt.log.c_str());
        return 2;
    }
    if (!LoadKeymap()) {
        std::fprintf(stderr, "vt_lock_compositor: no keymap (xkbcommon)\n");
        return 2;
    }
    gState.display = wl_display_create();
    // Clients can connect from here on but are accepted only when the loop dispatches, so the
    // globals and outputs made below are in place before the first one is served.
    if (!gState.display || wl_display_add_socket(gState.display, opt.socket.c_str()) != 0) {
        std::fprintf(stderr, "vt_lock_compositor: cannot make socket %s in XDG_RUNTIME_DIR\n", opt.socket.c_str());
        return 2;
    }
    gClientCreated.notify = OnClientCreated;
    wl_display_add_client_created_listener(gState.display, &gClientCreated);
    wl_display_init_shm(gState.display);
    CreateCoreGlobals(gState.display);
    CreateSeat(gState.display);
    CreateShellGlobals(gState.display);
    if (gState.offerLock) CreateLockGlobal(gState.display);
    for (const std::string& arg : opt.outputs) {
        size_t colon = arg.find(':');
        int w = 0, h = 0;
        if (colon == std::string::npos || !ParseSize(arg.substr(colon + 1), &w, &h)) {
            std::fprintf(stderr, "vt_lock_compositor: bad --output %s (NAME:WxH)\n", arg.c_str());
            return 2;
        }
        AddOutput(arg.substr(0, colon), w, h);
    }

    wl_event_loop* loop = wl_display_get_event_loop(gState.display);
    // Keeps the other flags and makes reads return at once, so that waiting for input cannot hold
    // up the clients.
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    wl_event_source* control = wl_event_loop_add_fd(loop, 0, WL_EVENT_READABLE, OnControl, nullptr);
    wl_event_source* timeout = wl_event_loop_add_timer(loop, OnTimeout, nullptr);
    // The timer is idle until armed here, in milliseconds: the default 120 becomes 120000.
    wl_event_source_timer_update(timeout, opt.timeout * 1000);
    LogLine("ready").Str("socket", opt.socket);

    while (gExitStatus < 0) {
        // The dispatch below may wait without limit, so queued events must go out first or a
        // client could wait for them for ever.
        wl_display_flush_clients(gState.display);
        wl_event_loop_dispatch(loop, -1);
    }
    LogLine("exit").Int("status", gExitStatus).Bool("session_locked", gState.sessionLocked);
    // Clients go first, while the display and gState that their destroy handlers use still exist.
    // The two event sources are removed before wl_display_destroy, which also destroys the loop
    // they belong to.
    wl_display_destroy_clients(gState.display);
    wl_event_source_remove(control);
    wl_event_source_remove(timeout);
    TearDownSurfaces();
    wl_display_destroy(gState.display);
    TearDownOutputs();
    TearDownSeat();
    return gExitStatus;
}
