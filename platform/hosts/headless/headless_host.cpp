#include "platform/hosts/headless/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/base/exit_status.h"
#include "platform/gdi/screen.h"
#include "platform/base/signals.h"
#include "platform/hosts/fps.h"
#include "platform/base/trace.h"
#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace vt::host {
namespace {

using Kind = ScriptCommand::Kind;

std::string Describe(const ScriptCommand& c) {
    return "script line " + std::to_string(c.line) + " (" + c.source + ")";
}

}  // namespace

HeadlessHost::HeadlessHost(const Options& options, Script script)
    : options_(options), script_(std::move(script)), epochBase_(std::time(nullptr)) {}

bool HeadlessHost::Start(std::string& error) {
    pointerX_ = gdi::ScreenWidth() / 2;
    pointerY_ = gdi::ScreenHeight() / 2;
    return outputs_.Start(options_.record, options_.screenshot, error);
}

int64_t HeadlessHost::EpochSeconds() { return epochBase_ + now_ / 1000; }

bool HeadlessHost::PopPending(InputEvent& ev) {
    if (pending_.empty()) return false;
    ev = pending_.front();
    pending_.pop_front();
    return true;
}

// Input that the script gives at one instant (consecutive input lines) is
// delivered as a real user's would be: the first event through Wait, the rest
// waiting in the queue when the program looks (Poll), so that what a handler
// does with queued input (the saver's flush after a refused prompt) is seen.
bool HeadlessHost::Poll(InputEvent& ev) { return TakeEndSessionEvent(ev) || PopPending(ev); }

void HeadlessHost::Present() {
    gdi::Region damage = gdi::TakeScreenDamage();
    FpsOverlayScope overlay(now_, damage);
    if (!damage.Empty()) outputs_.Record(now_, damage);
}

bool HeadlessHost::Wait(uint32_t deadline, InputEvent& ev) {
    // The Nth tick's frame has been drawn and presented by now.
    if (options_.frames && ticks_ >= *options_.frames) Stop("--frames");
    if (TakeEndSessionEvent(ev) || PopPending(ev)) return true;
    for (;;) {
        // The virtual clock never sleeps, so a stop signal is looked at on
        // every step of it.
        if (TakeEndSessionEvent(ev)) return true;
        Step step = RunScript();
        if (PopPending(ev)) return true;
        // An action changed the program's state (a box answered, a file
        // written): let it run before the next line is looked at.
        if (step == Step::Acted) return false;
        if (step == Step::Done && user::IsMessageBoxUp()) {
            user::CloseMessageBoxWithDefault();
            return false;
        }
        if (deadline <= now_) return false;
        uint32_t next = deadline;
        bool scriptWait = step == Step::Blocked && script_.commands[line_].kind == Kind::Wait;
        if (scriptWait) next = std::min(next, waitUntil_);
        if (next >= options_.untilMs) {
            now_ = std::max(now_, options_.untilMs);
            Stop("--until");
        }
        now_ = next;
        if (now_ >= deadline) return false;
    }
}

namespace {
bool IsInput(ScriptCommand::Kind k) {
    using K = ScriptCommand::Kind;
    return k == K::Key || k == K::KeyDown || k == K::KeyUp || k == K::Type || k == K::Move ||
           k == K::Click || k == K::Down || k == K::Up;
}
}  // namespace

HeadlessHost::Step HeadlessHost::RunScript() {
    while (ScriptLeft()) {
        const ScriptCommand& c = script_.commands[line_];
        if (!lineStarted_) {
            lineStarted_ = true;
            waitUntil_ = c.n > UINT32_MAX - now_ ? UINT32_MAX : now_ + c.n;
            framesTarget_ = c.n > UINT32_MAX - ticks_ ? UINT32_MAX : ticks_ + c.n;
        }
        bool action = false;
        switch (c.kind) {
            case Kind::Wait:
                if (now_ < waitUntil_) return Step::Blocked;
                break;
            case Kind::Frames:
                if (ticks_ < framesTarget_) return Step::Blocked;
                break;
            case Kind::Window:
                if (!user::HasTopLevelWindow(c.text)) return Step::Blocked;
                break;
            default:
                action = true;
                if (!RunAction(c)) return Step::Blocked;
        }
        ++line_;
        lineStarted_ = false;
        // Consecutive input lines happen at the same instant; other actions
        // (an answer, a screenshot) let the program run first.
        if (action && !(IsInput(c.kind) && ScriptLeft() && IsInput(script_.commands[line_].kind)))
            return Step::Acted;
    }
    return Step::Done;
}

