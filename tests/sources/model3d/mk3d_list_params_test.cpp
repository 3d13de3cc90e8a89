// The model viewer's model list, sequences and parameter lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "core/timing.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/model3d/mk3d_fixture.h"

namespace {

std::vector<DatapackInput> example_pack() {
    const auto m = mk3d_generated_models();
    return mk3d_pack(
        "; two single models, a looping sequence of three lines, a sequence of two played once\n"
        "cube.3d\r\n"
        "torus.3ds\n"
        "sphere.3d,is,2000\n"
        "blob1.3d,if,500\n"
        "sphere.3d,if\n"
        "blob1.3d,is,1500,once\n"
        "sphere.3d,if\n",
        m);
}

TEST(Mk3dList, ExampleGivesSevenLinesAndTwoSequences) {
    Mk3dWorld world(example_pack());
    ASSERT_EQ(mk3d_model_count, 7);
    EXPECT_STREQ(mk3d_models[0][1].slot[0].name, "3dview\\torus.3ds");
    // A single model has to fill every slot of every copy, not just the first.
    for (int copy = 0; copy < MK3D_COPIES; ++copy)
        for (int k = 0; k < MK3D_SLOTS; ++k) EXPECT_GT(mk3d_models[copy][1].slot[k].object_count, 0);
    // -1 marks a line that belongs to no sequence.
    EXPECT_EQ(mk3d_line_sequence[0], -1);
    EXPECT_EQ(mk3d_line_sequence[1], -1);
    const Mk3dSequence& a = mk3d_sequences[0];
    EXPECT_EQ(a.line_count, 3);
    EXPECT_EQ(a.repeat, 1);
    EXPECT_EQ((std::vector<int>{a.lines[0], a.lines[1], a.lines[2]}), (std::vector<int>{2, 3, 4}));
    // The third line names no duration and gets the default of 1000.
    EXPECT_EQ((std::vector<int>{a.durations[0], a.durations[1], a.durations[2]}), (std::vector<int>{2000, 500, 1000}));
    const Mk3dSequence& b = mk3d_sequences[1];
    EXPECT_EQ(b.line_count, 2);
    EXPECT_EQ(b.repeat, 0);
    EXPECT_EQ((std::vector<int>{b.lines[0], b.lines[1]}), (std::vector<int>{5, 6}));
    EXPECT_EQ((std::vector<int>{b.durations[0], b.durations[1]}), (std::vector<int>{1500, 1000}));
    // This is the index of the last sequence, not a count: two sequences give 1.
    EXPECT_EQ(mk3d_last_sequence, 1);
}

TEST(Mk3dList, Limits) {
    const auto m = mk3d_generated_models();
    struct Case {
        const char* name;
        std::string list;
        int count;
        std::vector<int> line_sequence;  // of the first lines
    };
    std::string twenty_one;
    // With the "if" line below this makes 22 lines, one "is" more than the 20 sequences that can
    // be held.
    for (int i = 0; i < 21; ++i) twenty_one += "cube.3d,is\n";
    twenty_one += "cube.3d,if\n";
    std::string many;
    // The extension is one that loads no model, so 105 lines exercise the line limit without
    // building geometry.
    for (int i = 0; i < 105; ++i) many += "cube.X\n";
    const Case cases[] = {
        {"blank line takes a line", "cube.3d\n\ncube.3d\n", 3, {-1, -1, -1}},
        {"other extension loads nothing", "cube.obj\ncube.3d\n", 2, {-1, -1}},
        {"if before any is", "cube.3d,if\ncube.3d,is\ncube.3d,if\n", 3, {-1, 0, 0}},
        {"only comments", ";a\n;b\n", 0, {}},
        {"once on an if line", "cube.3d,is,250\ncube.3d,if,100,once\n", 2, {0, 0}},
        {"100 lines at most", many, 100, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case unloads the previous list, so no count or sequence carries
        // over.
        Mk3dWorld world(mk3d_pack(c.list, m));
        EXPECT_EQ(mk3d_model_count, c.count);
        for (size_t i = 0; i < c.line_sequence.size(); ++i) EXPECT_EQ(mk3d_line_sequence[i], c.line_sequence[i]) << i;
    }
    {
        Mk3dWorld world(mk3d_pack("cube.obj\n", m));
        EXPECT_EQ(mk3d_models[0][0].slot[0].object_count, 0);
    }
    {
        // Each "is" opens a new sequence, so the "if" line becomes the second entry of sequence 2.
        // A duration of 0 or -5 is replaced by 1000, not clamped to 1.
        Mk3dWorld world(mk3d_pack("cube.3d,is,250,loop\ncube.3d,is,0\ncube.3d,is\ncube.3d,if,-5,once\n", m));
        EXPECT_EQ(mk3d_sequences[0].repeat, 1);
        EXPECT_EQ(mk3d_sequences[0].durations[0], 250);
        EXPECT_EQ(mk3d_sequences[1].durations[0], 1000);
        EXPECT_EQ(mk3d_sequences[2].durations[0], 1000);
        EXPECT_EQ(mk3d_sequences[2].repeat, 1);  // "once" on an "if" line changes nothing
        EXPECT_EQ(mk3d_sequences[2].durations[1], 1000);  // below 1 reads as 1000
    }
    {
        Mk3dWorld world(mk3d_pack(twenty_one, m));
        EXPECT_EQ(mk3d_model_count, 22);
        EXPECT_EQ(mk3d_line_sequence[19], 19);
        EXPECT_EQ(mk3d_line_sequence[20], -1);  // a 21st "is" starts nothing
        EXPECT_EQ(mk3d_line_sequence[21], 19);  // the next "if" joins the 20th
        EXPECT_EQ(mk3d_sequences[19].line_count, 2);
    }
    {
        Mk3dWorld world({});  // no list at all
        EXPECT_EQ(mk3d_model_count, 0);
    }
}

TEST(Mk3dParams, DefaultsSaveTheFixedOrderAndReloadIdentically) {
    Mk3dWorld world(example_pack());
    Mk3dState s = mk3d_fresh();
    const std::vector<std::string> lines = mk3d_save_lines(s);
    // Saved lines are found by position below, so adding or moving a key shifts these indices.
    ASSERT_EQ(lines.size(), size_t{MK3D_SAVED_KEYS});
    const std::vector<std::string> head(lines.begin(), lines.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"keep_bg,0", "clear_bg,1", "levels,255", "overlay,0",
                                              "model,3dview\\cube.3d", "model_line,1", "model_on,1", "model_flat,0"}));
    EXPECT_EQ(lines[10], "model_txt,unknown");
    EXPECT_EQ(lines[40], "model2,3dview\\cube.3d");
    EXPECT_EQ(lines[42], "model2_on,0");
    EXPECT_EQ(lines[76], "merge_on,0");
    EXPECT_EQ(lines[98], "dot1_col,0");
    EXPECT_EQ(lines[99], "dot1_size,8");
    EXPECT_EQ(lines[128], "fft_distort,0");
    EXPECT_EQ(lines[151], "render2_effect_level,0");
    // A set of the text before each comma is as large as the list only if no key is saved twice.
    std::set<std::string> keys;
    for (const std::string& l : lines) keys.insert(l.substr(0, l.find(',')));
    EXPECT_EQ(keys.size(), lines.size());

