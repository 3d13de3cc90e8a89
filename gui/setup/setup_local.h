// What the setup's own files share.
#pragma once

// The main frame's state back to the start: prompts, reconnect and its pauses, the relaunch.
void setup_frame_reset();
