// Timers: SetTimer/KillTimer and the WM_TIMER messages they produce.  A timer
// is due at its time on the host's clock; the queue makes its WM_TIMER when
// nothing of higher priority waits, so at most one is pending per timer.
#include <algorithm>

#include "platform/base/trace.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

// Windows 3.1 had room for 32 timers in the whole system.
constexpr size_t kMaxTimers = 32;

// The pointer leads into the timers vector, so it holds only until a timer is added or erased.
// Window and id together are the key: two windows can use the same id.
Timer* FindTimer(HWND hwnd, UINT id) {
    for (auto& t : State().timers)
        if (t.hwnd == hwnd && t.id == id) return &t;
    return nullptr;
}

// Setting a pair that exists restarts that timer in its slot with the new interval and procedure.
// Returns 0 when the window is gone or the table is full.
UINT SetTimerInternal(HWND hwnd, UINT id, UINT ms, TIMERPROC proc) {
    auto& st = State();
    if (hwnd && !FindWnd(hwnd)) return 0;
    // An interval of 0 becomes 1, so that taking a message moves the due time forward.
    UINT interval = std::max<UINT>(ms, 1);
    if (!hwnd) {
        // A timer without a window gets an id of its own.
        do {
            // The caller's id is overwritten here, so a call without a window never restarts an
            // earlier timer.
            id = st.nextFreeTimerId++;
            if (st.nextFreeTimerId == 0) st.nextFreeTimerId = 0x7F00;
        } while (!id || FindTimer(0, id));
    }
    Timer* t = FindTimer(hwnd, id);
    if (!t) {
        // The limit is tested only for a new timer; one that exists can be set again with all 32
        // in use.
        if (st.timers.size() >= kMaxTimers) return 0;
        st.timers.push_back(Timer{});
        t = &st.timers.back();
        t->hwnd = hwnd;
        t->id = id;
    }
    t->ms = interval;
    t->due = Now() + interval;
    t->order = st.timerOrder++;
    t->proc = proc;
    return hwnd ? (id ? id : 1) : id;
}

}  // namespace

UINT SetSystemTimer(HWND hwnd, UINT id, UINT ms) { return SetTimerInternal(hwnd, id, ms, nullptr); }

bool KillSystemTimer(HWND hwnd, UINT id) {
    auto& timers = State().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

void KillWindowTimers(HWND hwnd) {
    auto& timers = State().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

uint32_t NextTimerDue() {
    // UINT32_MAX stays when no timer is set; the caret's blink counts as a due time too.
    uint32_t due = UINT32_MAX;
    for (const auto& t : State().timers) due = std::min(due, t.due);
    return std::min(due, CaretNextBlink());
}

bool TakeTimerMessage(MSG& msg, HWND hwnd, UINT first, UINT last, bool remove) {
    if (!(first == 0 && last == 0) && !(WM_TIMER >= first && WM_TIMER <= last)) return false;
    uint32_t now = Now();
    Wnd* filter = FindWnd(hwnd);
    Timer* best = nullptr;
    for (auto& t : State().timers) {
        // The signed difference holds across the clock's wrap: now 5 and due 0xFFFFFFFB give 10,
        // so the timer is due.
        if (int32_t(now - t.due) < 0) continue;
        if (hwnd) {
            Wnd* tw = FindWnd(t.hwnd);
            if (!filter || !tw || !IsDescendant(tw, filter)) continue;
        }
        // The longest overdue timer wins; at equal due times, the one set first.
        if (!best || int32_t(t.due - best->due) < 0 || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (!best) return false;
    msg = MSG{};
    msg.hwnd = best->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = WPARAM(best->id);
    msg.lParam = 0;
    msg.time = now;
    msg.pt = State().cursor;
    if (remove) {
        // Counting from the due time keeps the rhythm: due 1000, interval 100, taken at 1030,
        // gives 1100. Taken at 1250, 1100 is already past, so the next is 1350. A peek skips this
        // and finds the timer still due.
        best->due += best->ms;
        // A timer that fell behind fires once and then keeps its interval
        // from now, rather than in a burst.
        if (int32_t(best->due - now) <= 0) best->due = now + best->ms;
    }
    return true;
}

TIMERPROC TimerProcOf(HWND hwnd, UINT id) {
    Timer* t = FindTimer(hwnd, id);
    return t ? t->proc : nullptr;
}

// The caret blinks straight from here, without a WM_TIMER or a slot in the table.
void RunSystemTimers() {
    uint32_t due = CaretNextBlink();
    if (due != UINT32_MAX && int32_t(Now() - due) >= 0) CaretBlink();
}

}  // namespace vt::user

using namespace vt::user;

UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc) {
    if (vt::faults::Hit("SetTimer")) {
        vt::trace::Emit("timer", {{"op", "set"}, {"id", idTimer}, {"ms", uTimeout}, {"result", 0}, {"injected", true}});
        return 0;
    }
    vt::faults::PlatformScope platform;
    UINT result = SetTimerInternal(hwnd, idTimer, uTimeout, tmprc);
    // Without a window the id is chosen during the call, so the trace shows the result instead of
    // the caller's id.
    vt::trace::Emit("timer", {{"op", "set"}, {"id", hwnd ? idTimer : result}, {"ms", uTimeout}, {"result", result}});
    return result;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer) {
    // An injected failure returns before the table is touched, so the timer goes on running.
    if (vt::faults::Hit("KillTimer")) {
        vt::trace::Emit("timer", {{"op", "kill"}, {"id", idTimer}, {"result", 0}, {"injected", true}});
        return FALSE;
    }
    vt::faults::PlatformScope platform;
    auto& timers = State().timers;
    BOOL ok = FALSE;
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == idTimer) {
            timers.erase(it);
            ok = TRUE;
            // The erase made the iterator invalid, so the loop must end here.
            break;
        }
    }
    vt::trace::Emit("timer", {{"op", "kill"}, {"id", idTimer}, {"result", ok ? 1 : 0}});
    return ok;
}
