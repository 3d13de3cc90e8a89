// The engine started, stopped and started again in one process, as a benchmark's cases do: the
// shutdown's unload must leave no module holding buffers that core gave back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/frame_loop.h"
#include "core/engine.h"
#include "posteffects/module.h"
#include "posteffects/params.h"
#include "tests/app/headless_engine_fixture.h"

namespace {
// Frames of a run with FEEDBACK and MERGE on in every channel (their stored pictures are engine
// frames); the last composed picture.
std::vector<uint32_t> run_frames(int32_t width, int32_t height, int32_t render_threads) {
    std::vector<uint32_t> picture;
    EXPECT_TRUE(headless_engine_start(width, height, false, render_threads)) << width << "x" << height;
    for (int c = 0; c < 4; ++c) {
        PosteffectParams& set = posteffect_set(c);
        set.feedback = 1, set.feedback_level = 100;
        set.merge = 1, set.merge_level = 60;
    }
    for (int frame = 0; frame < 6; ++frame) frame_pass();
    picture.assign(frame_current, frame_current + size_t(width) * size_t(height));
    headless_engine_stop();
    return picture;
}

TEST(EngineRestart, StartsAgainAndAgainWithTheSamePictures) {
    struct Start {
        int32_t width, height, render_threads;
    };
    // A second size between two of the first, so the module's buffers are remade and then made
    // again at the first size.
    const Start starts[] = {{96, 54, 0}, {96, 54, 2}, {64, 40, 0}, {96, 54, 0}};
    std::vector<uint32_t> first;
    for (const Start& s : starts) {
        const std::vector<uint32_t> picture = run_frames(s.width, s.height, s.render_threads);
        if (s.width != starts[0].width) continue;
        if (first.empty()) first = picture;
        else EXPECT_EQ(picture, first) << "a restart with " << s.render_threads << " render threads";
    }
}
}  // namespace
