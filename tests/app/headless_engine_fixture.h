// The engine started and stopped on this thread as the core thread does it, headless, in the
// run folder with its pack: for tests and benchmarks that start it more than once a process.
#pragma once
#include <cstdint>
#include <initializer_list>

// Every module loaded and the posteffects started, the frame loop on; false when a step failed
// (stop it all the same). `lines`: further configuration lines (e.g. "source_noise").
bool headless_engine_start(int32_t width, int32_t height, bool windowed, int32_t render_threads,
                           std::initializer_list<const char*> lines = {});
// The modules unloaded as the shutdown does, then everything core and the 2D library made
// given back.
void headless_engine_stop();
