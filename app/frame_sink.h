// The frame sink: the presented frames (frame_output, taken once a frame when a display or
// the window showed it), written as numbered TGA files into a folder or as one AVI file, and
// kept in memory when a test asks for them. Configured from the run hooks (VELMORA_SINK, VELMORA_SINK_EVERY).
// A file that can't be created or written (or a full AVI) stops the writing with a log line
// naming the file and the reason, and sets app_exit_code to 1: the run goes on to its normal
// end and then reports the failure.
//
// Threads: the thread that presents (the core thread); the sink has no lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/run_hooks.h"

// Sets where frames go: `kind` and `path` as the run hooks give them, every `every`-th
// presented frame (presented frames 0, K, 2K, ... are written), `fps` the AVI's frame rate.
// A TGA folder is created when missing. Replaces (and closes) an earlier setting.
void frame_sink_configure(SinkKind kind, const std::string& path, int32_t every, int32_t fps);
// frame_sink_configure from run_hooks, the AVI's rate from VELMORA_STEP_MS (else "fps_max")
// divided by the every-K. Done by the first present when nothing was configured.
void frame_sink_configure_from_run_hooks();
// One presented frame of width x height pixels, rows packed top-down. Files are named by the
// written count: frame000000.tga, frame000001.tga, ...
void frame_sink_present(const uint32_t* frame, int32_t width, int32_t height);
// Finishes the AVI (index and sizes). Shutdown calls it; later frames are not written.
void frame_sink_stop();

// Keeps up to `count` written frames in memory (tests); 0 keeps none.
void frame_sink_keep(int32_t count);
const std::vector<std::vector<uint32_t>>& frame_sink_kept();
int32_t frame_sink_presented_count();  // frames offered since configure
int32_t frame_sink_written_count();    // frames written since configure

// Stops and forgets the setting (tests only).
void frame_sink_reset_for_test();
