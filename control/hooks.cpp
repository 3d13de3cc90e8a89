// The command layer's hooks.
#include <chrono>

#include "control/commands.h"
#include "control/control.h"
#include "control/hotkeys.h"
#include "control/launcher/launcher.h"
#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "control/midi/midi_mapper.h"
#include "control/osc/osc.h"
#include "control/records/records.h"
#include "control/timeline.h"
#include "control/triggers.h"
#include "core/hooks.h"

namespace {
// The engine tick's pass hands on to whatever command layer has set the callbacks.
// Lines that arrived over OSC are scheduled first, at their arrival times.
// A preset whose time has come is scheduled at time_now and played in the same pass, also
// when a "preset" line of this pass launched it.
void tick_records_play(int32_t time) {
    osc_pass();  // what the network brought since the last pass, before it plays
    launchpad_requests_run();  // the launch pad's presses of the last frame
    launcher_pass();
    records_play(time, record_pre_handler, record_executor);
    if (launcher_pass()) records_play(time, record_pre_handler, record_executor);
    // Wall time, also in fixed steps: what a kill can take is counted in real seconds.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    records_session_flush(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

void input_records_append(int32_t time, const char* command, const char* argument, int flag) {
    records_append(time, command, argument, flag ? 1 : 0);
}
}  // namespace

void control_install_hooks() {
    record_pre_handler = records_pre_handler;
    record_executor = records_execute_event;
    ControlHooks& control = engine_hooks.control;
    control.replay_start = replay_start;
    control.timeline_init = timeline_init;
    control.timeline_start = timeline_start;
    control.records_log_module_position = records_log_module_position;
    control.records_log_mixer_changes = records_log_mixer_changes;
    control.triggers_fire = triggers_fire;
    control.records_play = tick_records_play;
    control.records_unmark_from = records_unmark_from;
    control.records_append = input_records_append;
    control.records_define_lookup = records_define_lookup;
    control.records_define_value_clamped = records_define_value_clamped;
    control.hotkeys_handle = hotkeys_handle;
    control.fader_input_by_index = fader_input_by_index;
    control.music_play_stream = music_play_stream;
    control.shutdown_modules = shutdown_modules;
    control.state_snap_run = state_snap_run;
    control.screen_snap_run = screen_snap_run;
    control.osc_close = osc_close;
    control.launchpad_page_leds = launchpad_page_leds_pass;
    control.launchpad_leds_clear = launchpad_leds_clear;
    launcher_install_hooks();
    MidiHooks& midi = engine_hooks.midi;
    midi.midi_in_clear = midi_in_clear;
    midi.midi_in_close_all = midi_in_close_all;
    midi.midi_in_tick = midi_in_tick;
    midi_mapper_install_hooks();
}
