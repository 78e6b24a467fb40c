// Help files the help window's tests share.
#pragma once

#include <string>

namespace vt::user::helptest {

// Three topics, the first with a link to each of the others.
inline constexpr char kTwoLinks[] =
    "@topic 1 Two Links\n"
    "Go to {the second|2} or {the third topic|3}.\n"
    "\n"
    "@topic 2 Second\n"
    "Two.\n"
    "\n"
    "@topic 3 Third\n"
    "Three.\n";

// One topic of forty numbered paragraphs, far taller than a small window.
inline const std::string kLongTopic = [] {
    std::string s = "@topic 1 Long\n";
    for (int i = 1; i <= 40; ++i) s += "Paragraph " + std::to_string(i) + ".\n\n";
    return s;
}();

}  // namespace vt::user::helptest
