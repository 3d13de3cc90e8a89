// The K77 source: its point table, the event file and its player, the frame steps in 20 ms
// ticks, the letter keys and the layer walk.
#include <fstream>
#include <iterator>
#include <set>

#include "core/input.h"
#include "core/slots.h"
#include "mixer/mixer.h"
#include "tests/sources/oldschool/k77_fixture.h"

namespace {
// Packs each record as six 32-bit words, low byte first, so one record takes 24 bytes. The cast to
// unsigned comes before the shift, and channel -1 ends up as four bytes of 0xFF.
std::vector<uint8_t> event_bytes(const std::vector<K77Event>& events) {
    std::vector<uint8_t> b;
    for (const K77Event& e : events)
        for (const int32_t w : {e.time, e.channel, e.hit, e.on, e.param, e.size})
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
    return b;
}

TEST_F(K77Test, PointTableIsTheQuadSubdivisionInPreOrder) {
    screen(1280, 720);
    EXPECT_EQ(k77_state.point_count, K77_POINT_COUNT);
    EXPECT_EQ(k77_state.point_cycle, K77_POINT_COUNT);
    // Each point is the middle of a cell, halved with integer division (45 / 2 gives 22), and is
    // followed by the whole subtree of its first quarter. Below (20, 11) the four leaves come as
    // upper left, lower right, upper right, lower left; then the walk goes back up and continues
    // at (60, 33).
    const K77Point first[] = {{640, 360}, {320, 180}, {160, 90}, {80, 45}, {40, 22}, {20, 11},
                              {10, 5},    {30, 16},   {30, 5},   {10, 16}, {60, 33}};
    for (size_t i = 0; i < std::size(first); ++i) {
        EXPECT_EQ(k77_points[i].x, first[i].x) << i;
        EXPECT_EQ(k77_points[i].y, first[i].y) << i;
    }
    // With seven levels, the upper left quarter of the screen holds 1 + 4 + 16 + 64 + 256 + 1024 =
    // 1365 points. They fill entries 1 to 1365, so entry 1366 is the middle of the next quarter,
    // the lower right one.
    EXPECT_EQ(k77_points[1366].x, 960);
    EXPECT_EQ(k77_points[1366].y, 540);
    screen(640, 480);
    EXPECT_EQ(k77_state.point_count, K77_POINT_COUNT);
    const K77Point small[] = {{320, 240}, {160, 120}, {80, 60}};
    // x * 1000 + y folds a pair into one number, (320, 240) into 320240, so one check covers both.
    for (size_t i = 0; i < std::size(small); ++i) EXPECT_EQ(k77_points[i].x * 1000 + k77_points[i].y, small[i].x * 1000 + small[i].y);
    EXPECT_EQ(k77_state.centre_x, 320);
    EXPECT_EQ(k77_state.centre_y, 240);
}

TEST_F(K77Test, DefaultsSwitchEveryLayerOffAndLogTheMissingMusic) {
    // The words are hit, on, param, size. Setting them all beforehand shows which ones
    // MSG_DEFAULTS clears and which it leaves.
    k77_channels[7] = {1, 1, 5, 112};
    time_now.store(5000);
    ModuleCall c;
    k77_source(MSG_DEFAULTS, &c);
    EXPECT_EQ(c.fixed_tick_request, 1);
    EXPECT_EQ(c.state_block, &k77_state);
    EXPECT_EQ(c.state_size, int32_t(sizeof(K77State)));
    EXPECT_EQ(k77_channels[7].on, 0);
    EXPECT_EQ(k77_channels[7].hit, 0);
    EXPECT_EQ(k77_channels[7].size, 112) << "param and size keep their values";
    EXPECT_EQ(k77_state.start_time, 5000);
    EXPECT_EQ(k77_state.music_on, 1);
    EXPECT_EQ(k77_state.steps, 0);
    for (const K77Target& t : k77_state.targets) EXPECT_EQ(t.age, 255);
    // The sum is -2 when both entries hold -1.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(k77_state.spark_age[i] + k77_state.bubble_y[i], -2);
    EXPECT_TRUE(log_has("K77 MUSIC ERROR"));
}

// The content in the pack: whole, in time order, and written by the layers' rules.
TEST_F(K77Test, GeneratedEventFileFollowsTheLayersRules) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/demos/k77/inst.dat", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size_t(K77_EVENT_COUNT) * K77_EVENT_BYTES);
    open_pack({{"demos\\k77\\inst.dat", bytes}});
    EXPECT_EQ(k77_load_events(), K77_EVENT_COUNT * K77_EVENT_BYTES);
    // The two sets have 11 channels between them and share none, which is the count expected of
    // the channels seen. Channels 4 and 11 are in neither, so a record for them stops the test.
    const std::set<int32_t> stays = {2, 3, 6, 9, 13}, ends = {1, 5, 7, 8, 10, 12};
    std::set<int32_t> seen;
    for (int32_t i = 0; i < K77_EVENT_COUNT; ++i) {
        const K77Event& e = k77_events[i];
        SCOPED_TRACE(i);
        // The player's cursor only moves forward over due records, so an early record behind a
        // later one would play too late. Equal times are allowed.
        if (i > 0) { ASSERT_GE(e.time, k77_events[i - 1].time); }
        ASSERT_TRUE(stays.count(e.channel) || ends.count(e.channel));
        seen.insert(e.channel);
        if (ends.count(e.channel)) {
            ASSERT_TRUE(e.on == 1 && e.hit == 1) << "a self-ending layer needs on and hit";
        }
        // A layer that is off keeps its hit, so a hit without on would wait and take effect at
        // some later switch-on.
        if (e.hit) { ASSERT_EQ(e.on, 1); }
        if (e.channel == 7 || e.channel == 12) {
            ASSERT_GT(e.size, 0);
            // Integer division: size 0 would give 96 / 480 = 0, while size 1 gives 5 * 96 / 480 =
            // 1.
            if (e.channel == 12) { ASSERT_GT((e.size * 4 + 1) * 96 / 480, 0); }
        } else {
            ASSERT_EQ(e.size, 0);
        }
    }
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_LT(k77_events[0].time, 1) << "the layers that stay on switch on at once";
    // One frame 3 s in: every due record played, the last one of each channel holding its
    // words (param and size, which no layer writes back).
    time_now.store(k77_state.start_time + 3000);
    render();
    int32_t due = 0;
    while (due < K77_EVENT_COUNT && k77_events[due].time <= 3000) ++due;
    // The cursor is the index of the first record not yet played, so it equals the number of
    // records up to and including time 3000.
    EXPECT_EQ(k77_event_cursor, due);
    EXPECT_GT(due, 20);
    for (const int32_t c : {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13}) {
        int32_t last = -1;
        for (int32_t i = 0; i < due; ++i)
            if (k77_events[i].channel == c) last = i;
        ASSERT_GE(last, 0) << "channel " << c << " plays in the first three seconds";
        EXPECT_EQ(k77_channels[c].param, k77_events[last].param) << c;
        EXPECT_EQ(k77_channels[c].size, k77_events[last].size) << c;
        // Every record with a hit also has on set, as checked above, so the walk reaches the layer
        // in this frame and clears the hit. The on word is not compared, since a self-ending layer
        // may have cleared it.
        EXPECT_EQ(k77_channels[c].hit, 0) << c;
    }
    EXPECT_FALSE(black());
}

