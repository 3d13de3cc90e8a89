// The posteffects module on the engine road: a set's GRAY reaches the presented frames, and
// the key chord that switches it off does, with and without render threads.
#include <gtest/gtest.h>

#include <vector>

#include "core/input.h"
#include "core/slots.h"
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
