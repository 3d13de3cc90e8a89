// Per-thread linear congruential generator with the C runtime's constants.
#include "platform/crt_rand.h"

namespace {
thread_local uint32_t rand_state = 1;
}

void crt_srand(uint32_t seed) { rand_state = seed; }

int crt_rand() {
    rand_state = rand_state * 214013u + 2531011u;
    return static_cast<int>((rand_state >> 16) & 0x7fffu);
}
