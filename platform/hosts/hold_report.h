// What the saver does about its hold on the desktop's input: each change is
// traced (`host-hold`), and when the hold gives up a protected saver ends
// (it must not look locked when it is not) while an unprotected one says so
// once and runs on.
#pragma once

#include "platform/hosts/hold.h"
#include "platform/hosts/saver_protection.h"

namespace vt::host::x11 {

class HoldReport {
public:
    // After the hold's deadline work: may end the process.
    void Check(const Hold& hold);

private:
    bool wasHeld_ = false, reported_ = false;
};

}  // namespace vt::host::x11
