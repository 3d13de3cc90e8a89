// What the command files share: the argument view of an event and the commands of each file,
// which the dispatcher's word table names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control/commands.h"
#include "core/log.h"

// The argument text of an event; a missing one reads as empty.
inline std::string_view event_args(const RecordEvent& event) { return event.args ? event.args : ""; }
// The text after the first comma of `text` (unchanged, later commas kept); empty without one.
std::string_view rest_after_first(std::string_view text);
// The text after the n-th comma (n >= 1), or nothing when there is no such comma.
bool text_after_comma(std::string_view text, int n, std::string_view& rest);
// A time argument, blanks around it aside: "<realtime>" (when `realtime`), a time stamp,
// "+n"/"-n" (defines too) relative to `base` (held within the show clock's range), or a
// number. Nothing, logged through `refused` with the command's `word`, for a text that reads
// whole as none of these, a time stamp with a bad field or a number outside the show clock.
std::optional<int32_t> command_time_argument(std::string_view word, std::string_view text, int32_t base,
                                             bool realtime, LogRepeat& refused);

// mixer_commands.cpp
void command_mixer(RecordEvent& event);
void command_fader(RecordEvent& event);
void command_fader2(RecordEvent& event);
void command_fader3(RecordEvent& event);
void command_fader_param(RecordEvent& event);
void command_fader2_param(RecordEvent& event);
void command_fader3_param(RecordEvent& event);
void command_fader_seq(RecordEvent& event);
void command_fader2_seq(RecordEvent& event);
void command_fader3_seq(RecordEvent& event);
void command_fader_param_seq(RecordEvent& event);
void command_fader2_param_seq(RecordEvent& event);
void command_fader3_param_seq(RecordEvent& event);
void command_blur(RecordEvent& event);
void command_blur_seq(RecordEvent& event);
void command_fx_scene_fade(RecordEvent& event);
void command_fx_overlay(RecordEvent& event);
void command_engine(RecordEvent& event);
void command_quimbo(RecordEvent& event);

// slot_commands.cpp
void command_source(RecordEvent& event);
void command_key_down(RecordEvent& event);
void command_key_up(RecordEvent& event);
void command_state(RecordEvent& event);
void command_posteffect(RecordEvent& event);
void command_combo(RecordEvent& event);
void command_mouse_position(RecordEvent& event);
void command_mouse_buttons(RecordEvent& event);
void command_mouse_wheel(RecordEvent& event);
void command_mouse_wheel_button(RecordEvent& event);
void command_midi_off(RecordEvent& event);
void command_module_position(RecordEvent& event);
void command_module_instrument(RecordEvent& event);
void command_shader(RecordEvent& event);
void command_preset(RecordEvent& event);

// state_scripts.cpp
void command_insert(RecordEvent& event);
void command_insert_plus(RecordEvent& event);
void command_insert_rand(RecordEvent& event);
void command_cmd(RecordEvent& event);
void command_goto(RecordEvent& event);
void command_timeline_delete_up(RecordEvent& event);
void command_define(RecordEvent& event);

// show_commands.cpp
void command_music(RecordEvent& event);
void command_music_replay(RecordEvent& event);
void command_music_stop(RecordEvent& event);
void command_log(RecordEvent& event);
void command_time(RecordEvent& event);
void command_screen_snap(RecordEvent& event);
void command_state_snap(RecordEvent& event);
void command_record(RecordEvent& event);
void command_end(RecordEvent& event);
void command_nothing(RecordEvent& event);

// mixer_commands.cpp: the pending scene-crossfade request dropped (timeline start and stop).
void scene_fade_clear();
