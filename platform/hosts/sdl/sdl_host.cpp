#include "platform/hosts/sdl/sdl_host.h"

#include "platform/hosts/module_icon.h"
#include "platform/base/codepage.h"

#include <SDL_syswm.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/base/cmdline.h"
#include "platform/base/faults.h"
#include "platform/hosts/fps.h"
#include "platform/base/signals.h"
#include "platform/hosts/keys.h"
#include "platform/hosts/sdl/xwindow.h"
#include "platform/base/trace.h"
#include "platform/user/inspect.h"

namespace vt::host {
namespace {

char** g_argv = nullptr;

// The XScreenSaver mode's wait never sleeps longer than this, so that a
// window that went away (seen by the X error handler) ends the run.
constexpr uint32_t kXScreenSaverPollMs = 100;
// A resize is followed once the window's size has stood still this long.
constexpr uint32_t kResizeSettleMs = 200;

// A stop signal wakes SDL's event wait from the signal watcher's thread.
void WakeForSignal() {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

// SDL's stand-ins for a display (off screen, nothing at all) run only when
// SDL_VIDEODRIVER names them; otherwise SDL falls back to them silently
// when no display opens, and the run would go on unseen.
bool IsStandInDriver(const char* name) {
    return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
                    SDL_strcasecmp(name, "evdev") == 0);
}

bool DriverRequested(const char* name) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (!wanted || !name) return false;
    std::string list(wanted);
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (SDL_strcasecmp(item.c_str(), name) == 0) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

}  // namespace

namespace {

// The screen for an area of `w` x `h` pixels shown `scale` times enlarged.
void ScreenFor(int w, int h, int scale, int& cx, int& cy) {
    cx = std::max(1, w / scale);
    cy = std::max(1, h / scale);
}

// `src` of a 32-bit surface copied into `dst` (the same pixel layout) with
// every pixel an n x n block at n times its position: nearest neighbour, so
// the pixels stay sharp.
void CopyEnlarged(SDL_Surface* src, const SDL_Rect& r, SDL_Surface* dst, int n) {
    const int sstride = src->pitch / 4, dstride = dst->pitch / 4;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const auto* in = static_cast<const uint32_t*>(src->pixels) + y * sstride + r.x;
        auto* out = static_cast<uint32_t*>(dst->pixels) + y * n * dstride + r.x * n;
        for (int x = 0; x < r.w; ++x)
            for (int k = 0; k < n; ++k) out[x * n + k] = in[x];
        for (int k = 1; k < n; ++k)
            std::memcpy(out + k * dstride, out, static_cast<size_t>(r.w) * n * 4);
    }
}

// The display that holds the pointer, so the saver covers the screen the
// user is looking at.
int CurrentDisplay() {
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && mx >= r.x && mx < r.x + r.w && my >= r.y &&
            my < r.y + r.h)
            return i;
    }
    return 0;
}

