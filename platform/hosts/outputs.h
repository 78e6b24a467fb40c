// What both hosts write at the end of a run or along it: the recording of
// every presented change (--record) and the final screenshot (--screenshot).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/region.h"
#include "platform/hosts/gif.h"

namespace vt::host {

class RunOutputs {
public:
    // Opens the recording when one is asked for, and refuses a screenshot
    // path that can never be written (a directory); false with a message.
    bool Start(const std::string& recordPath, const std::string& screenshotPath,
               std::string& error);
    // The screen changed in `damage` at `ms`: the recording takes it.
    void Record(uint32_t ms, const gdi::Region& damage);
    // The end of the run: the last frame and the screenshot.  False (with a
    // message printed) when a file could not be written.
    bool Finish(uint32_t ms);

private:
    std::unique_ptr<GifRecorder> recorder_;
    std::string screenshot_;
    std::vector<uint32_t> buffer_;
    bool finished_ = false;
};

// Prints "vantrel: <message>" on one line of stderr.
void ReportError(const std::string& message);

}  // namespace vt::host
