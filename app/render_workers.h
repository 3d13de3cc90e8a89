// Render workers: source slots 1-3 rendered on worker threads while the core thread renders
// slot 0, handed over once a frame.
//
// With four render threads three workers render slots 1, 2 and 3, one each; with two, one
// worker renders slot 1 and then slot 3, and the core thread slot 0 and (when it is needed)
// slot 2; with none the mixer renders every slot during the engine tick. Each worker renders
// exactly once per frame and only inside the core thread's hand-over, never while the core
// thread reads or exchanges the slot pictures. A worker that has not begun to wait for
// frames yet (the first frame) is passed over: the mixer renders its slot inline. In strict
// mode the core thread waits for every worker, so a slot always renders on its own thread.
//
// While workers run they are the row-slice runner (mixer_slice_runner): a kernel's pieces run
// on the thread that posts them and on every worker or core thread that is idle (a worker
// between frames, the core thread while it waits for a worker).
//
// Threads: every function here runs on the core thread. The workers touch only their slots'
// pictures, states, channels and done flags, and only between being handed a frame and
// reporting it done; between frames only what a posted piece writes.
#pragma once
#include <cstdint>

// Starts the workers of `render_thread_count` (4, 2; anything else starts none). `strict`:
// wait for every worker each frame, the first included.
void render_workers_start(int32_t render_thread_count, bool strict);
// The core thread's side of one frame (frame loop step 3): column sums of the slot
// references and this frame's and the previous pictures exchanged, with or without workers;
// then, in workers' mode only, the workers handed the frame, slot 0 (and in two-thread mode
// slot 2) rendered here, and every handed-over worker waited for.
void render_handover();
// Stops every worker (it leaves its loop when it is next woken) and waits for it to end.
void render_workers_stop();
// Workers whose thread runs.
int32_t render_workers_running();
// Workers handed the last frame (a worker whose slots all render black unchanged is not).
int32_t render_workers_woken();

// Two-thread mode: whether the core thread renders slot 2 during the hand-over (a source
// reads it, fader 2 is between its ends, or the screen mode shows it).
bool slot2_rule(uint8_t slot2_needed, int32_t fader2, uint8_t screen_mode);