// The length of the UTF-8 sequence at `s`, never past its end.
size_t SequenceLength(const char* s) {
    auto u = static_cast<unsigned char>(s[0]);
    size_t len = u < 0x80 ? 1 : (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : 4;
    return strnlen(s, len);
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create(const Options& options, bool saverMode, int& cx,
                                         int& cy, std::string& error) {
    // Never back the window surface with software OpenGL: through llvmpipe
    // it costs a third of a core, against almost nothing through X11.  An
    // ordinary hint would yield to SDL_FRAMEBUFFER_ACCELERATION in the
    // environment, so this one overrides it.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // Stop signals are the platform's (the end of the session), never SDL's
    // quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool fullScreen = saverMode && !options.window && !options.xscreensaverMode;
    // A full-screen saver may bypass the compositor; a window must not.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, fullScreen ? "1" : "0");
    // While the full-screen saver draws, the X server's own screen saver
    // neither blanks over it nor fires an idle launcher again; the setup
    // dialog, a windowed saver and XScreenSaver's hack leave it alone.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, fullScreen ? "0" : "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a display (") + SDL_GetError() +
                "); use --headless to run without one";
        return nullptr;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); IsStandInDriver(driver) && !DriverRequested(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* display = std::getenv("DISPLAY");
        error = display && *display ? std::string("cannot open a display (cannot open display \"") + display + "\")"
                                    : std::string("cannot open a display (DISPLAY is not set)");
        error += "; use --headless to run without one";
        return nullptr;
    }
    signals::SetWakeHook(&WakeForSignal);
    if (fullScreen) SDL_DisableScreenSaver();
    std::unique_ptr<SdlHost> host(new SdlHost(options, saverMode));
    if (options.xscreensaverMode) {
        if (!host->OpenHackWindow(cx, cy, error)) return nullptr;
        host->start_ = SDL_GetTicks();
        return host;
    }
    int display = CurrentDisplay();
    Uint32 flags = SDL_WINDOW_SHOWN;
    cx = options.cx;
    cy = options.cy;
    if (fullScreen) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
            cx = mode.w;
            cy = mode.h;
        }
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    }
    // The window covers the area; the screen is the area over the scale.
    int areaW = cx, areaH = cy;
    host->scale_ = options.scale.value_or(DefaultScale(areaW));
    ScreenFor(areaW, areaH, host->scale_, cx, cy);
    host->window_ = SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                     SDL_WINDOWPOS_CENTERED_DISPLAY(display), areaW, areaH, flags);
    if (!host->window_) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); use --headless to run without a display";
        return nullptr;
    }
    // The saver hides the pointer over its window; in setup mode it shows.
    SDL_ShowCursor(saverMode ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    host->start_ = SDL_GetTicks();
    // The full-screen saver holds the keyboard and the pointer for its life.
    if (fullScreen) host->hold_ = SdlHold::Start(host->window_, host->Now());
    return host;
}

bool SdlHost::OpenHackWindow(int& cx, int& cy, std::string& error) {
    uint64_t id = options_.windowId.value_or(0);
    if (!id && options_.xscreensaverRoot) {
        id = x11::FindRootWindow(error);
        if (!id) return false;
    }
    int w = options_.cx, h = options_.cy;
    if (id && !x11::WindowExists(id)) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(id));
        error = std::string("cannot draw into the X window ") + hex + " (no such window)";
        return false;
    }
    x11::InstallErrorHandlers(id);
    if (id) {
        window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
        if (!window_ || x11::WindowGone()) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(id));
            error = std::string("cannot draw into the X window ") + hex + " (" +
                    (x11::WindowGone() ? "no such window" : SDL_GetError()) + ")";
            return false;
        }
        SDL_GetWindowSize(window_, &w, &h);
    } else {
        // Run by hand without a window to draw into: a window of its own.
        window_ = SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_SHOWN);
        if (!window_) {
            error = std::string("cannot open a window (") + SDL_GetError() + ")";
            return false;
        }
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        xssWindow_ = info.info.x11.window;
        x11::InstallErrorHandlers(xssWindow_);
        // Size changes and the window's end, never input: XScreenSaver owns
        // the keyboard and the mouse while it runs.
        if (id) x11::SelectWindowEvents(info.info.x11.display, xssWindow_);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    scale_ = options_.scale.value_or(DefaultScale(w));
    ScreenFor(w, h, scale_, cx, cy);
    return true;
}

void SdlHost::SetArguments(char** argv) { g_argv = argv; }

void SdlHost::WindowSizeChanged(int w, int h) {
    int cx, cy;
    ScreenFor(w, h, options_.scale.value_or(DefaultScale(w)), cx, cy);
    if (cx == gdi::ScreenWidth() && cy == gdi::ScreenHeight() &&
        options_.scale.value_or(DefaultScale(w)) == scale_) {
        restartAt_ = kNoDeadline;
        return;
    }
    pendingW_ = w;
    pendingH_ = h;
    restartAt_ = Now() + kResizeSettleMs;
}

