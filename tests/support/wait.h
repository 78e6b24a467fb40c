// Waiting for something a test started elsewhere (a process, a server, a
// file) to happen.
#pragma once

#include <functional>

namespace vt::test {

// Polls `ready` every `everyMs` until it holds or `seconds` pass; whether it
// held.  A guard against a hang, not a timing check.
bool WaitFor(const std::function<bool()>& ready, double seconds = 20, int everyMs = 20);

}  // namespace vt::test