// The player: due records in file order (the last for a channel wins), a channel outside the
// table skipped, a short file's zero records once the last real one is due, and the cursor
// through MSG_DEFAULTS.
TEST_F(K77Test, PlayerTakesDueRecordsInOrderAndKeepsItsCursor) {
    // The words are time, channel, hit, on, param, size. Both records for channel 40 are due at
    // time 0 but differ in every other word, so the values left in the channel tell which one was
    // written last.
    open_pack({{"demos\\k77\\inst.dat", event_bytes({{0, 40, 1, 1, 9, 3},
                                                      {0, 40, 0, 7, 8, 4},
                                                      {100, 64, 1, 1, 1, 1},
                                                      {100, -1, 1, 1, 1, 1},
                                                      {100, 41, 2, 2, 2, 2},
                                                      {300, 42, 5, 5, 5, 5}})}});
    call(k77_source, MSG_LOAD, 1, copy.get());
    // Six records of 24 bytes make 144; the full 280248 bytes are 11677 records. A short file is
    // logged and still plays.
    EXPECT_TRUE(log_has("K77 event file demos\\k77\\inst.dat: 144 of 280248 bytes"));
    time_now.store(1000);
    render();
    EXPECT_EQ(k77_event_cursor, 2);
    EXPECT_EQ(k77_channels[40].hit, 0);
    EXPECT_EQ(k77_channels[40].on, 7);
    EXPECT_EQ(k77_channels[40].param, 8);
    EXPECT_EQ(k77_channels[40].size, 4);
    // Record times count from the start time, here 1000: 1099 is 99 ms in, one short of the
    // records at 100, and 1100 reaches them.
    time_now.store(1099);
    render();
    EXPECT_EQ(k77_event_cursor, 2);
    time_now.store(1100);
    render();
    EXPECT_EQ(k77_event_cursor, 5) << "records for channels 64 and -1 are passed over";
    EXPECT_EQ(k77_channels[41].on, 2);
    // MSG_DEFAULTS restarts the clock, not the cursor.
    time_now.store(2000);
    // The slot's copy is refreshed from the module's block after this call so that the next render
    // sees the new start. With the start at 2000, the record at 300 falls due at 2300.
    ModuleCall c;
    k77_source(MSG_DEFAULTS, &c);
    *copy = k77_state;
    EXPECT_EQ(k77_event_cursor, 5);
    EXPECT_EQ(k77_channels[41].on, 0);
    time_now.store(2299);
    render();
    EXPECT_EQ(k77_event_cursor, 5);
    EXPECT_EQ(k77_channels[42].on, 0);
    time_now.store(2300);
    render();
    // A zero record has time 0, which is already past, so everything after the six real records
    // plays in this same frame and writes zeros to channel 0.
    EXPECT_EQ(k77_event_cursor, K77_EVENT_COUNT) << "the short file's zero records follow at once";
    EXPECT_EQ(k77_channels[42].on, 5);
    EXPECT_TRUE(black()) << "channels 40..42 and 0 drive no layer";
}

