// The data river in slots 1 and 2 and the scratch source in slot 3, rendering on three threads
// at once frame after frame while the core thread presses level keys into the river's
// template: the shared rows are only read, each slot keeps its own fades, voices and marks,
// and the notes of channel 2 go out through one output from its render thread.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/input.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "platform/crt_rand.h"
#include "platform/midi.h"
#include "sources/datavis/btcriver.h"
#include "sources/pins/scratch.h"
#include "tests/sources/picture_fixture.h"

namespace {
class BtcriverThreadTest : public PictureSourceTest {
protected:
    void TearDown() override {
        btcriver_release();
        btcriver_midi_out.store(-1);
        midi_system_stop();
        midi_loopback_off();
        PictureSourceTest::TearDown();
    }
};

struct RiverRun {
    std::vector<std::vector<uint32_t>> frames;  // the three slots' last frames
    BtcriverState river[2];
    ScratchState scratch;
    std::vector<uint32_t> notes;
};

void send(int (*proc)(int, ModuleCall*), int message, int slot, void* state, uint32_t* frame, uint8_t steps = 0) {
    ModuleCall c;
    c.slot = static_cast<uint8_t>(slot);
    c.state = state;
    uint32_t* f = frame;
    c.frame = &f;
    c.tick_steps = steps;
    proc(message, &c);
}

// 60 frames of 40 ms; with `together` the three renders of a frame overlap.
RiverRun play(bool together, int32_t width, int32_t height) {
    RiverRun r;
    ModuleCall c;
    time_now.store(0);
    crt_srand(77);
    btcriver_state.red_level = 0;
    btcriver_source(MSG_DEFAULTS, &c);
    r.river[0] = r.river[1] = btcriver_state;
    scratch_source(MSG_DEFAULTS, &c);
    r.scratch = scratch_state;
    r.frames.assign(3, std::vector<uint32_t>(size_t(width) * height));
    const size_t notes_before = midi_loopback_sent(0).size();
    for (int frame = 0; frame < 60; ++frame) {
        time_now.store(1 + frame * 40);
        send(scratch_source, MSG_TICK, 3, &r.scratch, nullptr, 40);
        std::thread one([&] { send(btcriver_source, MSG_RENDER, 1, &r.river[0], r.frames[0].data()); });
        if (!together) one.join();
        std::thread two([&] { send(btcriver_source, MSG_RENDER, 2, &r.river[1], r.frames[1].data()); });
        if (!together) two.join();
        std::thread three([&] { send(scratch_source, MSG_RENDER, 3, &r.scratch, r.frames[2].data()); });
        // The core thread meanwhile: a level key into the template, which no render reads.
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = "QWERT"[frame % 5];
        ModuleCall k;
        k.input = &e;
        k.slot = 1;
        btcriver_source(MSG_INPUT, &k);
        if (together) one.join(), two.join();
        three.join();
    }
    const std::vector<uint32_t> all = midi_loopback_sent(0);
    r.notes.assign(all.begin() + static_cast<std::ptrdiff_t>(notes_before), all.end());
    return r;
}

TEST_F(BtcriverThreadTest, SlotsRenderTogetherAsTheyDoOneAfterAnother) {
    reset(160, 120);
    std::string csv;
    for (int i = 0; i < 40; ++i)
        csv += std::to_string(100 + i / 3) + "," + std::string(size_t(i % 60), char('1' + i % 9)) + ",,,,,," +
               std::to_string((i % 4) * 100000000 + (5 + i) * 1000000) + ",ab," + std::to_string((i % 3) * 100000000) + "\n";
    open_pack({{"btcriver\\data.csv", text_bytes(csv)},
               {"btcriver\\logo.tga", tga_bytes(32, 16, 2, [](int32_t x, int32_t) { return 0x00102030u * uint32_t(x % 4); })}});
    ModuleCall load;
    btcriver_source(MSG_LOAD, &load);
    ASSERT_EQ(load.load_failed, 0);
    ASSERT_EQ(btcriver_row_count, 40);
    midi_loopback_use({}, {"river out"});
    ASSERT_TRUE(midi_system_start());
    ASSERT_TRUE(midi_output_open(0));
    btcriver_midi_out.store(0);

    const RiverRun a = play(true, 160, 120), b = play(false, 160, 120);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(a.frames[k] == b.frames[k]) << "slot " << k + 1;
    EXPECT_EQ(std::memcmp(&a.river[0], &b.river[0], sizeof(BtcriverState)), 0);
    EXPECT_EQ(std::memcmp(&a.river[1], &b.river[1], sizeof(BtcriverState)), 0);
    // Channel 1's logo notes and channel 2's row notes meet in one output in either order.
    std::vector<uint32_t> na = a.notes, nb = b.notes;
    std::sort(na.begin(), na.end());
    std::sort(nb.begin(), nb.end());
    EXPECT_EQ(na, nb);
    EXPECT_FALSE(a.notes.empty()) << "channel 2 sounded its rows";
    EXPECT_EQ(btcriver_state.red_level, 255) << "the template took the keys";
    EXPECT_EQ(a.river[0].red_level, 0) << "the slots' copies did not";
    for (int i = 0; i < btcriver_row_count; ++i) EXPECT_EQ(btcriver_rows[i].shown_at, 0);
}
}  // namespace
