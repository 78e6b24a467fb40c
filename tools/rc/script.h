// The resource script parser: STRINGTABLE, DIALOG, BITMAP, ICON and
// user-defined types by file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/rc/lexer.h"
#include "tools/rc/model.h"

namespace vt::rc {

// Parses the script at `rcPath`; files it names are relative to its folder.
std::vector<Resource> CompileScript(const std::string& rcPath);

}  // namespace vt::rc
