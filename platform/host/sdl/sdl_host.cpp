/*
 * Shows the program's screen in one SDL window and turns SDL events into queued InputEvents.
 * Create opens video and the window and reports the screen size; Start comes after that screen
 * exists, because it sizes the frame buffer from it. Present then refreshes the damaged parts of
 * frame_, copies them to the window surface and feeds the outputs. Poll and Wait pass SDL events
 * through Translate, which may queue several inputs or none, and hand them out in arrival order.
 */
#include "platform/host/sdl/sdl_host.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/host/faults.h"
#include "platform/host/keys.h"
#include "platform/host/trace.h"
#include "platform/user/inspect.h"

namespace vt::host {
namespace {

// The display that holds the pointer, so the saver covers the screen the
// user is looking at.
int CurrentDisplay() {
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        // The right and bottom edges are exclusive, so of two 1920-wide displays side by side, x =
        // 1920 belongs to the second.
        if (SDL_GetDisplayBounds(i, &r) == 0 && mx >= r.x && mx < r.x + r.w && my >= r.y &&
            my < r.y + r.h)
            return i;
    }
    // Also reached when SDL reports no displays or an error, so the caller still has an index to
    // try.
    return 0;
}

// The length of the UTF-8 sequence at `s`, never past its end.
size_t SequenceLength(const char* s) {
    auto u = static_cast<unsigned char>(s[0]);
    // The lead byte decides: 0xC3 gives 2 and 0xE2 gives 3. Whatever matches no other test, stray
    // continuation bytes included, counts as 4.
    size_t len = u < 0x80 ? 1 : (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : 4;
    // A cut-off sequence ends at the terminator. With s[0] non-zero the result is at least 1,
    // which keeps the loop in Translate moving.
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
    bool fullScreen = saverMode && !options.window;
    // A full-screen saver may bypass the compositor; a window must not.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, fullScreen ? "1" : "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a display (") + SDL_GetError() +
                "); use --headless to run without one";
        return nullptr;
    }
    // Made only once video is up, because the destructor shuts video down; a later early return
    // thus undoes the initialisation. The host keeps a reference to `options`, which must outlive
    // it.
    std::unique_ptr<SdlHost> host(new SdlHost(options, saverMode));
    int display = CurrentDisplay();
    Uint32 flags = SDL_WINDOW_SHOWN;
    cx = options.cx;
    cy = options.cy;
    if (fullScreen) {
        SDL_DisplayMode mode;
        // If the query fails, cx and cy keep the size from the options while the window still
        // fills the desktop, and Blit scales between the two.
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
            cx = mode.w;
            cy = mode.h;
        }
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    }
    host->window_ = SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                     SDL_WINDOWPOS_CENTERED_DISPLAY(display), cx, cy, flags);
    if (!host->window_) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); use --headless to run without a display";
        return nullptr;
    }
    // The saver hides the pointer over its window; in setup mode it shows.
    SDL_ShowCursor(saverMode ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    // Time zero for Now, and so for Wait's deadlines and the times given to the outputs.
    host->start_ = SDL_GetTicks();
    return host;
}

