// The full-screen saver's window taken away by a hostile client on a real
// desktop (Xvfb with openbox and an xterm behind the saver, focused):
//
// - the client unmaps the saver's window (or puts it into an unmapped window
//   of its own) and types a command into the xterm through XTEST in the
//   same burst, also with the server grabbed around it; the command must
//   never run, the saver must go on holding the input and show its window
//   again;
// - the client destroys the window or kills the saver's connection: the
//   protected saver ends with a status of its own (7 for a window destroyed,
//   4 for a connection lost), never 0, the right password's.
//
// The hostile client speaks xcb with XTEST itself, so that its requests go
// in one burst on one connection, as an attack's would.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/scenario/desktop.h"
#include "tests/scenario/shell_util.h"
#include "tests/scenario/xscreen.h"

namespace vt::scenario {
namespace {

const char kOpenboxRc[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
</openbox_config>
)";

constexpr uint32_t kReturnSym = 0xff0d;

// A client of the display that attacks the saver: unmaps, destroys, kills
// and types, through its own connection.
class Hostile {
public:
    explicit Hostile(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        auto* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        if (!map) return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
            // The unshifted symbol of each key: the command uses no capitals.
            xcb_keysym_t sym = syms[(code - setup->min_keycode) * per];
            if (sym && !codes_.count(sym)) codes_[sym] = static_cast<xcb_keycode_t>(code);
        }
        std::free(map);
    }
    ~Hostile() {
        if (c_) xcb_disconnect(c_);
    }
    Hostile(const Hostile&) = delete;
    Hostile& operator=(const Hostile&) = delete;

    bool Ok() const { return c_ && !xcb_connection_has_error(c_) && !codes_.empty(); }