TEST_F(K77Test, MissingEventFilePlaysZeroRecordsIntoChannelZero) {
    call(k77_source, MSG_LOAD, 1, copy.get());
    EXPECT_TRUE(log_has("K77 event file demos\\k77\\inst.dat: 0 of 280248 bytes"));
    render();
    // With no file the whole table is zero records, all due at once, so the first frame runs the
    // cursor to the end.
    EXPECT_EQ(k77_event_cursor, K77_EVENT_COUNT);
    EXPECT_TRUE(black());
    // 'F' switches on channel 5. The player has no records left by now, so nothing can overwrite
    // what the key sets.
    key(k77_source, 1, copy.get(), 'F');
    tick(0);
    render();
    EXPECT_FALSE(black()) << "the keys still drive the layers";
}

// Through the slot and the mixer's frame steps: 20 ms ticks, so 2 steps a frame at 50 fps and
// 1, 2, 1, 2 at 100 fps.
TEST_F(K77Test, StepsCountTwentyMillisecondTicksPlusOne) {
    ModuleEntry& row = module_registry[MODULE_ROW_K77];
    // The registry row and slot 1 are shared by the whole test program, so their values are kept
    // here and put back in the last lines.
    const ModuleEntry kept_row = row;
    const int32_t kept_module = source_slots[1].module;
    uint8_t* const kept_state = source_slots[1].state;
    row.proc = k77_source;
    row.default_block = &k77_state;
    row.block_size = int32_t(sizeof(K77State));
    source_slots[1].module = MODULE_ROW_K77;
    source_slots[1].state = reinterpret_cast<uint8_t*>(copy.get());
    source_slots[1].speed = 100;
    ASSERT_EQ(slot_reset(1), 1);
    // The module asks for fixed ticks in its answer to MSG_DEFAULTS, and the slot takes that
    // request over.
    EXPECT_EQ(source_slots[1].fixed_tick, 1);
    EXPECT_EQ(copy->steps, 0);
    mixer_install_hooks();
    for (int f = 0; f < 6; ++f) {
        mixer_advance_sources(20);
        EXPECT_EQ(copy->steps, 2) << f;
    }
    // A frame of 10 ms completes a tick only every second time, so steps is 1 (no tick) or 2 (one
    // tick), and six frames give three of each. Which value comes first is left open.
    int32_t seen[2] = {};
    for (int f = 0; f < 6; ++f) {
        mixer_advance_sources(10);
        ++seen[copy->steps - 1];
        EXPECT_TRUE(copy->steps == 1 || copy->steps == 2);
    }
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[1], 3);
    row = kept_row;
    source_slots[1].module = kept_module;
    source_slots[1].state = kept_state;
}

