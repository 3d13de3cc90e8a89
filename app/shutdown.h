// Shutdown of the core thread once the frame loop has ended (or start-up found app_state 2
// already): the network receiver, sound and recording, the event record and the modules,
// MIDI input, the launch pad, the average frame rate, GL, the displays and the render workers.
//
// Threads: core thread. The render workers are idle throughout (waiting for a frame that is
// never handed over) until the last step stops them.
#pragma once
#include <cstdint>

void core_shutdown();

// The average frame rate logged at shutdown: sum / frames, 0 when no frame ran.
float average_fps(float sum, int32_t frames);
