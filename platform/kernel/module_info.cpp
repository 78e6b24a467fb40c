// What `vantrel --module-info` prints: the module definition as compiled.
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/trace.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"

namespace vt::kernel {

// Formats the current resource module's record as one newline-terminated text, or a single line
// saying so when there is none.
std::string ModuleInfoText() {
    const ResourceModule* m = CurrentResourceModule();
    if (!m) return "no module loaded\n";
    std::string out;
    // A null name or description leaves its label with nothing after it.
    out += "Name:        " + vt::text::Cp1252ToUtf8(m->moduleName ? m->moduleName : "") + "\n";
    out += "Description: " + vt::text::Cp1252ToUtf8(m->description ? m->description : "") + "\n";
    out += "Heap size:   " + std::to_string(m->heapSize) + "\n";
    out += "Stack size:  " + std::to_string(m->stackSize) + "\n";
    out += "Exports:\n";
    // Exports come out in table order, not sorted by ordinal; a count of zero leaves the heading
    // alone.
    for (size_t i = 0; i < m->exportCount; ++i)
        out += "  @" + std::to_string(m->exports[i].ordinal) + "  " + m->exports[i].name + "\n";
    return out;
}

}  // namespace vt::kernel
