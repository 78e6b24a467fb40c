// The task's message queue: posted messages, input messages, WM_QUIT, paints
// and timers in that order of priority; sent messages call the procedure at
// once.  When nothing is ready the loops wait on the host, never spinning.
#include <cstdio>
#include <cstdlib>

#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/base/program_facts.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

Wnd* NextWindowToPaint();

uint32_t Now() {
    host::Host* h = host::Current();
    return h ? h->Now() : 0;
}

LRESULT CallProc(HWND hwnd, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    if (IsPlatformProc(proc)) return proc(hwnd, msg, wParam, lParam);
    // The program's own procedure: its calls count again.
    faults::ProgramScope program;
    return proc(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = FindWnd(hwnd);
    if (!w) return 0;
    return CallProc(hwnd, w->proc, msg, wParam, lParam);
}

MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = State().cursor;
    return m;
}

namespace {

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd) {
        Wnd* filter = FindWnd(hwnd);
        Wnd* target = FindWnd(m.hwnd);
        if (!filter || !target || !IsDescendant(target, filter)) return false;
    }
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

bool TakeFrom(std::deque<MSG>& q, MSG& out, HWND hwnd, UINT first, UINT last, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(*it, hwnd, first, last)) continue;
        out = *it;
        if (remove) q.erase(it);
        return true;
    }
    return false;
}

void Remember(const MSG& m) {
    auto& st = State();
    st.msgPos = DWORD(MAKELONG(m.pt.x, m.pt.y));
    st.msgTime = LONG(m.time);
}

}  // namespace

bool PostMessageInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !FindWnd(hwnd)) return false;
    State().posted.push_back(MakeMsg(hwnd, msg, wParam, lParam));
    return true;
}

void PostInputMessage(const MSG& m) {
    auto& st = State();
    auto& q = st.input;
    InputEntry e{m, st.keys, st.capsLock};
    // Mouse moves coalesce, as the system queue keeps only the latest one.
    if (m.message == WM_MOUSEMOVE && !q.empty() && q.back().msg.message == WM_MOUSEMOVE && q.back().msg.hwnd == m.hwnd) {
        q.back() = e;
        return;
    }
    q.push_back(e);
}

// The host's input is taken one event at a time, and only while no queued
// input message answers the request: like the system queue of Windows 3.1,
// an event is given to a window (the focus, the window under the pointer)
// when the program reads it, not when it happened.  So keys typed ahead of a
// focus change reach the new focus, and a handler that empties the queue
// (the saver's flush after a refused prompt) sees every waiting event.
void PollHostInputFor(HWND hwnd, UINT first, UINT last) {
    host::Host* h = host::Current();
    if (!h) return;
    auto& st = State();
    host::InputEvent ev;
    for (;;) {
        bool answered = false;
        for (const InputEntry& e : st.input)
            if (Matches(e.msg, hwnd, first, last)) {
                answered = true;
                break;
            }
        if (answered || !h->Poll(ev)) return;
        HandleInputEvent(ev);
    }
}

void PurgeWindowMessages(HWND hwnd) {
    auto& st = State();
    for (auto it = st.posted.begin(); it != st.posted.end();) it = it->hwnd == hwnd ? st.posted.erase(it) : it + 1;
    for (auto it = st.input.begin(); it != st.input.end();) it = it->msg.hwnd == hwnd ? st.input.erase(it) : it + 1;
}

namespace {

bool TakeInput(MSG& out, HWND hwnd, UINT first, UINT last, bool remove) {
    auto& st = State();
    for (auto it = st.input.begin(); it != st.input.end(); ++it) {
        if (!Matches(it->msg, hwnd, first, last)) continue;
        out = it->msg;
        if (remove) {
            st.syncKeys = it->keys;
            st.syncCapsLock = it->capsLock;
            st.input.erase(it);
        }
        return true;
    }
    return false;
}

}  // namespace

bool NextMessage(MSG& msg, HWND hwnd, UINT first, UINT last, bool remove, bool wait) {
    auto& st = State();
    for (;;) {
        PollHostInputFor(hwnd, first, last);
        if (TakeFrom(st.posted, msg, hwnd, first, last, remove)) {
            Remember(msg);
            return true;
        }
        if (st.quit && (first == 0 && last == 0 ? true : (WM_QUIT >= first && WM_QUIT <= last))) {
            msg = MakeMsg(0, WM_QUIT, WPARAM(st.quitCode), 0);
            if (remove) st.quit = false;
            Remember(msg);
            return true;
        }
        if (TakeInput(msg, hwnd, first, last, remove)) {
            Remember(msg);
            return true;
        }
        if (first == 0 && last == 0 ? true : (WM_PAINT >= first && WM_PAINT <= last)) {
            Wnd* p = NextWindowToPaint();
            Wnd* filter = FindWnd(hwnd);
            if (p && (!hwnd || (filter && IsDescendant(p, filter)))) {
                msg = MakeMsg(p->hwnd, WM_PAINT, 0, 0);
                Remember(msg);
                return true;
            }
        }
        RunSystemTimers();
        if (TakeTimerMessage(msg, hwnd, first, last, remove)) {
            Remember(msg);
            return true;
        }
        if (!wait) return false;
        WaitForWork();
    }
}

