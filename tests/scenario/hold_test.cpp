// x11::Hold on a bare Xvfb: it gets both grabs on a mapped window, waits out
// another client's grab (as a window manager's own, briefly in the way),
// gives up after its limit when the grab never comes, and takes the grabs
// back after the window is unmapped and mapped again.  Held on the root, the
// grabs outlive whatever another client does to the window, and a grab lost
// behind the hold's back comes back.  A rival connection checks what is
// held: its own grab is refused while the hold has the input.  On a clock
// moved by hand, the hold's timing: a confirmation waits for the host's
// next wake and is a deadline of its own only past its slack, answers are
// collected from what the host read without a timer, and refused grabs are
// retried at their pace.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <memory>

#include "platform/hosts/hold.h"
#include "tests/scenario/desktop.h"

namespace vt::scenario {
namespace {

using host::x11::Hold;

uint32_t NowMs() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    explicit Connection(const std::string& display) {
        c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    bool Ok() const { return c && !xcb_connection_has_error(c); }

    xcb_window_t MakeWindow(xcb_window_t parent = 0) {
        xcb_window_t w = xcb_generate_id(c);
        uint32_t mask =
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent ? parent : root, 0, 0, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return w;
    }
    void Map(xcb_window_t w) {
        xcb_map_window(c, w);
        xcb_aux_sync();
    }
    void Unmap(xcb_window_t w) {
        xcb_unmap_window(c, w);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // This client's own attempts, answered at once.
    uint8_t GrabKeyboard(xcb_window_t on) {
        auto* r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, on, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        uint8_t status = r ? r->status : 255;
        free(r);
        return status;
    }
    uint8_t GrabPointer(xcb_window_t on) {
        auto* r = xcb_grab_pointer_reply(c,
                                         xcb_grab_pointer(c, 0, on, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                          XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                         nullptr);
        uint8_t status = r ? r->status : 255;
        free(r);
        return status;
    }
    void Ungrab() {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
};

class HoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desk_.Running()) GTEST_SKIP() << desk_.Why();
        saver_ = std::make_unique<Connection>(desk_.Name());
        rival_ = std::make_unique<Connection>(desk_.Name());
        ASSERT_TRUE(saver_->Ok() && rival_->Ok());
        window_ = saver_->MakeWindow();
        rivalWindow_ = rival_->MakeWindow();
        rival_->Map(rivalWindow_);
    }

    // Runs the hold as a host would (each turn: the events read, then the
    // hold's turn) until `done` holds or `seconds` pass.
    bool Drive(Hold& hold, const std::function<bool()>& done, double seconds = 10) {
        return WaitFor([&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(saver_->c)) {
                hold.OnEvent(e);
                free(e);
            }
            hold.OnWake(NowMs());
            return done();
        }, seconds);
    }

    // What the rival sees: both of its grabs refused while the input is held.
    void ExpectHeldAgainstRival() {
        EXPECT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_ALREADY_GRABBED);
        EXPECT_EQ(rival_->GrabPointer(rivalWindow_), XCB_GRAB_STATUS_ALREADY_GRABBED);
    }

    Desktop desk_;
    std::unique_ptr<Connection> saver_, rival_;
    xcb_window_t window_ = 0, rivalWindow_ = 0;
};

TEST_F(HoldTest, HoldsBothOnAMappedWindowAndLetsGoAtTheEnd) {
    saver_->Map(window_);
    {
        Hold hold(saver_->c, saver_->root, window_, NowMs());
        ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
        EXPECT_FALSE(hold.GaveUp());
        // While held, the next thing to do is to confirm the grabs.
        EXPECT_GT(hold.NextDeadline(), NowMs() + 500) << "the grabs held are confirmed once a second";
        EXPECT_NE(hold.NextDeadline(), UINT32_MAX);
        ExpectHeldAgainstRival();
    }
    // The hold's end releases both.
    saver_->xcb_aux_sync();
    EXPECT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_SUCCESS);
    EXPECT_EQ(rival_->GrabPointer(rivalWindow_), XCB_GRAB_STATUS_SUCCESS);
}

