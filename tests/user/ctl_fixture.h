// The controls' test fixture: a screen, USER on a fake host with a virtual
// clock, and a white top-level window that records what its controls tell it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/base/host.h"
#include "platform/base/trace.h"
#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace vt::user::test {

// A host whose clock moves only when the test says so or when USER waits for
// a due timer; input comes from a queue the test fills.
class FakeHost : public host::Host {
public:
    uint32_t now = 1000;
    std::deque<host::InputEvent> events;

    uint32_t Now() override { return now; }
    int64_t EpochSeconds() override { return 0; }
    bool Wait(uint32_t deadline, host::InputEvent& ev) override {
        if (Poll(ev)) return true;
        if (deadline != host::kNoDeadline && deadline > now) now = deadline;
        return false;
    }
    bool Poll(host::InputEvent& ev) override {
        if (events.empty()) return false;
        ev = events.front();
        events.pop_front();
        return true;
    }
    void Present() override {}
};

// What a control sent its parent.
struct Note {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    WORD Code() const { return HIWORD(lParam); }
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A child control of the test window, in the dialog font.
    HWND Make(LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int cx, int cy, WORD id);
    // Messages dispatched until the queue is empty (paints included).
    void Pump();
    // The screen's pixel (0x00RRGGBB) at (x, y) of the test window's client.
    uint32_t Pixel(int x, int y);
    // The client area rectangle of `hwnd`'s pixels on the screen, row by row.
    std::vector<uint32_t> Pixels(HWND hwnd);
    // The notifications with this message (and code, for WM_COMMAND).
    std::vector<Note> Notes(UINT msg) const;
    std::vector<WORD> CommandCodes(HWND from) const;
    std::vector<WORD> ScrollCodes() const;
    void ClearNotes();

    void Click(HWND hwnd, int x, int y);
    void Down(HWND hwnd, int x, int y);
    void Move(HWND hwnd, int x, int y);
    void Up(HWND hwnd, int x, int y);
    void Key(HWND hwnd, WPARAM vk);
    void Type(HWND hwnd, std::string_view text);
    std::string Text(HWND hwnd);

    FakeHost host_;
    HWND parent_ = 0;
};

// The test window's records (one test runs at a time).
std::vector<Note>& Recorded();
// Called when the test window, as the owner of a modal dialog, hears that
// the dialog's loop is idle (WM_ENTERIDLE), with the dialog's window.
std::function<void(HWND)>& IdleHook();

}  // namespace vt::user::test
