#include "platform/hosts/gif.h"
#include "shell/timers.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace vt::host {
namespace {

// Decodes a GIF and composes its frames the way viewers do for "do not
// dispose" frames: each is drawn over the one before, except where it is
// transparent.
struct Decoded {
    int cx = 0, cy = 0;
    std::vector<std::vector<uint32_t>> frames;  // composed screens
    std::vector<int> delays;                    // centiseconds
    std::vector<GifImageDesc> descs;
    std::vector<int> disposals;
    std::vector<int> transparent;               // the index, or NO_TRANSPARENT_COLOR
    std::vector<int> transparentPixels;         // how many of each frame's
    bool loops = false;
};

Decoded Decode(const std::string& path) {
    Decoded d;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    EXPECT_NE(gif, nullptr);
    if (!gif) return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    d.cx = gif->SWidth;
    d.cy = gif->SHeight;
    EXPECT_NE(gif->SColorMap, nullptr);
    std::vector<uint32_t> screen(static_cast<size_t>(d.cx) * d.cy, 0xFFFFFFFF);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        for (int e = 0; e < img.ExtensionBlockCount; ++e)
            if (img.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE) d.loops = true;
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        d.delays.push_back(gcb.DelayTime);
        d.disposals.push_back(gcb.DisposalMode);
        d.transparent.push_back(gcb.TransparentColor);
        d.descs.push_back(img.ImageDesc);
        const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& r = img.ImageDesc;
        int clear = 0;
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x) {
                int index = img.RasterBits[y * r.Width + x];
                if (index == gcb.TransparentColor) {
                    ++clear;
                    continue;
                }
                GifColorType c = map->Colors[index];
                screen[static_cast<size_t>(r.Top + y) * d.cx + r.Left + x] =
                    (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
            }
        d.frames.push_back(screen);
        d.transparentPixels.push_back(clear);
    }
    for (int e = 0; e < gif->ExtensionBlockCount; ++e)
        if (gif->ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE) d.loops = true;
    DGifCloseFile(gif, &err);
    return d;
}

class GifTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() /
                 ("vt_gif_test_" + std::to_string(getpid()) + ".gif"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_;
};

TEST_F(GifTest, TwoFramesDecodeToTheSameScreensWithASubImage) {
    constexpr int W = 16, H = 12;
    std::vector<uint32_t> screen(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) screen[y * W + x] = (x < 8 ? 0x102030 : 0xFF8000) + y;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    rec->Update(0, 0, 0, W, H, screen.data(), W);
    std::vector<uint32_t> second = screen;
    // The second frame changes a 3 x 2 block at (5, 4) and leaves the rest.
    for (int y = 4; y < 6; ++y)
        for (int x = 5; x < 8; ++x) second[y * W + x] = 0x00FF00;
    rec->Update(54, 0, 0, W, H, second.data(), W);
    ASSERT_TRUE(rec->Finish(108, error)) << error;

    Decoded d = Decode(path_);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.cx, W);
    EXPECT_EQ(d.cy, H);
    EXPECT_TRUE(d.loops);
    EXPECT_EQ(d.frames[0], screen);
    EXPECT_EQ(d.frames[1], second);
    EXPECT_EQ(d.descs[0].Width, W);
    EXPECT_EQ(d.descs[1].Left, 5);
    EXPECT_EQ(d.descs[1].Top, 4);
    EXPECT_EQ(d.descs[1].Width, 3);
    EXPECT_EQ(d.descs[1].Height, 2);
    EXPECT_EQ(d.disposals[1], DISPOSE_DO_NOT);
    EXPECT_EQ(d.delays[0], 5);
    EXPECT_EQ(d.delays[1], 5);
}