    // A changed instance saves, a fresh one parses those lines and saves the same.
    Mk3dState changed = mk3d_fresh();
    // These values differ from the defaults and cover plain numbers, a model given by index, one
    // given by name, and a negative texture index.
    mk3d_apply(changed, {"model,3", "model2,3dview\\torus.3ds", "pos_x,-250", "rot_yadd,4000", "col3_g,17",
                         "model_txt,-3", "merge_skip,2", "render_effect,4", "distort2_dir,5", "obj_morph_speed,750"});
    const std::vector<std::string> first = mk3d_save_lines(changed);
    Mk3dState fresh = mk3d_fresh();
    mk3d_apply(fresh, first);
    // Equal text covers every saved key at once. The index fields are then checked directly,
    // because models are saved by name and must be looked up again on loading.
    EXPECT_EQ(mk3d_save_lines(fresh), first);
    EXPECT_EQ(fresh.model, 3);
    EXPECT_EQ(fresh.model2, 1);
    EXPECT_EQ(fresh.model_txt, -3);
}

TEST(Mk3dParams, ClampsAndLowBytes) {
    Mk3dWorld world(example_pack());
    // Exactly one of the two member pointers is set in each case, since the state holds both
    // 32-bit and byte fields; the check picks whichever is not null.
    struct Case {
        const char* line;
        int32_t Mk3dState::*field;
        uint8_t Mk3dState::*byte;
        int32_t expected;
    };
    // Byte fields keep the low byte: 256 gives 0 and 257 gives 1. For 900001 the result is 160,
    // the low byte of 900000 (3515 x 256 + 160), so the value is limited to 900000 before it is
    // cut. Text that is no number reads as 0 and is then clamped, which is why a speed of "x" ends
    // as 1. A model index outside the seven lines falls back to 0.
    const Case cases[] = {
        {"levels,300", &Mk3dState::levels, nullptr, 255},
        {"levels,-5", &Mk3dState::levels, nullptr, 0},
        {"levels,x", &Mk3dState::levels, nullptr, 0},
        {"model_on,256", nullptr, &Mk3dState::model_on, 0},
        {"model_on,257", nullptr, &Mk3dState::model_on, 1},
        {"model2_on,900001", nullptr, &Mk3dState::model2_on, 160},
        {"obj_morph_speed,0", &Mk3dState::obj_morph_speed, nullptr, 1},
        {"obj_morph_speed,x", &Mk3dState::obj_morph_speed, nullptr, 1},
        {"obj_morph_type,999", &Mk3dState::obj_morph_type, nullptr, 255},
        {"col1_r,256", nullptr, &Mk3dState::col1_r, 0},
        {"render_effect,-7000000", &Mk3dState::render_effect, nullptr, -7000000},
        {" scale , 4096 , extra", &Mk3dState::scale, nullptr, 4096},
        {"model2_flat_level,-900", &Mk3dState::model2_flat_level, nullptr, -900},
        {"model_flat_level,-900", &Mk3dState::model_flat_level, nullptr, 0},
        {"levels_x,3", &Mk3dState::levels, nullptr, 255},  // keys compare whole
        {"model,6", &Mk3dState::model, nullptr, 6},
        {"model,99", &Mk3dState::model, nullptr, 0},
        {"model,", &Mk3dState::model, nullptr, 0},
        {"model2,3dview\\blob1.3d", &Mk3dState::model2, nullptr, 3},
        {"model2,99", &Mk3dState::model2, nullptr, 0},
        {"model_txt,-2", &Mk3dState::model_txt, nullptr, -2},
        {"model_txt,abc", &Mk3dState::model_txt, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Mk3dState s = mk3d_fresh();
        mk3d_call(MSG_PARSE, 0, s, nullptr, c.line);
        EXPECT_EQ(c.field ? s.*c.field : s.*c.byte, c.expected);
    }
    // The fallback to 0 also leaves a log message naming the rejected value. "unknown" is what a
    // default state saves for its texture, so loading such a save logs this too.
    Mk3dState s = mk3d_fresh();
    mk3d_call(MSG_PARSE, 0, s, nullptr, "model,99");
    EXPECT_TRUE(log_has("3dview: model 99 not found"));
    mk3d_call(MSG_PARSE, 0, s, nullptr, "model2,abc");
    EXPECT_TRUE(log_has("3dview: model abc not found"));
    mk3d_call(MSG_PARSE, 0, s, nullptr, "model_txt,unknown");
    EXPECT_TRUE(log_has("3dview: texture image unknown not found"));
}

TEST(Mk3dParams, StampsCommandsAndSharedDots) {
    Mk3dWorld world(example_pack());
    // A nonzero time shows that each command really stamped its start. master_morph works without
    // a value, the others carry one.
    time_now.store(12345);
    Mk3dState s = mk3d_fresh();
    mk3d_apply(s, {"master_morph", "pos_y_add,50", "obj2_morph,1", "show_effect_obj1,2"});
    EXPECT_EQ(s.master_morph_start, 12345);
    EXPECT_EQ(s.pos_y_add_start, 12345);
    EXPECT_EQ(s.obj2_morph_start, 12345);
    EXPECT_EQ(s.show_effect_obj1_start, 12345);

    // master_morph_store fills only the calling slot's entry.
    std::memset(mk3d_morph_store, 0, sizeof mk3d_morph_store);
    mk3d_apply(s, {"pos_x,70", "scale2,99", "master_morph_store"}, 2);
    // Indexed by slot, then model, then value. pos_x was set to 70 and scale2 to 99, while the
    // scale of model 1 was never set and shows its default of 2048.
    EXPECT_EQ(mk3d_morph_store[2][0][0], 2048);
    EXPECT_EQ(mk3d_morph_store[2][0][5], 70);
    EXPECT_EQ(mk3d_morph_store[2][1][0], 99);
    EXPECT_EQ(mk3d_morph_store[0][0][5], 0);

    // The dot styles are one copy for every instance.
    Mk3dState other = mk3d_fresh();
    // Written through one state and read back through another: 20000 arrives as 10000, so the
    // value is both shared and clamped.
    mk3d_apply(s, {"dot2_sin,20000"});
    const auto lines = mk3d_save_lines(other);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "dot2_sin,10000"), lines.end());
    mk3d_apply(s, {"dot2_sin,5000"});

    // new_interpol restarts the sequence of model 1's line, and nothing otherwise.
    mk3d_sequences[0].start.store(500);
    mk3d_apply(s, {"model,0", "new_interpol"});
    EXPECT_EQ(mk3d_sequences[0].start.load(), 500);
    mk3d_apply(s, {"model,3", "new_interpol"});
    EXPECT_EQ(mk3d_sequences[0].start.load(), -1);
    time_now.store(0);
}

