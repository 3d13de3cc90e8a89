// The command layer: command interpreter, state scripts, triggers, timeline, recorder and
// replay, hotkeys, MIDI mapper, launcher and OSC.
#pragma once

// Fills engine_hooks.control and engine_hooks.midi: so far the recorder's hooks (the engine
// tick's replay pass, the loop jump, input recording and the define lookups that number
// fields read); core's defaults hold for the rest. Before engine_init.
void control_install_hooks();
