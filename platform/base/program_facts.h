// The few things the platform must know of the program it runs, named in
// one place.  The host's entry (main) fills them in from the program's own
// constants; the layers below read them here and know nothing else of it.
#pragma once

#include <string>

namespace vt::host {

struct ProgramFacts {
    // The timer of a top-level window of the program whose ticks are the
    // program's frames: what --frames counts.  0: none.
    unsigned frameTimerId = 0;
    // The profile value that the trace shows only as stars (the shared
    // password); empty: none.
    std::string secretSection, secretKey;
};

ProgramFacts& TheProgramFacts();

}  // namespace vt::host
