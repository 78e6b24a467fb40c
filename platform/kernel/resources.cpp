/*
 * Finds entries in the current module's resource table and hands them to programs as global memory
 * blocks or as string text. FindResource turns a type and name into an HRSRC, LoadResource copies
 * that entry into a new block and records its handle, and LockResource, UnlockResource and
 * FreeResource accept only recorded handles. StringResource and LoadString need no handle and read
 * the table directly. All lookups share one module pointer, so SetResourceModule must run before a
 * lookup can succeed.
 */
#include "platform/kernel/resources.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/base/faults.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/global_memory.h"

namespace vt::kernel {
namespace {

// Not owned: the module and its entries must outlive their use here. Setting another module
// changes what earlier HRSRC values mean, since they are only positions in the table.
const ResourceModule* g_module = nullptr;

// Handles that LoadResource gave, so FreeResource refuses other blocks.
std::set<HGLOBAL>& LoadedResources() {
    static std::set<HGLOBAL> loaded;
    return loaded;
}

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // The loop ends at the first NUL of either string, so this is true only when both end
    // together: "ICON" and "ICONS" differ.
    return *a == *b;
}

// A Win16 resource name: an integer (MAKEINTRESOURCE or "#nnn") or a string.
struct Name {
    uint16_t id = 0;
    const char* text = nullptr;
};

Name Parse(const char* n) {
    Name r;
    if (IS_INTRESOURCE(n)) {
        r.id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(n));
    } else if (n[0] == '#' && n[1] != '\0') {
        char* end = nullptr;
        unsigned long v = std::strtoul(n + 1, &end, 10);
        // The number must use up the whole string and lie in 1 to 65535: "#12" becomes id 12,
        // while "#12a", "#0" and "#70000" stay strings.
        if (*end == '\0' && v > 0 && v <= 0xFFFF) r.id = static_cast<uint16_t>(v);
        else r.text = n;
    } else {
        r.text = n;
    }
    return r;
}

bool Matches(const Name& want, uint16_t id, const char* text) {
    // A string matches only named entries and a number only numbered ones. Id 0 matches nothing,
    // because in the table it marks an entry that goes by name.
    if (want.text) return text != nullptr && EqualNoCase(want.text, text);
    return text == nullptr && id == want.id && id != 0;
}

// HRSRC h names entry h - 1 of the current module.
const ResourceEntry* EntryOf(HRSRC h) {
    // Handles start at 1 so that 0 can mean "not found"; with 3 entries, 1 to 3 are good.
    if (!g_module || h == 0 || h > g_module->entryCount) return nullptr;
    return &g_module->entries[h - 1];
}

bool GoodInstance(HINSTANCE h) { return h == ModuleInstance() && g_module != nullptr; }

HRSRC FindEntry(const char* type, const char* name) {
    if (!g_module || !type || !name) return 0;
    Name t = Parse(type), n = Parse(name);
    for (size_t i = 0; i < g_module->entryCount; ++i) {
        const ResourceEntry& e = g_module->entries[i];
        if (Matches(t, e.typeId, e.typeName) && Matches(n, e.nameId, e.name)) return static_cast<HRSRC>(i + 1);
    }
    return 0;
}

}  // namespace

void SetResourceModule(const ResourceModule* module) { g_module = module; }
const ResourceModule* CurrentResourceModule() { return g_module; }

const ResourceEntry* LookupResource(const char* type, const char* name) { return EntryOf(FindEntry(type, name)); }

std::string_view StringResource(UINT id) {
    // Strings lie 16 to a block and blocks count from 1: id 35 is in block (35 >> 4) + 1 = 3, at
    // position 35 & 15 = 3.
    const ResourceEntry* e = LookupResource(RT_STRING, MAKEINTRESOURCE((id >> 4) + 1));
    if (!e) return {};
    size_t at = 0;
    // Each string is a length byte and then its characters, so the ones before it must be stepped
    // over in turn; an empty one takes a single byte.
    for (UINT i = 0; i < (id & 15u); ++i) {
        if (at >= e->size) return {};
        at += 1 + e->data[at];
    }
    if (at >= e->size) return {};
    size_t len = e->data[at];
    if (at + 1 + len > e->size) return {};
    // The view points into the module's own data with no NUL promised after it, so callers must go
    // by its length.
    return std::string_view(reinterpret_cast<const char*>(e->data + at + 1), len);
}

}  // namespace vt::kernel

