// The pseudo-random sequence of the Windows C runtime, per thread.
#pragma once
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7fff;

// Seeds the calling thread's generator. A thread that never seeds draws the sequence of
// seed 1 (render workers never seed, so their frames repeat from run to run).
void crt_srand(uint32_t seed);

// Next value 0..CRT_RAND_MAX of the calling thread: state = state * 214013 + 2531011,
// result (state >> 16) & 0x7fff.
int crt_rand();
