// The mixer commands wait for the mixer library: until then they do nothing.
#include "control/commands_local.h"
void command_mixer(RecordEvent&) {}
void command_fader(RecordEvent&) {}
void command_fader2(RecordEvent&) {}
void command_fader3(RecordEvent&) {}
void command_fader_param(RecordEvent&) {}
void command_fader2_param(RecordEvent&) {}
void command_fader3_param(RecordEvent&) {}
void command_fader_seq(RecordEvent&) {}
void command_fader2_seq(RecordEvent&) {}
void command_fader3_seq(RecordEvent&) {}
void command_fader_param_seq(RecordEvent&) {}
void command_fader2_param_seq(RecordEvent&) {}
void command_fader3_param_seq(RecordEvent&) {}
void command_blur(RecordEvent&) {}
void command_blur_seq(RecordEvent&) {}
void command_fx_scene_fade(RecordEvent&) {}
void command_fx_overlay(RecordEvent&) {}
void scene_fade_clear() {}
void command_engine(RecordEvent&) {}
void command_quimbo(RecordEvent&) {}