TEST_F(K77Test, LetterKeysSwitchAndTriggerTheirChannels) {
    struct Case {
        uint8_t key;
        int32_t channel;
    };
    // The channel is the letter's distance from 'A', so 'K' is 10; 'A' and 'Z' test the two ends
    // of the range.
    for (const Case c : {Case{'A', 0}, Case{'B', 1}, Case{'C', 2}, Case{'D', 3}, Case{'F', 5}, Case{'K', 10},
                         Case{'M', 12}, Case{'N', 13}, Case{'Z', 25}}) {
        SCOPED_TRACE(c.key);
        // A key writes on, hit and size but not param: the 99 must become 0 and the 3 must stay.
        k77_channels[c.channel] = {0, 0, 3, 99};
        key(k77_source, 1, copy.get(), c.key);
        EXPECT_EQ(k77_channels[c.channel].on, 1);
        EXPECT_EQ(k77_channels[c.channel].hit, 1);
        EXPECT_EQ(k77_channels[c.channel].size, 0);
        EXPECT_EQ(k77_channels[c.channel].param, 3);
    }
    std::memset(k77_channels, 0, sizeof k77_channels);
    // Neither this call, with the helper's last argument true, nor the release of 'B' may touch a
    // channel; the loop over all channels below would find the change.
    key(k77_source, 1, copy.get(), 'N', true);
    InputEvent up{};
    up.event_type = INPUT_KEY_UP;
    up.key = 'B';
    call(k77_source, MSG_INPUT, 1, copy.get(), nullptr, nullptr, 0, &up);
    const K77State before = *copy;
    for (const uint8_t music_on : {0, 1}) {
        copy->music_on = music_on;
        key(k77_source, 1, copy.get(), '0');
    }
    // The loop above wrote music_on itself, so the old value goes back before the byte compare.
    copy->music_on = before.music_on;
    EXPECT_EQ(std::memcmp(&before, copy.get(), sizeof(K77State)), 0) << "'0' changes nothing";
    for (const K77Channel& ch : k77_channels) EXPECT_EQ(ch.on | ch.hit | ch.size, 0);
    call(k77_source, MSG_CLOSE, 1, copy.get());
}

// The walk runs the layers that are on, stores their answer and clears their hit; a layer
// that is off keeps its hit.
TEST_F(K77Test, LayerWalkStoresEachAnswerAndClearsHits) {
    render();
    EXPECT_TRUE(black()) << "no layer on: plain black";
    k77_channels[5] = {1, 1, 0, 0};
    k77_channels[8] = {1, 0, 0, 0};
    // steps is set by hand to choose how far the next render moves the layers. One step leaves the
    // spiral's level at 29 and the layer on; the twenty steps set below take it to its end, where
    // it answers 0 and the walk stores that in on.
    copy->steps = 1;
    render();
    EXPECT_EQ(k77_spiral_level, 29);
    EXPECT_EQ(k77_channels[5].on, 1);
    EXPECT_EQ(k77_channels[5].hit, 0);
    EXPECT_EQ(k77_channels[8].hit, 1) << "off: the hit waits";
    copy->steps = 20;
    render();
    EXPECT_EQ(k77_channels[5].on, 0) << "the spiral has faded and switched itself off";
    EXPECT_TRUE(black());
}
}  // namespace