// The screen's size is fixed once the scene is built, so the process starts
// itself again, with the same arguments, on the window's new size.
void SdlHost::Restart() {
    trace::Emit("host-restart", {{"cx", pendingW_}, {"cy", pendingH_}});
    trace::Close();
    std::fflush(nullptr);
    StopSharingWindowSurface();
    if (frame_) SDL_FreeSurface(frame_);
    frame_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);  // a foreign window stays
    window_ = nullptr;
    signals::SetWakeHook(nullptr);
    SDL_Quit();
    if (g_argv) execv("/proc/self/exe", g_argv);
    ReportError(std::string("cannot restart for the new window size: ") + std::strerror(errno));
    std::_Exit(0);
}

void SdlHost::CheckHackEnd() {
    if (!options_.xscreensaverMode) return;
    if (x11::WindowGone()) {
        trace::Emit("host-stop", {{"reason", "window gone"}});
        ExitProcess(0);
    }
    if (restartAt_ != kNoDeadline && Now() >= restartAt_) Restart();
}

void SdlHost::TranslateXScreenSaverEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // Its own window closed by the desktop: the run ends.
            trace::Emit("host-stop", {{"reason", "window closed"}});
            ExitProcess(0);
        case SDL_SYSWMEVENT: {
            const XEvent& x = e.syswm.msg->msg.x11.event;
            if (x.type == DestroyNotify && x.xdestroywindow.window == xssWindow_)
                x11::MarkWindowGone();
            else if (x.type == ConfigureNotify && x.xconfigure.window == xssWindow_)
                WindowSizeChanged(x.xconfigure.width, x.xconfigure.height);
            return;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) StopSharingWindowSurface();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                RedrawAll();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                trace::Emit("host-stop", {{"reason", "window closed"}});
                ExitProcess(0);
            }
            return;
        default:
            // Keys, buttons and motion stay XScreenSaver's.
            return;
    }
}

