#include "platform/hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/base/cmdline.h"
#include "platform/base/faults.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/profile.h"
#include "platform/win16.h"

// The page's side of the host, in page.js (Module.vt): its size, its input
// queue, the canvas and the sleep that input cuts short.
EM_JS(int, vt_page_width, (), { return Module.vt.pageWidth(); });
EM_JS(int, vt_page_height, (), { return Module.vt.pageHeight(); });
EM_JS(int, vt_page_virtual_clock, (), { return Module.vt.virtualClock ? 1 : 0; });
EM_JS(void, vt_page_canvas, (int cx, int cy, int scale, int saver), { Module.vt.setCanvas(cx, cy, scale, saver); });
EM_JS(int, vt_page_take_event, (int* out), { return Module.vt.takeEvent(out); });
EM_JS(void, vt_page_put_box, (const uint8_t* rgba, int x, int y, int cx, int cy),
      { Module.vt.putBox(rgba, x, y, cx, cy); });
EM_JS(void, vt_page_presented, (), { Module.vt.presented(); });
EM_JS(void, vt_page_profile_saved, (const char* path), { Module.vt.profileSaved(UTF8ToString(path)); });
EM_JS(void, vt_page_ended, (int status), { Module.vt.ended(status); });
EM_JS(void, vt_page_stopped, (uint32_t ticks, uint32_t ms), { Module.vt.stopped(ticks, ms); });
// Sleeps until input arrives or `ms` milliseconds pass (ms < 0: until input).
EM_ASYNC_JS(void, vt_page_sleep, (double ms), { await Module.vt.sleep(ms); });
// Lets the page run (paint, deliver input) and comes straight back.
EM_ASYNC_JS(void, vt_page_yield, (), { await Module.vt.yieldTurn(); });