// A window manager's grab (a key of its own being handled) in the way for a
// while: the hold retries and gets both once it ends.
TEST_F(HoldTest, WaitsOutAnotherClientsGrab) {
    struct Case {
        const char* what;
        bool keyboard, pointer;
    };
    const Case cases[] = {{"keyboard taken", true, false}, {"pointer taken", false, true}, {"both taken", true, true}};
    saver_->Map(window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saver_->xcb_aux_sync();  // the last case's hold has let go
        if (c.keyboard) {
            ASSERT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_SUCCESS);
        }
        if (c.pointer) {
            ASSERT_EQ(rival_->GrabPointer(rivalWindow_), XCB_GRAB_STATUS_SUCCESS);
        }
        Hold hold(saver_->c, saver_->root, window_, NowMs(), Hold::Limits{20, 3000});
        uint32_t released = NowMs() + 400;
        ASSERT_TRUE(Drive(hold, [&] {
            if (released && NowMs() >= released) {
                rival_->Ungrab();
                released = 0;
            }
            return hold.Held();
        })) << hold.Why();
        EXPECT_FALSE(hold.GaveUp());
        EXPECT_NE(hold.Why().find("already grabbed"), std::string::npos) << hold.Why();
        ExpectHeldAgainstRival();
    }
}

TEST_F(HoldTest, GivesUpAfterItsLimitAndKeepsTrying) {
    saver_->Map(window_);
    ASSERT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_SUCCESS);
    uint32_t start = NowMs();
    Hold hold(saver_->c, saver_->root, window_, start, Hold::Limits{20, 300});
    ASSERT_TRUE(Drive(hold, [&] { return hold.GaveUp(); }, 10));
    uint32_t took = NowMs() - start;
    EXPECT_GE(took, 300u);
    EXPECT_FALSE(hold.Held());
    EXPECT_FALSE(hold.KeyboardHeld());
    EXPECT_NE(hold.Why().find("keyboard: already grabbed"), std::string::npos) << hold.Why();
    // The retries go on after giving up, at a slower pace: once the last
    // attempt's answer is in (until then its arrival wakes the host), the
    // next attempt is set about a second later.
    ASSERT_TRUE(Drive(hold, [&] { return hold.NextDeadline() != UINT32_MAX; }, 5))
        << "the retries stopped after giving up";
    EXPECT_GT(hold.NextDeadline(), NowMs() + 500) << "after giving up, the retries slow down";
    // The rival lets go: the next retry takes both.
    rival_->Ungrab();
    ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
    EXPECT_FALSE(hold.GaveUp());
    ExpectHeldAgainstRival();
}

// An unmapped window cannot hold a grab: the grabs are lost with the window's
// mapping and taken back when it is mapped again, and a hold begun on an
// unmapped window waits for it.
TEST_F(HoldTest, TakesTheGrabsBackAfterTheWindowIsMappedAgain) {
    Hold hold(saver_->c, saver_->root, window_, NowMs(), Hold::Limits{20, 5000});
    ASSERT_TRUE(Drive(hold, [&] { return !hold.Why().empty(); }));
    EXPECT_NE(hold.Why().find("not viewable"), std::string::npos) << hold.Why();
    EXPECT_FALSE(hold.Held());
    saver_->Map(window_);
    ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        saver_->Unmap(window_);
        ASSERT_TRUE(Drive(hold, [&] { return !hold.Held(); })) << "the unmap went unnoticed";
        EXPECT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_SUCCESS) << "an unmapped window holds nothing";
        rival_->Ungrab();
        saver_->Map(window_);
        ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
        ExpectHeldAgainstRival();
    }
}

