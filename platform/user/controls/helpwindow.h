// The help window: a top-level window showing one topic of a parsed help file,
// with "Contents" and "Back" buttons above a white page.
#pragma once

#include <string>

#include "platform/user/controls/helpfile.h"
#include "platform/win16.h"

namespace vt::user {

// Shows topic `context` of `file` (or its contents when `index`, or when no
// topic has that number: then with an error line), opening the window if
// needed.  `name` is the file name as the program gave it.
bool ShowHelp(const std::string& name, help::HelpFile file, bool index, uint32_t context);
// The name of the file the help window shows, or "" when none is open.
std::string HelpFileShown();

}  // namespace vt::user