namespace vt::host {
namespace {

void ProfileSaved(const std::string& path) { vt_page_profile_saved(path.c_str()); }

}  // namespace

std::unique_ptr<WebHost> WebHost::Create(const Options& options, bool saverMode, int& cx, int& cy,
                                         std::string& error) {
    std::unique_ptr<WebHost> host(new WebHost(options));
    host->virtualClock_ = vt_page_virtual_clock() != 0;
    host->saverMode_ = saverMode;
    int w = std::max(1, vt_page_width()), h = std::max(1, vt_page_height());
    host->scale_ = options.scale.value_or(DefaultScale(w));
    if (options.sizeGiven) {
        cx = options.cx;
        cy = options.cy;
    } else {
        cx = std::max(1, w / host->scale_);
        cy = std::max(1, h / host->scale_);
    }
    if (cx > 8192 || cy > 8192) {
        error = "the page is too large for a screen of 8192 pixels a side";
        return nullptr;
    }
    kernel::SetProfileSavedHook(&ProfileSaved);
    return host;
}

bool WebHost::Start(std::string&) {
    vt_page_canvas(gdi::ScreenWidth(), gdi::ScreenHeight(), scale_, saverMode_ ? 1 : 0);
    PutBox(gdi::IntRect{0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()});
    return true;
}

uint32_t WebHost::Now() {
    if (virtualClock_) return now_;
    return static_cast<uint32_t>(emscripten_get_now());
}

int64_t WebHost::EpochSeconds() {
    if (!virtualClock_) return std::time(nullptr);
    static const int64_t base = std::time(nullptr);
    return base + now_ / 1000;
}

bool WebHost::TakeInput(InputEvent& ev) {
    // type, vk or character, button, x, y
    int e[5];
    while (vt_page_take_event(e)) {
        ev = InputEvent{};
        switch (e[0]) {
            case 1: ev.type = InputEvent::Type::KeyDown; break;
            case 2: ev.type = InputEvent::Type::KeyUp; break;
            case 3: ev.type = InputEvent::Type::Char; break;
            case 4: ev.type = InputEvent::Type::MouseMove; break;
            case 5: ev.type = InputEvent::Type::ButtonDown; break;
            case 6: ev.type = InputEvent::Type::ButtonUp; break;
            default: continue;
        }
        if (ev.type == InputEvent::Type::KeyDown || ev.type == InputEvent::Type::KeyUp) {
            if (e[1] < 1 || e[1] > 0xFE) continue;
            ev.vk = static_cast<uint16_t>(e[1]);
        } else if (ev.type == InputEvent::Type::Char) {
            if (e[1] < 0x80 || e[1] > 0xFF) continue;
            ev.ch = static_cast<uint8_t>(e[1]);
        } else {
            if (!pointerPlaced_) {
                // The page learns where the pointer is only from its first
                // event.  The setup dialog's pointer goes there; the saver's
                // stays where the saver found it (the centre), and the page's
                // pointer moves it by the same amounts from there, so that
                // first sight of the pointer is no movement.
                pointerPlaced_ = true;
                faults::PlatformScope platform;
                if (saverMode_) {
                    POINT pt{};
                    GetCursorPos(&pt);
                    offsetX_ = pt.x - e[3];
                    offsetY_ = pt.y - e[4];
                } else {
                    SetCursorPos(static_cast<INT>(e[3]), static_cast<INT>(e[4]));
                }
                if (ev.type == InputEvent::Type::MouseMove) continue;
            }
            int x = std::clamp(e[3] + offsetX_, 0, gdi::ScreenWidth() - 1);
            int y = std::clamp(e[4] + offsetY_, 0, gdi::ScreenHeight() - 1);
            ev = MouseEvent(ev.type, std::clamp(e[2], 0, 2), x, y);
        }
        return true;
    }
    return false;
}

bool WebHost::Poll(InputEvent& ev) { return TakeInput(ev); }

void WebHost::Present() {
    gdi::Region damage = gdi::TakeScreenDamage();
    if (damage.Empty()) return;
    for (const pixman_box32_t& b : damage.Boxes()) PutBox(gdi::IntRect{b.x1, b.y1, b.x2, b.y2});
    vt_page_presented();
}

// One box of the screen onto the canvas, its pixels turned into the canvas's
// bytes (red, green, blue, opaque alpha).
void WebHost::PutBox(const gdi::IntRect& rc) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    size_t n = size_t(w) * size_t(h);
    if (rgb_.size() < n) rgb_.resize(n);
    if (rgba_.size() < n * 4) rgba_.resize(n * 4);
    gdi::ReadScreenRgb(rc, rgb_.data(), w);
    uint8_t* out = rgba_.data();
    for (size_t i = 0; i < n; ++i, out += 4) {
        uint32_t p = rgb_[i];
        out[0] = uint8_t(p >> 16);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p);
        out[3] = 0xFF;
    }
    vt_page_put_box(rgba_.data(), rc.left, rc.top, w, h);
}

void WebHost::Stop() {
    // The frame of the last tick (or the last before the limit) is on the
    // canvas: the page says so and the program stays where it is, asleep,
    // for the page to be looked at.
    vt_page_stopped(ticks_, Now());
    for (;;) vt_page_sleep(-1);
}

bool WebHost::Wait(uint32_t deadline, InputEvent& ev) {
    if (options_.frames && ticks_ >= *options_.frames) Stop();
    if (TakeInput(ev)) return true;
    if (virtualClock_) {
        // The page gets its turn (to paint, to send input); time then jumps
        // to the deadline unless input came meanwhile.
        vt_page_yield();
        if (TakeInput(ev)) return true;
        if (deadline == kNoDeadline) {
            vt_page_sleep(-1);
            return TakeInput(ev);
        }
        // As the headless host, the virtual clock stops at --until's limit
        // (ten minutes unless --frames is given), so it never runs unbounded.
        if (deadline >= options_.untilMs) {
            now_ = std::max(now_, options_.untilMs);
            Stop();
        }
        now_ = std::max(now_, deadline);
        return false;
    }
    for (;;) {
        uint32_t now = Now();
        if (deadline != kNoDeadline && now >= deadline) return false;
        vt_page_sleep(deadline == kNoDeadline ? -1.0 : double(deadline - now));
        if (TakeInput(ev)) return true;
    }
}

void WebHost::OnExit(int status) {
    Present();
    std::fflush(nullptr);
    vt_page_ended(status);
}

}  // namespace vt::host
