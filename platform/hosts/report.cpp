// ReportError on its own, so that a host without the run's outputs (the
// web page) links it without the recording and screenshot code.
#include <cstdio>

#include "platform/hosts/outputs.h"

namespace vt::host {

void ReportError(const std::string& message) {
    std::fprintf(stderr, "vantrel: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace vt::host