bool HeadlessHost::RunAction(const ScriptCommand& c) {
    switch (c.kind) {
        case Kind::Key:
            PushKey(c.chord);
            break;
        case Kind::KeyDown:
            PushKeyEvent(InputEvent::Type::KeyDown, c.chord.vk);
            break;
        case Kind::KeyUp:
            PushKeyEvent(InputEvent::Type::KeyUp, c.chord.vk);
            break;
        case Kind::Type:
            for (char ch : c.text) {
                if (auto chord = KeyForChar(ch)) {
                    PushKey(*chord);
                } else {
                    InputEvent ev;
                    ev.type = InputEvent::Type::Char;
                    ev.ch = static_cast<uint8_t>(ch);
                    pending_.push_back(ev);
                }
            }
            break;
        case Kind::Move:
            MovePointer(c.x, c.y);
            break;
        case Kind::Click:
            if (c.hasPos) MovePointer(c.x, c.y);
            PushMouse(InputEvent::Type::ButtonDown, c.button);
            PushMouse(InputEvent::Type::ButtonUp, c.button);
            break;
        case Kind::Down:
            PushMouse(InputEvent::Type::ButtonDown, c.button);
            break;
        case Kind::Up:
            PushMouse(InputEvent::Type::ButtonUp, c.button);
            break;
        case Kind::Answer:
            if (!user::IsMessageBoxUp()) FailLine(c, "no message box is up");
            if (!user::AnswerMessageBox(static_cast<int>(c.n)))
                FailLine(c, "the message box has no such button");
            break;
        case Kind::Close: {
            InputEvent ev;
            ev.type = InputEvent::Type::Close;
            pending_.push_back(ev);
            break;
        }
        case Kind::Screenshot:
            if (!gdi::WriteScreenPng(c.text))
                FailLine(c, "cannot write '" + c.text + "': " + std::strerror(errno));
            break;
        case Kind::Signal:
            // The same path as a signal from outside: the handler, the pipe,
            // and the end of the session at the next wait.
            std::raise(static_cast<int>(c.n));
            break;
        default:
            break;
    }
    return true;
}

void HeadlessHost::PushKeyEvent(InputEvent::Type type, uint16_t vk) {
    InputEvent ev;
    ev.type = type;
    ev.vk = vk;
    pending_.push_back(ev);
}

void HeadlessHost::PushKey(const KeyChord& chord) {
    using T = InputEvent::Type;
    if (chord.control) PushKeyEvent(T::KeyDown, VK_CONTROL);
    if (chord.alt) PushKeyEvent(T::KeyDown, VK_MENU);
    if (chord.shift) PushKeyEvent(T::KeyDown, VK_SHIFT);
    PushKeyEvent(T::KeyDown, chord.vk);
    PushKeyEvent(T::KeyUp, chord.vk);
    if (chord.shift) PushKeyEvent(T::KeyUp, VK_SHIFT);
    if (chord.alt) PushKeyEvent(T::KeyUp, VK_MENU);
    if (chord.control) PushKeyEvent(T::KeyUp, VK_CONTROL);
}

void HeadlessHost::PushMouse(InputEvent::Type type, int button) {
    pending_.push_back(MouseEvent(type, button, pointerX_, pointerY_));
}

void HeadlessHost::MovePointer(int x, int y) {
    // The pointer never leaves the screen.
    pointerX_ = std::clamp(x, 0, std::max(0, gdi::ScreenWidth() - 1));
    pointerY_ = std::clamp(y, 0, std::max(0, gdi::ScreenHeight() - 1));
    InputEvent ev;
    ev.type = InputEvent::Type::MouseMove;
    ev.x = static_cast<int16_t>(pointerX_);
    ev.y = static_cast<int16_t>(pointerY_);
    pending_.push_back(ev);
}

void HeadlessHost::Stop(const char* why) {
    if (ScriptLeft()) {
        FailLine(script_.commands[line_], "not satisfied when the run stopped at " +
                                              std::to_string(now_) + " ms (" + why + ")");
    }
    trace::Emit("host-stop");
    ExitProcess(kExitOk);
}

void HeadlessHost::FailLine(const ScriptCommand& c, const std::string& why) {
    failed_ = true;
    ReportError(Describe(c) + ": " + why);
    ExitProcess(kExitScript);
}

void HeadlessHost::OnExit(int status) {
    // The last present, with the final screenshot taken while the overlay
    // of --fps still shows, as the user would see it.
    bool outputsOk;
    {
        gdi::Region damage = gdi::TakeScreenDamage();
        FpsOverlayScope overlay(now_, damage);
        if (!damage.Empty()) outputs_.Record(now_, damage);
        outputsOk = outputs_.Finish(now_);
    }
    if (!outputsOk && status == kExitOk && !failed_) {
        trace::Emit("exit", {{"status", kExitOutputFailed}});
        trace::Close();
        ExitProcess(kExitOutputFailed);  // already exiting: only the status changes
    }
    // Lines that only let time pass are satisfied by the program's end: a
    // script may give a closing saver a few frames without failing the run.
    while (ScriptLeft() && (script_.commands[line_].kind == ScriptCommand::Kind::Wait ||
                            script_.commands[line_].kind == ScriptCommand::Kind::Frames))
        ++line_;
    // A stop signal ends the session whatever the script still waits for.
    if (failed_ || !ScriptLeft() || signals::Pending()) return;
    // The program ended while the script still had lines to run.
    failed_ = true;
    ReportError(Describe(script_.commands[line_]) + ": not run, the program ended with status " +
                std::to_string(static_cast<int16_t>(status)));
    trace::Emit("exit", {{"status", kExitScript}});
    trace::Close();
    ExitProcess(kExitScript);  // already exiting: only the status changes
}

}  // namespace vt::host
