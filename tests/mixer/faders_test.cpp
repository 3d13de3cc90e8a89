// The fader transitions' table, selection and input; key ramps; the fader map list; the
// channel frames that sources show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "data/datapack.h"
#include "data/tga.h"
#include "mixer/mixer_local.h"
#include "tests/core/module_fixture.h"
#include "tests/data/datapack_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
class FadersTest : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(32, 16); }
    // The pack closes here, before the fixture's members are destroyed, so in FaderListTest it is
    // shut while its temporary folder still exists.
    void TearDown() override {
        datapack_close();
        mixer_test_reset(32, 16);
    }
};

TEST_F(FadersTest, TransitionsAreFoundByTheirExactName) {
    EXPECT_EQ(fader_find("cross"), 0);
    EXPECT_EQ(fader_find("alfa"), 25);
    EXPECT_EQ(fader_find("lumakey"), 7);
    EXPECT_EQ(fader_find("Cross"), -1);
    EXPECT_EQ(fader_find(""), -1);
    EXPECT_EQ(fader_find(nullptr), -1);
}

TEST_F(FadersTest, SelectionRecordsIntoTheSequenceRing) {
    mixer_reset();
    // A leftover text shows that selecting a fader replaces the parameter as well as the name:
    // "old" must give way to "luma".
    std::snprintf(mixer_state.fader_param, sizeof mixer_state.fader_param, "old");
    fader1_select("lumakey");
    EXPECT_STREQ(mixer_state.fader, "lumakey");
    EXPECT_STREQ(mixer_state.fader_param, "luma");
    EXPECT_STREQ(mixer_state.fader_seq[0], "lumakey");
    EXPECT_STREQ(mixer_state.fader_param_seq[0], "luma");
    EXPECT_EQ(mixer_state.fader_seq_index, 1);
    // An unknown name changes nothing.
    fader1_select("nothing");
    EXPECT_STREQ(mixer_state.fader, "lumakey");
    EXPECT_EQ(mixer_state.fader_seq_index, 1);
    // With "lumakey" in slot 0, pass i writes slot i + 1. The last pass, i = 6, is even and puts
    // "alfa" in slot 7, after which the index wraps to 0.
    for (int i = 0; i < 7; ++i) fader1_select(i % 2 ? "cross" : "alfa");
    EXPECT_EQ(mixer_state.fader_seq_index, 0);  // eight selections: round again
    EXPECT_STREQ(mixer_state.fader_seq[7], "alfa");
    // Faders 2 and 3 keep rings of their own.
    fader2_select("add");
    fader3_select("dif");
    EXPECT_STREQ(mixer_state.fader2_seq[0], "add");
    EXPECT_STREQ(mixer_state.fader3_seq[0], "dif");
    EXPECT_EQ(mixer_state.fader_seq_index, 0);
}

// Shared by the tests that install record(), since a plain function pointer can carry no state.
// Each of them clears it first.
std::vector<std::string> recorded;
void record(int32_t, const char* command, const char* argument, int flag) {
    recorded.push_back(std::string(command) + "," + argument + "," + std::to_string(flag));
}

// A kernel that answers input by turning its parameter text "luma" into "rgb".
int32_t luma_to_rgb(int32_t op, FaderState* state) {
    // The answer depends on the text, so a second input finds "rgb" and changes nothing. That lets
    // the test tell a changed text from a mere call.
    if (op == FADER_OP_INPUT && std::strcmp(state->param, "luma") == 0) std::snprintf(state->param, sizeof state->param, "rgb");
    return 0;
}

TEST_F(FadersTest, FaderTwoInputRecordsItsChangedText) {
    mixer_reset();
    recorded.clear();
    engine_hooks.control.records_append = record;
    fader2_select("cross");
    fader2_select("cross");  // the ring's index stands at 2
    // Written straight into the state, past the ring, so the later check on slot 1 can only be met
    // by the input call storing "rgb" there.
    std::snprintf(mixer_state.fader2_param, sizeof mixer_state.fader2_param, "luma");
    fader_input_kernel(2, luma_to_rgb);
    EXPECT_STREQ(mixer_state.fader2_param, "rgb");
    EXPECT_EQ(recorded, std::vector<std::string>{"fader2_param,rgb,1"});  // recorded as already played
    EXPECT_STREQ(mixer_state.fader2_param_seq[1], "rgb");                // the slot the latest selection wrote
    EXPECT_STREQ(mixer_state.fader_param_seq[1], "");                    // fader 1's ring untouched
    fader_input_kernel(2, luma_to_rgb);                                  // "rgb" stays: nothing more
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(FadersTest, InputThatLeavesTheTextRecordsNothing) {
    mixer_reset();
    recorded.clear();
    engine_hooks.control.records_append = record;
    std::snprintf(mixer_state.fader2_param, sizeof mixer_state.fader2_param, "keep");
    fader2_input();
    EXPECT_TRUE(recorded.empty());
    EXPECT_STREQ(mixer_state.fader2_param, "keep");
}

struct RampPoint {
    int32_t position, row, weight;
};

// Checks the three equal entries a position has in rows and weights, and its single entry in
// channel_rows. Rows are stored times 256, and a weight sits in both 16-bit halves: 255 is
// expected as 0x00FF00FF.
void expect_ramp(int block, const std::vector<RampPoint>& points) {
    const KeyRampBlock& b = key_ramps[block];
    for (const RampPoint& p : points) {
        SCOPED_TRACE(p.position);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b.rows[3 * p.position + i], uint32_t(p.row * 256));
            EXPECT_EQ(b.weights[3 * p.position + i], uint32_t(p.weight | p.weight << 16));
        }
        EXPECT_EQ(b.channel_rows[p.position], uint32_t(p.row * 256));
    }
}