SdlHost::~SdlHost() {
    hold_.reset();  // the grabs go before the window
    signals::SetWakeHook(nullptr);
    StopSharingWindowSurface();
    if (frame_) SDL_FreeSurface(frame_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::Start(std::string& error) {
    frame_ = SDL_CreateRGBSurfaceWithFormat(0, gdi::ScreenWidth(), gdi::ScreenHeight(), 32,
                                            SDL_PIXELFORMAT_RGB888);
    if (!frame_) {
        error = std::string("cannot create the frame buffer: ") + SDL_GetError();
        return false;
    }
    SDL_FillRect(frame_, nullptr, 0);
    bool foreign = options_.xscreensaverMode && (options_.windowId || options_.xscreensaverRoot);
    if (std::optional<IconImage> icon = foreign ? std::nullopt : LoadModuleIcon()) {
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon->argb.data(), icon->cx, icon->cy, 32,
                                                                icon->cx * 4, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(window_, s);
            SDL_FreeSurface(s);
        }
    }
    return outputs_.Start(options_.record, options_.screenshot, error);
}

uint32_t SdlHost::Now() { return SDL_GetTicks() - start_; }

int64_t SdlHost::EpochSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

SDL_Rect SdlHost::ScaledRect(const SDL_Rect& src, SDL_Surface* target) const {
    (void)target;
    return SDL_Rect{src.x * scale_, src.y * scale_, src.w * scale_, src.h * scale_};
}

void SdlHost::Blit(const SDL_Rect& src, SDL_Surface* target, SDL_Rect* dst) {
    bool fits = target->w >= frame_->w * scale_ && target->h >= frame_->h * scale_ &&
                target->w < (frame_->w + 1) * scale_ && target->h < (frame_->h + 1) * scale_;
    if (scale_ > 1 && fits && target->format->BytesPerPixel == 4 &&
        target->format->Rmask == frame_->format->Rmask &&
        target->format->Gmask == frame_->format->Gmask &&
        target->format->Bmask == frame_->format->Bmask) {
        bool locked = SDL_MUSTLOCK(target) && SDL_LockSurface(target) == 0;
        CopyEnlarged(frame_, src, target, scale_);
        if (locked) SDL_UnlockSurface(target);
        *dst = ScaledRect(src, target);
        return;
    }
    if (target->w == frame_->w && target->h == frame_->h) {
        *dst = src;
        SDL_Rect s = src;
        SDL_BlitSurface(frame_, &s, target, dst);
        *dst = src;
        return;
    }
    // The window differs from the screen (a high-density display): scale,
    // rounding outwards so neighbouring rectangles leave no seams.
    int x0 = src.x * target->w / frame_->w, y0 = src.y * target->h / frame_->h;
    int x1 = ((src.x + src.w) * target->w + frame_->w - 1) / frame_->w;
    int y1 = ((src.y + src.h) * target->h + frame_->h - 1) / frame_->h;
    *dst = SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_Rect s = src, d = *dst;
    SDL_BlitScaled(frame_, &s, target, &d);
}

// Unscaled onto a window surface of the screen's own size and layout, the
// screen's pixels can live in the window surface itself.
bool SdlHost::CanShareWindowSurface(SDL_Surface* target) const {
    return target && scale_ == 1 && gdi::ScreenDepth() == 32 && target->w == frame_->w &&
           target->h == frame_->h && !SDL_MUSTLOCK(target) && target->format->BytesPerPixel == 4 &&
           target->format->Rmask == 0x00FF0000 && target->format->Gmask == 0x0000FF00 &&
           target->format->Bmask == 0x000000FF && target->format->Amask == 0;
}

// Takes the screen's pixels back before SDL may free the window surface (a
// size change, the window's end).  While they are shared, SDL_GetWindowSurface
// is never called, since on an invalidated surface it frees the old memory.
void SdlHost::StopSharingWindowSurface() {
    if (gdi::ScreenPixelsAttachedTo()) gdi::DetachScreenPixels();
}

void SdlHost::PresentShared(const gdi::Region& damage) {
    std::vector<SDL_Rect> rects;
    for (const pixman_box32_t& b : damage.Boxes()) {
        const int x0 = std::max(b.x1, 0), y0 = std::max(b.y1, 0);
        const int x1 = std::min(b.x2, frame_->w), y1 = std::min(b.y2, frame_->h);
        if (x1 > x0 && y1 > y0) rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    }
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0) {
        // The surface went invalid (its size changed): the next present
        // takes a new one and shows everything on it.
        StopSharingWindowSurface();
        redrawOnPresent_ = true;
    }
}

