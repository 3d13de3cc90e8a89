// Parameter lines: what a line sets, what a set writes, and reading the written lines back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/slots.h"
#include "gfx/image_cache.h"
#include "posteffects/combos.h"
#include "posteffects/lines.h"
#include "posteffects/module.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// Feeds text lines to a channel's parameter set through pe_test_parse, reads the fields back, and
// turns the set into lines again with pe_test_save. Tables of cases pin down single lines, and a
// random round trip from channel 0 to channel 2 checks that writing and reading agree. The two
// helpers here search saved lines by their start or by the whole text. Comparing whole sets works
// only after mask_unwritten has zeroed the fields that do not survive a save.
size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The fields the save does not write come back with their defaults: masked for comparison.
void mask_unwritten(PosteffectParams& s) {
    s.rotate_90 = s.rotate_90_dir = s.rotate_90_zoom = 0;
    s.screenshot_request = s.screenshot_held = 0;
    s.fader_snap = s.hologram = 0;
    s.zoom2x_target = s.zoom2x_step = 0;
    s.strobo_counter = s.strobo_fade_dir = s.strobo_fade_counter = 0;
    s.gapper_countdown = 0;
    std::memset(s.gapper_state, 0, sizeof s.gapper_state);
    s.zoom_map_size = s.emboss_built_level = s.emboss_built_x = s.emboss_built_y = 0;
    s.offset_level_cache = s.offset_map_cache = 0;
    s.combo_fade_pos = 0;
    s.trashhold_transition = s.dither_transition = s.difference_transition = 0;
    s.flip_hor_transition = s.flip_ver_transition = s.mirror_hor_transition = s.mirror_ver_transition = 0;
    s.mirror_hor_cross_transition = s.mirror_ver_cross_transition = 0;
    std::memset(s.order, 0, sizeof s.order);
    // Cleared only while its switch is off. With the switch on the value has to survive the round
    // trip, so it stays in the comparison; plusfx_pos below follows the same rule.
    if (!s.plane3d_angle_gen) s.plane3d_angle_control = 0;
    if (!s.plusfx) s.plusfx_pos = 0;
    // Zeroes only the generator's running state. Settings such as freq are left alone and are
    // compared.
    for (Generator& g : s.gens) {
        g.on = g.hold_count = g.output = g.output2 = g.base = g.gui_show_len = g.gui_show_off = 0;
        g.phase = 0;
    }
    s.grad_state = 0;
}
}  // namespace

TEST(PosteffectLines, WhatALineSets) {
    ASSERT_TRUE(pe_test_start());
    // A reference to the live set, so the fields read through it show what each parsed line has
    // just done.
    PosteffectParams& s = pe_test_set(0);
    struct Case {
        std::vector<const char*> lines;
        // A pointer to member, so that a row of the table can name the field it checks.
        int32_t PosteffectParams::*field;
        int32_t expected;
    };
    // For zoom, 1 and "on" leave the size of 120 alone, while 2 is taken as the size itself.
    // Values too large end at the limit, as 9999 does at 640, and a word that is no number gives
    // 0. A percentage is a share of 255 rounded down: 75% is 191.25, so 191.
    const Case ints[] = {
        {{"zoom_size,120", "zoom,1"}, &PosteffectParams::zoom_size, 120},
        {{"zoom_size,120", "zoom,on"}, &PosteffectParams::zoom_size, 120},
        {{"zoom,2"}, &PosteffectParams::zoom_size, 2},
        {{"zoom_size,7", "zoom,0"}, &PosteffectParams::zoom_size, 7},
        {{"zoom_size,7", "zoom"}, &PosteffectParams::zoom_size, 7},
        {{"hue_level,9", "hue"}, &PosteffectParams::hue_level, 0},
        {{"  ZOOM_SIZE , 120 "}, &PosteffectParams::zoom_size, 120},
        {{"zoom_size,9999"}, &PosteffectParams::zoom_size, 640},
        {{"zoom_size,abc"}, &PosteffectParams::zoom_size, 0},
        {{"rgb_level,100"}, &PosteffectParams::green_level, 100},
        {{"red_75%"}, &PosteffectParams::red_level, 191},
        {{"blue_off"}, &PosteffectParams::blue_level, 0},
        {{"gapper,13"}, &PosteffectParams::gapper_countdown, 13},
        {{"gapper_frames,99"}, &PosteffectParams::gapper_frames, 64},
        {{"countour,20,dark_rgb"}, &PosteffectParams::countour_step, 20},
    };
    for (const Case& c : ints) {
        // Puts the set back to its defaults, so that a case does not see the lines of the one
        // before.
        pe_test_parse(0, "init");
        for (const char* line : c.lines) pe_test_parse(0, line);
        EXPECT_EQ(s.*(c.field), c.expected) << c.lines.back();
    }

    struct ByteCase {
        std::vector<const char*> lines;
        uint8_t PosteffectParams::*field;
        uint8_t expected;
    };
    // Values out of range are treated in different ways: modulo_type,5 ends at 2, but
    // mosaic_type,7 is ignored and the earlier 1 stays. A generator field turns 0 into 1 and 9
    // into 6, keeps 76, and needs the word "off" to become 0.
    const ByteCase bytes[] = {
        {{"zoom,0"}, &PosteffectParams::zoom, 0},
        {{"zoom_size_gen,0"}, &PosteffectParams::zoom_size_gen, 1},
        {{"zoom_size_gen,off"}, &PosteffectParams::zoom_size_gen, 0},
        {{"zoom_size_gen,9"}, &PosteffectParams::zoom_size_gen, 6},
        {{"zoom_size_gen,76"}, &PosteffectParams::zoom_size_gen, 76},
        {{"pos_gen,34"}, &PosteffectParams::pos_gen, 34},
        {{"mosaic_type,ver"}, &PosteffectParams::mosaic_type, 2},
        {{"mosaic_type,2"}, &PosteffectParams::mosaic_type, 2},
        {{"mosaic_type,1", "mosaic_type,7"}, &PosteffectParams::mosaic_type, 1},
        {{"strobo"}, &PosteffectParams::strobo, 1},
        {{"strobo", "strobo,maybe"}, &PosteffectParams::strobo, 1},
        {{"gpf_on"}, &PosteffectParams::gpf_on, 0},
        {{"gpf_on,1"}, &PosteffectParams::gpf_on, 1},
        {{"modulo_type,5"}, &PosteffectParams::modulo_type, 2},
        {{"twirl", "lens,off"}, &PosteffectParams::lens_twirl, 0},
        {{"countour,20,dark_rgb"}, &PosteffectParams::countour_type, 5},
        {{"mosaic816,16_smooth"}, &PosteffectParams::mosaic816_type, 5},
        // The words "8" and "16" that the save writes are read as words, not numbers.
        {{"mosaic816_type,16"}, &PosteffectParams::mosaic816_type, 3},
        {{"mosaic816_type,16", "mosaic816_type,8"}, &PosteffectParams::mosaic816_type, 0},
        {{"font,3"}, &PosteffectParams::font_face, 0},  // no font loaded: nothing to name
        {{"unknown_key,1"}, &PosteffectParams::allfx, 1},
        {{"allfx_off"}, &PosteffectParams::allfx, 0},
        {{"plusfx_pos,9"}, &PosteffectParams::plusfx_pos, 3},
    };
    for (const ByteCase& c : bytes) {
        pe_test_parse(0, "init");
        for (const char* line : c.lines) pe_test_parse(0, line);
        EXPECT_EQ(s.*(c.field), c.expected) << c.lines.back();
    }
}

