// Fault injection: the Nth call (default the first) that the program makes of
// each named platform function returns its failure value.  Only the program's
// own calls count: each Win16 entry point asks here once, at its top, and the
// platform's internal use goes through the inner functions, which never ask.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::faults {

// "CALL[#N][,CALL[#N]...]"; a call may be named several times, with one N
// each.  False with a message for a malformed list or, with
// `onlyProgramCalls`, for a name that is not one of ProgramCalls().
bool Configure(std::string_view list, std::string* error = nullptr, bool onlyProgramCalls = false);
// The Win16 functions that the program calls and that can be made to fail.
bool IsProgramCall(std::string_view name);
std::vector<std::string_view> ProgramCalls();
void Reset();
// Counts one call of `call`; true when this is a call that must fail (and
// then a "fault" event is traced).  Without any rule, as in every normal
// run, it costs a test of one flag at each Win16 call.
namespace detail {
extern bool anyRules;
bool HitRule(std::string_view call);
}  // namespace detail
inline bool Hit(std::string_view call) { return detail::anyRules && detail::HitRule(call); }

// While a PlatformScope lives, Win16 calls are the platform's own (a system
// control's window procedure drawing itself) and are neither counted nor
// failed.  A ProgramScope inside it hands control back to the program (a
// control notifying the program's dialog procedure), whose calls count again.
class PlatformScope {
public:
    PlatformScope();
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;
};
class ProgramScope {
public:
    ProgramScope();
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    int saved_;
    unsigned savedTurn_;
};
bool InPlatformScope();

// Each ProgramScope is one turn of the program (its handling of one
// message); turns nest.  The innermost turn's number, 0 outside any.
unsigned CurrentProgramTurn();
// Called as each turn ends, so work held for a turn (profile writes) is
// finished before control goes back to the platform.  One hook.
void SetProgramTurnEndHook(void (*hook)());

}  // namespace vt::faults

// At the top of a Win16 entry point: `VT_FAULT("BitBlt", FALSE);`
#define VT_FAULT(name, failure)              \
    do {                                     \
        if (::vt::faults::Hit(name)) return failure; \
    } while (0)
