// The help window's Search dialog, which finds a topic by the help file's
// keywords (helpsearch.cpp), and its History window, which lists the topics
// seen, most recent first, to go back to one (helphistory.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user/controls/helpfile.h"
#include "platform/win16.h"

namespace vt::user {

// Search's keywords: the file's, or its topics' titles when it has none.
std::vector<help::Keyword> SearchKeywords(const help::HelpFile& file);
// Runs Search over `owner` (disabled meanwhile); returns the index of the
// topic chosen with Go To, or -1 for Cancel, Escape or Close.
int SearchHelpFile(HWND owner, const help::HelpFile& file);

void RegisterHelpHistoryClass();
// Opens History beside `help` (owned by it) with `titles`, the second
// selected, or brings it up with them; `go(i)` is called with the index of
// the entry chosen by Enter or a double click.
void ShowHistoryWindow(HWND help, std::vector<std::string> titles, std::function<void(int)> go);
// The list again, the top entry selected, when History is up.
void UpdateHistoryWindow(std::vector<std::string> titles);
// History's window, or 0 when it is not up.
HWND HistoryWindow();

}  // namespace vt::user
