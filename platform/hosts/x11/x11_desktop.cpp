/*
 * Picks the monitor the scene shows on, labels windows for the window manager, and keeps the
 * full-screen saver's window over the X screen. The property setters rely on atoms interned
 * beforehand and skip whatever an atom that came back as 0 would have named. SaverHold is driven
 * in order: Init, Begin once the window is mapped, then OnEvent for incoming events and OnTurn
 * around each wait, and finally End. Its answers to events are further X requests, whose own
 * notifications come back through OnEvent. Nothing here calls xcb_flush, so requests may stay
 * queued until the caller flushes or a reply is awaited.
 */
#include "platform/hosts/x11/x11_desktop.h"

#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/screensaver.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/hosts/icon.h"

namespace vt::host::x11 {
namespace {

// What an atom that could not be interned is left as.
constexpr xcb_atom_t kNoAtom = 0;

// Blocks until the answer to this cookie is in. The reply is malloc'ed by xcb and belongs to the
// caller; freeing a null one is harmless.
xcb_atom_t Intern(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = r ? r->atom : kNoAtom;
    std::free(r);
    return a;
}

// Only queues the request. The 0 is only_if_exists, so the server creates an atom it does not know
// yet.
xcb_intern_atom_cookie_t Ask(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

}  // namespace

// Cuts each rectangle to the screen by its edges: on a screen 1920 wide, a monitor at x 1800 and
// 400 wide runs from 1800 to min(2200, 1920), so 120 columns remain.
Monitor ChooseMonitor(const std::vector<MonitorInfo>& monitors, int screenCx, int screenCy) {
    const Monitor whole{0, 0, screenCx, screenCy};
    std::optional<Monitor> first;
    for (const MonitorInfo& m : monitors) {
        const int x0 = std::max(m.rect.x, 0), y0 = std::max(m.rect.y, 0);
        const int x1 = std::min(m.rect.x + m.rect.cx, screenCx), y1 = std::min(m.rect.y + m.rect.cy, screenCy);
        // Also drops one that merely touches the edge: at x 1920 on that screen both edges are
        // 1920.
        if (x1 <= x0 || y1 <= y0) continue;
        const Monitor on{x0, y0, x1 - x0, y1 - y0};
        if (m.primary) return on;
        // Remembered without leaving the loop, since a primary monitor may still follow in the
        // list.
        if (!first) first = on;
    }
    return first.value_or(whole);
}

Monitor PrimaryMonitor(xcb_connection_t* c, xcb_screen_t* screen) {
    const int cx = screen->width_in_pixels, cy = screen->height_in_pixels;
    // This reply is cached by the connection and must not be freed, unlike the two below.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    // The test has to come before any RandR request: xcb shuts the connection down when a request
    // is made for an extension the server lacks.
    if (!ext || !ext->present) return ChooseMonitor({}, cx, cy);
    auto* v = xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    bool monitors = v && (v->major_version > 1 || v->minor_version >= 5);
    std::free(v);
    if (!monitors) return ChooseMonitor({}, cx, cy);
    auto* r = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
    std::vector<MonitorInfo> list;
    if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            list.push_back(MonitorInfo{Monitor{m->x, m->y, m->width, m->height}, m->primary != 0});
        }
    }
    std::free(r);
    // A failed request leaves the list empty, which gives the whole screen.
    return ChooseMonitor(list, cx, cy);
}

Atoms InternAtoms(xcb_connection_t* c) {
    // All five requests go out before the first reply is awaited, so the lot costs about one round
    // trip instead of five.
    auto p = Ask(c, "WM_PROTOCOLS"), d = Ask(c, "WM_DELETE_WINDOW"), n = Ask(c, "_NET_WM_NAME"),
         u = Ask(c, "UTF8_STRING"), pid = Ask(c, "_NET_WM_PID");
    Atoms a;
    a.wmProtocols = Intern(c, p);
    a.wmDeleteWindow = Intern(c, d);
    a.netWmName = Intern(c, n);
    a.utf8String = Intern(c, u);
    a.netWmPid = Intern(c, pid);
    return a;
}

