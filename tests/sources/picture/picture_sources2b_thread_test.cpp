// Mk-schm beside other sources in slots rendering at the same time: mk-schm's tiles in two
// slots (each through its own scratch frame), rotozoom's key-ramp mix and mtadist's columns.
// Every render matches the same render made alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/mtadist.h"
#include "sources/picture/rotozoom.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// Four jobs, one per slot, are rendered one after another and then all at once on four threads,
// and the hashes of both passes must agree. Before each pass the states are rebuilt from the
// defaults and the job's lines and the slot frames are cleared, so a difference can come only from
// what the slots share while they run. The clock stands still at 2500 for both passes.
uint32_t pattern(int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u); }

class PictureSources2bThreads : public SlotFrameTest {
protected:
    void TearDown() override {
        for (PictureList* list : {&mkschm_pictures, &mtadist_pictures, &rotozoom_pictures}) list->reset_for_test();
        SlotFrameTest::TearDown();
    }
};

struct Job {
    ModuleProc proc;
    std::vector<const char*> lines;
};

TEST_F(PictureSources2bThreads, SlotsRenderAtOnceAsAlone) {
    cached("a\\a", "a", 90, 70, PICTURE_COLOR, pattern);
    // The same pattern with x and y exchanged, so the two listed pictures differ and picking the
    // wrong one shows in the hash.
    cached("a\\b", "a", WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t x, int32_t y) { return pattern(y, x); });
    ModuleCall load;
    load.module_name = "test";
    for (ModuleProc proc : {mkschm_source, mtadist_source, rotozoom_source}) proc(MSG_POSTLOAD, &load);
    const Job jobs[4] = {{mtadist_source, {"time1_amp,20", "pic,1"}},
                         {mkschm_source, {"type,6", "v1,256", "v2,4", "v3,3"}},
                         {mkschm_source, {"type,5", "v2,700", "v4,900"}},
                         {rotozoom_source, {"blend,1", "p2,1", "anp1,800"}}};
    std::vector<uint8_t> states[4];
    for (int slot = 0; slot < 4; ++slot) slot_frame(slot);  // made before the threads
    // Defaults and lines on this thread (the core thread's part), renders on the slot threads.
    auto prepare = [&](int slot) {
        const Job& job = jobs[slot];
        ModuleCall d;
        job.proc(MSG_DEFAULTS, &d);
        // The defaults sit in a block that belongs to the module, and two jobs use mkschm_source.
        // Copying the bytes gives each slot a state of its own, which parsing and rendering can
        // change.
        states[slot].assign(static_cast<const uint8_t*>(d.state_block), static_cast<const uint8_t*>(d.state_block) + d.state_size);
        for (const char* line : job.lines) {
            ModuleCall c;
            c.state = states[slot].data();
            c.param_line = line;
            job.proc(MSG_PARSE, &c);
        }
        std::fill(slot_frame(slot), slot_frame(slot) + pixels(), 0u);
    };
    auto run = [&](int slot) {
        const Job& job = jobs[slot];
        uint64_t sum = 0;
        for (int f = 0; f < 4; ++f) {
            ModuleCall c;
            c.slot = static_cast<uint8_t>(slot);
            c.state = states[slot].data();
            job.proc(MSG_TICK, &c);
            // Multiplying by 31 before adding makes the sum depend on the order of the four frames
            // as well as on their content.
            sum = sum * 31 + hash_of(render_slot(job.proc, states[slot].data(), slot));
        }
        return sum;
    };
    time_now.store(2500);
    uint64_t alone[4], together[4] = {};
    for (int slot = 0; slot < 4; ++slot) {
        prepare(slot);
        alone[slot] = run(slot);
    }
    // All states are ready before the first thread starts, because MSG_DEFAULTS and MSG_PARSE
    // belong to the core thread's part.
    for (int slot = 0; slot < 4; ++slot) prepare(slot);
    std::vector<std::thread> threads;
    for (int slot = 0; slot < 4; ++slot) threads.emplace_back([&, slot] { together[slot] = run(slot); });
    for (std::thread& t : threads) t.join();
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(together[slot], alone[slot]) << slot;
}
}  // namespace
