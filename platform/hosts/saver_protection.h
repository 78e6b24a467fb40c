// Whether the saver will ask for a password before it closes, for the
// display hosts that must hold (or lock) the desktop's input when it does.
#pragma once

namespace vt::host {

// Protection on and a password stored: the program's own test, read from the
// same profile values after start-up.
bool SaverIsProtected();

}  // namespace vt::host