xcb_cursor_t BlankCursor(xcb_connection_t* c, xcb_window_t root) {
    xcb_pixmap_t bits = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, bits, root, 1, 1);
    xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(c, cursor, bits, bits, 0, 0, 0, 0, 0, 0, 0, 0);
    // The server lets the pixmap go at once, as the cursor does not depend on it afterwards. The
    // cursor itself is the caller's to free.
    xcb_free_pixmap(c, bits);
    return cursor;
}

void SetTitle(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, const std::string& cp1252,
              const std::string& utf8) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(cp1252.size()), cp1252.data());
    // One atom names the property and the other is its type, so both are needed.
    if (atoms.netWmName && atoms.utf8String)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms.netWmName, atoms.utf8String, 8,
                            static_cast<uint32_t>(utf8.size()), utf8.data());
}

namespace {

// _NET_WM_ICON: the module's icon, width, height, then ARGB rows.
void SetIcon(xcb_connection_t* c, xcb_window_t w) {
    std::optional<ModuleIcon> icon = LoadModuleIcon();
    if (!icon) return;
    // Format 32 counts elements, not bytes: a 32 x 32 icon makes 2 + 1024 = 1026 of them.
    std::vector<uint32_t> data{static_cast<uint32_t>(icon->width), static_cast<uint32_t>(icon->height)};
    data.insert(data.end(), icon->argb.begin(), icon->argb.end());
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, Ask(c, "_NET_WM_ICON"), nullptr);
    if (r && r->atom)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, r->atom, XCB_ATOM_CARDINAL, 32,
                            static_cast<uint32_t>(data.size()), data.data());
    std::free(r);
}

}  // namespace

