// The headless host: a virtual screen and a virtual clock.  Time moves only
// when the program waits with nothing due; it then jumps to the next timer or
// scripted event, so a run is deterministic and as fast as the CPU allows.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/script.h"

namespace vt::host {

class HeadlessHost : public Host {
public:
    HeadlessHost(const Options& options, Script script);

    // The pointer at the screen's centre, the recording.
    bool Start(std::string& error) override;

    uint32_t Now() override { return now_; }
    int64_t EpochSeconds() override;
    bool Wait(uint32_t deadline, InputEvent& ev) override;
    bool Poll(InputEvent& ev) override;
    void Present() override;
    void OnFrameTick() override { ++ticks_; }
    void OnExit(int status) override;

private:
    enum class Step { Blocked, Acted, Done };

    bool PopPending(InputEvent& ev);
    // Runs script lines from the current one while their conditions hold.
    Step RunScript();
    bool RunAction(const ScriptCommand& c);
    void PushKey(const KeyChord& chord);
    void PushKeyEvent(InputEvent::Type type, uint16_t vk);
    void PushMouse(InputEvent::Type type, int button);
    void MovePointer(int x, int y);
    bool ScriptLeft() const { return line_ < script_.commands.size(); }
    // Ends the run when --frames or --until says so (status 0 and
    // "host-stop", or 3 when the script still waits).
    [[noreturn]] void Stop(const char* why);
    [[noreturn]] void FailLine(const ScriptCommand& c, const std::string& why);

    const Options& options_;
    Script script_;
    size_t line_ = 0;
    bool lineStarted_ = false;
    uint32_t waitUntil_ = 0;
    uint32_t framesTarget_ = 0;
    uint32_t now_ = 0;
    uint32_t ticks_ = 0;
    int64_t epochBase_ = 0;
    int pointerX_ = 0, pointerY_ = 0;
    std::deque<InputEvent> pending_;
    RunOutputs outputs_;
    bool failed_ = false;
};

}  // namespace vt::host
