// x11::Hold on a bare Xvfb: it gets both grabs on a mapped window, waits out
// another client's grab (as a window manager's own, briefly in the way),
// gives up after its limit when the grab never comes, and takes the grabs
// back after the window is unmapped and mapped again.  A rival connection
// checks what is held: its own grab is refused while the hold has the input.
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

    // Runs the hold as a host would (events, then due deadlines) until
    // `done` holds or `seconds` pass.
    bool Drive(Hold& hold, const std::function<bool()>& done, double seconds = 10) {
        return WaitFor([&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(saver_->c)) {
                hold.OnEvent(e);
                free(e);
            }
            if (NowMs() >= hold.NextDeadline()) hold.OnDeadline(NowMs());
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
        EXPECT_EQ(hold.NextDeadline(), UINT32_MAX) << "nothing left to do while held";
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
    EXPECT_NE(hold.NextDeadline(), UINT32_MAX) << "the retries go on after giving up";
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

}  // namespace
}  // namespace vt::scenario
