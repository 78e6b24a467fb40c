// What the saver does about its hold on the desktop's input: each change is
// traced (`host-hold`), and when the hold gives up a protected saver ends
// (it must not look locked when it is not) while an unprotected one says so
// once and runs on.  Shared by the X11 host and the SDL host on X11.
#pragma once

#include "platform/hosts/hold.h"

namespace vt::host::x11 {

class HoldReport {
public:
    // After the hold's deadline work: may end the process.
    void Check(const Hold& hold);

private:
    bool wasHeld_ = false, reported_ = false;
};

}  // namespace vt::host::x11

namespace vt::host {

// Whether the saver will ask for a password before it closes: protection on
// and a password stored, the program's own test, read from the same profile
// values after start-up.
bool SaverIsProtected();

}  // namespace vt::host