using vt::kernel::ResourceEntry;

HRSRC WINAPI FindResource(HINSTANCE hInst, LPCSTR lpszName, LPCSTR lpszType) {
    VT_FAULT("FindResource", 0);
    if (!vt::kernel::GoodInstance(hInst)) return 0;
    return vt::kernel::FindEntry(lpszType, lpszName);
}

HGLOBAL WINAPI LoadResource(HINSTANCE hInst, HRSRC hrsrc) {
    VT_FAULT("LoadResource", 0);
    if (!vt::kernel::GoodInstance(hInst)) return 0;
    const ResourceEntry* e = vt::kernel::EntryOf(hrsrc);
    if (!e) return 0;
    // Each call makes a separate copy with its own handle, so each load needs its own
    // FreeResource.
    HGLOBAL h = vt::kernel::AllocBlock(GMEM_MOVEABLE, e->size);
    if (!h) return 0;
    void* p = vt::kernel::LockBlock(h);
    if (e->size) std::memcpy(p, e->data, e->size);
    vt::kernel::UnlockBlock(h);
    vt::kernel::LoadedResources().insert(h);
    return h;
}

void FAR* WINAPI LockResource(HGLOBAL hglb) {
    VT_FAULT("LockResource", nullptr);
    if (!vt::kernel::LoadedResources().count(hglb)) return nullptr;
    return vt::kernel::LockBlock(hglb);
}

// FALSE once the resource is no longer locked, as GlobalUnlock reports it.
BOOL WINAPI UnlockResource(HGLOBAL hglb) {
    VT_FAULT("UnlockResource", FALSE);
    if (!vt::kernel::LoadedResources().count(hglb) || !vt::kernel::UnlockBlock(hglb)) return FALSE;
    return vt::kernel::BlockLockCount(hglb) != 0 ? TRUE : FALSE;
}

// 0 on success; TRUE for a handle that is no loaded resource or still locked.
BOOL WINAPI FreeResource(HGLOBAL hglb) {
    VT_FAULT("FreeResource", TRUE);
    auto& loaded = vt::kernel::LoadedResources();
    // The handle is forgotten only after the block is really freed; a refused free leaves it valid
    // for the other calls.
    if (!loaded.count(hglb) || !vt::kernel::FreeBlock(hglb)) return TRUE;
    loaded.erase(hglb);
    return FALSE;
}

DWORD WINAPI SizeofResource(HINSTANCE hInst, HRSRC hrsrc) {
    VT_FAULT("SizeofResource", 0);
    if (!vt::kernel::GoodInstance(hInst)) return 0;
    const ResourceEntry* e = vt::kernel::EntryOf(hrsrc);
    return e ? e->size : 0;
}

INT WINAPI LoadString(HINSTANCE hInst, UINT idResource, LPSTR lpszBuffer, INT cbBuffer) {
    VT_FAULT("LoadString", 0);
    if (!lpszBuffer || cbBuffer <= 0) return 0;
    // Done before the checks below, so a wrong instance or a missing string still leaves an empty
    // string in the buffer.
    lpszBuffer[0] = '\0';
    if (!vt::kernel::GoodInstance(hInst)) return 0;
    std::string_view s = vt::kernel::StringResource(idResource);
    // One byte is kept for the NUL: a buffer of 10 takes at most 9 characters, and a buffer of 1
    // only the NUL.
    size_t n = s.size() < static_cast<size_t>(cbBuffer - 1) ? s.size() : static_cast<size_t>(cbBuffer - 1);
    if (n) std::memcpy(lpszBuffer, s.data(), n);
    lpszBuffer[n] = '\0';
    return static_cast<INT>(n);
}
