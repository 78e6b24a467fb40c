/*
 * Holds the process's one set of program facts, initially defaults.
 */
#include "platform/base/program_facts.h"

namespace vt::host {

ProgramFacts& TheProgramFacts() {
    static ProgramFacts facts;
    return facts;
}

}  // namespace vt::host
