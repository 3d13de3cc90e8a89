// The mixer: composition of the source slots into frame_output through the faders.
//
// Threads: mixer_install_hooks runs before the engine threads start.
#pragma once

// Fills engine_hooks.mixer. Until the composition lands the frame shows one slot: each of
// slots 0-3 not rendered by a worker is rendered inline, and the first solo slot (else
// slot 0) is copied to frame_output. The generators, the fader autofades and the slot ticks
// (20 ms steps with a carried remainder for fixed-tick slots) already run here.
void mixer_install_hooks();
