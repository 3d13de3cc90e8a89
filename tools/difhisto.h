// The histogram difference run: how much each picture of the numbered sequence
// "difhisto\pelvor_exp_%04d.png" differs from the one before, per red, green and blue byte,
// charted into "difoutput.tga" (3583 x 512) in the working folder. A standalone routine:
// nothing in the engine starts it; the tools-host starter "velmora_difhisto" runs it.
#pragma once
#include <cstdint>

constexpr int DIFHISTO_PICTURES = 3583;

// The three tables of the last run (0..255 each; entry 0 of the red one marks the start).
extern int32_t difhisto_diff_r[DIFHISTO_PICTURES], difhisto_diff_g[DIFHISTO_PICTURES],
    difhisto_diff_b[DIFHISTO_PICTURES];

// Reads the sequence until a picture is missing, unreadable or of another size, then writes
// the chart. 0 when the chart was written.
int difhisto_run();
