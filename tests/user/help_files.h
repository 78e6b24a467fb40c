// Help files the help window's tests share.
#pragma once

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

}  // namespace vt::user::helptest
