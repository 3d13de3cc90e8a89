// Millisecond clock of the engine: a wrapping uint32 like the system timer it replaces.
#pragma once
#include <cstdint>

// Milliseconds on a monotonic clock. The value wraps after about 49.7 days, so callers
// compare times only by unsigned difference (clock_elapsed). Any thread.
uint32_t clock_ms();

// Unsigned difference now - then, correct across the wrap.
inline uint32_t clock_elapsed(uint32_t now, uint32_t then) { return now - then; }

// Fixed-step mode for deterministic runs and tests: clock_ms() answers start, and each
// clock_step() adds step. clock_use_real() goes back to the real clock.
void clock_use_fixed(uint32_t start, uint32_t step);
void clock_use_real();
bool clock_is_fixed();
void clock_step();
uint32_t clock_fixed_step();  // the step of fixed mode, 0 in real mode
