// Engine globals and start-up: the configuration rules of engine_init, frame buffers,
// engine values, fader map names and the time stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/crt_rand.h"
#include "tests/core/module_fixture.h"

namespace {
// Runs engine start-up on a 32x16 screen and checks the globals it leaves behind, then tests the
// helpers that share them: engine values, fader maps, the time stamp and the output shader
// picture. The options, configuration lines, frame pointers and hooks are shared by the whole
// process, so engine_test_reset runs before and after each test, and again inside loops whose
// cases call engine_init. Configuration lines and hooks must be in place before engine_init,
// because the expected results depend on them. Failures are judged by its return value, the text
// in engine_init_failure and the log.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine_test_reset(32, 16); }
    void TearDown() override { engine_test_reset(); }
};

// What engine_init makes of configuration lines, one case per rule.
TEST_F(EngineTest, InitReadsTheConfiguration) {
    using Get = std::function<int32_t()>;
    // The getters read through this reference when they are called, so a case built before the
    // loop still sees what the latest engine_init wrote.
    const EngineOptions& o = engine_options;
    const Get fps_max = [&] { return o.fps_max; };
    const Get threads = [&] { return o.render_thread_count; };
    const Get out_w = [&] { return o.output_width; };
    const Get out_h = [&] { return o.output_height; };
    const Get first_row = [&] { return o.output_scanline_first; };
    const Get last_row = [&] { return o.output_scanline_last; };
    const Get primary = [&] { return o.display_role_primary; };
    const Get secondary = [&] { return o.display_role_secondary; };
    const Get gui_present = [&] { return o.gui_present; };
    const Get single = [&] { return o.gui_single_display; };
    const Get fps_video = [&] { return o.fps_video; };
    const Get margin = [&] { return o.output_aspect_margin; };
    const Get shift_x = [&] { return o.output_shift_x; };
    // The tempo is a global outside engine_options and is read with load(), so this getter needs
    // no capture.
    const Get bpm_now = [] { return bpm.load(); };
    struct Case {
        std::vector<const char*> lines;
        Get get;
        int32_t expected;
    };
    // An empty line list checks the default. Worker threads come out one below the cores, with a
    // ceiling of 4: 1 gives 0, 3 gives 2, 8 gives 4. Rows and shifts stop at the last index of the
    // 32x16 screen, hence 15 and 31. The margin multiplies first and divides in whole numbers: 16
    // * 1280 / 720 is 28, and (32 - 28) / 2 is 2; dividing 1280 by 720 first would give 8.
    const Case cases[] = {
        {{"fps_max=0"}, fps_max, 1},
        {{"fps_max=150"}, fps_max, 99},
        {{}, fps_max, 50},
        {{"render_cores=1"}, threads, 0},
        {{"render_cores=3"}, threads, 2},
        {{"render_cores=8"}, threads, 4},
        {{"render_cores=auto"}, threads, 255},
        {{}, threads, 4},
        {{"render_mth=2"}, threads, 2},
        {{"render_cores=8", "render_mth=2"}, threads, 4},
        {{"output_mode=1280x720"}, out_w, 1280},
        {{"output_mode=1280x720"}, out_h, 720},
        {{"output_mode=9"}, out_w, 1280},
        {{"output_mode=9"}, out_h, 720},
        {{"output_mode=28"}, out_h, 2160},
        {{"output_mode=999x1", "output_mode_width=5000"}, out_w, 2560},
        {{"output_mode=999x1", "output_mode_height=10"}, out_h, 200},
        {{"output_mode=99"}, out_w, 32},  // no such entry: the working resolution
        {{}, out_h, 16},
        {{"output_scanline_start=5", "output_scanline_end=10"}, first_row, 5},
        {{"output_scanline_start=5", "output_scanline_end=3"}, first_row, 0},
        {{"output_scanline_end=100"}, last_row, 15},
        {{}, last_row, 15},
        {{}, primary, DISPLAY_GUI},
        {{}, secondary, DISPLAY_OUTPUT},
        {{}, gui_present, 1},
        {{"display_primary=output"}, primary, DISPLAY_OUTPUT},
        {{"display_primary=output"}, gui_present, 0},
        {{"display_primary=gui"}, single, 1},
        {{"display_primary=gui", "display_secondary=output"}, single, 0},
        {{"display_primary=output", "display_secondary=gui"}, secondary, DISPLAY_GUI},
        {{"display_primary=output", "display_secondary=gui"}, gui_present, 1},
        {{"display_primary=<none>", "display_secondary=output"}, primary, DISPLAY_NONE},
        {{"display_primary=sideways"}, primary, DISPLAY_GUI},  // unknown: as if absent
        {{"display_primary=output", "gui_windowed"}, primary, DISPLAY_GUI},
        {{"display_primary=output", "gui_windowed"}, secondary, DISPLAY_NONE},
        {{}, fps_video, 25},
        {{"saveavi_fps=30"}, fps_video, 30},
        {{"fps_video=2000", "saveavi_fps=30"}, fps_video, 1000},
        // 32x16 screen, 1280x720 output: (32 - 16 * 1280 / 720) / 2
        {{"output_mode=1280x720", "output_mode_keep_aspect"}, margin, 2},
        {{"output_shift_x=500"}, shift_x, 31},
        {{}, bpm_now, 90},
        {{"bpm=2000"}, bpm_now, 999},
    };
    for (const Case& c : cases) {
        std::string label;
        // The label joins the lines of the case, so a failure message shows which configuration
        // was in force; it is empty for a default case.
        for (const char* line : c.lines) label += std::string(line) + " ";
        SCOPED_TRACE(label);
        // Lines of the case before must be gone here: the third case expects the default 50 right
        // after one that set fps_max=150.
        engine_test_reset(32, 16);
        for (const char* line : c.lines) ini_add_line(line);
        // A failed start-up ends the whole test, since the getter would then read half-made
        // options; a wrong value below lets the other cases go on.
        ASSERT_TRUE(engine_init());
        EXPECT_EQ(c.get(), c.expected);
    }
}

