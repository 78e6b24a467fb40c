// An animated GIF of the screen: one frame per presentation that changed
// something, each storing only the box of the pixels that changed since the
// previous frame, with the unchanged pixels inside it transparent ("do not
// dispose" sub-images over a global 256-colour palette),
// delays in centiseconds from the clock, looping forever.  No delay is under
// 2 cs, which browsers would stretch to 10: a change sooner than that joins
// the frame before it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/replace_file.h"

namespace vt::host {

class GifRecorder {
public:
    // Starts the file (in a temporary file beside it: the one at `path`
    // is replaced only by a whole recording); nullptr with a message when
    // it cannot be written.
    static std::unique_ptr<GifRecorder> Create(const std::string& path, int cx, int cy,
                                               std::string& error);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // The screen changed at `ms` inside the rectangle x, y, cx, cy; `pixels`
    // (0x00RRGGBB, `stride` pixels apart) are its new contents.
    void Update(uint32_t ms, int x, int y, int cx, int cy, const uint32_t* pixels, int stride);
    // The screen's pixels of the rectangle x, y, cx, cy are those it showed
    // at (x - dx, y - dy) (a move, gdi::ScreenDamage): taken as changed
    // without comparing them.  The source must lie on the screen.
    void Move(uint32_t ms, int x, int y, int cx, int cy, int dx, int dy);
    // Writes the last frame (shown until `ms`) and the final palette; false
    // with a message when writing failed.
    bool Finish(uint32_t ms, std::string& error);


private:
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Empty() const { return right <= left || bottom <= top; }
        void Unite(const Rect& o);
    };

    GifRecorder() = default;
    uint8_t IndexOf(uint32_t rgb);
    Rect DiffersFromShown(const Rect& within) const;
    bool WriteQueued(uint32_t delayCs);
    // Writes the queued frame first when the change at `cs` comes late
    // enough for a frame of its own; then queues `changed`.
    void BeforeChange(uint32_t cs);
    void Queue(uint32_t cs, Rect changed);

    std::string path_;
    std::unique_ptr<files::ReplacingFile> out_;  // put in place by Finish
    void* gif_ = nullptr;  // GifFileType*
    int cx_ = 0, cy_ = 0;
    std::vector<uint32_t> cur_;    // the screen as last seen
    std::vector<uint32_t> shown_;  // what a viewer shows after the frames written so far
    bool firstWritten_ = false;
    bool haveFirst_ = false;
    // The frame waiting for its delay: the changes since the last written frame.
    bool queued_ = false;
    Rect queuedRect_;
    uint32_t queuedCs_ = 0;
    // Colours get palette slots as they first appear; once all 256 are taken
    // a new colour maps to the nearest one.  The palette is written in full
    // at the end, over the placeholder table at the start of the file.
    uint32_t palette_[256] = {};
    int paletteUsed_ = 0;
    std::unordered_map<uint32_t, uint8_t> lookup_;
    std::vector<uint8_t> line_;
    std::vector<uint16_t> frame_;  // one frame's indices, or 256 for "unchanged"
    uint32_t lastDelayCs_ = 0;  // the delay of the frame written last
    bool failed_ = false;
    int failErrno_ = 0;  // errno of the first write that failed
};

}  // namespace vt::host