void SetIdentity(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w) {
    // Two strings, instance then class, each with its own NUL. sizeof counts both terminators, 8 +
    // 8 = 16 bytes, where strlen would stop after the first string.
    static const char kClass[] = "vantrel\0Vantrel";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    if (atoms.netWmPid) {
        uint32_t pid = static_cast<uint32_t>(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
}

void SetWindowManagerHints(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, int x, int y, int cx,
                           int cy) {
    SetIdentity(c, atoms, w);
    // Announces that a close request should arrive as a client message; the property is a list,
    // here of one atom.
    if (atoms.wmProtocols && atoms.wmDeleteWindow)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms.wmProtocols, XCB_ATOM_ATOM, 32, 1,
                            &atoms.wmDeleteWindow);
    SetIcon(c, w);
    // WM_NORMAL_HINTS: the program's position and size (PPosition | PSize).
    uint32_t hints[18] = {};
    hints[0] = 4 | 8;
    // A negative position keeps its bit pattern through the cast, and the reader takes the field
    // as signed.
    hints[1] = static_cast<uint32_t>(x);
    hints[2] = static_cast<uint32_t>(y);
    hints[3] = static_cast<uint32_t>(cx);
    hints[4] = static_cast<uint32_t>(cy);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
}

// Stores only, sending nothing. The root size kept here is what OnEvent later compares against to
// notice a change.
void SaverHold::Init(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window, xcb_cursor_t cursor) {
    c_ = c;
    screen_ = screen;
    window_ = window;
    cursor_ = cursor;
    rootCx_ = screen->width_in_pixels;
    rootCy_ = screen->height_in_pixels;
}

void SaverHold::Begin(uint32_t now) {
    // Set first because OnTurn, called at the end, returns at once while this is false.
    active_ = true;
    // Every window another client maps, moves or restacks shows here.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t* ss = xcb_get_extension_data(c_, &xcb_screensaver_id);
    if (ss && ss->present) {
        xcb_screensaver_suspend(c_, 1);
        // Remembered so that End lifts only a suspension that was really asked for.
        suspended_ = true;
    }
    // Suspending keeps the server's screen saver from starting; one that is
    // already on (the launcher started us after it blanked) is turned off.
    xcb_force_screen_saver(c_, XCB_SCREEN_SAVER_RESET);
    // The desktop's input: the keyboard and the pointer, asked for until
    // granted, and taken again whenever something may have broken them.
    // They are held on the root, which no client can unmap: whatever
    // happens to the window, no key reaches another client meanwhile.
    grabs_ = std::make_unique<Hold>(c_, screen_->root, window_, now, Hold::Limits{}, Hold::On::Root, cursor_);
    OnTurn(now, true);
}

void SaverHold::OnTurn(uint32_t now, bool waking) {
    if (!active_ || !grabs_) return;
    if (waking) grabs_->OnWake(now);
    else grabs_->OnSleep(now);
    // Checked after the hold's own step, so the report judges the state this turn has just
    // produced.
    report_.Check(*grabs_);
}

// With no sibling named, the window goes above all its siblings. The resulting notification has
// unchanged geometry, so OnEvent does not answer it with another request.
void SaverHold::Raise() {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void SaverHold::CoverRoot() {
    // The values must stand in the order of the mask's bits, lowest first: x, y, width, height,
    // stacking.
    const uint32_t g[] = {0, 0, rootCx_, rootCy_, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c_, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                         g);
}

bool SaverHold::OnEvent(const xcb_generic_event_t* e) {
    if (!active_) return false;
    // The hold sees each event first, whatever this function then returns.
    if (grabs_) grabs_->OnEvent(e);
    // The top bit only marks an event sent by another client, so it is masked off.
    switch (e->response_type & 0x7F) {
        case XCB_MAP_NOTIFY: {
            auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            if (m->window != window_) Raise();
            // True only for the copy reported through the root; one reported through the window
            // itself stays the caller's to handle.
            return m->event == screen_->root;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* m = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            if (m->window == screen_->root) {
                // The X screen took a new size (a monitor plugged in or
                // turned off): the window covers it all again, or what was
                // added would show the desktop.
                if (m->width != rootCx_ || m->height != rootCy_) {
                    // The new size is stored before covering, so that the window's own
                    // notification then matches and ends the exchange.
                    rootCx_ = m->width;
                    rootCy_ = m->height;
                    CoverRoot();
                }
                return true;
            }
            if (m->window != window_) {
                Raise();
                return true;
            }
            // Moved or resized by another client: back over the screen.
            if (m->x != 0 || m->y != 0 || m->width != rootCx_ || m->height != rootCy_) CoverRoot();
            return m->event == screen_->root;
        }
        case XCB_REPARENT_NOTIFY: {
            // Put into another client's window (which that client may then
            // unmap or move): back onto the root, over the screen, mapped.
            auto* m = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
            // Moving the window back causes another such event with the root as parent, which
            // takes the other branch and merely raises.
            if (m->window == window_ && m->parent != screen_->root) {
                xcb_reparent_window(c_, window_, screen_->root, 0, 0);
                CoverRoot();
                xcb_map_window(c_, window_);
            } else {
                Raise();
            }
            return true;
        }
        // A new window starts at the top of the stack, so it is answered before it is even mapped.
        case XCB_CIRCULATE_NOTIFY:
        case XCB_CREATE_NOTIFY:
            Raise();
            return true;
        case XCB_UNMAP_NOTIFY: {
            auto* m = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
            if (m->window == window_) {
                // The hold takes the grabs again once it is mapped.
                xcb_map_window(c_, window_);
                Raise();
            }
            return m->event == screen_->root;
        }
        case XCB_VISIBILITY_NOTIFY: {
            auto* v = reinterpret_cast<const xcb_visibility_notify_event_t*>(e);
            if (v->window == window_ && v->state != XCB_VISIBILITY_UNOBSCURED) Raise();
            return false;
        }
        default:
            return false;
    }
}

// Does nothing without a Begin, or when called twice. Afterwards OnEvent ignores what the root
// still reports, and with the hold gone NextDeadline gives UINT32_MAX.
void SaverHold::End() {
    if (!active_) return;
    if (suspended_) xcb_screensaver_suspend(c_, 0);
    grabs_.reset();  // lets both grabs go
    active_ = false;
}

}  // namespace vt::host::x11