// Most of these keys have no value and count by being present. master_with_fx sets two options,
// the current state and the start state, and leaves master_last_on at 0. Several checks, such as
// mmx_on, command_permit and the two -1 values, have no line here and hold what start-up gives
// without one.
TEST_F(EngineTest, InitSetsFlagsFromPresentKeys) {
    ini_add_line("master_with_fx");
    ini_add_line("interactive");
    ini_add_line("fps25");
    ini_add_line("gen_old");
    ini_add_line("bpm_sync=ext");
    ASSERT_TRUE(engine_init());
    EXPECT_EQ(engine_options.master_with_fx_on, 1);
    EXPECT_EQ(engine_options.master_with_fx_start, 1);
    EXPECT_EQ(engine_options.master_last_on, 0);
    EXPECT_EQ(engine_options.interactive_mode, 1);
    EXPECT_EQ(engine_options.fixed_step_mode, 1);
    EXPECT_EQ(engine_options.no_frame_limit, 0);
    EXPECT_EQ(engine_options.mmx_on, 1);
    EXPECT_EQ(gen_old_on, 1);
    EXPECT_EQ(bpm_sync_external.load(), 1);
    EXPECT_EQ(loop_record.command_permit, 1);
    EXPECT_EQ(music_kind, -1);
    EXPECT_EQ(midi_clock_pos.load(), -1);
    EXPECT_FALSE(working_dir.empty());
    EXPECT_EQ(engine_options.norecord, 0);
}

// "norecord" silences the whole record, scheduled commands included: start-up says so.
TEST_F(EngineTest, NoRecordIsSaidAtStartUp) {
    ini_add_line("norecord");
    ASSERT_TRUE(engine_init());
    EXPECT_EQ(engine_options.norecord, 1);
    bool said = false;
    // rfind with position 0 matches only at the start of a message, so "norecord:" further inside
    // another line does not count. The search covers the 200 latest messages.
    for (const std::string& line : log_recent_text(200)) said = said || line.rfind("norecord:", 0) == 0;
    EXPECT_TRUE(said);
}

// Every clock value of start-up comes from the engine clock, so fixed steps fix them.
TEST_F(EngineTest, StartUpSeedsAndTimesFromTheEngineClock) {
    clock_use_fixed(123456, 20);
    ASSERT_TRUE(engine_init());
    // This draw must come before the reseeding below. It equals the first number after
    // crt_srand(123456) only if start-up seeds from the clock and leaves the sequence at its
    // beginning.
    const int first = crt_rand();
    crt_srand(123456);
    EXPECT_EQ(first, crt_rand());
    EXPECT_EQ(time_start_tick.load(), 123456);
    EXPECT_EQ(midi_clock_start.load(), 123456);
    clock_use_real();
}