    void GrabServer() { xcb_grab_server(c_); }
    void UngrabServer() { xcb_ungrab_server(c_); }
    void Unmap(xcb_window_t w) { xcb_unmap_window(c_, w); }
    // Into a window of this client's own that is never mapped.
    void Trap(xcb_window_t w) {
        xcb_window_t trap = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, trap, xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root, 0,
                          0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_reparent_window(c_, w, trap, 0, 0);
    }
    void Destroy(xcb_window_t w) { xcb_destroy_window(c_, w); }
    void KillClient(xcb_window_t w) { xcb_kill_client(c_, w); }
    // This client's own try at the keyboard, on the root window.
    uint8_t GrabKeyboard() {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto* r = xcb_grab_keyboard_reply(
            c_, xcb_grab_keyboard(c_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        uint8_t status = r ? r->status : 255;
        std::free(r);
        if (status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
        return status;
    }

    // Presses and releases the keys of `text` (lower-case letters, digits,
    // space, '.', '/'), then Return, as the keyboard would.
    bool Type(const std::string& text) {
        std::vector<xcb_keysym_t> syms(text.begin(), text.end());
        syms.push_back(kReturnSym);
        for (xcb_keysym_t sym : syms) {
            auto it = codes_.find(sym);
            if (it == codes_.end()) return false;
            xcb_test_fake_input(c_, XCB_KEY_PRESS, it->second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, it->second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        return true;
    }

    // Sends what was asked and waits until the server has done it.
    void Sync() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_connection_t* c_ = nullptr;
    std::map<xcb_keysym_t, xcb_keycode_t> codes_;
};

class WindowTaken : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desk_.Running()) GTEST_SKIP() << desk_.Why();
        if (RunCommand({"sh", "-c", "command -v xterm"}) != 0)
            GTEST_SKIP() << "xterm is not installed (tools/deps.sh installs it)";
        if (!desk_.StartOpenbox(kOpenboxRc)) GTEST_SKIP() << desk_.Why();
        hostile_.emplace(desk_.Name());
        ASSERT_TRUE(hostile_->Ok()) << "no XTEST on the display";
    }
    void TearDown() override {
        run_.reset();
        if (term_ > 0) {
            kill(term_, SIGKILL);
            while (waitpid(term_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // An xterm running a shell in the terminal's folder, focused; a command
    // typed into it runs (the attack's channel works).
    void StartTerminal() {
        std::fflush(nullptr);
        term_ = fork();
        ASSERT_GE(term_, 0);
        if (term_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            detail::ExecChild({"xterm", "-e", "sh"}, desk_.Env(), shell_.Dir().string(),
                              shell_.Path("xterm.out").string(), shell_.Path("xterm.err").string(), 600);
        }
        std::string out;
        ASSERT_TRUE(WaitFor([&] {
            return desk_.Xdo({"search", "--onlyvisible", "--pid", std::to_string(term_)}, &out) == 0 && !out.empty();
        }, 15)) << shell_.ReadFile("xterm.err");
        ASSERT_EQ(desk_.Xdo({"windowactivate", "--sync", out.substr(0, out.find('\n'))}), 0);
        ASSERT_TRUE(hostile_->Type("touch ready"));
        hostile_->Sync();
        ASSERT_TRUE(WaitFor([&] { return shell_.Exists("ready"); }, 15))
            << "a command typed into the xterm did not run: the test could not see an attack succeed";
    }

    // The saver over the desktop, holding the input; its window's id.
    xcb_window_t StartSaver(const std::string& ini) {
        box_.WriteFile("Control.Ini", ini);
        run_.emplace(box_.Start({"/s"}, RunOptions().Headless(false).Env("DISPLAY", desk_.Name())));
        EXPECT_TRUE(WaitFor([&] { return Traced("\"ev\":\"host-hold\",\"held\":true") || !run_->Alive(); }))
            << "the saver never held the input: " << box_.ReadFile(".stderr");
        EXPECT_TRUE(run_->Alive()) << box_.ReadFile(".stderr");
        std::string out;
        bool found = WaitFor([&] {
            return desk_.Xdo({"search", "--onlyvisible", "--pid", std::to_string(run_->Pid())}, &out) == 0 &&
                   !out.empty();
        }, 10);
        EXPECT_TRUE(found);
        return found ? static_cast<xcb_window_t>(std::stoul(out)) : 0;
    }

    bool Traced(const std::string& text) const {
        return box_.ReadTrace("trace.jsonl").find(text) != std::string::npos;
    }
    bool SaverMapped(xcb_window_t w) const {
        std::string out;
        return desk_.Xdo({"search", "--onlyvisible", "--pid", std::to_string(run_->Pid())}, &out) == 0 &&
               out.find(std::to_string(w)) != std::string::npos;
    }

    Desktop desk_;
    Sandbox box_, shell_;
    std::optional<Hostile> hostile_;
    std::optional<Running> run_;
    pid_t term_ = -1;
};

// Before, the grabs were on the saver's window and went with its mapping:
// the command typed in the same burst as the unmap ran in the xterm every
// time, also when the server was grabbed around the burst.
TEST_F(WindowTaken, KeysTypedAsTheWindowIsTakenAwayNeverReachTheWindowBehind) {
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    xcb_window_t saver = StartSaver(program::ProtectedIni(program::kStoredAbc));
    ASSERT_NE(saver, 0u);
    ASSERT_TRUE(run_->Alive());
    struct Attack {
        const char* name;
        bool grabServer;
        bool trap;  // reparented into an unmapped window rather than unmapped
    };
    const Attack attacks[] = {
        {"unmap", false, false},
        {"unmap, server grabbed", true, false},
        {"reparent", false, true},
        {"reparent, server grabbed", true, true},
    };
    int n = 0;
    for (const Attack& a : attacks) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(a.name) + ", round " + std::to_string(round));
            const std::string file = "pwned-" + std::to_string(n++);
            if (a.grabServer) hostile_->GrabServer();
            if (a.trap) hostile_->Trap(saver);
            else hostile_->Unmap(saver);
            ASSERT_TRUE(hostile_->Type("touch " + file));
            if (a.grabServer) hostile_->UngrabServer();
            hostile_->Sync();
            // The saver maps its window again (on the root); the command,
            // had it reached the shell, would have run well within this time.
            EXPECT_TRUE(WaitFor([&] { return SaverMapped(saver); }, 10)) << "the window stayed unviewable";
            SleepMs(1000);
            EXPECT_FALSE(shell_.Exists(file)) << "the command typed blind ran in the xterm";
            ASSERT_TRUE(run_->Alive()) << "the saver ended: " << box_.ReadFile(".stderr");
            // The saver holds the keyboard again (or still).
            EXPECT_EQ(hostile_->GrabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
        }
    }
    // What the screen shows after the attacks: the saver, mapped again over
    // the xterm (build/desktop/window-taken.png).
    if (auto screen = XScreen::Open(desk_.Name())) {
        if (auto img = screen->Capture())
            vt::test::WritePng(std::filesystem::path(VT_BINARY_DIR) / "desktop" / "window-taken.png", *img);
    }
    run_.reset();
    // With the saver gone the same command reaches the shell (the check
    // above could fail).
    ASSERT_TRUE(hostile_->Type("touch after"));
    hostile_->Sync();
    EXPECT_TRUE(WaitFor([&] { return shell_.Exists("after"); }, 15));
}

// Every end of a protected saver but its password has a status of its own:
// a wrapper (`vantrel /s && unlock-something`) can tell them apart.  An
// unprotected saver whose window goes ends as after a key.
TEST_F(WindowTaken, AWindowDestroyedOrAConnectionKilledIsNoUnlock) {
    struct Case {
        const char* name;
        bool protectedSaver;
        bool kill;  // the saver's connection killed, not its window destroyed
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"protected, window destroyed", true, false, 7, "window was destroyed"},
        {"protected, connection killed", true, true, 4, "connection to the X display was lost"},
        {"unprotected, window destroyed", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xcb_window_t saver = StartSaver(c.protectedSaver ? program::ProtectedIni(program::kStoredAbc)
                                                         : program::ProtectedIni(program::kStoredAbc, 0));
        ASSERT_NE(saver, 0u);
        if (c.kill) hostile_->KillClient(saver);
        else hostile_->Destroy(saver);
        hostile_->Sync();
        RunResult r = run_->Wait(10);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (!c.kill) {
            const TraceEvent* stop = r.Last("host-stop");
            ASSERT_NE(stop, nullptr);
            EXPECT_EQ(stop->Str("reason"), "window gone");
        }
        run_.reset();
    }
}

}  // namespace
}  // namespace vt::scenario
