// The host's command line: host options first, then the Win16 command line.
#pragma once

#include <string>
#include <vector>

#include "platform/host/options.h"

namespace vt::host {

struct ParsedCommandLine {
    enum class Action { Run, Help, ModuleInfo, Error };
    Action action = Action::Run;
    std::string error;  // one line naming the option (Action::Error)
    bool faultsFromEnvironment = false;  // options.faults is $VANTREL_FAULTS
};

// Fills `options` from argv[1..]: every argument that starts with "--" up to
// the first one that does not (or up to "--") is a host option; the rest,
// joined by single blanks, is the Win16 command line.  `faultsEnv` is
// $VANTREL_FAULTS (or null), used when --fail is not given.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, Options& options,
                                   const char* faultsEnv);

// The usage text for --help.
const char* UsageText();

}  // namespace vt::host