TEST_F(EngineTest, FrameBuffersAreOneRowTallerAndCounted) {
    // The counter is compared as a difference, so memory counted before start-up does not matter.
    const int64_t before = mem_counter.load();
    ASSERT_TRUE(engine_init());
    // 32 pixels of 4 bytes by 17 rows, one more than the screen height: 2176 bytes. The failed
    // allocation test below looks for the same number in the log.
    const size_t bytes = 32 * 4 * 17;
    EXPECT_EQ(frame_buffer_bytes(), bytes);
    std::vector<uint32_t*> frames = {frame_main, frame_output, frame_mixer_a, frame_mixer_b, frame_mixer_c};
    frames.insert(frames.end(), std::begin(frame_scratch), std::end(frame_scratch));
    frames.insert(frames.end(), std::begin(frame_scratch2), std::end(frame_scratch2));
    frames.insert(frames.end(), std::begin(frame_scratch3), std::end(frame_scratch3));
    frames.insert(frames.end(), std::begin(frame_store), std::end(frame_store));
    frames.insert(frames.end(), std::begin(channel_buffers), std::end(channel_buffers));
    // A set drops repeats, so two pointers to one buffer would bring the size below 36. A single
    // null pointer would still count as distinct, which is why it is looked for separately.
    const std::set<uint32_t*> distinct(frames.begin(), frames.end());
    EXPECT_EQ(distinct.size(), 27u + 9u);
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(frame_current, frame_main);
    // The growth has to be exactly 36 * 2176 = 78336 bytes, so any other counted allocation that
    // start-up keeps would show up here too.
    EXPECT_EQ(mem_counter.load() - before, static_cast<int64_t>((27 + 9) * bytes));
    // The extra row is there to be read: the last word of every buffer is inside it and zero.
    for (uint32_t* f : frames) EXPECT_EQ(f[32 * 17 - 1], 0u);

    uint32_t* a = frame_main;
    uint32_t* b = frame_output;
    swap_frame_buffers(&frame_main, &frame_output);
    EXPECT_EQ(frame_main, b);
    EXPECT_EQ(frame_output, a);
}

// A failed allocation names the size asked for, also past what 32 bits hold (a frame buffer
// of an outsized resolution asks for tens of gigabytes).
TEST_F(EngineTest, AFailedAllocationLogsTheWholeSize) {
    // The large sizes reveal a cut to 32 bits: 2^32 + 5 would be logged as 5, and 40000400000 as
    // 1345694336.
    for (const size_t size : {size_t{12}, size_t{40000400000}, (size_t{1} << 32) + 5}) {
        SCOPED_TRACE(size);
        void* block = nullptr;
        // The failure is forced, so the result does not depend on whether the machine could supply
        // the block; the 0 further down ends the forcing before the checks.
        alloc_mem_fail_next(1);
        EXPECT_EQ(alloc_mem(&block, size, false), 0);
        alloc_mem_fail_next(0);
        EXPECT_EQ(block, nullptr);
        EXPECT_TRUE(log_has("ALLOC_MEM ERROR [size:" + std::to_string(size) + "]"));
    }
}

TEST_F(EngineTest, FailedFrameBufferAllocationFailsStartUp) {
    struct Case {
        const char* name;
        bool frames_made_before;  // the engine frames exist, so the first allocation is a channel buffer
    };
    for (const Case c : {Case{"engine frame", false}, Case{"channel buffer", true}}) {
        SCOPED_TRACE(c.name);
        engine_test_reset(32, 16);
        if (c.frames_made_before) {
            // With the engine frames already made, start-up keeps them and the forced failure
            // falls on the next kind of buffer.
            ASSERT_TRUE(frame_buffers_alloc());
        }
        alloc_mem_fail_next(1);
        EXPECT_FALSE(engine_init());
        alloc_mem_fail_next(0);
        // Both kinds of buffer have the same size, so this message cannot tell them apart. The two
        // checks after it do, by the state of the engine frames and the failure text.
        EXPECT_TRUE(log_has("ALLOC_MEM ERROR [size:2176]"));
        EXPECT_EQ(frame_buffers_complete(), c.frames_made_before);
        EXPECT_EQ(engine_init_failure, c.frames_made_before ? "the channel buffers could not be made"
                                                            : "the engine's frame buffers could not be made");
    }
}

