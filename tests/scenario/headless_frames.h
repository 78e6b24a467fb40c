// The headless host's screenshots of the saver, the frames a display host
// test compares a real screen with.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/scenario/run.h"

namespace vt::scenario {

// The saver at `cx` x `cy` with `seed`, one screenshot after each of its
// first `n` frames: a run repeats exactly, so a display host shows one of
// them at any moment.
inline std::vector<vt::test::Image> HeadlessFrames(int cx, int cy, int n, int seed) {
    std::string script;
    for (int k = 1; k <= n; ++k) script += "frames 1\nscreenshot f" + std::to_string(k) + ".png\n";
    Sandbox box;
    RunResult r = box.Run({"--size", std::to_string(cx) + "x" + std::to_string(cy), "--seed", std::to_string(seed),
                           "--frames", std::to_string(n + 1), "/s"},
                          RunOptions().Script(script));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<vt::test::Image> frames;
    for (int k = 1; k <= n; ++k) {
        std::optional<vt::test::Image> img = box.ReadPng("f" + std::to_string(k) + ".png");
        if (!img || img->cx != cx || img->cy != cy) break;
        frames.push_back(std::move(*img));
    }
    EXPECT_EQ(frames.size(), static_cast<size_t>(n)) << "headless screenshots missing";
    return frames;
}

}  // namespace vt::scenario
