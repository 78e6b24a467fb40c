// The test compositor itself, driven by a bare client: the whole lock
// exchange as a correct locker makes it, each rule of the protocol broken
// once (the compositor must answer with the protocol's error, or the saver's
// test against it proves nothing), its answers to a lock request, the keys
// it types, and the buffers it holds and gives back.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <functional>

#include "tests/session_lock/lock_client.h"
#include "tests/session_lock/lock_compositor.h"

namespace vt::lockcomp::test {
namespace {

// Checks a Wayland compositor built for testing by running it as a child process and playing a
// session locker against it. A test picks how lock requests are answered, connects a client to the
// compositor's socket and sends requests one by one. Requests are handled and events arrive when
// the client makes a roundtrip, so checks of client state follow one. Commands for the compositor
// itself go through Do, which waits for the compositor but not for the client, so the client needs
// a roundtrip of its own to see their effect. Verdicts come from the client's recorded events, the
// compositor's log, or both.
CompositorOptions Reply(const std::string& reply) {
    CompositorOptions o;
    o.reply = reply;
    return o;
}

// Each lock surface configured, acked and shown at the size it was given.
void CoverOutputs(LockClient& c) {
    for (size_t i = 0; i < c.Outputs().size(); ++i) c.GetLockSurface(i);
    // Brings the configures in: until then each new surface has serial 0 and size 0x0, and the
    // loop below would ack and draw with those. An ASSERT that fails here leaves only this helper,
    // so callers still look at Locked() themselves.
    ASSERT_GE(c.Roundtrip(), 0);
    for (LockClient::LockSurface& ls : c.Surfaces()) {
        c.Ack(ls);
        c.Show(ls.surface, ls.width, ls.height, 0);
    }
    ASSERT_GE(c.Roundtrip(), 0);
}

TEST(LockCompositor, WholeExchangeOfACorrectLocker) {
    LockCompositor comp;
    ASSERT_TRUE(comp.Started()) << comp.Why();
    LockClient c(comp.SocketPath());
    ASSERT_TRUE(c.Connected());
    // Fatal, because the lines below index both outputs. The options name none, so the compositor
    // offers its two defaults, 800x600 and 640x480.
    ASSERT_EQ(c.Outputs().size(), 2u);
    EXPECT_EQ(c.Outputs()[0].name, "OUT-1");
    EXPECT_EQ(c.Outputs()[0].width, 800);
    EXPECT_EQ(c.Outputs()[1].height, 480);

    c.Lock();
    c.GetLockSurface(0);
    c.GetLockSurface(1);
    ASSERT_GE(c.Roundtrip(), 0);
    auto& s = c.Surfaces();
    EXPECT_EQ(s[0].width, 800);
    EXPECT_EQ(s[0].height, 600);
    EXPECT_EQ(s[1].width, 640);
    EXPECT_EQ(s[1].height, 480);
    EXPECT_FALSE(c.Locked()) << "not before the surfaces have buffers";
    c.Ack(s[0]);
    c.Show(s[0].surface, 800, 600, 0);
    ASSERT_GE(c.Roundtrip(), 0);
    EXPECT_FALSE(c.Locked()) << "one output still uncovered";
    c.Ack(s[1]);
    c.Show(s[1].surface, 640, 480, 0x102030);
    ASSERT_GE(c.Roundtrip(), 0);
    EXPECT_TRUE(c.Locked());
    EXPECT_EQ(c.KeyboardFocus(), s[0].surface) << "the first lock surface has the keyboard";
    std::optional<vt::test::Image> shot = comp.Shot("OUT-2");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->cx, 640);
    EXPECT_EQ(shot->CountColor(0x102030), 640u * 480u) << "what the second output shows";

