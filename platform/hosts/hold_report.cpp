#include "platform/hosts/hold_report.h"

#include <cstdlib>
#include <string>

#include "platform/base/exit_status.h"
#include "platform/base/host.h"
#include "platform/base/trace.h"
#include "platform/hosts/outputs.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resources.h"

namespace vt::host {
namespace {

// The program's own names for its profile values, from its string table:
// the file (string 80), the saver's section (prefix 94, a full stop, the
// saver's name 128) and the protection key (92).  The shared password's
// section and key are constants of the program's, as here.
std::string String(UINT id) { return std::string(kernel::StringResource(id)); }

std::string ReadValue(const std::string& section, const std::string& key) {
    return kernel::ReadProfileValue(String(80).c_str(), section.c_str(), key.c_str()).value_or("");
}

}  // namespace

bool SaverIsProtected() {
    // GetPrivateProfileInt's reading: the leading number, 0 when there is none.
    std::string flag = ReadValue(String(94) + "." + String(128), String(92));
    bool on = std::strtol(flag.c_str(), nullptr, 10) != 0;
    // The prompt shows only when a password is stored.  Its stored form is
    // wiped at once: only whether there is one matters here.
    std::string stored = ReadValue("ScreenSaver", "Password");
    bool any = !stored.empty();
    volatile char* p = stored.data();
    for (size_t i = 0; i < stored.size(); ++i) p[i] = 0;
    return on && any;
}

}  // namespace vt::host

namespace vt::host::x11 {

void HoldReport::Check(const Hold& hold) {
    if (hold.Held() != wasHeld_) {
        wasHeld_ = hold.Held();
        if (wasHeld_) {
            reported_ = false;
            trace::Emit("host-hold", {{"held", true}});
        }
    }
    if (!hold.GaveUp() || reported_) return;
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
