/*
 * Turns the hold's state, polled on each call, into one-time reports. Gaining the hold is traced
 * once, and a give-up is traced and reported once until the hold is gained again. What follows a
 * give-up depends on SaverIsProtected().
 */
#include "platform/hosts/hold_report.h"

#include <string>

#include "platform/base/exit_status.h"
#include "platform/base/host.h"
#include "platform/base/trace.h"
#include "platform/hosts/outputs.h"
#include "platform/hosts/saver_protection.h"

namespace vt::host::x11 {

void HoldReport::Check(const Hold& hold) {
    if (hold.Held() != wasHeld_) {
        wasHeld_ = hold.Held();
        if (wasHeld_) {
            // Arms the report anew, so that a later loss that also gives up is told again.
            reported_ = false;
            trace::Emit("host-hold", {{"held", true}});
        }
    }
    if (!hold.GaveUp() || reported_) return;
    // GaveUp() may stay true over many calls while the retries go on; this keeps them quiet.
    reported_ = true;
    trace::Emit("host-hold", {{"held", false}, {"why", hold.Why()}});
    if (SaverIsProtected()) {
        // A saver that looks locked must be: it ends rather than pretend.
        ReportError("cannot hold the keyboard and the pointer (" + hold.Why() +
                    "): the password would not protect this desktop; the saver ends");
        trace::Emit("host-stop", {{"reason", "input not held"}});
        ExitProcess(kExitNoHold);
    }
    ReportError("cannot hold the keyboard and the pointer (" + hold.Why() +
                "); the saver runs on without them and keeps trying");
}

}  // namespace vt::host::x11
