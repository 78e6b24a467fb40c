// SIGTERM, SIGINT and SIGHUP as the end of an XScreenSaver-mode run: the
// handler records the signal and writes a byte to a pipe, so a host that
// sleeps in poll wakes at once (no periodic look at a flag).
#pragma once

namespace vt::host {

// Installs the handlers (no SA_RESTART) and makes the pipe.  Idempotent.
void InstallStopSignals();
// The signal that arrived, 0 while none has.
int StopSignal();
// The pipe's read end (non-blocking, close-on-exec), readable once a signal
// arrived; -1 before InstallStopSignals.
int StopSignalFd();

}  // namespace vt::host