bool WorkReady() {
    MSG m;
    return NextMessage(m, 0, 0, 0, false, false);
}

void WaitForWork() {
    host::Host* h = host::Current();
    if (!h) {
        std::fputs("vantrel: USER has no host to wait on\n", stderr);
        std::abort();
    }
    h->Present();
    host::InputEvent ev;
    uint32_t deadline = NextTimerDue();
    if (h->Wait(deadline == UINT32_MAX ? host::kNoDeadline : deadline, ev)) HandleInputEvent(ev);
}

LRESULT DispatchInternal(const MSG& m) {
    if (m.message == WM_TIMER) {
        if (TIMERPROC tp = TimerProcOf(m.hwnd, m.wParam)) {
            faults::ProgramScope program;
            tp(m.hwnd, WM_TIMER, m.wParam, DWORD(m.time));
            return 0;
        }
    }
    Wnd* w = FindWnd(m.hwnd);
    if (!w) return 0;
    const unsigned frameTimer = host::TheProgramFacts().frameTimerId;
    bool frameTick = frameTimer && m.message == WM_TIMER && m.wParam == frameTimer && !w->Child() && !w->cls->system;
    LRESULT r = CallProc(m.hwnd, w->proc, m.message, m.wParam, m.lParam);
    if (frameTick)
        if (host::Host* h = host::Current()) h->OnFrameTick();
    return r;
}

// ---- window procedures as 32-bit values (GWL_WNDPROC) ----

// A window procedure read as a LONG is a cookie: this tag in the top byte
// (so that no real pointer or small number is mistaken for one) and the
// procedure's index in the table below it.
constexpr LONG kProcCookieTag = 0x7D000000;
constexpr LONG kProcCookieTagMask = 0x7F000000;
constexpr LONG kProcCookieIndexMask = 0x00FFFFFF;

LONG ProcToLong(WNDPROC proc) {
    auto& cookies = State().procCookies;
    for (size_t i = 0; i < cookies.size(); ++i)
        if (cookies[i] == proc) return LONG(kProcCookieTag | LONG(i));
    cookies.push_back(proc);
    return LONG(kProcCookieTag | LONG(cookies.size() - 1));
}

WNDPROC LongToProc(LONG value) {
    if ((value & kProcCookieTagMask) != kProcCookieTag) return nullptr;
    auto& cookies = State().procCookies;
    size_t i = size_t(value & kProcCookieIndexMask);
    return i < cookies.size() ? cookies[i] : nullptr;
}

}  // namespace vt::user

using namespace vt::user;

BOOL WINAPI GetMessage(MSG FAR* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax) {
    VT_USER_ENTRY("GetMessage", FALSE);
    if (!lpmsg) return FALSE;
    if (hwnd && !FindWnd(hwnd)) return FALSE;
    NextMessage(*lpmsg, hwnd, uMsgFilterMin, uMsgFilterMax, true, true);
    return lpmsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessage(MSG FAR* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove) {
    VT_USER_ENTRY("PeekMessage", FALSE);
    if (!lpmsg) return FALSE;
    if (hwnd && !FindWnd(hwnd)) return FALSE;
    return NextMessage(*lpmsg, hwnd, uFilterFirst, uFilterLast, (fuRemove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

LONG WINAPI DispatchMessage(const MSG FAR* lpmsg) {
    VT_USER_ENTRY("DispatchMessage", 0);
    if (!lpmsg) return 0;
    return DispatchInternal(*lpmsg);
}

BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    VT_USER_ENTRY("PostMessage", FALSE);
    return PostMessageInternal(hwnd, uMsg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    VT_USER_ENTRY("SendMessage", 0);
    return SendMessageInternal(hwnd, uMsg, wParam, lParam);
}

void WINAPI PostQuitMessage(INT nExitCode) {
    auto& st = State();
    st.quit = true;
    st.quitCode = nExitCode;
}

DWORD WINAPI GetMessagePos(void) { return State().msgPos; }
LONG WINAPI GetMessageTime(void) { return State().msgTime; }

LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    VT_USER_ENTRY("CallWindowProc", 0);
    WNDPROC proc = wndprcPrev;
    if (uintptr_t(proc) <= 0xFFFFFFFFu) proc = LongToProc(LONG(uintptr_t(wndprcPrev)));
    if (!proc) return 0;
    return CallProc(hwnd, proc, uMsg, wParam, lParam);
}
