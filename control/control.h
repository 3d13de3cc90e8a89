// The command layer: command interpreter, state scripts, triggers, timeline, recorder and
// replay, hotkeys, MIDI mapper, launcher and OSC.
#pragma once

// Fills engine_hooks.control and engine_hooks.midi: replay start, the timeline, the change
// loggers, triggers, the record pass with the command interpreter's callbacks, hotkeys, the
// music stream and shutdown; core's defaults hold for the rest. Before engine_init.
void control_install_hooks();
