// The compositor's outputs: wl_output globals with one mode each, added and
// removed while it runs.
#include <algorithm>

#include "tests/session_lock/compositor/compositor.h"

namespace vt::lockcomp {
namespace {

void OutputRelease(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct wl_output_interface kOutputImpl = {OutputRelease};

void OnOutputResourceGone(wl_resource* resource) {
    auto* o = static_cast<Output*>(wl_resource_get_user_data(resource));
    // Null once RemoveOutput has run or when the bind came too late: no list holds this resource.
    if (!o) return;
    auto& rs = o->resources;
    rs.erase(std::remove(rs.begin(), rs.end(), resource), rs.end());
}

// Sent in full on bind and again on a mode change. Pixels become millimetres in whole numbers,
// multiplied before the division to keep precision: 1920 pixels give 1920 * 254 / 960 = 508 mm.
void SendOutputState(Output* o, wl_resource* r) {
    int version = wl_resource_get_version(r);
    // 96 dpi: the physical size in millimetres.
    wl_output_send_geometry(r, 0, 0, o->width * 254 / 960, o->height * 254 / 960, WL_OUTPUT_SUBPIXEL_UNKNOWN,
                            "Test", o->name.c_str(), WL_OUTPUT_TRANSFORM_NORMAL);
    // The refresh rate is in mHz, so 60000 is 60 Hz.
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, o->width, o->height, 60000);
    // A client must not be sent an event newer than the version it bound.
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(r, 1);
    if (version >= WL_OUTPUT_NAME_SINCE_VERSION) {
        wl_output_send_name(r, o->name.c_str());
        wl_output_send_description(r, ("Test output " + o->name).c_str());
    }
    // `done` closes the group and lets the client apply the values together, so it goes last.
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(r);
}

void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* o = static_cast<Output*>(data);
    wl_resource* r = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kOutputImpl, o, OnOutputResourceGone);
    LogLine("bind").Str("iface", "wl_output").Int("version", version).Str("output", o->name);
    // A global removed while a client binds it: the resource stays inert.
    if (std::find(S().outputs.begin(), S().outputs.end(), o) == S().outputs.end()) {
        // OutputOf then yields null for this resource, and its destructor has nothing to unlink.
        wl_resource_set_user_data(r, nullptr);
        return;
    }
    o->resources.push_back(r);
    SendOutputState(o, r);
}

}  // namespace

Output* AddOutput(const std::string& name, int width, int height) {
    auto* o = new Output;
    o->name = name;
    o->width = width;
    o->height = height;
    // The global keeps `o` as its bind data, so the record must outlive any bind that is still on
    // its way.
    o->global = wl_global_create(S().display, &wl_output_interface, 4, o, BindOutput);
    S().outputs.push_back(o);
    LogLine("output").Str("op", "add").Str("output", name).Int("width", width).Int("height", height);
    return o;
}

// Searches the current outputs only; a removed name is not found and may be added again.
Output* FindOutput(const std::string& name) {
    for (Output* o : S().outputs)
        if (o->name == name) return o;
    return nullptr;
}

// Null both for a null resource and for one whose output was removed; LockGetSurface turns the
// latter into an inert lock surface.
Output* OutputOf(wl_resource* outputResource) {
    return outputResource ? static_cast<Output*>(wl_resource_get_user_data(outputResource)) : nullptr;
}

bool SetOutputMode(const std::string& name, int width, int height) {
    Output* o = FindOutput(name);
    if (!o) return false;
    // The size is stored first because SendOutputState and ConfigureLockSurface both read it from
    // the record.
    o->width = width;
    o->height = height;
    LogLine("output").Str("op", "mode").Str("output", name).Int("width", width).Int("height", height);
    for (wl_resource* r : o->resources) SendOutputState(o, r);
    if (o->lockSurface) ConfigureLockSurface(o->lockSurface);
    return true;
}

// The global goes at once; the record lives on among the gone outputs
// because clients may still name it until they see the removal, and their
// resources then point at nothing.
bool RemoveOutput(const std::string& name) {
    Output* o = FindOutput(name);
    if (!o) return false;
    LogLine("output").Str("op", "remove").Str("output", name);
    // Unlinks the lock surface while the record still names it, so the lock no longer counts it.
    OutputGoneFromLock(o);
    // wl_global_remove withdraws the global but still accepts a bind that a client has already
    // sent; BindOutput handles that case.
    wl_global_remove(o->global);
    // Each resource loses its pointer before the list is cleared, as the list is the only way to
    // reach them from here.
    for (wl_resource* r : o->resources) wl_resource_set_user_data(r, nullptr);
    o->resources.clear();
    auto& os = S().outputs;
    os.erase(std::remove(os.begin(), os.end(), o), os.end());
    S().goneOutputs.push_back(o);
    return true;
}

void TearDownOutputs() {
    // Must wait until the display is gone: live resources and globals still point at these
    // records.
    for (auto* list : {&S().outputs, &S().goneOutputs}) {
        for (Output* o : *list) delete o;
        list->clear();
    }
}

}  // namespace vt::lockcomp
