// The registration of each control class, gathered by RegisterControlClasses.
#pragma once

#include "platform/win16.h"

namespace vt::user {

// Registers a global class of the platform with no background brush (the
// controls paint every pixel themselves).
void RegisterControlClass(LPCSTR name, WNDPROC proc, LPCSTR cursor);

void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterScrollBarClass();
void RegisterHelpClass();

}  // namespace vt::user