    ASSERT_TRUE(comp.Do("type aB"));
    ASSERT_TRUE(comp.Do("key Return"));
    ASSERT_GE(c.Roundtrip(), 0);
    // Presses only, as the client drops releases. The capital B takes a shift press first, so
    // typing aB and Return gives four entries, not three.
    std::vector<uint32_t> keys{KEY_A, KEY_LEFTSHIFT, KEY_B, KEY_ENTER};
    EXPECT_EQ(c.KeysPressed(), keys);

    c.UnlockAndDestroy();
    ASSERT_GE(c.Roundtrip(), 0);
    Events log = comp.Log();
    EXPECT_EQ(Count(log, "error"), 0u) << comp.LogText();
    for (const char* out : {"OUT-1", "OUT-2"}) {
        SCOPED_TRACE(out);
        auto onOutput = [&](const TraceEvent& e) { return e.Str("output") == out; };
        long configure = IndexOf(log, "configure", onOutput), ack = IndexOf(log, "ack", onOutput);
        long commit = IndexOf(log, "commit", onOutput);
        // Only configure needs its own check. IndexOf gives -1 for an event that is missing, and
        // the chain configure < ack < commit < locked then fails by itself: with configure at 5
        // and no ack, 5 < -1 is false.
        ASSERT_GE(configure, 0);
        EXPECT_LT(configure, ack);
        EXPECT_LT(ack, commit);
        EXPECT_EQ(log[static_cast<size_t>(ack)].Int("serial"), log[static_cast<size_t>(configure)].Int("serial"));
        EXPECT_LT(commit, IndexOf(log, "locked"));
    }
    const TraceEvent* second = &log[static_cast<size_t>(IndexOf(log, "commit", [](const TraceEvent& e) {
        return e.Str("output") == "OUT-2";
    }))];
    // Every pixel of this 640x480 buffer has the nonzero colour 0x102030, so all 307200 count as
    // lit.
    EXPECT_EQ(second->Int("lit"), 640 * 480) << "the pixels of the buffer are read";
    EXPECT_EQ(second->Int("width"), 640);
    const TraceEvent* unlock = FirstOf(log, "unlock_and_destroy");
    ASSERT_NE(unlock, nullptr);
    EXPECT_FALSE(unlock->Bool("session_locked"));
    EXPECT_GT(IndexOf(log, "unlock_and_destroy"), IndexOf(log, "key", [](const TraceEvent& e) {
        return e.Str("key") == "Return";
    }));
}

TEST(LockCompositor, EndsWithItsClient) {
    LockCompositor comp;
    ASSERT_TRUE(comp.Started()) << comp.Why();
    {
        // The inner scope ends the client while it holds the lock. Its destructor frees proxies
        // and disconnects without sending an unlock, which to the compositor is a locker that
        // died.
        LockClient c(comp.SocketPath());
        ASSERT_TRUE(c.Connected());
        c.Lock();
        CoverOutputs(c);
        ASSERT_TRUE(c.Locked());
    }
    // The default options do not keep the compositor running without its client, so it ends by
    // itself. Had it outlasted the ten seconds, Wait would have killed it and returned 137 instead
    // of 0.
    EXPECT_EQ(comp.Wait(10), 0);
    Events log = comp.Log();
    const TraceEvent* gone = FirstOf(log, "lock-gone");
    ASSERT_NE(gone, nullptr) << comp.LogText();
    EXPECT_TRUE(gone->Bool("session_locked")) << "a locker that dies leaves the session locked";
    ASSERT_NE(FirstOf(log, "exit"), nullptr);
    EXPECT_TRUE(FirstOf(log, "exit")->Bool("session_locked"));
}

// One broken rule a row: the error the connection ends with, on which object.
struct BrokenRule {
    const char* what;
    const char* reply;
    // Runs after Lock() and before the roundtrip that must fail; a step that needs the configured
    // size or serial makes its own roundtrip first.
    std::function<void(LockClient&)> steps;
    const char* iface;
    uint32_t code;
};

TEST(LockCompositor, RefusesEachBrokenRule) {
    // Each row keeps the other rules, so that only the one it names can be the cause of the error.
    // The reply sets the stage: none holds locked back, which makes any unlock too early, while
    // immediate sends it on the lock request, which makes a plain destroy too late.
    const BrokenRule rows[] = {
        {"commit before the first ack", "after-surfaces",
         [](LockClient& c) {
             auto& ls = c.GetLockSurface(0);
             c.Roundtrip();
             // The size is the configured one; only the ack is missing.
             c.Show(ls.surface, ls.width, ls.height, 0);
         },
         "ext_session_lock_surface_v1", EXT_SESSION_LOCK_SURFACE_V1_ERROR_COMMIT_BEFORE_FIRST_ACK},
        {"a buffer not of the configured size", "after-surfaces",
         [](LockClient& c) {
             auto& ls = c.GetLockSurface(0);
             c.Roundtrip();
             c.Ack(ls);
             c.Show(ls.surface, ls.width / 2, ls.height, 0);
         },
         "ext_session_lock_surface_v1", EXT_SESSION_LOCK_SURFACE_V1_ERROR_DIMENSIONS_MISMATCH},
        {"an ack of a serial never sent", "after-surfaces",
         [](LockClient& c) {
             auto& ls = c.GetLockSurface(0);
             c.Roundtrip();
             c.Ack(ls, ls.serial + 1000);
         },
         "ext_session_lock_surface_v1", EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL},
        {"the same serial acked twice", "after-surfaces",
         [](LockClient& c) {
             auto& ls = c.GetLockSurface(0);
             c.Roundtrip();
             c.Ack(ls);
             c.Ack(ls);
         },
         "ext_session_lock_surface_v1", EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL},
        {"a commit with no buffer", "after-surfaces",
         [](LockClient& c) {
             auto& ls = c.GetLockSurface(0);
             c.Roundtrip();
             c.Ack(ls);
             wl_surface_commit(ls.surface);
         },
         "ext_session_lock_surface_v1", EXT_SESSION_LOCK_SURFACE_V1_ERROR_NULL_BUFFER},
        {"two lock surfaces for one output", "after-surfaces",
         [](LockClient& c) {
             c.GetLockSurface(0);
             // Called without a surface, GetLockSurface makes a new one each time, so only the
             // output is repeated.
             c.GetLockSurface(0);
         },
         "ext_session_lock_v1", EXT_SESSION_LOCK_V1_ERROR_DUPLICATE_OUTPUT},
        {"a surface that already had a buffer", "after-surfaces",
         [](LockClient& c) {
             wl_surface* s = c.NewSurface();
             // Attached but not committed: a pending buffer is already enough to disqualify the
             // surface.
             wl_surface_attach(s, c.Buffer(8, 8, 0), 0, 0);
             c.GetLockSurface(0, s);
         },
         "ext_session_lock_v1", EXT_SESSION_LOCK_V1_ERROR_ALREADY_CONSTRUCTED},
        {"unlock_and_destroy before locked", "none", [](LockClient& c) { c.UnlockAndDestroy(); },
         "ext_session_lock_v1", EXT_SESSION_LOCK_V1_ERROR_INVALID_UNLOCK},
        {"destroy after locked", "immediate", [](LockClient& c) { c.DestroyLock(); }, "ext_session_lock_v1",
         EXT_SESSION_LOCK_V1_ERROR_INVALID_DESTROY},
    };
    for (const BrokenRule& row : rows) {
        SCOPED_TRACE(row.what);
        // A protocol error ends the connection for good, so each row starts a compositor and a
        // client of its own.
        LockCompositor comp(Reply(row.reply));
        ASSERT_TRUE(comp.Started()) << comp.Why();
        LockClient c(comp.SocketPath());
        ASSERT_TRUE(c.Connected());
        c.Lock();
        row.steps(c);
        // Once the connection has failed, later roundtrips return -1 too, so an error met within
        // the steps still shows here.
        EXPECT_LT(c.Roundtrip(), 0) << "the compositor let it pass";
        std::string iface;
        uint32_t code = 0;
        ASSERT_TRUE(c.ProtocolError(&iface, &code));
        EXPECT_EQ(code, row.code);
        // The client forgets a destroyed object's interface: the compositor's log names it.
        Events log = comp.Log();
        ASSERT_EQ(Count(log, "error"), 1u);
        EXPECT_EQ(FirstOf(log, "error")->Str("iface"), row.iface);
        EXPECT_EQ(FirstOf(log, "error")->Int("code"), row.code);
    }
}

TEST(LockCompositor, AnswersALockAsTheRunAsks) {
    {
        SCOPED_TRACE("immediate: locked before any surface");
        LockCompositor comp(Reply("immediate"));
        ASSERT_TRUE(comp.Started()) << comp.Why();
        LockClient c(comp.SocketPath());
        c.Lock();
        ASSERT_GE(c.Roundtrip(), 0);
        EXPECT_TRUE(c.Locked());
        EXPECT_FALSE(c.Finished());
    }
    {
        SCOPED_TRACE("finished: another locker holds the session");
        LockCompositor comp(Reply("finished"));
        ASSERT_TRUE(comp.Started()) << comp.Why();
        LockClient c(comp.SocketPath());
        c.Lock();
        ASSERT_GE(c.Roundtrip(), 0);
        EXPECT_TRUE(c.Finished());
        EXPECT_FALSE(c.Locked());
        c.DestroyLock();
        EXPECT_GE(c.Roundtrip(), 0) << "destroy is the answer to finished before locked";
    }
    {
        SCOPED_TRACE("none: locked and finished only when the test says");
        LockCompositor comp(Reply("none"));
        ASSERT_TRUE(comp.Started()) << comp.Why();
        LockClient c(comp.SocketPath());
        c.Lock();
        CoverOutputs(c);
        EXPECT_FALSE(c.Locked());
        ASSERT_TRUE(comp.Do("locked"));
        ASSERT_GE(c.Roundtrip(), 0);
        EXPECT_TRUE(c.Locked());
        ASSERT_TRUE(comp.Do("finished"));
        ASSERT_GE(c.Roundtrip(), 0);
        EXPECT_TRUE(c.Finished());
    }
    {
        SCOPED_TRACE("a second lock while the first is held");
        LockCompositor comp;
        ASSERT_TRUE(comp.Started()) << comp.Why();
        LockClient c(comp.SocketPath());
        c.Lock();
        CoverOutputs(c);
        // Written through its address when finished arrives for the second lock. That object has
        // its own listener, so c.Locked() and c.Finished() go on speaking of the first.
        bool secondFinished = false;
        c.LockAgain(&secondFinished);
        ASSERT_GE(c.Roundtrip(), 0);
        EXPECT_TRUE(c.Locked());
        EXPECT_TRUE(secondFinished);
    }
}

TEST(LockCompositor, HoldsEachBufferUntilTheNextReplacesIt) {
    LockCompositor comp(Reply("immediate"));
    ASSERT_TRUE(comp.Started()) << comp.Why();
    LockClient c(comp.SocketPath());
    c.Lock();
    auto& ls = c.GetLockSurface(0);
    ASSERT_GE(c.Roundtrip(), 0);
    c.Ack(ls);
    uint32_t* first = nullptr;
    wl_surface_attach(ls.surface, c.Buffer(ls.width, ls.height, 0, &first), 0, 0);
    wl_surface_commit(ls.surface);
    ASSERT_GE(c.Roundtrip(), 0);
    EXPECT_EQ(c.Releases(), 0u) << "the compositor holds the buffer it shows";
    first[10] = 0xFFFFFF;  // written while held: a fault of the client's
    c.Show(ls.surface, ls.width, ls.height, 0);
    ASSERT_GE(c.Roundtrip(), 0);
    EXPECT_EQ(c.Releases(), 1u) << "the first buffer goes back when the second is committed";
    bool done = false;
    // Asked for before the commit it belongs to: a frame request takes effect with the next commit
    // of its surface.
    wl_callback* frame = wl_surface_frame(ls.surface);
    // Static because libwayland keeps the pointer and not a copy; it serves the second callback
    // further down as well.
    static const wl_callback_listener kDone = {[](void* d, wl_callback* cb, uint32_t) {
        *static_cast<bool*>(d) = true;
        wl_callback_destroy(cb);
    }};
    wl_callback_add_listener(frame, &kDone, &done);
    c.Show(ls.surface, ls.width, ls.height, 0);
    EXPECT_TRUE(vt::test::WaitFor([&] { return c.Roundtrip() >= 0 && done; }, 5)) << "frame callbacks are answered";
    Events log = comp.Log();
    ASSERT_EQ(Count(log, "violation"), 1u) << comp.LogText();
    EXPECT_EQ(FirstOf(log, "violation")->Str("what"), "buffer written while the compositor held it");

    // A buffer committed before the last frame is done is noted as such.
    bool nextDone = false;
    wl_callback_add_listener(wl_surface_frame(ls.surface), &kDone, &nextDone);
    c.Show(ls.surface, ls.width, ls.height, 0);
    c.Show(ls.surface, ls.width, ls.height, 0);
    ASSERT_GE(c.Roundtrip(), 0);
    std::vector<bool> inFlight;
    for (const TraceEvent& e : comp.Log())
        if (e.ev == "commit") inFlight.push_back(e.Bool("frame_in_flight"));
    // Five commits in order: the two plain ones, the one whose frame was awaited, then the pair
    // above. The fourth asks for a frame with none pending, so it is still false; the fifth comes
    // before that frame is done and is true.
    std::vector<bool> expected{false, false, false, false, true};
    EXPECT_EQ(inFlight, expected) << comp.LogText();
    EXPECT_TRUE(vt::test::WaitFor([&] { return c.Roundtrip() >= 0 && nextDone; }, 5));
}

TEST(LockCompositor, OutputsComeAndGoWhileItRuns) {
    LockCompositor comp;
    ASSERT_TRUE(comp.Started()) << comp.Why();
    LockClient c(comp.SocketPath());
    ASSERT_TRUE(comp.Do("add-output OUT-3 1024x768"));
    // The first roundtrip brings the new global, and the client binds it while handling that; the
    // name and mode follow only in answer to the bind, hence the second.
    ASSERT_GE(c.Roundtrip(), 0);
    ASSERT_GE(c.Roundtrip(), 0);
    ASSERT_EQ(c.Outputs().size(), 3u);
    EXPECT_EQ(c.Outputs()[2].name, "OUT-3");
    EXPECT_EQ(c.Outputs()[2].width, 1024);
    c.Lock();
    CoverOutputs(c);
    EXPECT_TRUE(c.Locked()) << "all three covered";
    // Do tells only that the line's sync was logged, so the refusal has to be looked for as a
    // cmd-failed event.
    EXPECT_FALSE(comp.Do("add-output OUT-3 10x10") && Count(comp.Log(), "cmd-failed") == 0)
        << "a name already taken";
    ASSERT_TRUE(comp.Do("mode OUT-1 1024x768"));
    ASSERT_GE(c.Roundtrip(), 0);
    EXPECT_EQ(c.Outputs()[0].width, 1024);
    // One configure came when the surface was made, the other with the mode change.
    EXPECT_EQ(c.Surfaces()[0].configures, 2) << "the lock surface configured again";
    EXPECT_EQ(c.Surfaces()[0].width, 1024);
    EXPECT_TRUE(comp.Do("remove-output OUT-2"));
    EXPECT_EQ(Count(comp.Log(), "error"), 0u) << comp.LogText();
}

}  // namespace
}  // namespace vt::lockcomp::test
