// The command layer: command interpreter, state scripts, triggers, timeline, recorder and
// replay, hotkeys, MIDI mapper, launcher and OSC.
#pragma once

// Fills engine_hooks.control and engine_hooks.midi (nothing yet: core's defaults hold).
void control_install_hooks();
