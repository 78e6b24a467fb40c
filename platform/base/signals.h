// The system's end of the session: SIGTERM, SIGINT and SIGHUP.  A handler
// records the first signal's number and writes a byte into a self-pipe, so a
// host's wait can poll the pipe beside its other descriptors (or be woken by
// the watcher below), and the run ends through the program's end of session
// rather than by the signal's default action.
#pragma once

#include <cstdint>

namespace vt::signals {

// Installs the handlers and the watcher thread; called first thing in main.
// False (with errno) when the pipe or a handler cannot be set up.
bool Install();

// The pipe's read end: readable for ever once a signal has arrived (nothing
// reads it), so a host may poll it with its own descriptors; -1 before Install.
int Fd();

// The first stop signal's number, or 0 while none has arrived.
int Pending();

// The pending signal's number the first time it is asked for, 0 before and
// after: a host hands the end of the session to USER once.
int TakeEndSession();

// The run's end is decided once: by ExitProcess on the main thread, or by the
// watcher when the main thread has not ended the run kGraceMs after a signal
// (it is blocked outside any wait: a slow read at start-up, a program that
// never returns to its queue).  True to the one caller that takes it.
bool ClaimEnd();
constexpr uint32_t kGraceMs = 2000;

// Core files off for the whole run (the password may be typed at any moment
// and would be in one): RLIMIT_CORE 0 and not dumpable.
void DisableCoreDumps();

}  // namespace vt::signals
