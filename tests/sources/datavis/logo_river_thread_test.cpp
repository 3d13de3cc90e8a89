// The data river in slots 1 and 2 and the logo show in slot 3, rendering on three threads at
// once frame after frame, as the render workers do: each slot's frames must equal what it
// draws when the slots render one after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "data/tga.h"
#include "sources/datavis/btcriver.h"
#include "tests/sources/datavis/ulmologo_fixture.h"

namespace {
// Forty rows that share their first value in threes, so row 4 starts with "1", then 64 times '5',
// five empty fields, 9000000, "ab" and 100000000.
std::vector<uint8_t> river_csv() {
    std::string csv;
    for (int i = 0; i < 40; ++i)
        csv += std::to_string(i / 3) + "," + std::string(64, char('1' + i % 9)) + ",,,,,," +
               std::to_string((i % 4) * 100000000 + (5 + i) * 1000000) + ",ab," + std::to_string((i % 3) * 100000000) +
               "\n";
    return {csv.begin(), csv.end()};
}

// One flat colour with a zero top byte, encoded as a 32 x 16 TGA.
std::vector<uint8_t> river_logo() {
    std::vector<uint32_t> p(32 * 16, 0x00406080u);
    std::vector<uint8_t> out;
    tga_encode(out, p.data(), 32, 16, 2);
    return out;
}

// The call record and the frame pointer it refers to live on this function's stack, so threads
// that send at once share neither.
void send(int (*proc)(int, ModuleCall*), int message, int slot, void* state, uint32_t* frame) {
    ModuleCall c;
    c.slot = static_cast<uint8_t>(slot);
    c.state = state;
    uint32_t* f = frame;
    c.frame = &f;
    proc(message, &c);
}
}  // namespace

TEST(LogoRiverThread, RiverInTwoSlotsAndTheLogoShowInAThirdRenderAsTheyDoAlone) {
    LogoWorld world;  // the logo show's pack and load
    ASSERT_GT(logo_circle_count, 0);
    {
        // The pack lives only for this block; rendering later has to work from what MSG_LOAD kept.
        PackFolder river({{"btcriver\\data.csv", river_csv(), false}, {"btcriver\\logo.tga", river_logo(), false}});
        ModuleCall load;
        btcriver_source(MSG_LOAD, &load);
        ASSERT_EQ(load.load_failed, 0);
    }
    ASSERT_EQ(btcriver_row_count, 40);
    // Plays the same 40 frames from the same start either way; only the moment of the joins
    // differs.
    auto play = [&](bool together) {
        time_now.store(0);
        ModuleCall c;
        // The defaults land in the module's global state, and both river slots start as copies of
        // it.
        btcriver_source(MSG_DEFAULTS, &c);
        BtcriverState rivers[2] = {btcriver_state, btcriver_state};
        UlmologoState logo = world.reset(0);
        std::vector<std::vector<uint32_t>> frames(3, std::vector<uint32_t>(size_t(LOGO_TEST_W) * (LOGO_TEST_H + 1)));
        std::vector<std::vector<uint32_t>> kept;
        for (int frame = 0; frame < 40; ++frame) {
            // The clock is set while no render thread runs, so all three slots draw the same time.
            time_now.store(1 + frame * 160);
            std::thread one([&] { send(btcriver_source, MSG_RENDER, 1, &rivers[0], frames[0].data()); });
            // Joined at once, each thread ends before the next one starts, which gives the
            // one-after-another reference.
            if (!together) one.join();
            std::thread two([&] { send(btcriver_source, MSG_RENDER, 2, &rivers[1], frames[1].data()); });
            if (!together) two.join();
            std::thread three([&] { world.render_now(logo, 3); });
            if (together) one.join(), two.join();
            three.join();
            // Keeps frames 7, 15, 23, 31 and 39, three pictures each, so picture k belongs to kept
            // frame k / 3 and slot k % 3 + 1.
            if (frame % 8 == 7) {
                kept.push_back(frames[0]), kept.push_back(frames[1]);
                kept.push_back(world.frame(3));
            }
        }
        return kept;
    };
    const auto a = play(true), b = play(false);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(a[k] == b[k]) << "kept frame " << k / 3 << " slot " << k % 3 + 1;
    // Both are slot 3, at frames 39 and 7; two equal but frozen runs would fail here.
    EXPECT_FALSE(a.back() == a[2]) << "the logo show moved on";
    bool river_drew = false;
    // Steps of three visit slot 1's pictures only, and the mask ignores the top byte.
    for (size_t k = 0; k < a.size(); k += 3)
        for (uint32_t p : a[k]) river_drew |= (p & 0xFFFFFF) != 0;
    EXPECT_TRUE(river_drew) << "the river's discs";
    btcriver_release();
}