TEST(Mk3dParams, LongTextureNameSavesAndReloads) {
    Mk3dWorld world(example_pack());
    img_cache_reset_for_test();
    // The name is 313 characters long. It has to survive saving and parsing whole, since a
    // shortened one would no longer match the cache entry.
    const std::string name = "pictures\\" + std::string(300, 'q') + ".tga";
    Picture a = make_picture32(4, 4, [](int32_t, int32_t) { return 0x00FF0000u; });
    Picture b = make_picture32(4, 4, [](int32_t, int32_t) { return 0x0000FF00u; });
    ASSERT_EQ(img_cache_add(&a, "short.tga", "test"), 1);
    ASSERT_EQ(img_cache_add(&b, name.c_str(), "test"), 1);
    Mk3dState s = mk3d_fresh();
    // The texture table is filled from the cache by this message, so both pictures must be added
    // before it. Texture 1 is then the long name.
    mk3d_call(MSG_POSTLOAD, 0, s);
    ASSERT_EQ(mk3d_texture_count, 2);
    mk3d_apply(s, {"model_txt,1"});
    const auto lines = mk3d_save_lines(s);
    EXPECT_EQ(lines[10], "model_txt," + name);
    Mk3dState back = mk3d_fresh();
    mk3d_apply(back, lines);
    EXPECT_EQ(back.model_txt, 1);
    // The cache still refers to both pictures, so it is emptied before they are freed.
    img_cache_reset_for_test();
    free_picture(a);
    free_picture(b);
}

TEST(Mk3dSource, EveryMessageReportsTheBlock) {
    Mk3dWorld world(example_pack());
    Mk3dState s = mk3d_fresh();
    // The bare numbers stand beside named messages to show that the report does not depend on the
    // message. The block reported is the global mk3d_state, even though the call carries a state
    // of its own.
    for (int message : {int(MSG_TICK), int(MSG_OPEN), int(MSG_UNLOAD), 17, 200}) {
        ModuleCall call;
        call.state = &s;
        mk3d_source(message, &call);
        EXPECT_EQ(call.state_block, &mk3d_state);
        EXPECT_EQ(call.state_size, int32_t(sizeof(Mk3dState)));
    }
}

}  // namespace
