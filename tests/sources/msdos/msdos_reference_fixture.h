// A second opinion on short real-mode programs: the registers, flags and a memory window after
// running them in the system's own x86 emulator library (msdos_reference_fixture.cpp keeps its header
// apart, since its register names clash with ours).
#pragma once
#include <cstdint>
#include <vector>

struct MsdosRefState {
    uint16_t regs[12];  // AX CX DX BX SP BP SI DI ES CS SS DS
    uint16_t ip;
    uint16_t flags;
    std::vector<uint8_t> window;  // `window_size` bytes from `window_at`
};

// Runs `steps` instructions of `code` placed at CS:0 from `in` (IP 0); the window is read from
// linear `window_at` after the run, and seeded with `in.window` before.
bool msdos_reference_run(const MsdosRefState& in, const std::vector<uint8_t>& code, uint32_t steps,
                         uint32_t window_at, MsdosRefState& out);
