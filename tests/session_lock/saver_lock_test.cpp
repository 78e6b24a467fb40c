// The protected saver (`vantrel /s` with a stored password) on the Wayland
// host, against the test compositor with two outputs: the lock, `locked`,
// one lock surface an output, each configured and acked before its first
// buffer and that buffer of the configured size, the scene shown only after
// `locked` (black before it, and on the second output throughout); a wrong
// password and a cancelled prompt keep the session locked; only the right
// password ends it, with unlock_and_destroy, and status 0.  A compositor
// that answers `finished`, or offers no session lock, gets status 5 and a
// message; outputs that come and go while locked are covered and dropped;
// without a password the session is never locked.
// The lock surfaces' pixels are saved as PNG files in the build folder
// (session_lock/).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "platform/base/exit_status.h"
#include "tests/scenario/shell_util.h"
#include "tests/session_lock/lock_compositor.h"

namespace vt::lockcomp::test {
namespace {

namespace fs = std::filesystem;
using vt::scenario::RunOptions;
using vt::scenario::RunResult;
using vt::scenario::Running;
using vt::scenario::Sandbox;

const char kRightPassword[] = "abc";  // stored as kStoredAbc
const char kWrongPassword[] = "abd";

bool IsLockCommit(const TraceEvent& e) { return e.ev == "commit" && e.Str("role") == "lock"; }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// One run of the saver against one compositor.
class LockRun {
public:
    explicit LockRun(const CompositorOptions& opt, bool password = true,
                     std::vector<std::string> args = {"/s"})
        : comp_(opt) {
        if (!comp_.Started()) return;
        if (password)
            box_.WriteFile("Control.Ini", vt::scenario::program::ProtectedIni(vt::scenario::program::kStoredAbc));
        RunOptions how = RunOptions().Headless(false).Timeout(120).Env("XDG_SESSION_TYPE", "wayland")
                             .Env("VANTREL_HOST", "wayland");
        for (const auto& [k, v] : comp_.Env()) how.Env(k, v);
        run_.emplace(box_.Start(args, how));
    }

    LockCompositor& Comp() { return comp_; }
    bool Started() const { return comp_.Started() && run_; }
    bool Alive() { return run_ && run_->Alive(); }
    std::string Err() const { return box_.ReadFile(".stderr"); }
    std::string Why() const {
        return "compositor log:\n" + comp_.LogText() + "\ncompositor's stderr:\n" + comp_.Err() +
               "\nsaver's stderr:\n" + Err();
    }

    // Waits until the compositor's log satisfies `ready`, or the saver ends.
    bool WaitLog(const std::function<bool(const Events&)>& ready, double seconds = 30) {
        return comp_.WaitFor([&](const Events& log) { return ready(log) || !Alive(); }, seconds) &&
               ready(comp_.Log());
    }
    // The saver's own trace so far.
    size_t TraceCount(const std::string& ev, int64_t id = -1) const {
        std::string all = box_.ReadTrace("trace.jsonl");
        size_t n = 0, start = 0;
        for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
            if (auto e = vt::scenario::ParseTraceLine(std::string_view(all).substr(start, nl - start)))
                n += e->ev == ev && (id < 0 || e->Int("id") == id);
        return n;
    }
    bool WaitTrace(const std::string& ev, int64_t id, size_t count, double seconds = 30) {
        return vt::test::WaitFor([&] { return TraceCount(ev, id) >= count || !Alive(); }, seconds) &&
               TraceCount(ev, id) >= count;
    }
    RunResult Wait(double seconds) { return run_->Wait(seconds); }
    void Signal(int sig) { kill(run_->Pid(), sig); }

    // The scene on the first output: some commit there after `locked` lights pixels.
    bool WaitForScene(const std::string& output = "OUT-1") {
        return WaitLog([&](const Events& log) {
            long locked = IndexOf(log, "locked");
            if (locked < 0) return false;
            for (size_t i = static_cast<size_t>(locked); i < log.size(); ++i)
                if (IsLockCommit(log[i]) && log[i].Str("output") == output && log[i].Int("lit") > 0) return true;
            return false;
        });
    }