TEST_F(FadersTest, KeyRampsForTheirThresholds) {
    // The points fit a line from position 256 + t to 512 - t, with divisions truncated. For t = 0,
    // position 259 is 3 steps into 256: row 3 * 127 / 256 = 1, weight 3 * 255 / 256 = 2.
    fader_build_key_ramp(5, 0);
    expect_ramp(5, {{0, 0, 0}, {255, 0, 0}, {256, 0, 0}, {257, 0, 0}, {258, 0, 1}, {259, 1, 2},
                    {510, 126, 253}, {511, 126, 254}, {512, 127, 255}, {767, 127, 255}});
    // The line shrinks to 383..385, so 384 is its only middle point: 127 / 2 = 63 and 255 / 2 =
    // 127.
    fader_build_key_ramp(5, 127);
    expect_ramp(5, {{382, 0, 0}, {383, 0, 0}, {384, 63, 127}, {385, 127, 255}});
    // Here 256 + t = 456 lies beyond 512 - t = 312. The ramp becomes a hard step at 312 with no
    // middle values.
    fader_build_key_ramp(5, 200);
    expect_ramp(5, {{311, 0, 0}, {312, 127, 255}, {767, 127, 255}});
    // The widest line tested, 1..767, has 766 steps, hence the divisor in the expected values for
    // 766.
    fader_build_key_ramp(6, -255);
    expect_ramp(6, {{0, 0, 0}, {1, 0, 0}, {767, 127, 255}, {766, 765 * 127 / 766, 765 * 255 / 766}});
    // Blocks and thresholds outside their ranges change nothing.
    const KeyRampBlock before = key_ramps[6];
    fader_build_key_ramp(7, 0);
    fader_build_key_ramp(6, 300);
    EXPECT_EQ(std::memcmp(&before, &key_ramps[6], sizeof before), 0);
}

std::vector<uint8_t> grey_tga(int w, int h, uint8_t level) {
    std::vector<uint8_t> pixels(size_t(w) * h, level), out;
    EXPECT_TRUE(tga_encode(out, pixels.data(), w, h, 1));
    return out;
}

std::vector<uint8_t> colour_tga(int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * h, 0x808080), dummy;
    std::vector<uint8_t> out;
    EXPECT_TRUE(tga_encode(out, pixels.data(), w, h, 2));
    return out;
}

class FaderListTest : public FadersTest {
protected:
    // Packs the list with the given files and opens the pack by its bare name, which resolves
    // through the working folder set by `here`. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    void open_pack(const std::string& list, std::vector<DatapackInput> more = {}) {
        more.push_back({"velmora\\fadermaps\\list.txt", bytes_of(list), false});
        write_bytes(folder.file("velmora.dat"), build_pack(more));
        ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
    }
    TempFolder folder;
    // Declared after folder because it needs its path. It is also destroyed first, before the
    // folder goes.
    WorkingFolder here{folder.path()};
};

TEST_F(FaderListTest, AListLoadsAtMostSixtyFourMapsWithTheirKeys) {
    // The comment lines and the blank line must not count as maps, or map1.tga would not land at
    // index 1.
    std::string list = "# maps\r\n\r\n; more\r\n";
    std::vector<DatapackInput> files;
    for (int i = 0; i < 70; ++i) {
        // Only the first letter of the key word counts, in upper case: "bkey map1.tga" gives 'B'.
        // Seventy lines go six past the limit of 64.
        list += std::string(1, char('a' + i % 26)) + "key map" + std::to_string(i) + ".tga\r\n";
        // Each map is filled with its own number, so a pixel tells which file was loaded: 63 in
        // the last map, 5 in the thumbnail of map 5.
        files.push_back({"velmora\\fadermaps\\map" + std::to_string(i) + ".tga", grey_tga(32, 16, uint8_t(i)), false});
    }
    open_pack(list, files);
    faders_init();
    ASSERT_EQ(fader_map_count, 64);
    EXPECT_EQ(fader_maps[1].key, 'B');
    EXPECT_EQ(fader_maps[1].name, "velmora\\fadermaps\\map1.tga");
    EXPECT_EQ(fader_maps[1].file, "map1.tga");
    EXPECT_EQ(fader_maps[63].map.pixels[32 * 16 - 1], 63);
    EXPECT_EQ(fader_maps[5].thumbnail.pixels[767], 5);
    EXPECT_EQ(engine_hooks.mixer.fader_map_count(), 64);
    EXPECT_EQ(fadermap_find("map7.tga", 0, 255), 7);
    // No file is called "99", so the text is taken as a number and held to the last index, 63.
    EXPECT_EQ(fadermap_find("99", 0, 255), 63);
}