// Regression: a window manager unmapped and mapped the frame around the saver
// window (a window mapped after the saver, under openbox); the window itself
// got no UnmapNotify, its grabs were gone and the hold went on believing it
// held them, so typed keys reached the new window.
TEST_F(HoldTest, TakesTheGrabsBackAfterItsFrameIsMappedAgain) {
    xcb_window_t frame = saver_->MakeWindow();
    xcb_window_t inner = saver_->MakeWindow(frame);
    saver_->Map(inner);
    saver_->Map(frame);
    Hold hold(saver_->c, saver_->root, inner, NowMs(), Hold::Limits{20, 5000});
    ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
    ExpectHeldAgainstRival();
    saver_->Unmap(frame);
    EXPECT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_SUCCESS) << "an unviewable window holds nothing";
    rival_->Ungrab();
    saver_->Map(frame);
    // The window is seen again: the hold asks again and gets both.
    ASSERT_TRUE(Drive(hold, [&] { return hold.NextDeadline() != UINT32_MAX; }, 5))
        << "the frame's return went unnoticed";
    ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
    ExpectHeldAgainstRival();
}

// Held on the root, the grabs do not depend on the window: another client
// unmaps, reparents or destroys it, and the input stays held at once,
// before the hold has seen any event.
TEST_F(HoldTest, OnTheRootTheGrabsOutliveWhateverHappensToTheWindow) {
    struct Attack {
        const char* what;
        std::function<void(xcb_window_t)> run;
    };
    const Attack attacks[] = {
        {"unmapped", [&](xcb_window_t w) { rival_->Unmap(w); }},
        {"reparented into an unmapped window",
         [&](xcb_window_t w) {
             xcb_window_t trap = rival_->MakeWindow();
             xcb_reparent_window(rival_->c, w, trap, 0, 0);
             rival_->xcb_aux_sync();
         }},
        {"destroyed",
         [&](xcb_window_t w) {
             xcb_destroy_window(rival_->c, w);
             rival_->xcb_aux_sync();
         }},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        xcb_window_t w = saver_->MakeWindow();
        saver_->Map(w);
        Hold hold(saver_->c, saver_->root, w, NowMs(), Hold::Limits{}, Hold::On::Root);
        ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
        EXPECT_EQ(hold.GrabWindow(), saver_->root);
        a.run(w);
        ExpectHeldAgainstRival();
        // The hold, shown what happened, still holds both, asking nothing.
        Drive(hold, [] { return false; }, 0.3);
        EXPECT_TRUE(hold.Held()) << hold.Why();
        ExpectHeldAgainstRival();
    }
}

// A grab lost without the hold's doing (here this connection's own ungrab,
// as a server's grab-breaking key would): the keyboard's loss shows as a
// focus event of the root and is mended at once, the pointer's, which no
// event tells, at the next confirmation.
TEST_F(HoldTest, AGrabLostBehindItsBackComesBack) {
    struct Case {
        const char* what;
        bool keyboard;
    };
    const Case cases[] = {{"keyboard", true}, {"pointer", false}};
    saver_->Map(window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold hold(saver_->c, saver_->root, window_, NowMs(), Hold::Limits{20, 5000, 200}, Hold::On::Root);
        ASSERT_TRUE(Drive(hold, [&] { return hold.Held(); })) << hold.Why();
        if (c.keyboard) xcb_ungrab_keyboard(saver_->c, XCB_CURRENT_TIME);
        else xcb_ungrab_pointer(saver_->c, XCB_CURRENT_TIME);
        saver_->xcb_aux_sync();
        // The rival can take it now; it lets go at once each time.
        auto rivalRefused = [&] {
            uint8_t status = c.keyboard ? rival_->GrabKeyboard(rivalWindow_) : rival_->GrabPointer(rivalWindow_);
            if (status == XCB_GRAB_STATUS_SUCCESS) rival_->Ungrab();
            return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        };
        EXPECT_FALSE(rivalRefused()) << "the grab was not let go";
        ASSERT_TRUE(Drive(hold, [&] { return rivalRefused() && hold.Held(); }, 5)) << "the lost grab never came back";
        ExpectHeldAgainstRival();
    }
}