    // The output's lock surface as the compositor holds it, saved as a PNG.
    std::optional<vt::test::Image> Shot(const std::string& output, const std::string& name) {
        std::optional<vt::test::Image> img = comp_.Shot(output);
        if (img) vt::test::WritePng(fs::path(VT_BINARY_DIR) / "session_lock" / (name + ".png"), *img);
        return img;
    }

private:
    LockCompositor comp_;
    Sandbox box_;
    std::optional<Running> run_;
};

// What every lock exchange must show for the outputs given (name, width,
// height) up to the end of the log: one lock, one lock surface an output,
// configure then its ack then the first buffer, every commit of the
// configured size (the scene's buffers too when unscaled), none while the
// last frame is in flight; black before `locked`; no protocol error, no fault seen by the compositor,
// and no toplevel window.
struct OutputSize {
    std::string name;
    int width, height;
};
void ExpectSoundExchange(const Events& log, const std::vector<OutputSize>& outputs, bool bufferAtOutputSize) {
    EXPECT_EQ(Count(log, "lock"), 1u);
    EXPECT_EQ(Count(log, "error"), 0u) << "a protocol error";
    EXPECT_EQ(Count(log, "violation"), 0u);
    EXPECT_EQ(Count(log, "toplevel"), 0u) << "no window beside the lock surfaces";
    long locked = IndexOf(log, "locked");
    ASSERT_GE(locked, 0);
    long lockAt = IndexOf(log, "lock");
    for (const OutputSize& o : outputs) {
        SCOPED_TRACE(o.name);
        auto on = [&](const TraceEvent& e) { return e.Str("output") == o.name; };
        size_t surfaces = 0;
        for (const TraceEvent& e : log) surfaces += e.ev == "get_lock_surface" && on(e);
        EXPECT_EQ(surfaces, 1u) << "one lock surface an output";
        long get = IndexOf(log, "get_lock_surface", on);
        long configure = IndexOf(log, "configure", on);
        long ack = IndexOf(log, "ack", on);
        long commit = IndexOf(log, "commit", [&](const TraceEvent& e) { return IsLockCommit(e) && on(e); });
        ASSERT_GE(get, 0);
        EXPECT_GT(get, lockAt);
        ASSERT_GE(configure, 0);
        ASSERT_GT(ack, configure) << "acked after its configure";
        ASSERT_GT(commit, ack) << "the first buffer only after the ack";
        const TraceEvent& c = log[static_cast<size_t>(configure)];
        const TraceEvent& first = log[static_cast<size_t>(commit)];
        EXPECT_EQ(log[static_cast<size_t>(ack)].Int("serial"), c.Int("serial"));
        EXPECT_EQ(c.Int("width"), o.width);
        EXPECT_EQ(c.Int("height"), o.height);
        EXPECT_TRUE(first.Bool("buffer"));
        for (const TraceEvent& e : log) {
            if (IsLockCommit(e) && on(e)) {
                EXPECT_EQ(e.Int("width"), o.width) << "the surface of the configured size: " << e.line;
                EXPECT_EQ(e.Int("height"), o.height) << e.line;
            }
        }
    }
    // The scene's buffers, unscaled, are the output's size (black may be one
    // pixel stretched by a viewport).
    if (bufferAtOutputSize) {
        const OutputSize& o = outputs.front();
        for (const TraceEvent& e : log) {
            if (IsLockCommit(e) && e.Str("output") == o.name && e.Int("lit") > 0) {
                EXPECT_EQ(e.Int("buffer_width"), o.width) << "the buffer of the configured size: " << e.line;
                EXPECT_EQ(e.Int("buffer_height"), o.height) << e.line;
            }
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(locked); ++i) {
        if (IsLockCommit(log[i])) {
            EXPECT_EQ(log[i].Int("lit"), 0) << "the scene before `locked`: " << log[i].line;
        }
    }
    for (const TraceEvent& e : log) {
        if (IsLockCommit(e)) {
            EXPECT_FALSE(e.Bool("frame_in_flight")) << "a buffer before the last frame was done: " << e.line;
        }
    }
    for (const TraceEvent& e : log) {
        if (IsLockCommit(e) && e.Str("output") != outputs.front().name) {
            EXPECT_EQ(e.Int("lit"), 0) << "only the first output shows the scene: " << e.line;
        }
    }
}

bool Unlocked(const Events& log) { return Count(log, "unlock_and_destroy") > 0; }

long LastReturn(const Events& log) {
    long at = -1;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].ev == "key" && log[i].Str("key") == "Return" && log[i].Str("state") == "pressed")
            at = static_cast<long>(i);
    return at;
}

// Cancel, a wrong password, then the right one; between them the session
// stays locked.
void UnlockAfterAWrongPassword(LockRun& r) {
    LockCompositor& comp = r.Comp();
    ASSERT_TRUE(comp.Do("key a"));
    ASSERT_TRUE(r.WaitTrace("dialog", 200, 1)) << "the password prompt never showed\n" << r.Why();
    r.Shot("OUT-1", "prompt");
    ASSERT_TRUE(comp.Do("key Escape"));
    ASSERT_TRUE(r.WaitTrace("enddialog", 200, 1)) << r.Why();
    ASSERT_TRUE(comp.Do("key a"));
    ASSERT_TRUE(r.WaitTrace("dialog", 200, 2)) << r.Why();
    ASSERT_TRUE(comp.Do(std::string("type ") + kWrongPassword));
    ASSERT_TRUE(comp.Do("key Return"));
    ASSERT_TRUE(comp.Do("key Return"));  // OK on the box that says the password is wrong
    ASSERT_TRUE(r.WaitTrace("box", -1, 1)) << "the wrong password was not refused\n" << r.Why();
    Events log = comp.Log();
    EXPECT_FALSE(Unlocked(log)) << "unlocked by a cancelled prompt or a wrong password";
    EXPECT_EQ(Count(log, "lock-gone"), 0u);
    ASSERT_TRUE(r.Alive()) << r.Why();

    ASSERT_TRUE(comp.Do(std::string("type ") + kRightPassword));
    ASSERT_TRUE(comp.Do("key Return"));
    RunResult end = r.Wait(30);
    EXPECT_EQ(end.status, kExitOk) << r.Why();
    // The compositor ends once its one client has gone (a loaded machine may
    // take a while to schedule it).
    EXPECT_EQ(comp.Wait(30), 0) << "the compositor ends with its client\n" << r.Why();
    log = comp.Log();
    ASSERT_EQ(Count(log, "unlock_and_destroy"), 1u) << r.Why();
    EXPECT_GT(IndexOf(log, "unlock_and_destroy"), LastReturn(log)) << "unlocked only after the right password";
    // Lock surfaces destroyed while locked leave the outputs a plain colour
    // until the unlock: they go after it.
    EXPECT_EQ(IndexOf(log, "lock_surface-destroy", [](const TraceEvent& e) {
                  return e.Bool("session_locked") && !e.Str("output").empty();
              }), -1) << "a lock surface destroyed before unlock_and_destroy";
    const TraceEvent* exit = FirstOf(log, "exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(exit->Bool("session_locked"));
}

struct ReplyRow {
    const char* reply;
    const char* what;
};

TEST(SaverLock, LocksEveryOutputAndOnlyTheRightPasswordUnlocks) {
    const ReplyRow rows[] = {
        {"after-surfaces", "locked once every output has a buffer"},
        {"immediate", "locked at once, before any lock surface"},
    };
    for (const ReplyRow& row : rows) {
        SCOPED_TRACE(row.what);
        CompositorOptions opt;
        opt.reply = row.reply;
        LockRun r(opt);
        ASSERT_TRUE(r.Started()) << r.Comp().Why();
        ASSERT_TRUE(r.WaitForScene()) << "no scene after `locked`\n" << r.Why();
        std::optional<vt::test::Image> scene = r.Shot("OUT-1", std::string("scene-") + row.reply);
        std::optional<vt::test::Image> other = r.Shot("OUT-2", std::string("second-") + row.reply);
        ASSERT_TRUE(scene && other);
        EXPECT_EQ(scene->cx, 800);
        EXPECT_GT(scene->pixels.size() - scene->CountColor(0), 1000u) << "the scene shows";
        ASSERT_FALSE(other->pixels.empty());
        EXPECT_EQ(other->CountColor(0), other->pixels.size()) << "the second output is black";
        ExpectSoundExchange(r.Comp().Log(), {{"OUT-1", 800, 600}, {"OUT-2", 640, 480}}, true);
        UnlockAfterAWrongPassword(r);
        ExpectSoundExchange(r.Comp().Log(), {{"OUT-1", 800, 600}, {"OUT-2", 640, 480}}, true);
    }
}

// Another locker holds the session, or the compositor offers no session lock
// at all: the saver cannot protect it and says so.
TEST(SaverLock, NoLockToBeHadEndsWithStatus5) {
    struct Row {
        const char* what;
        const char* reply;
        bool offerLock;
        const char* mentions;
    } const rows[] = {
        {"`finished` before `locked`", "finished", true, "another program holds"},
        {"no answer to the lock request", "none", true, "did not lock"},
        {"no session lock, no layer shell", "finished", false, "loginctl lock-session"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CompositorOptions opt;
        opt.reply = row.reply;
        opt.offerLock = row.offerLock;
        LockRun r(opt);
        ASSERT_TRUE(r.Started()) << r.Comp().Why();
        RunResult end = r.Wait(30);
        EXPECT_EQ(end.status, kExitNoHold) << r.Why();
        EXPECT_NE(Lower(end.err).find(row.mentions), std::string::npos) << "a message that says why: " << end.err;
        Events log = r.Comp().Log();
        EXPECT_EQ(Count(log, "unlock_and_destroy"), 0u);
        EXPECT_EQ(Count(log, "error"), 0u) << r.Why();
        EXPECT_EQ(Count(log, "toplevel"), 0u) << "no unprotected window instead";
        for (const TraceEvent& e : log) {
            if (e.ev == "commit") {
                EXPECT_EQ(e.Int("lit"), 0) << "the scene shown unprotected: " << e.line;
            }
        }
    }
}

// An output added while locked gets a lock surface of its own, black; one
// removed loses its lock surface; the lock holds throughout.
TEST(SaverLock, OutputsAddedWhileLockedAreCovered) {
    LockRun r{CompositorOptions()};
    ASSERT_TRUE(r.Started()) << r.Comp().Why();
    ASSERT_TRUE(r.WaitForScene()) << r.Why();
    ASSERT_TRUE(r.Comp().Do("add-output OUT-3 1024x768"));
    EXPECT_TRUE(r.WaitLog([](const Events& log) {
        return IndexOf(log, "commit", [](const TraceEvent& e) { return IsLockCommit(e) && e.Str("output") == "OUT-3"; }) >= 0;
    })) << "the new output was not covered\n" << r.Why();
    ASSERT_TRUE(r.Comp().Do("remove-output OUT-2"));
    EXPECT_TRUE(r.WaitLog([](const Events& log) {
        return IndexOf(log, "lock_surface-destroy", [](const TraceEvent& e) { return e.Str("output").empty(); }) >= 0;
    }, 10)) << "the removed output's lock surface stays\n" << r.Why();
    EXPECT_FALSE(Unlocked(r.Comp().Log()));
    UnlockAfterAWrongPassword(r);
    ExpectSoundExchange(r.Comp().Log(), {{"OUT-1", 800, 600}, {"OUT-3", 1024, 768}}, true);
}

// Without a password the session is never locked (a saver killed then would
// leave it locked with nothing to unlock it): a full-screen window instead,
// which a key ends.
TEST(SaverLock, UnprotectedSaverNeverLocks) {
    LockRun r(CompositorOptions(), false);
    ASSERT_TRUE(r.Started()) << r.Comp().Why();
    ASSERT_TRUE(r.WaitLog([](const Events& log) {
        return IndexOf(log, "commit", [](const TraceEvent& e) {
                   return e.Str("role") == "xdg_toplevel" && e.Int("lit") > 0;
               }) >= 0;
    })) << "no scene in a window\n" << r.Why();
    ASSERT_TRUE(r.Comp().Do("key a"));
    EXPECT_EQ(r.Wait(30).status, kExitOk) << r.Why();
    Events log = r.Comp().Log();
    EXPECT_EQ(Count(log, "lock"), 0u) << "an unprotected saver locked the session";
    EXPECT_EQ(Count(log, "error"), 0u) << r.Why();
}

// The output that shows the scene goes while locked: the scene moves to the
// next output, whose lock surface was black.
TEST(SaverLock, SceneMovesWhenItsOutputGoes) {
    LockRun r{CompositorOptions()};
    ASSERT_TRUE(r.Started()) << r.Comp().Why();
    ASSERT_TRUE(r.WaitForScene()) << r.Why();
    ASSERT_TRUE(r.Comp().Do("remove-output OUT-1"));
    EXPECT_TRUE(r.WaitLog([](const Events& log) {
        long removed = IndexOf(log, "output", [](const TraceEvent& e) { return e.Str("op") == "remove"; });
        for (size_t i = static_cast<size_t>(removed); removed >= 0 && i < log.size(); ++i)
            if (IsLockCommit(log[i]) && log[i].Str("output") == "OUT-2" && log[i].Int("lit") > 0) return true;
        return false;
    })) << "the scene did not move to OUT-2\n" << r.Why();
    std::optional<vt::test::Image> shot = r.Shot("OUT-2", "scene-moved");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->cx, 640);
    EXPECT_EQ(Count(r.Comp().Log(), "error"), 0u) << r.Why();
    UnlockAfterAWrongPassword(r);
}

// The pointer over the lock surface wakes the prompt as a key does: a click,
// or a move of more than 10 pixels (the pointer enters at the middle).
TEST(SaverLock, PointerOnTheLockSurfaceAsksForThePassword) {
    struct Row {
        const char* what;
        const char* control;
    } const rows[] = {
        {"a click", "click"},
        {"a move of 60 pixels", "motion 460 300"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LockRun r{CompositorOptions()};
        ASSERT_TRUE(r.Started()) << r.Comp().Why();
        ASSERT_TRUE(r.WaitForScene()) << r.Why();
        ASSERT_TRUE(r.Comp().Do(row.control));
        EXPECT_TRUE(r.WaitTrace("dialog", 200, 1)) << "no prompt\n" << r.Why();
        EXPECT_FALSE(Unlocked(r.Comp().Log()));
        ASSERT_TRUE(r.Comp().Do(std::string("type ") + kRightPassword));
        ASSERT_TRUE(r.Comp().Do("key Return"));
        EXPECT_EQ(r.Wait(30).status, kExitOk) << r.Why();
        EXPECT_EQ(Count(r.Comp().Log(), "unlock_and_destroy"), 1u);
    }
}

// An output's mode changed while locked: its lock surface is configured
// again and the saver's next buffers have the new size (the compositor
// refuses any commit of the old size after the ack).
TEST(SaverLock, ModeChangeWhileLockedTakesTheNewSize) {
    LockRun r{CompositorOptions()};
    ASSERT_TRUE(r.Started()) << r.Comp().Why();
    ASSERT_TRUE(r.WaitForScene()) << r.Why();
    ASSERT_TRUE(r.Comp().Do("mode OUT-1 1024x768"));
    EXPECT_TRUE(r.WaitLog([](const Events& log) {
        return IndexOf(log, "commit", [](const TraceEvent& e) {
                   return IsLockCommit(e) && e.Str("output") == "OUT-1" && e.Int("width") == 1024 && e.Int("lit") > 0;
               }) >= 0;
    })) << "no scene at the new size\n" << r.Why();
    std::optional<vt::test::Image> shot = r.Shot("OUT-1", "scene-resized");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->cx, 1024);
    EXPECT_EQ(shot->cy, 768);
    EXPECT_EQ(Count(r.Comp().Log(), "error"), 0u) << r.Why();
    UnlockAfterAWrongPassword(r);
}

// On outputs wide enough for the default scale (3 at 1920), each lock
// surface still has its output's size, by a buffer of that size or a
// viewport.
TEST(SaverLock, DefaultScaleKeepsTheConfiguredSize) {
    CompositorOptions opt;
    opt.outputs = {"OUT-1:1920x1080", "OUT-2:1280x1024"};
    LockRun r(opt);
    ASSERT_TRUE(r.Started()) << r.Comp().Why();
    ASSERT_TRUE(r.WaitForScene()) << r.Why();
    r.Shot("OUT-1", "scene-1920");
    ExpectSoundExchange(r.Comp().Log(), {{"OUT-1", 1920, 1080}, {"OUT-2", 1280, 1024}}, false);
    UnlockAfterAWrongPassword(r);
}

// Ends without the password: a stop signal leaves the session locked (the
// compositor keeps it so) and ends with 7, as every protected saver that a
// signal ends; the compositor's own end of the lock (`finished`
// after `locked`) ends the saver with 7, and the lock, locked once, is
// destroyed only by unlock_and_destroy, as the protocol demands.
TEST(SaverLock, EndsWithoutThePasswordNeverUnlock) {
    struct Row {
        const char* what;
        const char* control;  // a control line, or none: SIGTERM to the saver
        int status;
        bool unlockAndDestroy;
    } const rows[] = {
        {"a stop signal", nullptr, kExitUnlockedOtherwise, false},
        {"`finished` after `locked`", "finished", kExitUnlockedOtherwise, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LockRun r{CompositorOptions()};
        ASSERT_TRUE(r.Started()) << r.Comp().Why();
        ASSERT_TRUE(r.WaitForScene()) << r.Why();
        if (row.control) r.Comp().Send(row.control);
        else r.Signal(SIGTERM);
        RunResult end = r.Wait(20);
        EXPECT_EQ(end.status, row.status) << r.Why();
        EXPECT_EQ(r.Comp().Wait(10), 0);
        Events log = r.Comp().Log();
        EXPECT_EQ(Count(log, "error"), 0u) << r.Why();
        EXPECT_EQ(Count(log, "unlock_and_destroy"), row.unlockAndDestroy ? 1u : 0u) << r.Why();
        if (!row.unlockAndDestroy) {
            const TraceEvent* exit = FirstOf(log, "exit");
            ASSERT_NE(exit, nullptr);
            EXPECT_TRUE(exit->Bool("session_locked")) << "the session stays locked";
        }
    }
}

// The compositor gone while the saver holds the lock: status 4, not a hang.
TEST(SaverLock, CompositorGoneEndsWithStatus4) {
    LockRun r{CompositorOptions()};
    ASSERT_TRUE(r.Started()) << r.Comp().Why();
    ASSERT_TRUE(r.WaitForScene()) << r.Why();
    r.Comp().Send("quit");
    EXPECT_EQ(r.Comp().Wait(10), 0);
    RunResult end = r.Wait(20);
    EXPECT_EQ(end.status, kExitDisplayLost) << r.Why();
}

}  // namespace
}  // namespace vt::lockcomp::test
