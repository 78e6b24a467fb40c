// The process's exit statuses: the one list that the hosts, the README, the
// man page and --help are checked against.  The program's own statuses (0,
// 1 for a second instance, 255 for its -1 after a failure report) come from
// the task; the rest are the hosts'.
#pragma once

namespace vt {

enum ExitStatus : int {
    kExitOk = 0,             // the saver or the setup dialog ended, or a stop signal or limit ended the run
    kExitSecondInstance = 1, // another instance runs (the program's own status)
    kExitUsage = 2,          // a bad option or no display to open
    kExitScript = 3,         // a bad script, or a script line that cannot be satisfied
    kExitDisplayLost = 4,    // the connection to the display server was lost during the run
    kExitNoHold = 5,         // a protected saver cannot hold (or lock) the desktop's input
    kExitOutputFailed = 6,   // a --screenshot, --record or --trace file cannot be written (at start or end)
    kExitUnlockedOtherwise = 7, // a protected saver ended without its password (its window taken away)
    kExitProfileUnreadable = 8, // the profile exists but cannot be read: the saver does not start unprotected
    kExitFailureReport = 255,   // the program's -1 after a failure report
};

}  // namespace vt