// A failed start of the graphics library stops start-up before the fader maps; its own
// cause, when it gave one, is the failure's text.
TEST_F(EngineTest, GraphicsLibraryFailureStopsStartUp) {
    // A static can be used inside a lambda without capturing it. It is set to 0 separately because
    // its initial value is applied only once per process.
    static int faders_calls;
    faders_calls = 0;
    engine_hooks.mixer.faders_init = [] { ++faders_calls; };
    engine_hooks.gfx.gfxlib_init = [] { return false; };
    EXPECT_FALSE(engine_init());
    EXPECT_EQ(engine_init_failure, "the graphics library could not start");
    // This hook leaves its own text before failing, and engine_init must not replace it with the
    // general one. There is no reset between the two runs, so the text of the first failure must
    // give way as well.
    engine_hooks.gfx.gfxlib_init = [] {
        engine_init_failure = "blend table missing";
        return false;
    };
    EXPECT_FALSE(engine_init());
    EXPECT_EQ(engine_init_failure, "blend table missing");
    EXPECT_EQ(faders_calls, 0);
}

TEST_F(EngineTest, EngineValueTable) {
    // The entry after the last has a null name, and the loops below stop on it. Adding or removing
    // a value must keep that end mark in place.
    EXPECT_EQ(engine_values[ENGINE_VALUE_COUNT].name, nullptr);
    // Entries 20 and 21 share both name and variable, so a search by name finds the first and
    // either one leads to the same value.
    EXPECT_STREQ(engine_values[20].name, "colorize_color_gen");
    EXPECT_STREQ(engine_values[21].name, "colorize_color_gen");
    EXPECT_EQ(engine_values[20].value, engine_values[21].value);
    EXPECT_STREQ(engine_values[123].name, "master_levels");

    struct Range {
        const char* name;
        int32_t min, max;
        int32_t* value;
    };
    // Similar names do not imply similar ranges: fader_outline_fade_dir runs 0 to 1, but
    // fader2_outline_fade_dir runs -1 to 1. The pointer is compared too, so a name tied to the
    // wrong mixer field is caught even where the limits agree.
    const Range ranges[] = {
        {"cross_fade", 0, 255, &mixer_state.cross_fade},
        {"fader_map_3rd", 0, 1, &mixer_state.fader_map_3rd},
        {"blur", 0, 127, &mixer_state.blur},
        {"cross_fade2_gen", 0, 1, &mixer_state.cross_fade2_gen.on},
        {"cross_fade2_gen_freq", 0, 128, &mixer_state.cross_fade2_gen.freq},
        {"mouse_gen_freq", 0, 127, &mixer_state.mouse_gen.freq},
        {"gen_wave", 0, 7, &mixer_state.mixer_gen.wave},
        {"cross_fade3_gen_hold", 0, 127, &mixer_state.cross_fade3_gen.hold},
        {"fader_outline_fade_dir", 0, 1, &mixer_state.fader_outline_fade_dir},
        {"fader2_outline_fade_dir", -1, 1, &mixer_state.fader2_outline_fade_dir},
        {"fader_rotate_dir", -1, 1, &mixer_state.fader_rotate_dir},
        {"fader2_seq_play", 0, 1, &mixer_state.fader2_seq_play},
        {"fader3_key_level", 0, 127, &mixer_state.fader3_key_level},
        {"time_distort_type", 0, 3, &mixer_state.time_distort_type},
        {"effect_row_size_rand", 0, 255, &mixer_state.effect_row_size_rand},
        {"midi_note", 0, 255, &mixer_state.midi_note},
    };
    std::set<std::string> names;
    for (const EngineValue* v = engine_values; v->name; ++v) names.insert(v->name);
    EXPECT_EQ(names.size(), 123u);  // one name is registered twice
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.name);
        const EngineValue* v = engine_values;
        while (v->name && std::string(v->name) != r.name) ++v;
        // A name that is not in the table leaves v on the end mark, so the test stops here before
        // comparing the fields of an entry that describes nothing.
        ASSERT_NE(v->name, nullptr);
        EXPECT_EQ(v->min, r.min);
        EXPECT_EQ(v->max, r.max);
        EXPECT_EQ(v->value, r.value);
    }

    mixer_state.blur = 33;
    ASSERT_TRUE(engine_init());
    for (const EngineValue* v = engine_values; v->name; ++v) EXPECT_EQ(v->last_value, *v->value) << v->name;
}

// "300" is bounded to 255 and lands in both the float accumulator and the whole position, which
// have to agree. The 5s placed in the second fader beforehand show that parsing for the third
// leaves it alone.
TEST_F(EngineTest, RotationPositionParseSetsOnlyItsFader) {
    mixer_state.fader2_rotate_acc = 5.0f;
    mixer_state.fader2_rotate_pos = 5;
    EXPECT_EQ(fader3_rotate_pos_parse("300", 0, 255), 255);
    EXPECT_EQ(mixer_state.fader3_rotate_acc, 255.0f);
    EXPECT_EQ(mixer_state.fader3_rotate_pos, 255);
    EXPECT_EQ(mixer_state.fader2_rotate_acc, 5.0f);
    EXPECT_EQ(mixer_state.fader2_rotate_pos, 5);
    EXPECT_EQ(fader_rotate_pos_parse("17", 0, 255), 17);
    EXPECT_EQ(mixer_state.fader_rotate_pos, 17);
}