// Copes with a host that never got a window or a frame buffer. The window's own surface belongs to
// SDL and is not freed here; video goes last because the window depends on it.
SdlHost::~SdlHost() {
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
    // Parts that no present has covered yet show as black.
    SDL_FillRect(frame_, nullptr, 0);
    // The icon is optional: without one the run goes on.
    if (SDL_Surface* icon = LoadModuleIcon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    return outputs_.Start(options_.record, options_.screenshot, error);
}

// Unsigned subtraction stays right when SDL's 32-bit millisecond count wraps between the two
// reads.
uint32_t SdlHost::Now() { return SDL_GetTicks() - start_; }

int64_t SdlHost::EpochSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void SdlHost::Blit(const SDL_Rect& src, SDL_Surface* target, SDL_Rect* dst) {
    if (target->w == frame_->w && target->h == frame_->h) {
        *dst = src;
        // SDL writes the clipped rectangle back through `dst`, so it is set again after the copy;
        // Present reports it as the changed area.
        SDL_Rect s = src;
        SDL_BlitSurface(frame_, &s, target, dst);
        *dst = src;
        return;
    }
    // The window differs from the screen (a high-density display): scale,
    // rounding outwards so neighbouring rectangles leave no seams.
    int x0 = src.x * target->w / frame_->w, y0 = src.y * target->h / frame_->h;
    // The added divisor minus one rounds up. With an 800-wide frame in a 1200-wide window, column
    // 1 starts at 1200 / 800 = 1 and ends at (2400 + 799) / 800 = 3, so it covers columns 1 and 2.
    int x1 = ((src.x + src.w) * target->w + frame_->w - 1) / frame_->w;
    int y1 = ((src.y + src.h) * target->h + frame_->h - 1) / frame_->h;
    *dst = SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_Rect s = src, d = *dst;
    SDL_BlitScaled(frame_, &s, target, &d);
}

void SdlHost::Present() {
    gdi::Region damage = gdi::TakeScreenDamage();
    if (!damage.Empty()) {
        outputs_.Record(Now(), damage);
        // Fetched anew each time, because SDL invalidates the surface when the window changes
        // size.
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        std::vector<SDL_Rect> rects;
        // The pitch is in bytes and a pixel takes four, so 2560 bytes make a stride of 640 pixels.
        const int stride = frame_->pitch / 4;
        for (const pixman_box32_t& b : damage.Boxes()) {
            // Damage may reach past the frame; unclipped, the pointer below would address memory
            // outside its pixels.
            gdi::IntRect rc{std::max(b.x1, 0), std::max(b.y1, 0), std::min(b.x2, frame_->w),
                            std::min(b.y2, frame_->h)};
            if (rc.Empty()) continue;
            auto* px = static_cast<uint32_t*>(frame_->pixels) + rc.top * stride + rc.left;
            // The frame is refreshed even without a window surface, so RedrawAll can show these
            // pixels later.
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

// Repaints from frame_ rather than from the screen, so it takes no damage and records nothing. An
// expose event may be translated before Start has made the frame, hence the null test.
void SdlHost::RedrawAll() {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target || !frame_) return;
    SDL_Rect src{0, 0, frame_->w, frame_->h}, dst;
    if (target->w == frame_->w && target->h == frame_->h) {
        SDL_BlitSurface(frame_, nullptr, target, nullptr);
    } else {
        SDL_Rect d{0, 0, target->w, target->h};
        SDL_BlitScaled(frame_, &src, target, &d);
    }
    (void)dst;
    SDL_UpdateWindowSurface(window_);
}

void SdlHost::UpdateTitle() {
    std::string title = "Vantrel";
    if (HWND hwnd = user::HostCloseTarget()) {
        // The host's own look at the caption is no program call.
        faults::PlatformScope platform;
        char buf[256] = {};
        // An empty caption keeps the default title, and a long one is cut to fit the buffer with
        // its terminator.
        if (GetWindowText(hwnd, buf, sizeof buf) > 0) title = trace::Cp1252ToUtf8(buf);
    }
    // Present calls this each time, so the window system is troubled only when the text changes.
    if (title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

// Window coordinates to screen coordinates (scaled when the two sizes
// differ), kept on the screen.
void SdlHost::WindowToScreen(int& x, int& y) {
    // Before Start there is no frame; both sizes are then the window's, and the point is only
    // clamped.
    int ww = frame_ ? frame_->w : 1, wh = frame_ ? frame_->h : 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    int sx = frame_ ? frame_->w : ww, sy = frame_ ? frame_->h : wh;
    if (ww > 0 && wh > 0 && (ww != sx || wh != sy)) {
        // In a 1200-wide window over an 800-wide screen, x = 600 becomes 600 * 800 / 1200 = 400.
        x = x * sx / ww;
        y = y * sy / wh;
    }
    // On an 800-wide screen -3 becomes 0 and 800 becomes 799. The inner max keeps the upper bound
    // from dropping below the lower one, which std::clamp requires.
    x = std::clamp(x, 0, std::max(0, sx - 1));
    y = std::clamp(y, 0, std::max(0, sy - 1));
}

void SdlHost::PushMouse(InputEvent::Type type, int button, int x, int y) {
    WindowToScreen(x, y);
    InputEvent ev;
    ev.type = type;
    ev.button = static_cast<uint8_t>(button);
    ev.x = static_cast<int16_t>(x);
    ev.y = static_cast<int16_t>(y);
    queue_.push_back(ev);
}

void SdlHost::PlacePointer() {
    int x = 0, y = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &wx, &wy);
    // Global to window coordinates: a pointer at 500 over a window at 200 gives 300. One outside
    // the window ends up on the nearest screen edge.
    x -= wx;
    y -= wy;
    WindowToScreen(x, y);
    // The host's own placing of the pointer is no program call.
    faults::PlatformScope platform;
    SetCursorPos(static_cast<INT>(x), static_cast<INT>(y));
}

void SdlHost::Translate(const SDL_Event& e) {
    InputEvent ev;
    switch (e.type) {
        case SDL_QUIT:
            // The window's own close request usually comes first; a quit
            // without one (a signal, the session ending) is a close request.
            if (closeSent_) {
                // Cleared once used, so a later quit with no window close before it still counts.
                closeSent_ = false;
                return;
            }
            ev.type = InputEvent::Type::Close;
            queue_.push_back(ev);
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                // Makes the SDL_QUIT that follows the closing of the last window be swallowed, so
                // one click queues one Close.
                closeSent_ = true;
                ev.type = InputEvent::Type::Close;
                queue_.push_back(ev);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                RedrawAll();
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.vk = SdlKeyToVk(e.key.keysym.sym);
            if (!ev.vk) return;
            // Repeats of a held key are not filtered out; each queues another KeyDown.
            ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            queue_.push_back(ev);
            return;
        case SDL_TEXTINPUT: {
            // ASCII comes from the keys (USER reads them back on the US
            // layout); what no key produces travels as code page 1252.
            const char* text = e.text.text;
            for (size_t i = 0; text[i];) {
                size_t len = SequenceLength(text + i);
                std::string ch = trace::Utf8ToCp1252(std::string_view(text + i, len));
                i += len;
                // Drops characters that do not convert to exactly one byte, and ASCII, which would
                // otherwise arrive twice. The two bytes of "é" become 0xE9 and pass.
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
            // Left, right and middle travel as 0, 1 and 2; other buttons are ignored.
            if (button < 0) return;
            PushMouse(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown
                                                    : InputEvent::Type::ButtonUp,
                      button, e.button.x, e.button.y);
            return;
        }
        default:
            return;
    }
}

// Never waits. It goes on past events that queue nothing until one yields input or SDL has no
// more.
bool SdlHost::Poll(InputEvent& ev) {
    SDL_Event e;
    while (queue_.empty() && SDL_PollEvent(&e)) Translate(e);
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

bool SdlHost::Wait(uint32_t deadline, InputEvent& ev) {
    // Checked before queued input: with a limit of 3, the first Wait after the third OnFrameTick
    // ends the process.
    if (options_.frames && ticks_ >= *options_.frames) {
        trace::Emit("host-stop");
        ExitProcess(0);
    }
    // Loops because an event may queue nothing, such as an expose, and a wait may end early.
    // Queued input is returned even when the deadline has passed.
    for (;;) {
        if (!queue_.empty()) {
            ev = queue_.front();
            queue_.pop_front();
            return true;
        }
        SDL_Event e;
        int got;
        if (deadline == kNoDeadline) {
            got = SDL_WaitEvent(&e);
        } else {
            uint32_t now = Now();
            if (now >= deadline) return false;
            // The cap keeps the timeout within int; a longer wait simply takes another turn of the
            // loop.
            got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint32_t>(deadline - now, 1u << 30)));
        }
        if (got) Translate(e);
    }
}

void SdlHost::OnFrameTick() { ++ticks_; }

void SdlHost::OnExit(int status) {
    // Presenting first lets the last damage reach the outputs before they are finished.
    Present();
    outputs_.Finish(Now());
}

}  // namespace vt::host
