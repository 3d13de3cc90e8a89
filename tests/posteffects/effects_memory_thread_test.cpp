// The memory and blend rows through the pipeline pass: fixed checksums on a procedural picture,
// the same with four channels rendering at once, and FADER SNAP beside GRAP MAP readers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "mixer/mixer.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_colour_fixture.h"
#include "tests/posteffects/effects_memory_fixture.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// Brings a channel to the same starting point before each run, whatever case it ran last. The
// order matters: effects_all_off resets the row order and pos_gen, so the case's own settings must
// come after it. The history is cleared because the checksum covers the kept store as well as the
// frame.
void prepare(int channel, const MemoryCase& c) {
    pe_test_parse(channel, "init");
    effects_all_off(pe_test_set(channel));
    c.on(pe_test_set(channel));
    memory_clear_history(channel);
}

// Runs one case on channels 0 to 3 at once and returns a checksum for each channel. All four
// channels are prepared on the calling thread before the first thread starts, so no set changes
// while a pass runs. The vector has its final size by then and each thread writes only its own
// element, so no lock is needed.
std::vector<uint64_t> run_four(const MemoryCase& c, const std::vector<uint32_t>& picture) {
    for (int ch = 0; ch < 4; ++ch) prepare(ch, c);
    std::vector<uint64_t> sums(4);
    std::vector<std::thread> threads;
    for (int ch = 0; ch < 4; ++ch)
        threads.emplace_back([ch, &c, &sums, &picture] { sums[size_t(ch)] = memory_case_run(c, ch, picture); });
    // The threads hold references to locals of this function, so all must end before it returns.
    for (std::thread& t : threads) t.join();
    return sums;
}

// Checksums of memory_cases (frame and kept store) on colour_test_picture at 1280 x 720.
struct Golden {
    const char* name;
    uint64_t sum;
};
// In the order of memory_cases, since the test pairs the two tables by index and checks the names.
const Golden goldens[] = {
    {"screenshot", 0xa81c1f0b6d811756ull},
    {"merge_in", 0x83c3d6c88c4367c1ull},
    {"feedback_cross_up", 0xf911d6895ba2525aull},
    {"feedback_offset_down", 0x7d0e5210f5b7321eull},
    {"feedback_lumashade_down", 0xbcf7dad6ec2bf5e6ull},
    {"merge_swap", 0x3b550263953561f1ull},
    {"feedback_in", 0x32ed12a69f0c46f0ull},
    {"gapper", 0x10489927fdd4bc88ull},
    {"gapper_xfd", 0xff9a148a58036a35ull},
    {"merge_out_add_down", 0x2fafa9808b68daf7ull},
    {"merge_out_lumakey", 0xaba67269dbfc7abdull},
    {"fader_snap", 0xb032ea261971bb7aull},
    {"grad_map_sin_cross", 0x84c6d2472728a177ull},
    {"grad_map_rnd_dif_down", 0x91eead643f856d48ull},
    {"grad_map_trg_lumacut", 0xb3bd76834792426eull},
    {"overlay_alfa", 0x290abf341dc1806cull},
    {"overlay_grey_add", 0x68b8c05e11437790ull},
    {"overlay_big_offset_down", 0x85d6dd73f5326fe0ull},
};

TEST(EffectsMemoryThread, GoldenChecksumsAlikeOnOneThreadAndOnFour) {
    // Must stop the test, not just report: the loop below indexes goldens up to MEMORY_CASES.
    ASSERT_EQ(int(sizeof goldens / sizeof goldens[0]), MEMORY_CASES);
    Kernels1Shared shared;
    ASSERT_TRUE(pe_test_start(1280, 720));
    MemoryStage stage;
    const std::vector<uint32_t> picture = colour_test_picture();
    for (int i = 0; i < MEMORY_CASES; ++i) {
        const MemoryCase& c = memory_cases[i];
        prepare(0, c);
        const uint64_t alone = memory_case_run(c, 0, picture);
        ASSERT_STREQ(goldens[i].name, c.name);
        EXPECT_EQ(alone, goldens[i].sum) << c.name << ": 0x" << std::hex << alone;
        // Compared with the single-thread sum, not the golden, so a changed picture and a
        // threading difference show up as separate failures.
        for (uint64_t sum : run_four(c, picture)) EXPECT_EQ(sum, alone) << c.name;
    }
}

// There are no goldens for this size: the test shows that the four channels agree with each other,
// not that their picture is the expected one.
TEST(EffectsMemoryThread, FourChannelsAtFullHd) {
    Kernels1Shared shared;
    ASSERT_TRUE(pe_test_start(1920, 1080));
    MemoryStage stage;
    const std::vector<uint32_t> picture = colour_test_picture();
    for (int i = 0; i < MEMORY_CASES; ++i) {
        const std::vector<uint64_t> sums = run_four(memory_cases[i], picture);
        for (uint64_t sum : sums) EXPECT_EQ(sum, sums[0]) << memory_cases[i].name;
    }
}

// Channel 0 snaps the picture into map 0 every frame while channels 1-3 paint their
// gradients from it; the map changes only between the frames, on this thread.
TEST(EffectsMemoryThread, FaderSnapNeverWritesTheMapWhileGradMapsReadIt) {
    Kernels1Shared shared;
    ASSERT_TRUE(pe_test_start(320, 240));
    MemoryStage stage;
    mixer_state.fader_map = 0;
    for (int ch = 1; ch < 4; ++ch) {
        PosteffectParams& s = pe_test_set(ch);
        effects_all_off(s);
        s.grad_map = 1, s.grad_map_level = 255, s.grad_map_level_dir = 1;  // the pure gradient
    }
    const std::vector<uint32_t> picture = colour_test_picture();
    for (int round = 0; round < 4; ++round) {
        PosteffectParams& snap = pe_test_set(0);
        effects_all_off(snap);
        snap.fader_snap = 1;
        // One byte a pixel, copied before any thread starts, to prove below that the passes left
        // the map alone.
        const std::vector<uint8_t> map_before(fader_maps[0].map.pixels,
                                              fader_maps[0].map.pixels + size_t(screen_width) * size_t(screen_height));
        uint64_t sums[4] = {};
        std::vector<std::thread> threads;
        for (int ch = 0; ch < 4; ++ch)
            threads.emplace_back([ch, round, &sums, &picture] {
                // Each thread renders into its own copy, made from the same picture and round, so
                // channels 1 to 3 must agree.
                std::vector<uint32_t> f = memory_pass_picture(picture, round);
                memory_render(ch, f);
                sums[ch] = effects_checksum(f);
            });
        for (std::thread& t : threads) t.join();
        // Channel 0 is left out because it runs the snap row, not the gradient.
        EXPECT_EQ(sums[1], sums[2]);
        EXPECT_EQ(sums[1], sums[3]);
        EXPECT_TRUE(std::equal(map_before.begin(), map_before.end(), fader_maps[0].map.pixels));
        // Called only after the joins and after the comparison with map_before, as this is the
        // step that changes the map.
        pe_fader_snap_write();
        const uint32_t p = memory_pass_picture(picture, round)[5];
        // The map holds the mean of the three low bytes, rounded down: 10, 20 and 31 add up to 61
        // and give 20. The fourth byte does not count.
        EXPECT_EQ(fader_maps[0].map.pixels[5], ((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3) << round;
    }
}
}  // namespace
