// The posteffects module on the engine road: a set's GRAY reaches the presented frames, and
// the key chord that switches it off does, with and without render threads.
#include <gtest/gtest.h>

#include <vector>

#include "core/hooks.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "mixer/mixer.h"
#include "tests/app/shell_fixture.h"

namespace {
constexpr uint32_t COLOUR = 0x00C06020u;  // red, green and blue all different

void parse(int channel, const char* line) {
    ModuleCall call;
    call.param_line = line;
    pe_send(channel, MSG_PARSE, &call);
}

void grey_master() {
    for (int c = 0; c < 4; ++c) parse(c, "gray");
}

void grey_then_chord() {
    grey_master();
    InputEvent key{};
    key.event_type = INPUT_KEY_DOWN;
    key.key = 'G';
    key.ctrl = key.rctrl = 1;
    // pe_send hands the handler a copy of input_event with the channel's mouse view.
    const InputEvent saved = input_event;
    input_event = key;
    ModuleCall call;
    for (int c = 0; c < 4; ++c) {
        ModuleCall input;
        pe_send(c, MSG_INPUT, &input);
    }
    input_event = saved;
}

// FADER SNAP on the road: the frame's steps around the write into the fader map, and what the
// map's first byte holds after each write.
std::vector<std::string> snap_steps;
std::vector<int> snapped;
void (*real_snap_write)() = nullptr;
void (*real_swap_faders)() = nullptr;

void recording_snap_write() {
    std::string step = "write ";
    for (int k = 1; k < 4; ++k) step += char('0' + mixer_frame.slot_done_flags[k].load());
    snap_steps.push_back(step);
    real_snap_write();
    const int32_t n = mixer_state.fader_map;
    snapped.push_back(n >= 0 && n < fader_map_count && fader_maps[n].map.pixels ? fader_maps[n].map.pixels[0] : -1);
}
void recording_swap_faders() {
    snap_steps.push_back("faders");
    real_swap_faders();
}

void snap_chord() {
    real_snap_write = engine_hooks.posteffects.fader_snap_write;
    real_swap_faders = engine_hooks.mixer.mixer_swap_fader_values;
    engine_hooks.posteffects.fader_snap_write = recording_snap_write;
    engine_hooks.mixer.mixer_swap_fader_values = recording_swap_faders;
    InputEvent key{};
    key.event_type = INPUT_KEY_DOWN;
    key.key = 'S';
    key.ctrl = key.rctrl = 1;
    key.alt = key.ralt = 1;
    const InputEvent saved = input_event;
    input_event = key;
    ModuleCall input;
    pe_send(0, MSG_INPUT, &input);
    input_event = saved;
}

bool grey(uint32_t p) { return (p & 255) == (p >> 8 & 255) && (p >> 8 & 255) == (p >> 16 & 255); }

std::vector<std::vector<uint32_t>> run(int32_t render_mth, void (*at_scene)()) {
    ShellRunSetup setup;
    setup.render_mth = render_mth;
    setup.frames = 6;
    setup.keep_frames = 6;
    for (uint32_t& c : setup.slot_colours) c = COLOUR;
    setup.at_scene = at_scene;
    setup.posteffects = true;
    const ShellRunResult r = run_shell(setup);
    EXPECT_EQ(r.exit_code, 0);
    return r.frames;
}
}  // namespace

TEST(PosteffectsRunThreadTest, GreyAndTheChordThatUndoesIt) {
    struct Case {
        void (*at_scene)();
        bool want_grey;
    };
    for (const Case c : {Case{grey_master, true}, Case{grey_then_chord, false}}) {
        const auto at_scene = c.at_scene;
        const bool want_grey = c.want_grey;
        const std::vector<std::vector<uint32_t>> plain = run(0, at_scene);
        const std::vector<std::vector<uint32_t>> threaded = run(4, at_scene);
        ASSERT_EQ(plain.size(), 6u);
        EXPECT_EQ(plain, threaded) << "0 and 4 render threads present the same frames";
        const std::vector<uint32_t>& last = plain.back();
        size_t grey_pixels = 0;
        for (uint32_t p : last) grey_pixels += grey(p) ? 1 : 0;
        EXPECT_EQ(grey_pixels == last.size(), want_grey) << std::hex << last[0];
    }
}

// The grey picture reaches the map after the render workers have handed back and before the
// faders run; a slot rendered inside the composition (no render threads) lands a frame later.
TEST(PosteffectsRunThreadTest, FaderSnapWritesTheMapBetweenTheRendersAndTheFaders) {
    constexpr int GREY = (0x20 + 0x60 + 0xC0) / 3;
    struct Case {
        int32_t render_mth;
        const char* flags;  // done flags of slots 1-3 at the write
        std::vector<int> snapped;
    };
    const Case cases[] = {{4, "111", {GREY, GREY, GREY}}, {0, "000", {0, GREY, GREY}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.render_mth);
        snap_steps.clear();
        snapped.clear();
        run(c.render_mth, snap_chord);
        ASSERT_GE(snapped.size(), 3u);
        EXPECT_EQ(std::vector<int>(snapped.begin(), snapped.begin() + 3), c.snapped);
        ASSERT_GE(snap_steps.size(), 2u);
        for (size_t i = 0; i + 1 < snap_steps.size(); i += 2) {
            EXPECT_EQ(snap_steps[i], std::string("write ") + c.flags) << i;
            EXPECT_EQ(snap_steps[i + 1], "faders") << i;
        }
    }
}