TEST(PosteffectLines, GeneratorAndPipelineLines) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams& s = pe_test_set(0);
    // A copy by value, against which the whole set is compared after the lines that must change
    // nothing.
    const PosteffectParams before = s;
    // A generator number past the last, a generator key that does not exist, and a pipeline name
    // that is not the one in use, which is mosaic_8/16.
    for (const char* line : {"gen,7,freq,5", "gen,2,speed,5", "pipeline,mosaic816,10,10"}) pe_test_parse(0, line);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    pe_test_parse(0, "gen,2,freq,500");
    // Lines count generators from 1 and the array from 0, so gen,2 is gens[1]; 500 is cut to 128.
    EXPECT_EQ(s.gens[1].freq, 128);
    pe_test_parse(0, "pipeline,mosaic_8/16,400,-5");
    // Both ends of the range are held: 400 becomes 360 and -5 becomes 0.
    EXPECT_EQ(s.pipeline[13].x, 360);
    EXPECT_EQ(s.pipeline[13].y, 0);
    EXPECT_EQ(s.order[0], 0) << "the order is sorted on the next pass, not by the line";
}

TEST(PosteffectLines, TheDefaultsWrite) {
    ASSERT_TRUE(pe_test_start());
    const std::vector<std::string> lines = pe_test_save(0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "init");
    EXPECT_EQ(count_prefix(lines, "gen,"), 54u);
    EXPECT_EQ(count_prefix(lines, "pipeline,"), 60u);
    EXPECT_FALSE(has(lines, "allfx_off"));
    // A generator that is off must not be written as 0, because the reader turns that into 1.
    EXPECT_FALSE(has(lines, "zoom_size_gen,0"));
    EXPECT_TRUE(has(lines, "pos_gen,12"));
    EXPECT_TRUE(has(lines, "red_on"));
    EXPECT_TRUE(has(lines, "pipeline,mosaic_8/16,0,0"));
    EXPECT_EQ(lines.back(), "pipeline,hologram,0,0");

    PosteffectParams& s = pe_test_set(0);
    // 191 is what red_75% reads as, so it is written in that form; 190 matches no such word and is
    // written as a number.
    s.red_level = 191;
    s.green_level = 190;
    // With both flags set the effect is written as twirl, and no line may start with lens.
    s.lens_twirl = s.twirl = 1;
    const std::vector<std::string> changed = pe_test_save(0);
    EXPECT_TRUE(has(changed, "red_75%"));
    EXPECT_TRUE(has(changed, "green_level,190"));
    EXPECT_TRUE(has(changed, "twirl"));
    EXPECT_EQ(count_prefix(changed, "lens"), 0u);
}

