// The memory and blend rows driven on a channel of the started module, with fader maps and
// overlay pictures to read.
#pragma once
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "posteffects/params.h"

// Row numbers of the memory group in pe_table.
enum MemoryRow : int {
    ROW_SCREENSHOT = 1,
    ROW_MERGE_IN = 2,
    ROW_FEEDBACK_OUT = 4,
    ROW_MERGE_SWAP = 21,
    ROW_FEEDBACK_IN = 44,
    ROW_GAPPER = 45,
    ROW_MERGE_OUT = 54,
    ROW_FADER_SNAP = 55,
    ROW_GRAD_MAP = 57,
    ROW_OVERLAY = 58,
};

// Two screen-size fader maps (0 a diagonal ramp with a cross-hatch, 1 rings) and three overlay
// pictures in the image cache and the overlay list: 0 a 200 x 120 32-bit picture with an alpha
// ramp, 1 a 96 x 64 grey picture, 2 a 32-bit picture 40 x 30 pixels larger than the screen.
// Made after the module started (the screen size is known); undone when it goes.
struct MemoryStage {
    Picture pictures[3];
    MemoryStage();
    ~MemoryStage();
    MemoryStage(const MemoryStage&) = delete;
    MemoryStage& operator=(const MemoryStage&) = delete;
};

// The row's process function on `frame` (screen size plus the spare row) for `channel`'s set;
// memory_render runs the channel's whole pipeline pass. A frame the effect exchanged comes
// back into `frame` by content, and the engine buffer it was exchanged with gets back what the
// vector held, so every pointer the effect moved stays on engine memory.
void memory_apply(int row, int channel, std::vector<uint32_t>& frame);
void memory_render(int channel, std::vector<uint32_t>& frame);

// The channel's stored pictures cleared and its FADER SNAP picture dropped.
void memory_clear_history(int channel);

// A golden case: the row with settings that make it show, run for `passes` frames on
// the picture varied by the pass, checked on the frame and the store the row keeps.
enum MemoryStore : uint8_t { STORE_NONE, STORE_FEEDBACK, STORE_MERGE, STORE_SCREENSHOT, STORE_SNAP };
struct MemoryCase {
    const char* name;
    int row;
    void (*on)(PosteffectParams& s);
    int passes;
    MemoryStore store;
};
extern const MemoryCase memory_cases[];
extern const int MEMORY_CASES;

// Pass k's input: the picture with its colour bytes moved by k.
std::vector<uint32_t> memory_pass_picture(const std::vector<uint32_t>& picture, int k);
// Runs the case on `channel` from cleared history (the thread's generator seeded first) and
// returns the checksum of the last frame combined with the kept store.
uint64_t memory_case_run(const MemoryCase& c, int channel, const std::vector<uint32_t>& picture);