void SdlHost::Present() {
    gdi::Region damage = gdi::TakeScreenDamage();
    // --fps: the overlay is in the screen only while this present shows it.
    FpsOverlayScope overlay(Now(), damage);
    if (gdi::ScreenPixelsAttachedTo()) {
        if (!damage.Empty()) {
            outputs_.Record(Now(), damage);
            PresentShared(damage);
        }
        UpdateTitle();
        return;
    }
    if (redrawOnPresent_) {
        redrawOnPresent_ = false;
        RedrawAll();
    }
    if (SDL_Surface* target = SDL_GetWindowSurface(window_); CanShareWindowSurface(target)) {
        if (gdi::AttachScreenPixels(target->pixels, static_cast<size_t>(target->pitch))) {
            // The whole picture is in the window surface now: show all of it.
            if (!damage.Empty()) outputs_.Record(Now(), damage);
            SDL_UpdateWindowSurface(window_);
            UpdateTitle();
            return;
        }
    }
    if (!damage.Empty()) {
        outputs_.Record(Now(), damage);
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        std::vector<SDL_Rect> rects;
        const int stride = frame_->pitch / 4;
        // Unscaled onto a window surface of the frame's own layout, the
        // screen is read straight into the window surface: one copy of the
        // changed area less per frame.  RedrawAll brings frame_ up to date.
        const bool direct = target && scale_ == 1 && target->w == frame_->w && target->h == frame_->h &&
                            !SDL_MUSTLOCK(target) && target->format->BytesPerPixel == 4 &&
                            target->format->Rmask == frame_->format->Rmask &&
                            target->format->Gmask == frame_->format->Gmask &&
                            target->format->Bmask == frame_->format->Bmask;
        for (const pixman_box32_t& b : damage.Boxes()) {
            gdi::IntRect rc{std::max(b.x1, 0), std::max(b.y1, 0), std::min(b.x2, frame_->w),
                            std::min(b.y2, frame_->h)};
            if (rc.Empty()) continue;
            if (direct) {
                const int tstride = target->pitch / 4;
                gdi::ReadScreenRgb(rc, static_cast<uint32_t*>(target->pixels) + rc.top * tstride + rc.left,
                                   tstride);
                rects.push_back(SDL_Rect{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top});
                continue;
            }
            auto* px = static_cast<uint32_t*>(frame_->pixels) + rc.top * stride + rc.left;
            gdi::ReadScreenRgb(rc, px, stride);
            if (!target) continue;
            SDL_Rect src{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top}, dst;
            Blit(src, target, &dst);
            rects.push_back(dst);
        }
        if (target && !rects.empty())
            SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
    UpdateTitle();
}

void SdlHost::RedrawAll() {
    if (gdi::ScreenPixelsAttachedTo()) {
        SDL_UpdateWindowSurface(window_);  // the window surface holds the picture
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target || !frame_) return;
    // Present may have bypassed frame_; the screen is at least as new.
    gdi::ReadScreenRgb(gdi::IntRect{0, 0, frame_->w, frame_->h}, static_cast<uint32_t*>(frame_->pixels),
                       frame_->pitch / 4);
    SDL_Rect src{0, 0, frame_->w, frame_->h}, dst;
    if (scale_ > 1) {
        // The few columns and rows an uneven size leaves over stay black.
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        Blit(src, target, &dst);
    } else if (target->w == frame_->w && target->h == frame_->h) {
        SDL_BlitSurface(frame_, nullptr, target, nullptr);
    } else {
        SDL_Rect d{0, 0, target->w, target->h};
        SDL_BlitScaled(frame_, &src, target, &d);
    }
    (void)dst;
    SDL_UpdateWindowSurface(window_);
}

void SdlHost::UpdateTitle() {
    if (options_.xscreensaverMode) return;  // a window XScreenSaver gives keeps its own title
    std::string title = "Vantrel";
    if (HWND hwnd = user::HostCloseTarget()) {
        // The host's own look at the caption is no program call.
        faults::PlatformScope platform;
        char buf[256] = {};
        if (GetWindowText(hwnd, buf, sizeof buf) > 0) title = text::Cp1252ToUtf8(buf);
    }
    if (title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

// Window coordinates to screen coordinates (scaled when the two sizes
// differ), kept on the screen.
void SdlHost::WindowToScreen(int& x, int& y) {
    int ww = frame_ ? frame_->w : 1, wh = frame_ ? frame_->h : 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    int sx = frame_ ? frame_->w : ww, sy = frame_ ? frame_->h : wh;
    if (scale_ > 1 && ww / scale_ == sx && wh / scale_ == sy) {
        x /= scale_;
        y /= scale_;
    } else if (ww > 0 && wh > 0 && (ww != sx || wh != sy)) {
        x = x * sx / ww;
        y = y * sy / wh;
    }
    x = std::clamp(x, 0, std::max(0, sx - 1));
    y = std::clamp(y, 0, std::max(0, sy - 1));
}

void SdlHost::PushMouse(InputEvent::Type type, int button, int x, int y) {
    WindowToScreen(x, y);
    queue_.push_back(MouseEvent(type, button, x, y));
}

void SdlHost::PlacePointer() {
    int x = 0, y = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &wx, &wy);
    x -= wx;
    y -= wy;
    WindowToScreen(x, y);
    // The host's own placing of the pointer is no program call.
    faults::PlatformScope platform;
    SetCursorPos(static_cast<INT>(x), static_cast<INT>(y));
}

void SdlHost::Translate(const SDL_Event& e) {
    if (options_.xscreensaverMode) return TranslateXScreenSaverEvent(e);
    InputEvent ev;
    switch (e.type) {
        case SDL_QUIT:
            // The window's own close request usually comes first; a quit
            // without one (the desktop's, never a signal) is a close request.
            if (closeSent_) {
                closeSent_ = false;
                return;
            }
            ev.type = InputEvent::Type::Close;
            queue_.push_back(ev);
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeSent_ = true;
                ev.type = InputEvent::Type::Close;
                queue_.push_back(ev);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) StopSharingWindowSurface();
                RedrawAll();
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.vk = SdlKeyToVk(e.key.keysym.sym);
            if (!ev.vk) return;
            ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            queue_.push_back(ev);
            return;
        case SDL_TEXTINPUT: {
            // ASCII comes from the keys (USER reads them back on the US
            // layout); what no key produces travels as code page 1252.
            const char* text = e.text.text;
            for (size_t i = 0; text[i];) {
                size_t len = SequenceLength(text + i);
                std::string ch = text::Utf8ToCp1252(std::string_view(text + i, len));
                i += len;
                if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) < 0x80) continue;
                ev.type = InputEvent::Type::Char;
                ev.ch = static_cast<uint8_t>(ch[0]);
                queue_.push_back(ev);
            }
            return;
        }
        case SDL_MOUSEMOTION:
            PushMouse(InputEvent::Type::MouseMove, 0, e.motion.x, e.motion.y);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                         : e.button.button == SDL_BUTTON_RIGHT ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
            if (button < 0) return;
            PushMouse(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown
                                                    : InputEvent::Type::ButtonUp,
                      button, e.button.x, e.button.y);
            return;
        }
        case SDL_SYSWMEVENT:
            if (hold_) hold_->OnEvent(e.syswm.msg);
            return;
        default:
            return;
    }
}