// Two changes far apart give one box; what lies between them and did not
// change is transparent, so only the changed pixels carry colour.
TEST_F(GifTest, UnchangedPixelsInsideTheBoxAreTransparent) {
    constexpr int W = 20, H = 10;
    std::vector<uint32_t> px(W * H);
    for (int i = 0; i < W * H; ++i) px[i] = static_cast<uint32_t>(i % 7) * 0x102030;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    rec->Update(0, 0, 0, W, H, px.data(), W);
    px[2 * W + 3] = 0xFFFFFF;
    px[6 * W + 15] = 0xFF0000;
    rec->Update(54, 0, 0, W, H, px.data(), W);
    ASSERT_TRUE(rec->Finish(108, error)) << error;
    Decoded d = Decode(path_);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.transparent[0], NO_TRANSPARENT_COLOR) << "the first frame is opaque";
    EXPECT_EQ(d.transparentPixels[0], 0);
    EXPECT_EQ(d.descs[1].Left, 3);
    EXPECT_EQ(d.descs[1].Top, 2);
    EXPECT_EQ(d.descs[1].Width, 13);
    EXPECT_EQ(d.descs[1].Height, 5);
    EXPECT_NE(d.transparent[1], NO_TRANSPARENT_COLOR);
    EXPECT_EQ(d.transparentPixels[1], 13 * 5 - 2);
    EXPECT_EQ(d.frames[1], px);
}

// Changes that join one frame (within 2 cs) and end where the screen started
// leave nothing to draw: the frame is one transparent pixel that keeps the
// time, and only the part that still differs is stored.
TEST_F(GifTest, AChangeUndoneWithinAFrameShrinksTheBox) {
    constexpr int W = 8, H = 8;
    std::vector<uint32_t> px(W * H, 0x000040);
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    rec->Update(0, 0, 0, W, H, px.data(), W);
    px[0] = 0xFFFFFF;
    px[63] = 0xFFFFFF;
    rec->Update(50, 0, 0, W, H, px.data(), W);
    px[0] = 0x000040;  // undone 5 ms later: the box is only (7, 7)
    rec->Update(55, 0, 0, W, H, px.data(), W);
    px[63] = 0x000040;
    rec->Update(100, 0, 0, W, H, px.data(), W);
    px[63] = 0xFFFFFF;  // and back: nothing differs from the frame written
    rec->Update(105, 0, 0, W, H, px.data(), W);
    ASSERT_TRUE(rec->Finish(160, error)) << error;
    Decoded d = Decode(path_);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.descs[1].Left, 7);
    EXPECT_EQ(d.descs[1].Top, 7);
    EXPECT_EQ(d.descs[1].Width, 1);
    EXPECT_EQ(d.descs[1].Height, 1);
    EXPECT_EQ(d.descs[2].Width * d.descs[2].Height, 1);
    EXPECT_EQ(d.transparentPixels[2], 1);
    EXPECT_EQ(d.frames[2], px);
    EXPECT_EQ(d.delays[0] + d.delays[1] + d.delays[2], 16) << "no time is lost";
}

// A frame whose changed pixels use every one of the 256 palette entries has
// no index left for transparency: its unchanged pixels keep their colour.
TEST_F(GifTest, AFrameUsingAllColoursStaysOpaque) {
    constexpr int W = 32, H = 16;  // every colour twice
    std::vector<uint32_t> px(W * H);
    for (int i = 0; i < W * H; ++i) px[i] = static_cast<uint32_t>(i % 256) * 0x010101;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    rec->Update(0, 0, 0, W, H, px.data(), W);
    for (int i = 0; i < W * H; ++i)
        if (i != 100) px[i] = static_cast<uint32_t>((i + 1) % 256) * 0x010101;
    rec->Update(54, 0, 0, W, H, px.data(), W);
    ASSERT_TRUE(rec->Finish(108, error)) << error;
    Decoded d = Decode(path_);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.transparent[1], NO_TRANSPARENT_COLOR);
    EXPECT_EQ(d.frames[1], px);
}

TEST_F(GifTest, DelaysCarryTheirRemainderSoTheSaversFramesAverageRight) {
    constexpr int W = 4, H = 4;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    std::vector<uint32_t> px(W * H, 0);
    const int frames = 50;
    for (int i = 0; i < frames; ++i) {
        px[0] = static_cast<uint32_t>(i + 1);  // something changes every frame
        rec->Update(static_cast<uint32_t>(i * FRAME_MS), 0, 0, W, H, px.data(), W);
    }
    ASSERT_TRUE(rec->Finish(frames * FRAME_MS, error)) << error;
    Decoded d = Decode(path_);
    ASSERT_EQ(d.delays.size(), static_cast<size_t>(frames));
    int total = 0;
    for (int delay : d.delays) {
        EXPECT_TRUE(delay == FRAME_MS / 10 || delay == FRAME_MS / 10 + 1) << delay;
        total += delay;
    }
    EXPECT_EQ(total, frames * FRAME_MS / 10);
}

