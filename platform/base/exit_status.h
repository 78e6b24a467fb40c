// The process's exit statuses: the one list that the hosts, the README, the
// man page and --help are checked against.  The program's own statuses (0,
// 1 for a second instance, 255 for its -1 after a failure report) come from
// the task; the rest are the hosts'.
#pragma once

namespace vt {

enum ExitStatus : int {
    kExitOk = 0,
    kExitSecondInstance = 1,
    kExitUsage = 2,
    kExitScript = 3,
    kExitDisplayLost = 4,
    kExitNoHold = 5,
    kExitOutputFailed = 6,
    kExitUnlockedOtherwise = 7,
    kExitProfileUnreadable = 8,
    kExitFailureReport = 255,
};

struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;  // one line, for --help
};

// Every status, in order, with what it means.
inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kExitOk, "the saver or the setup dialog ended, or a stop signal or limit ended the run"},
    {kExitSecondInstance, "another instance runs"},
    {kExitUsage, "a bad option, no display to open, or an output path refused at start"},
    {kExitScript, "a bad script, or a script line that cannot be satisfied"},
    {kExitDisplayLost, "the connection to the display server was lost during the run"},
    {kExitNoHold, "a protected saver cannot hold (or lock) the desktop's input"},
    {kExitOutputFailed, "a --screenshot, --record or --trace file could not be written"},
    {kExitUnlockedOtherwise, "a protected saver ended without its password (its window taken away)"},
    {kExitProfileUnreadable, "the profile exists but cannot be read: the saver does not start unprotected"},
    {kExitFailureReport, "the program's -1 after a failure report"},
};

}  // namespace vt
