// The colour rows through the pipeline pass: fixed checksums on a procedural picture, and the
// same pictures when four channels run their passes at once.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/slots.h"
#include "platform/crt_rand.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_colour_fixture.h"
#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
constexpr uint32_t SEED = 4242;

// The channel's set back to the defaults with only `row` on, and its history frame cleared.
void prepare(int channel, int row) {
    pe_test_parse(channel, "init");
    colour_row_on(row, pe_test_set(channel));
    std::memset(pe_screenshot_frames[channel], 0, size_t(screen_width) * size_t(screen_height) * 4);
}

// One pipeline pass of the channel's set, the calling thread's generator seeded first.
uint64_t render(int channel, const std::vector<uint32_t>& picture) {
    std::vector<uint32_t> frame = picture;
    crt_srand(SEED);
    uint32_t* p = frame.data();
    ModuleCall call;
    call.frame = &p;
    call.next_channel = -1;
    pe_send(channel, MSG_RENDER, &call);
    if (p != frame.data()) {
        std::copy(p, p + size_t(screen_width) * size_t(screen_height), frame.begin());
        frame_scratch[channel] = p;  // the test's vector must not stay an engine frame
    }
    return colour_checksum(frame);
}

// Every channel renders the row at once on its own thread.
std::vector<uint64_t> render_four(int row, const std::vector<uint32_t>& picture) {
    for (int c = 0; c < 4; ++c) prepare(c, row);
    std::vector<uint64_t> sums(4);
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) threads.emplace_back([c, &sums, &picture] { sums[size_t(c)] = render(c, picture); });
    for (std::thread& t : threads) t.join();
    return sums;
}

struct Golden {
    int row;
    uint64_t sum;
};
// Checksums of the rows as colour_row_on sets them up, on colour_test_picture at 1280 x 720.
const Golden goldens[] = {
    {ROW_RASTER, 0xd2b4f16779792d7full},     {ROW_NEGA, 0xf648d9a722a5fcd3ull},
    {ROW_STROBO, 0xa8fa5c0a60277e09ull},     {ROW_THRESHOLD, 0xb1f8a59e0fd14cc2ull},
    {ROW_POSTERIZE, 0x8780de1886113931ull},  {ROW_DITHER, 0x9ac409d2ff72df83ull},
    {ROW_MODULO, 0x34950e6841304430ull},     {ROW_DIFFERENCE, 0x2ab6aa76438cc3d2ull},
    {ROW_HUE, 0xdb632086da8b24c9ull},        {ROW_COUNTOUR, 0x658a2dab8e609a0full},
    {ROW_GAMMA, 0x9f5ed642532f45a8ull},      {ROW_COPPER, 0x26cfa847b0d6262full},
    {ROW_CRT, 0x109da1b37e6d1273ull},        {ROW_RGB_SPLIT, 0x94a12398f6763d13ull},
};
static_assert(sizeof goldens / sizeof goldens[0] == 14);

TEST(EffectsColourThread, GoldenChecksumsAlikeOnOneThreadAndOnFour) {
    Kernels1Shared shared;
    ASSERT_TRUE(pe_test_start(1280, 720));
    const std::vector<uint32_t> picture = colour_test_picture();
    const uint64_t untouched = colour_checksum(picture);
    for (const Golden& g : goldens) {
        prepare(0, g.row);
        const uint64_t alone = render(0, picture);
        EXPECT_NE(alone, untouched) << pe_table[g.row].key << " changed nothing";
        EXPECT_EQ(alone, g.sum) << pe_table[g.row].key << ": 0x" << std::hex << alone;
        for (uint64_t sum : render_four(g.row, picture)) EXPECT_EQ(sum, alone) << pe_table[g.row].key;
    }
}

TEST(EffectsColourThread, FourChannelsAtFullHd) {
    Kernels1Shared shared;
    ASSERT_TRUE(pe_test_start(1920, 1080));
    const std::vector<uint32_t> picture = colour_test_picture();
    for (const Golden& g : goldens) {
        const std::vector<uint64_t> sums = render_four(g.row, picture);
        for (uint64_t sum : sums) EXPECT_EQ(sum, sums[0]) << pe_table[g.row].key;
        EXPECT_NE(sums[0], colour_checksum(picture)) << pe_table[g.row].key;
    }
}
}  // namespace
