// What the setup's own files share.
#pragma once

// The main frame's state back to the start: prompts, reconnect and its pauses, the relaunch.
void setup_frame_reset();

// The launch window's picture, toggle and button: disabled while a setup page covers them.
void setup_launch_widgets_enable(bool enable);
// The page windows, their title pictures and the tab sheet released.
void setup_pages_release();
// The monitor's translations and its text strip back to the start.
void setup_monitor_reset_for_test();
// The device choices' counts after the MIDI inputs were listed again.
void setup_device_choices_update();
