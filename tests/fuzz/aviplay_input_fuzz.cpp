// Fuzzes the clip player's input: every six input bytes make one event (a key going down or
// up, a mouse change, a MIDI controller or note, the touch pad's values) for MSG_INPUT of one
// slot state over a small clip table, followed by a tick and a render on a small screen, the
// painter look and the vector recorder included; at the end the state is closed and nothing
// may stay open.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/timing.h"
#include "platform/video_file.h"
#include "sources/aviplay/aviplay.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools-host/aviclipwriter.h"

namespace {
bool started = false;
uint32_t* slot_frame = nullptr;

// The player reads dat/ of the working folder: the scratch folder while an input runs, and
// the fuzzer's own folder again afterwards (it reads its corpus by relative paths).
struct InScratch {
    std::filesystem::path previous = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(fuzz_scratch_dir()); }
    ~InScratch() { std::filesystem::current_path(previous); }
};

void start() {
    std::filesystem::create_directories("dat/aviplay");
    aviclip_write_numbered("dat/aviplay/odd.avi", 24, 10, 12, false);
    aviclip_write_numbered("dat/aviplay/full.avi", 64, 48, 6, false);
    aviclip_write_numbered("dat/aviplay/one.avi", 8, 6, 1, false);
    std::ofstream("dat/aviplay/list.txt") << "1 q odd.avi\n1 w full.avi deinterlace name=f next=odd\n"
                                             "1 e one.avi\n1 r odd.avi pingpong prev=f preload group=g\n"
                                             "2 q full.avi group=g midi_note=60\n";
    screen_width = 64;
    screen_height = 48;
    frame_buffers_alloc();
    frame_buffer_alloc(&slot_frame);
    // The touch pad's two keys give the values the current event carries.
    engine_hooks.midi.midi_key_has_value = [](const char*) { return true; };
    engine_hooks.midi.midi_key_value = [](const char* name) {
        return int32_t(name[15] == 'x' ? input_event.midi_controllers.last_controller : input_event.midi_controllers.last_value) & 127;
    };
    midi_touchpad_state.on = 1;
    started = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch scratch;
    if (!started) start();
    ModuleCall load;
    aviplay_source(MSG_LOAD, &load);
    aviplay_source(MSG_DEFAULTS, &load);
    AviplayState state = aviplay_defaults;
    ModuleCall call;
    call.slot = static_cast<uint8_t>(size % 4);
    midi_touchpad_state.channel = call.slot;
    call.state = &state;
    call.frame = &slot_frame;
    call.tick_steps = 40;
    int32_t now = 0;
    for (size_t at = 0; at + 6 <= size; at += 6) {
        const uint8_t* b = data + at;
        InputEvent e{};
        const int32_t kinds[] = {INPUT_KEY_UP, INPUT_KEY_DOWN, INPUT_MOUSE, INPUT_MIDI_CC, INPUT_MIDI_NOTE};
        e.event_type = kinds[b[0] % 5];
        e.key = b[1];
        e.shift = b[2] & 1;
        e.lctrl = (b[2] >> 1) & 1;
        e.rctrl = (b[2] >> 2) & 1;
        e.lalt = (b[2] >> 3) & 1;
        e.ralt = (b[2] >> 4) & 1;
        e.ctrl = e.lctrl | e.rctrl;
        e.alt = e.lalt | e.ralt;
        e.button2 = (b[2] >> 5) & 1;
        e.wheel = static_cast<int8_t>(b[5]);
        e.midi_controllers.last_controller = b[3];
        e.midi_controllers.last_value = b[4];
        e.midi_controllers.last_note = b[3] & 127;
        e.midi_relative[call.slot][b[3] & 7] = {static_cast<int8_t>(static_cast<int8_t>(b[4]) >> 1), 1};
        input_event = e;
        call.input = &e;
        aviplay_source(MSG_INPUT, &call);
        time_now = now += 40;
        aviplay_source(MSG_TICK, &call);
        aviplay_source(MSG_RENDER, &call);
    }
    aviplay_source(MSG_CLOSE, &call);
    aviplay_clear_clips();
    if (video_open_handles() != 0 || aviplay_vector_open()) __builtin_trap();
    return 0;
}