// The hold on a clock the test moves by hand, with the host's part played
// here: the host reads the connection (Read), starts turns (OnWake) and
// waits (OnSleep).  What the hold sends in a call is counted by the
// connection's sequence numbers.
class HoldTimingTest : public HoldTest {
protected:
    static constexpr Hold::Limits kLimits{20, 5000, 1000, 200};
    static constexpr uint32_t kStart = 10000;

    // The requests `call` sent: two no-operations' sequence numbers apart.
    unsigned SentBy(const std::function<void()>& call) {
        unsigned before = xcb_no_operation(saver_->c).sequence;
        call();
        unsigned after = xcb_no_operation(saver_->c).sequence;
        return after - before - 1;
    }
    // The host reads what the server sent so far and shows the events.
    void Read(Hold& hold) {
        saver_->xcb_aux_sync();
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(saver_->c)) {
            hold.OnEvent(e);
            free(e);
        }
    }
    // Turns at `now` until both grabs are held (the hold's own grab on the
    // root may cost it one round).
    void HoldAt(Hold& hold, uint32_t now) {
        for (int turn = 0; turn < 10 && !hold.Held(); ++turn) {
            hold.OnWake(now);
            Read(hold);
            hold.OnSleep(now);
        }
        ASSERT_TRUE(hold.Held()) << hold.Why();
    }
};

// Due after refreshMs, the confirmation goes out at the host's next wake
// (never just before a wait, whose answers would wake it once more); the
// host's own deadline for it lies past the slack; while its answers are out
// there is no deadline at all, and they are collected on the next turn
// after the host read them.
TEST_F(HoldTimingTest, AConfirmationWaitsForTheHostsNextWake) {
    saver_->Map(window_);
    Hold hold(saver_->c, saver_->root, window_, kStart, kLimits, Hold::On::Root);
    HoldAt(hold, kStart);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hold.NextDeadline(), kStart + 1000 + 200) << "a wakeup of its own only past the slack";
    for (uint32_t at : {kStart, kStart + 500, kStart + 999}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(SentBy([&] { hold.OnWake(at); }), 0u) << "not due yet";
        EXPECT_EQ(SentBy([&] { hold.OnSleep(at); }), 0u) << "not due yet";
    }
    for (uint32_t at : {kStart + 1000, kStart + 1199}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(SentBy([&] { hold.OnSleep(at); }), 0u) << "due, but the host is about to wait";
    }
    const uint32_t wake = kStart + 1054;
    EXPECT_EQ(SentBy([&] { hold.OnWake(wake); }), 2u) << "the next wake asks for both again";
    EXPECT_EQ(hold.NextDeadline(), UINT32_MAX) << "the answers' arrival wakes the host, no timer";
    EXPECT_EQ(SentBy([&] { hold.OnWake(wake + 10); }), 0u) << "one confirmation at a time";
    Read(hold);
    EXPECT_EQ(SentBy([&] { hold.OnSleep(wake + 20); }), 0u);
    EXPECT_TRUE(hold.Held()) << hold.Why();
    EXPECT_EQ(hold.NextDeadline(), wake + 1000 + 200) << "the next one counts from this one";
    ExpectHeldAgainstRival();
}

