// The compiled resource directory of one module, as tools/rc emits it: every
// resource in Windows' own binary form (packed DIBs, Win16 dialog templates,
// string-table blocks of 16 counted strings, icon directories), and the module
// definition (name, description, exports, heap and stack).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::kernel {

struct ResourceEntry {
    uint16_t typeId;       // RT_* number, or 0 when typeName names the type
    const char* typeName;  // upper case, or nullptr
    uint16_t nameId;       // integer id, or 0 when name names the resource
    const char* name;      // upper case, or nullptr
    const uint8_t* data;
    uint32_t size;
};

struct ModuleExport {
    const char* name;
    uint16_t ordinal;
};

struct ResourceModule {
    const char* moduleName;   // "Vantrel"
    const char* description;  // "SCRNSAVE : Vantrel"
    const ModuleExport* exports;
    size_t exportCount;
    uint16_t heapSize;
    uint16_t stackSize;
    const ResourceEntry* entries;
    size_t entryCount;
};

// The module whose resources hInst names; the host sets it before WinMain,
// tests set their own.
void SetResourceModule(const ResourceModule* module);
const ResourceModule* CurrentResourceModule();

// Finds a resource by type and name without counting as a program call
// (for the platform's own use: LoadIcon, LoadBitmap, DialogBox, WinHelp).
// `type` and `name` are Win16 resource names (MAKEINTRESOURCE or strings).
const ResourceEntry* LookupResource(const char* type, const char* name);

}  // namespace vt::kernel