TEST(PosteffectLines, WrittenLinesReadBackIntoAnotherChannel) {
    // Ranges that end at the screen's size hold the defaults at 640 x 480 (kaleido_size 256).
    ASSERT_TRUE(pe_test_start(640, 480));
    const std::vector<std::string> keys = pe_param_keys();
    // A fixed seed, so each run of the test tries the same lines and a failing round can be
    // repeated.
    std::mt19937 rng(12345);
    const char* values[] = {"", "on", "off", "0", "1", "2", "3", "5", "17", "76", "77", "75", "12", "34",
                            "127", "200", "255", "300", "-20", "600", "ver", "dark_rgb", "light", "add", "down", "rgb"};
    for (int round = 0; round < 200; ++round) {
        pe_test_parse(0, "init");
        for (int k = 0; k < 40; ++k) {
            const std::string& key = keys[rng() % keys.size()];
            // An init in the middle would throw away the lines already parsed in this round.
            // Skipping uses up the turn, so a round can have fewer than 40 lines.
            if (key == "init" || key == "reset") continue;
            std::string line = key + "," + values[rng() % std::size(values)];
            // These two keys need more parts than a key and a value, so their line is built anew.
            // The frequency goes up to 199, past the limit of 128, which brings cut values into
            // the round trip as well.
            if (key == "gen") line = "gen," + std::to_string(rng() % 6 + 1) + ",freq," + std::to_string(rng() % 200);
            if (key == "pipeline") line = "pipeline,gray," + std::to_string(rng() % 360) + "," + std::to_string(rng() % 360);
            pe_test_parse(0, line);
        }
        // pos_gen 0 reads back as generator 1 (which moves nothing, as 0 does).
        if (pe_test_set(0).pos_gen == 0) pe_test_set(0).pos_gen = 1;
        const std::vector<std::string> lines = pe_test_save(0);
        // Channel 2 needs no reset of its own, since the first saved line is init.
        for (const std::string& line : lines) pe_test_parse(2, line);
        // Copies, so the masking does not touch the live sets; channel 2 is saved again below.
        PosteffectParams a = pe_test_set(0), b = pe_test_set(2);
        mask_unwritten(a);
        mask_unwritten(b);
        const auto* pa = reinterpret_cast<const uint8_t*>(&a);
        const auto* pb = reinterpret_cast<const uint8_t*>(&b);
        // The offset of the first byte that differs, or the size of the set if none does. On
        // failure it tells which field to look at.
        const size_t at = size_t(std::mismatch(pa, pa + sizeof a, pb).first - pa);
        ASSERT_EQ(at, sizeof a) << "round " << round << ", byte " << at;
        // The second save must give the same text, which also covers the order of the lines.
        ASSERT_EQ(pe_test_save(2), lines);
    }
}

TEST(PosteffectLines, OverlayPicturesAreListedAndNamedWithoutRegardToCase) {
    ASSERT_TRUE(pe_test_start());
    img_cache_reset_for_test();
    // Static, so the pictures whose addresses go to the cache outlive the test's body.
    static Picture pictures[600];
    for (int i = 0; i < 600; ++i) {
        // Only picture 7 has capital letters, which the lookups below rely on.
        const std::string name = i == 7 ? "Pics\\Sunset.TGA" : "pics\\p" + std::to_string(i) + ".tga";
        ASSERT_EQ(img_cache_add(&pictures[i], name.c_str(), "test"), 1) << i;
    }
    // The list is rebuilt from the cache here, so this has to follow the adding. Of the 600
    // pictures it takes 512, the last at index 511.
    pe_picture_list_refresh();
    EXPECT_EQ(overlay_picture_count, 512);
    EXPECT_EQ(overlay_pictures[511], 511);

    PosteffectParams& s = pe_test_set(0);
    s.overlay = 1;
    pe_test_parse(0, "overlay_pic,Pics\\Sunset.TGA");
    EXPECT_EQ(s.overlay_pic, 7);
    const std::vector<std::string> lines = pe_test_save(0);
    EXPECT_TRUE(has(lines, "overlay_pic,Pics\\Sunset.TGA"));
    // Moves the choice away from 7 first; otherwise the next check would pass even if the lowered
    // name were not found.
    pe_test_parse(0, "overlay_pic,3");
    pe_test_parse(0, "overlay_pic,pics\\sunset.tga");
    EXPECT_EQ(s.overlay_pic, 7) << "a saved line, lowered by the reader, finds the picture again";
    // A name that is not found leaves the choice as it was and writes a log line, while a number
    // too large, as 9999 below, ends at the last entry.
    pe_test_parse(0, "overlay_pic,nothing.tga");
    EXPECT_EQ(s.overlay_pic, 7);
    EXPECT_TRUE(pe_log_has("Posteffects overlay map: image nothing.tga not found"));
    pe_test_parse(0, "overlay_pic,9999");
    EXPECT_EQ(s.overlay_pic, 511);
    // Empties the cache and then rebuilds the list from it, so that later tests do not meet these
    // pictures.
    img_cache_reset_for_test();
    pe_picture_list_refresh();
}