// No turn comes (no frame timer runs): the host wakes at the hold's
// deadline and the confirmation goes out whichever call it makes; a grab
// lost without an event comes back with it.
TEST_F(HoldTimingTest, WithoutOtherWakesTheConfirmationWakesTheHostItself) {
    struct Case {
        const char* what;
        bool waking;
    };
    const Case cases[] = {{"a wake", true}, {"a wait", false}};
    saver_->Map(window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold hold(saver_->c, saver_->root, window_, kStart, kLimits, Hold::On::Root);
        HoldAt(hold, kStart);
        if (HasFatalFailure()) return;
        xcb_ungrab_pointer(saver_->c, XCB_CURRENT_TIME);
        saver_->xcb_aux_sync();
        EXPECT_EQ(rival_->GrabPointer(rivalWindow_), XCB_GRAB_STATUS_SUCCESS) << "the pointer was not let go";
        rival_->Ungrab();
        const uint32_t at = hold.NextDeadline();
        ASSERT_EQ(at, kStart + 1200);
        EXPECT_EQ(SentBy([&] { c.waking ? hold.OnWake(at) : hold.OnSleep(at); }), 2u);
        Read(hold);
        hold.OnSleep(at + 1);
        EXPECT_TRUE(hold.Held()) << hold.Why();
        ExpectHeldAgainstRival();
    }
}

// Whatever may have cost a grab asks for both at once, on any call, long
// before the confirmation is due.
TEST_F(HoldTimingTest, AnEventThatMayHaveCostAGrabAsksAtOnce) {
    struct Case {
        const char* what;
        uint8_t type, mode;
    };
    const Case cases[] = {{"another client's grab took the focus", XCB_FOCUS_OUT, XCB_NOTIFY_MODE_GRAB},
                          {"the focus moved as if nothing were grabbed", XCB_FOCUS_IN, XCB_NOTIFY_MODE_NORMAL}};
    saver_->Map(window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold hold(saver_->c, saver_->root, window_, kStart, kLimits, Hold::On::Root);
        HoldAt(hold, kStart);
        if (HasFatalFailure()) return;
        xcb_focus_in_event_t e{};
        e.response_type = c.type;
        e.event = saver_->root;
        e.mode = c.mode;
        e.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        hold.OnEvent(reinterpret_cast<const xcb_generic_event_t*>(&e));
        EXPECT_FALSE(hold.Held());
        EXPECT_LE(hold.NextDeadline(), kStart + 1) << "the host must not wait for it";
        EXPECT_EQ(SentBy([&] { hold.OnSleep(kStart + 1); }), 2u) << "both asked for at once";
        Read(hold);
        hold.OnSleep(kStart + 2);
        EXPECT_TRUE(hold.Held()) << hold.Why();
    }
}

// A grab another client holds: the refusal is collected from what the host
// read, and the next attempt (the missing grab only) comes retryMs after
// the last; while an attempt's answer is out, only the round's limit is a
// deadline.
TEST_F(HoldTimingTest, ARefusedGrabIsRetriedAtItsPace) {
    saver_->Map(window_);
    ASSERT_EQ(rival_->GrabKeyboard(rivalWindow_), XCB_GRAB_STATUS_SUCCESS);
    Hold hold(saver_->c, saver_->root, window_, kStart, kLimits, Hold::On::Root);
    EXPECT_EQ(SentBy([&] { hold.OnWake(kStart); }), 2u);
    EXPECT_EQ(hold.NextDeadline(), kStart + 5000) << "the answers wake the host; only the limit is kept";
    Read(hold);
    hold.OnSleep(kStart + 1);
    EXPECT_TRUE(hold.PointerHeld());
    EXPECT_FALSE(hold.KeyboardHeld());
    EXPECT_NE(hold.Why().find("keyboard: already grabbed"), std::string::npos) << hold.Why();
    for (uint32_t last = kStart; last < kStart + 100; last += 20) {
        SCOPED_TRACE(last);
        EXPECT_EQ(hold.NextDeadline(), last + 20);
        EXPECT_EQ(SentBy([&] { hold.OnWake(last + 19); }), 0u) << "too early";
        EXPECT_EQ(SentBy([&] { hold.OnSleep(last + 20); }), 1u) << "the keyboard alone, at its pace";
        Read(hold);
        hold.OnSleep(last + 20);
        EXPECT_FALSE(hold.KeyboardHeld());
    }
    rival_->Ungrab();
    HoldAt(hold, kStart + 100);
    EXPECT_FALSE(hold.GaveUp());
}

}  // namespace
}  // namespace vt::scenario
