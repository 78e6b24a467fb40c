/*
 * Feeds the screen's presented changes to an optional GIF recorder and writes a PNG of the screen
 * when the run ends. Start comes first, since it keeps the screenshot path and creates the
 * recorder that Record and Finish use. Record reads pixels from the live screen, so it has to run
 * while the screen still shows the damage it is given.
 */
#include "platform/hosts/outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/replace_file.h"
#include "platform/gdi/screen.h"

namespace vt::host {

bool RunOutputs::Start(const std::string& recordPath, const std::string& screenshotPath,
                       std::string& error) {
    screenshot_ = screenshotPath;
    if (!screenshotPath.empty() && !files::CanReplace(screenshotPath, error)) {
        error = "--screenshot: " + error;
        return false;
    }
    if (recordPath.empty()) return true;
    recorder_ = GifRecorder::Create(recordPath, gdi::ScreenWidth(), gdi::ScreenHeight(), error);
    if (!recorder_) error = "--record: " + error;
    return recorder_ != nullptr;
}

void RunOutputs::Record(uint32_t ms, const gdi::Region& damage) {
    if (!recorder_ || finished_) return;
    // Each rectangle on its own: they share one centisecond, so they join
    // into one frame.
    for (const pixman_box32_t& b : damage.Boxes()) {
        int cx = b.x2 - b.x1, cy = b.y2 - b.y1;
        if (cx <= 0 || cy <= 0) continue;
        // Rows are packed with no padding, so the stride is cx: a box from (10, 20) to (14, 23)
        // takes 4 x 3 = 12 pixels.
        buffer_.resize(static_cast<size_t>(cx) * cy);
        gdi::ReadScreenRgb(gdi::IntRect{b.x1, b.y1, b.x2, b.y2}, buffer_.data(), cx);
        recorder_->Update(ms, b.x1, b.y1, cx, cy, buffer_.data(), cx);
    }
}

void RunOutputs::Record(uint32_t ms, const gdi::ScreenDamage& damage) {
    if (!recorder_ || finished_) return;
    // Moves go in ahead of the changed rectangles, whose pixels are read from the screen as it
    // stands now.
    for (const gdi::ScreenMove& m : damage.moves)
        recorder_->Move(ms, m.rect.left, m.rect.top, m.rect.right - m.rect.left, m.rect.bottom - m.rect.top, m.dx, m.dy);
    Record(ms, damage.changed);
}

bool RunOutputs::Finish(uint32_t ms) {
    // A second call does nothing and returns true, even if the first one failed.
    if (finished_) return true;
    finished_ = true;
    bool ok = true;
    if (recorder_) {
        std::string error;
        if (!recorder_->Finish(ms, error)) {
            ReportError("--record: " + error);
            ok = false;
        }
        recorder_.reset();
    }
    // Tried even when the recording failed, so one bad file does not cost the other.
    if (!screenshot_.empty() && !gdi::WriteScreenPng(screenshot_)) {
        ReportError("--screenshot: cannot write '" + screenshot_ + "': " + std::strerror(errno));
        ok = false;
    }
    return ok;
}

}  // namespace vt::host
