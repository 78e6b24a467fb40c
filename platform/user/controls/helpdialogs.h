// The help window's dialogs: Search, which finds a topic by the help file's
// keywords (helpsearch.cpp), and History, which lists the topics seen, most
// recent first, to go back to one.
#pragma once

#include <string>
#include <vector>

#include "platform/user/controls/helpfile.h"
#include "platform/win16.h"

namespace vt::user {

// Runs the dialog over `owner` (disabled meanwhile) with `entries` in its
// list and `initial` selected; returns the index of the entry chosen with
// the default button, Enter or a double click, or -1 for Cancel, Escape or
// Close.
int PickHelpTopic(HWND owner, const char* caption, const char* label, const char* choose,
                  const std::vector<std::string>& entries, int initial);

// Search's keywords: the file's, or its topics' titles when it has none.
std::vector<help::Keyword> SearchKeywords(const help::HelpFile& file);
// Runs Search over `owner` (disabled meanwhile); returns the index of the
// topic chosen with Go To, or -1 for Cancel, Escape or Close.
int SearchHelpFile(HWND owner, const help::HelpFile& file);

}  // namespace vt::user