const char* const test_maps[] = {"circle", "wipe", "blinds"};

// The caller's upper bound of 255 is wider than the three maps, so "7" has to be cut to the last
// index, 2, by the map count. Names compare with case. An unknown name gives 0, the same index as
// "circle", and only the log message tells the two apart.
TEST_F(EngineTest, FaderMapsByNumberOrName) {
    engine_hooks.mixer.fader_map_count = [] { return 3; };
    engine_hooks.mixer.fader_map_key = [](int i) { return test_maps[i]; };
    struct Case {
        const char* text;
        int32_t index;
        bool logged;
    };
    const Case cases[] = {
        {"wipe", 1, false}, {"blinds", 2, false}, {"2", 2, false}, {"7", 2, false},
        {"-3", 0, false},   {"nope", 0, true},    {"Wipe", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log_reset_for_test();
        EXPECT_EQ(fadermap_find(c.text, 0, 255), c.index);
        EXPECT_EQ(log_has(std::string("fadermap ") + c.text + " not found"), c.logged);
    }
    std::string name;
    fadermap_name(1, name);
    EXPECT_EQ(name, "wipe");
    // Index 3 is one past the last map. The result must replace the "wipe" still in the string,
    // and the count must be checked before the key hook runs, as that hook indexes the array
    // directly.
    fadermap_name(3, name);
    EXPECT_EQ(name, "");

    engine_hooks_reset();  // no maps: every text gives 0
    EXPECT_EQ(fadermap_find("missing-fader", 0, 255), 0);
    EXPECT_EQ(fadermap_find("5", 0, 255), 0);
}

TEST_F(EngineTest, TimestampIsDayMonthYearDashTime) {
    // std::tm counts years from 1900 and months from 0, so 11 is December. The second date has
    // single digits throughout to show that every part is padded to two.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 16;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 1;
    EXPECT_EQ(timestamp_text_at(t), "161226-134501");
    t.tm_year = 2003 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 0;
    t.tm_min = 0;
    t.tm_sec = 9;
    EXPECT_EQ(timestamp_text_at(t), "020103-000009");
    // The current time cannot be predicted, so only the length is checked: six digits, a dash and
    // six digits.
    EXPECT_EQ(timestamp_text().size(), 13u);
}

// These two stand outside the test so that the hook lambdas, which capture nothing, can reach
// them.
Picture shader_picture;
int freed_pictures = 0;

TEST_F(EngineTest, OutputShaderPictureMustMatchTheResolution) {
    struct Case {
        uint8_t kind;
        int32_t width, height;
        bool kept;
    };
    const Case cases[] = {{PICTURE_COLOR, 32, 16, true}, {PICTURE_COLOR, 32, 15, false}, {PICTURE_GREY, 32, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        engine_test_reset(32, 16);
        // The pixels are static storage, and the free hook only counts and clears; nothing here
        // may release them as heap memory.
        static uint8_t pixels[32 * 16 * 4];
        shader_picture = Picture{};
        shader_picture.kind = c.kind;
        shader_picture.width = c.width;
        shader_picture.height = c.height;
        shader_picture.pixels = pixels;
        freed_pictures = 0;
        // The hook reports success only for the exact name from the configuration line, so a
        // changed name would make the loading fail.
        engine_hooks.data.load_picture = [](Picture& p, const char* name) {
            p = shader_picture;
            return std::string(name) == "shade.tga";
        };
        engine_hooks.data.free_picture = [](Picture& p) {
            // Freeing a picture that holds no pixels is not counted, so the expected 0 and 1 refer
            // to the loaded picture alone.
            if (p.pixels) ++freed_pictures;
            p = Picture{};
        };
        ini_add_line("output_shader=shade.tga");
        ASSERT_TRUE(engine_init());
        EXPECT_EQ(output_shader.pixels != nullptr, c.kept);
        EXPECT_EQ(freed_pictures, c.kept ? 0 : 1);
        EXPECT_EQ(log_has("! output_shader in wrong format, needed in RGB and render resolution (32x16)!"), !c.kept);
        // The kept picture still points at the static array, so it is emptied before the next
        // reset or the tear-down can treat those pixels as its own.
        output_shader = Picture{};
    }
}
}  // namespace