// The hold's retries and repairs, when they are due.
void SdlHost::ServiceHold() {
    if (hold_ && Now() >= hold_->NextDeadline()) hold_->OnDeadline(Now());
}

bool SdlHost::Poll(InputEvent& ev) {
    SDL_Event e;
    if (TakeEndSessionEvent(ev)) return true;
    ServiceHold();
    CheckHackEnd();
    while (queue_.empty() && SDL_PollEvent(&e)) Translate(e);
    CheckHackEnd();
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

bool SdlHost::Wait(uint32_t deadline, InputEvent& ev) {
    if (options_.frames && ticks_ >= *options_.frames) {
        trace::Emit("host-stop");
        ExitProcess(0);
    }
    for (;;) {
        if (TakeEndSessionEvent(ev)) return true;
        CheckHackEnd();
        ServiceHold();
        if (!queue_.empty()) {
            ev = queue_.front();
            queue_.pop_front();
            return true;
        }
        SDL_Event e;
        int got;
        uint32_t until = deadline;
        if (options_.xscreensaverMode) {
            // Never asleep for long: a window gone and a settled resize are
            // looked at between waits.
            until = std::min({deadline, restartAt_, Now() + kXScreenSaverPollMs});
        }
        if (hold_) until = std::min(until, hold_->NextDeadline());
        if (until == kNoDeadline) {
            got = SDL_WaitEvent(&e);
        } else {
            uint32_t now = Now();
            if (now >= until) {
                if (until == deadline) return false;
                continue;
            }
            got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint32_t>(until - now, 1u << 30)));
        }
        if (got) Translate(e);
    }
}

void SdlHost::OnFrameTick() { ++ticks_; }

void SdlHost::OnExit(int status) {
    if (!x11::DisplayLost() && !x11::WindowGone()) Present();
    if (!outputs_.Finish(Now()) && status == 0) {
        trace::Emit("exit", {{"status", kOutputFailedStatus}});
        trace::Close();
        ExitProcess(kOutputFailedStatus);  // already exiting: only the status changes
    }
}

}  // namespace vt::host