TEST_F(FaderListTest, UnusableListsGetTheFallback) {
    struct Case {
        const char* name;
        std::string list;
        std::vector<DatapackInput> files;
        const char* logged;
    };
    const Case cases[] = {
        {"no map loads", "a gone.tga\r\nb\r\n", {}, "faders: no map file in \"b\""},
        {"a colour picture", "a colour.tga\r\n", {{"velmora\\fadermaps\\colour.tga", colour_tga(32, 16), false}},
         "not a grey map"},
        {"screen width, other height", "a tall.tga\r\n", {{"velmora\\fadermaps\\tall.tga", grey_tga(32, 40, 9), false}},
         "is 32x40, not 32x16, skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's pack is closed before open_pack writes the same velmora.dat again.
        datapack_close();
        open_pack(c.list, c.files);
        // Cleared for each case, so a line logged by an earlier one cannot satisfy the search
        // below.
        log_reset_for_test();
        faders_init();
        ASSERT_EQ(fader_map_count, 1);
        EXPECT_EQ(fader_maps[0].name, "missing-fader");
        EXPECT_EQ(fader_maps[0].key, 'q');
        // The fallback has the screen's size, 32x16, whatever the rejected file measured.
        EXPECT_EQ(fader_maps[0].map.width, 32);
        EXPECT_EQ(fader_maps[0].map.height, 16);
        bool found = false;
        for (const std::string& line : log_recent_text(32)) found |= line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.logged;
    }
    // No list at all.
    datapack_close();
    log_reset_for_test();
    faders_init();
    EXPECT_EQ(fader_map_count, 1);
    EXPECT_TRUE(log_has("faders: load error"));
}

// A negative source -n names channel n - 1, a positive one takes the picture passed in. The result
// is 1 when `out` was filled and 0 when the request was refused.
TEST_F(FadersTest, ChannelFramesOfOtherSlots) {
    const uint32_t colours[4] = {1, 2, 3, 4};
    ASSERT_TRUE(mixer_test_start(colours));
    Picture out{};
    out.alpha_flag = 7;
    mixer_frame.slot_refs[2][0] = 0;
    // From slot 2, -3 is channel 2 itself and -5 would be channel 4, past the last one, 3. Both
    // are refused, and the refused self-reference leaves no mark in slot_refs.
    EXPECT_EQ(mixer_channel_frame(2, -3, &out, nullptr, 0), 0);  // its own channel
    EXPECT_EQ(mixer_frame.slot_refs[2][2], 0);
    EXPECT_EQ(mixer_channel_frame(2, -5, &out, nullptr, 0), 0);
    ASSERT_EQ(mixer_channel_frame(2, -1, &out, nullptr, 0), 1);
    // Channel 0's picture is in buffer 4 and, further down, channel 3's in buffer 7: the channel
    // number plus 4.
    EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t*>(channel_buffers[4]));
    EXPECT_EQ(out.kind, PICTURE_COLOR);
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.alpha_flag, 7);  // other fields stay
    EXPECT_EQ(mixer_frame.slot_refs[2][0], 1);
    Picture given{};
    given.width = 5;
    // For a positive source the last argument decides: 0 refuses even with a picture given, 1
    // hands it over. The negative source above succeeded with 0.
    EXPECT_EQ(mixer_channel_frame(2, 3, &out, &given, 0), 0);
    EXPECT_EQ(mixer_channel_frame(2, 3, &out, &given, 1), 1);
    EXPECT_EQ(out.width, 5);
    mixer_channel_picture(3, &out);
    EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t*>(channel_buffers[7]));
    // Channel 4 does not exist, so the pixels become null and the pointer from the previous call
    // does not linger.
    mixer_channel_picture(4, &out);
    EXPECT_EQ(out.pixels, nullptr);
}

TEST_F(FadersTest, AFailedMixerAllocationStopsStartUpNamingTheMixer) {
    for (const char* line : {"source_shifter"}) ini_add_line(line);
    ASSERT_TRUE(frame_buffers_alloc());
    // Past the frames, the channel buffers and the mixer's back frame: the trail ring.
    engine_hooks.mixer.faders_init = [] {
        faders_init();
        alloc_mem_fail_next(2);
    };
    EXPECT_FALSE(engine_init());
    // Disarmed before the test ends, so the countdown cannot reach a later test's allocations.
    alloc_mem_fail_next(0);
    EXPECT_EQ(engine_init_failure, "the mixer's buffers could not be made");
}
}  // namespace
