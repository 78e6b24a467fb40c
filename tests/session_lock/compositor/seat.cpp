// The seat: a keyboard with an xkb keymap (us), a pointer, and the keys and
// pointer moves the control input asks for, sent to the focused surface.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/session_lock/compositor/compositor.h"

namespace vt::lockcomp {
namespace {

// ---- module state: the keymap, its state, and the bound devices ----
xkb_context* gXkb = nullptr;
xkb_keymap* gKeymap = nullptr;
xkb_state* gXkbState = nullptr;
int gKeymapFd = -1;
uint32_t gKeymapSize = 0;
std::vector<wl_resource*> gKeyboards, gPointers;
// SendKey compares with this to see whether the modifiers changed, and SendModifiers sends it as
// it stands.
uint32_t gMods[4] = {};  // depressed, latched, locked, group as last sent

void DropResource(std::vector<wl_resource*>& list, wl_resource* r) {
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
}

// A client knows only its own objects, so an event that names a surface may go only to devices of
// the client that owns it.
bool SameClient(wl_resource* a, wl_resource* b) { return wl_resource_get_client(a) == wl_resource_get_client(b); }

void SendModifiers(wl_resource* kb) {
    wl_keyboard_send_modifiers(kb, NextSerial(), gMods[0], gMods[1], gMods[2], gMods[3]);
}

// The key array is empty, so no key is reported as held when the focus arrives. The modifiers
// follow the enter, as the protocol asks.
void SendEnter(wl_resource* kb, Surface* s) {
    wl_array keys;
    wl_array_init(&keys);
    wl_keyboard_send_enter(kb, NextSerial(), s->resource, &keys);
    wl_array_release(&keys);
    SendModifiers(kb);
}

// ---- wl_keyboard, wl_pointer, wl_touch ----
void ResourceRelease(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
const struct wl_keyboard_interface kKeyboardImpl = {ResourceRelease};
const struct wl_touch_interface kTouchImpl = {ResourceRelease};
// The cursor is ignored, as nothing is drawn.
void PointerSetCursor(wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}
const struct wl_pointer_interface kPointerImpl = {PointerSetCursor, ResourceRelease};

void OnKeyboardGone(wl_resource* r) { DropResource(gKeyboards, r); }
void OnPointerGone(wl_resource* r) { DropResource(gPointers, r); }

void GetKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
    wl_resource* kb = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    if (!kb) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(kb, &kKeyboardImpl, nullptr, OnKeyboardGone);
    gKeyboards.push_back(kb);
    // The keymap comes before any enter or key, since the client needs it to read key codes. All
    // keyboards share the one descriptor; libwayland duplicates it for sending.
    wl_keyboard_send_keymap(kb, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, gKeymapFd, gKeymapSize);
    // Held keys repeat 25 times a second after 600 ms; the repeating itself is the client's work.
    if (wl_resource_get_version(kb) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
        wl_keyboard_send_repeat_info(kb, 25, 600);
    LogLine("keyboard").Str("op", "get");
    Surface* f = S().keyboardFocus;
    // A keyboard made after its client got the focus missed the enter, so it is sent now.
    if (f && SameClient(kb, f->resource)) SendEnter(kb, f);
}

void GetPointer(wl_client* client, wl_resource* seat, uint32_t id) {
    wl_resource* p = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
    if (!p) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(p, &kPointerImpl, nullptr, OnPointerGone);
    gPointers.push_back(p);
    LogLine("pointer").Str("op", "get");
    // As with the keyboard, a pointer made late still learns that it is over the focused surface,
    // and where.
    Surface* f = S().pointerFocus;
    if (f && SameClient(p, f->resource))
        wl_pointer_send_enter(p, NextSerial(), f->resource, wl_fixed_from_double(S().pointerX),
                              wl_fixed_from_double(S().pointerY));
}

// The seat does not announce touch, but the request still needs an object for its id; no events
// are sent to it.
void GetTouch(wl_client* client, wl_resource* seat, uint32_t id) {
    wl_resource* t = wl_resource_create(client, &wl_touch_interface, wl_resource_get_version(seat), id);
    if (!t) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(t, &kTouchImpl, nullptr, nullptr);
}

const struct wl_seat_interface kSeatImpl = {GetPointer, GetKeyboard, GetTouch, ResourceRelease};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(r, &kSeatImpl, nullptr, nullptr);
    LogLine("bind").Str("iface", "wl_seat").Int("version", version);
    wl_seat_send_capabilities(r, WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD);
    if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(r, "seat0");
}

// From the version that has `frame`, a client may hold pointer events back until one closes the
// group.
void PointerFrame(wl_resource* p) {
    if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
}

// ---- keys ----
// The evdev code and shift level that give a keysym, level 0 first.
bool FindKey(xkb_keysym_t sym, uint32_t* code, bool* shifted) {
    // The level is the outer loop, so a key that gives the symbol without Shift wins over one that
    // needs it, wherever it lies in the keymap. `a` gives code 30 unshifted and `A` gives the same
    // code with Shift. xkb keycodes lie 8 above evdev codes: 38 becomes 30.
    for (int level = 0; level < 2; ++level)
        for (xkb_keycode_t kc = xkb_keymap_min_keycode(gKeymap); kc <= xkb_keymap_max_keycode(gKeymap); ++kc) {
            // The symbols belong to the keymap and are not freed here.
            const xkb_keysym_t* syms = nullptr;
            int n = xkb_keymap_key_get_syms_by_level(gKeymap, kc, 0, static_cast<xkb_level_index_t>(level), &syms);
            for (int i = 0; i < n; ++i)
                if (syms[i] == sym) {
                    *code = kc - 8;
                    *shifted = level == 1;
                    return true;
                }
        }
    return false;
}

void SendKey(uint32_t code, bool pressed, const std::string& name) {
    // The state follows the key even when no surface has the focus, so a press and its release
    // stay balanced.
    xkb_state_update_key(gXkbState, code + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    uint32_t mods[4] = {
        xkb_state_serialize_mods(gXkbState, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(gXkbState, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(gXkbState, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(gXkbState, XKB_STATE_LAYOUT_EFFECTIVE),
    };
    bool modsChanged = std::memcmp(mods, gMods, sizeof mods) != 0;
    // Stored before the loop, because SendModifiers sends gMods.
    std::memcpy(gMods, mods, sizeof mods);
    Surface* f = S().keyboardFocus;
    int delivered = 0;
    for (wl_resource* kb : gKeyboards) {
        if (!f || !SameClient(kb, f->resource)) continue;
        // The key goes before the modifiers it changes, so the client reads the key with the
        // modifiers that held before it.
        wl_keyboard_send_key(kb, NextSerial(), NowMs(), code,
                             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (modsChanged) SendModifiers(kb);
        ++delivered;
    }
    // Logged even when no keyboard got the key: `keyboards` is then 0.
    LogLine("key")
        .Str("key", name)
        .Int("code", code)
        .Str("state", pressed ? "pressed" : "released")
        .Int("surface", f ? f->id : 0)
        .Int("keyboards", delivered);
}

bool TapSym(xkb_keysym_t sym, const std::vector<uint32_t>& heldMods, const std::string& name) {
    uint32_t code = 0;
    bool shifted = false;
    // Every lookup comes before the first event, so a false result means that nothing was sent and
    // no modifier is left held.
    if (!FindKey(sym, &code, &shifted)) return false;
    uint32_t shiftCode = 0;
    bool unused = false;
    if (shifted && !FindKey(XKB_KEY_Shift_L, &shiftCode, &unused)) return false;
    // Presses nest and releases run backwards. `A` gives four events: Shift down, key down, key
    // up, Shift up; held modifiers go around all of them.
    for (uint32_t m : heldMods) SendKey(m, true, "modifier");
    if (shifted) SendKey(shiftCode, true, "Shift_L");
    SendKey(code, true, name);
    SendKey(code, false, name);
    if (shifted) SendKey(shiftCode, false, "Shift_L");
    for (auto it = heldMods.rbegin(); it != heldMods.rend(); ++it) SendKey(*it, false, "modifier");
    return true;
}

xkb_keysym_t SymFromName(const std::string& name) {
    static const std::pair<const char*, const char*> kAliases[] = {
        {"Enter", "Return"}, {"Backspace", "BackSpace"}, {"Esc", "Escape"}, {"Space", "space"},
        {"Shift", "Shift_L"}, {"Ctrl", "Control_L"}, {"Alt", "Alt_L"},
    };
    std::string n = name;
    // Aliases match by exact case; other spellings are left to the lookup below.
    for (const auto& [alias, real] : kAliases)
        if (n == alias) n = real;
    xkb_keysym_t sym = xkb_keysym_from_name(n.c_str(), XKB_KEYSYM_NO_FLAGS);
    // The exact lookup has to come first, because `a` and `A` are different symbols. Ignoring case
    // is only a fallback, which lets `escape` find Escape.
    if (sym == XKB_KEY_NoSymbol) sym = xkb_keysym_from_name(n.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    return sym;
}

}  // namespace

// Must succeed before keys are sent or a keyboard is bound: FindKey and SendKey use the keymap and
// its state, and GetKeyboard sends the descriptor.
bool LoadKeymap() {
    gXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!gXkb) return false;
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    gKeymap = xkb_keymap_new_from_names(gXkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!gKeymap) return false;
    gXkbState = xkb_state_new(gKeymap);
    char* text = xkb_keymap_get_as_string(gKeymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return false;
    // The size includes the closing NUL, which this keymap format has as part of the text.
    gKeymapSize = static_cast<uint32_t>(std::strlen(text) + 1);
    // Sealing has to be allowed at creation, or F_ADD_SEALS below would fail.
    gKeymapFd = memfd_create("vt-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    bool ok = gKeymapFd >= 0 && write(gKeymapFd, text, gKeymapSize) == static_cast<ssize_t>(gKeymapSize);
    std::free(text);
    // Sealed after the write, since F_SEAL_WRITE would block it as well. Clients share this
    // memory, and the seals keep one of them from changing or shrinking it under the others.
    if (ok) fcntl(gKeymapFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return ok;
}

// Version 7 is also the limit for keyboards, pointers and touches, which take the version of the
// seat they come from.
void CreateSeat(wl_display* display) { wl_global_create(display, &wl_seat_interface, 7, nullptr, BindSeat); }

// Moves keyboard and pointer together. The old surface gets its leave events before the new one
// gets its enter events, and null takes the focus away from everything.
void SetKeyboardFocus(Surface* s) {
    Surface* old = S().keyboardFocus;
    // Focusing the focused surface again sends nothing and logs nothing.
    if (old == s) return;
    for (wl_resource* kb : gKeyboards)
        if (old && SameClient(kb, old->resource)) wl_keyboard_send_leave(kb, NextSerial(), old->resource);
    for (wl_resource* p : gPointers)
        if (old && SameClient(p, old->resource)) {
            wl_pointer_send_leave(p, NextSerial(), old->resource);
            PointerFrame(p);
        }
    S().keyboardFocus = S().pointerFocus = s;
    LogLine("focus").Int("surface", s ? s->id : 0);
    if (!s) return;
    int w = 0, h = 0;
    SurfaceSize(*s, &w, &h);
    // The pointer starts in the middle of the surface, in whole numbers: 800x600 puts it at
    // 400,300. Set before the enter events, which carry it.
    S().pointerX = w / 2, S().pointerY = h / 2;
    for (wl_resource* kb : gKeyboards)
        if (SameClient(kb, s->resource)) SendEnter(kb, s);
    for (wl_resource* p : gPointers)
        if (SameClient(p, s->resource)) {
            wl_pointer_send_enter(p, NextSerial(), s->resource, wl_fixed_from_double(S().pointerX),
                                  wl_fixed_from_double(S().pointerY));
            PointerFrame(p);
        }
}

bool TapKey(const std::string& combo) {
    std::vector<uint32_t> mods;
    size_t start = 0;
    // Each part before a `+` is a modifier, and the rest is the key: `Ctrl+Alt+x` holds Control_L
    // and Alt_L around `x`. A `+` at the very end does not separate.
    for (size_t plus; (plus = combo.find('+', start)) != std::string::npos && plus + 1 < combo.size();
         start = plus + 1) {
        uint32_t code = 0;
        bool shifted = false;
        // An unknown modifier fails here, before any event. Only its code is kept; the level it
        // was found on is ignored.
        if (!FindKey(SymFromName(combo.substr(start, plus - start)), &code, &shifted)) return false;
        mods.push_back(code);
    }
    std::string name = combo.substr(start);
    xkb_keysym_t sym = SymFromName(name);
    return sym != XKB_KEY_NoSymbol && TapSym(sym, mods, name);
}

bool TypeText(const std::string& utf8) {
    // Stops at the first character it cannot type; those before it have already been sent. `aB`
    // makes six key events, two for `a` and four for `B` with its Shift.
    for (unsigned char c : utf8) {
        if (c >= 0x80) return false;  // ASCII only: what a password test types
        xkb_keysym_t sym = xkb_utf32_to_keysym(c);
        if (sym == XKB_KEY_NoSymbol || !TapSym(sym, {}, std::string(1, static_cast<char>(c)))) return false;
    }
    return true;
}

void MovePointer(double x, double y) {
    // The position is in the focused surface's coordinates and is kept even without a focus; the
    // next change of focus to a surface sets it to the middle again.
    S().pointerX = x, S().pointerY = y;
    Surface* f = S().pointerFocus;
    for (wl_resource* p : gPointers)
        if (f && SameClient(p, f->resource)) {
            wl_pointer_send_motion(p, NowMs(), wl_fixed_from_double(x), wl_fixed_from_double(y));
            PointerFrame(p);
        }
    // The log drops fractions: 10.7 is written as 10, while the client gets the finer value.
    LogLine("motion").Int("x", static_cast<int64_t>(x)).Int("y", static_cast<int64_t>(y)).Int("surface", f ? f->id : 0);
}

void ClickPointer() {
    Surface* f = S().pointerFocus;
    // Every pointer of the client gets the press before any gets the release, each in a frame of
    // its own.
    for (int pressed = 1; pressed >= 0; --pressed)
        for (wl_resource* p : gPointers)
            if (f && SameClient(p, f->resource)) {
                wl_pointer_send_button(p, NextSerial(), NowMs(), BTN_LEFT,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
                PointerFrame(p);
            }
    LogLine("click").Int("surface", f ? f->id : 0);
}

// Only clears the pointers, so that no later event names a dead surface; it sends no leave and
// picks no new focus.
void SurfaceGoneFromSeat(Surface* s) {
    if (S().keyboardFocus == s) S().keyboardFocus = nullptr;
    if (S().pointerFocus == s) S().pointerFocus = nullptr;
}

void TearDownSeat() {
    // Also works after a LoadKeymap that failed halfway: the descriptor is checked, and the xkb
    // unref functions accept null.
    if (gKeymapFd >= 0) close(gKeymapFd);
    gKeymapFd = -1;
    xkb_state_unref(gXkbState);
    xkb_keymap_unref(gKeymap);
    xkb_context_unref(gXkb);
    gXkbState = nullptr, gKeymap = nullptr, gXkb = nullptr;
}

}  // namespace vt::lockcomp