TEST_F(GifTest, UnchangedPresentsWriteNoFrameAndSameCentisecondMerges) {
    constexpr int W = 8, H = 8;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    std::vector<uint32_t> px(W * H, 0x000080);
    rec->Update(0, 0, 0, W, H, px.data(), W);
    rec->Update(20, 0, 0, W, H, px.data(), W);  // nothing changed
    px[9] = 0xFFFFFF;
    rec->Update(40, 0, 0, W, H, px.data(), W);
    px[63] = 0xFF0000;
    rec->Update(45, 7, 7, 1, 1, &px[63], W);  // same centisecond: joins the frame before
    ASSERT_TRUE(rec->Finish(100, error)) << error;
    Decoded d = Decode(path_);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[1], px);
    EXPECT_EQ(d.delays[0], 4);
    EXPECT_EQ(d.delays[1], 6);
    EXPECT_EQ(d.descs[1].Left, 1);
    EXPECT_EQ(d.descs[1].Top, 1);
    EXPECT_EQ(d.descs[1].Width, 7);
    EXPECT_EQ(d.descs[1].Height, 7);
}

// Regression: a change 1 cs after the last one, and the frame a --frames run
// ends on, got delays of 1, which browsers play as 10 cs.
TEST_F(GifTest, NoDelayIsUnderTwoCentiseconds) {
    constexpr int W = 4, H = 4;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    std::vector<uint32_t> px(W * H, 0);
    const uint32_t times[] = {0, 54, 64, 108, 162};  // 64: 1 cs after 54
    for (uint32_t i = 0; i < std::size(times); ++i) {
        px[0] = i + 1;
        rec->Update(times[i], 0, 0, W, H, px.data(), W);
    }
    ASSERT_TRUE(rec->Finish(162, error)) << error;  // stops at the last change
    Decoded d = Decode(path_);
    ASSERT_EQ(d.delays.size(), 4u);
    EXPECT_EQ(d.delays[0], 5);
    EXPECT_EQ(d.delays[1], 5);  // 54 and 64 merged: shown from 5 cs to 10 cs
    EXPECT_EQ(d.frames[1][0], 3u) << "the merged frame shows the later change";
    EXPECT_EQ(d.delays[2], 6);
    EXPECT_EQ(d.delays[3], 6) << "the last frame lasts as long as the one before";
    for (int delay : d.delays) EXPECT_GE(delay, 2);
}

TEST_F(GifTest, MoreThan256ColoursFallBackToTheNearest) {
    constexpr int W = 32, H = 9;  // 288 distinct colours
    std::vector<uint32_t> px(W * H);
    // 256 greys first, then 32 colours one step of blue off a grey, whose
    // nearest palette entry is that grey.
    for (int i = 0; i < W * H; ++i)
        px[i] = i < 256 ? static_cast<uint32_t>(i) * 0x010101
                        : (static_cast<uint32_t>(i - 256) * 8 * 0x010101) ^ 1;
    std::string error;
    auto rec = GifRecorder::Create(path_, W, H, error);
    ASSERT_TRUE(rec) << error;
    rec->Update(0, 0, 0, W, H, px.data(), W);
    ASSERT_TRUE(rec->Finish(10, error)) << error;
    Decoded d = Decode(path_);
    ASSERT_EQ(d.frames.size(), 1u);
    int exact = 0;
    for (int i = 0; i < W * H; ++i) {
        uint32_t got = d.frames[0][i];
        exact += got == px[i];
        if (i >= 256) {
            EXPECT_EQ(got, px[i] ^ 1) << i;
        }
    }
    EXPECT_EQ(exact, 256);
}

TEST_F(GifTest, UnwritablePathIsReported) {
    std::string error;
    auto rec = GifRecorder::Create("/nonexistent/dir/x.gif", 4, 4, error);
    EXPECT_FALSE(rec);
    EXPECT_NE(error.find("cannot write '/nonexistent/dir/x.gif'"), std::string::npos) << error;
}

}  // namespace
}  // namespace vt::host
