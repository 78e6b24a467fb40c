// The help window's two small modal dialogs: Search, which lists the help
// file's topic titles to pick one, and History, which lists the topics seen,
// most recent first, to go back to one.
#pragma once

#include <string>
#include <vector>

#include "platform/win16.h"

namespace vt::user {

// Runs the dialog over `owner` (disabled meanwhile) with `entries` in its
// list and `initial` selected; returns the index of the entry chosen with
// the default button, Enter or a double click, or -1 for Cancel, Escape or
// Close.
int PickHelpTopic(HWND owner, const char* caption, const char* label, const char* choose,
                  const std::vector<std::string>& entries, int initial);

}  // namespace vt::user
