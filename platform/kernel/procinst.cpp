// Procedure instances.  Without segments a procedure needs no thunk: the
// instance is the procedure itself, for the module's own instance only.
#include "platform/base/faults.h"
#include "platform/kernel/diag.h"
#include "platform/win16.h"

FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hInst) {
    VT_FAULT("MakeProcInstance", nullptr);
    if (!lpProc || hInst != vt::kernel::ModuleInstance()) return nullptr;
    return lpProc;
}

void WINAPI FreeProcInstance(FARPROC lpProc) {
    VT_FAULT("FreeProcInstance", );
    (void)lpProc;
}
