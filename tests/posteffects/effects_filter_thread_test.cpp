// The filter rows on four channels at once: each channel runs every case in a chain, starting
// at a different case, on a thread of its own; the pictures equal those of one thread running
// the channels one after another.
#include <gtest/gtest.h>

#include <thread>

#include "tests/posteffects/effects_filter_cases.h"

namespace {
struct ChannelWork {
    std::vector<PosteffectParams> sets;  // one per case, in the channel's order
    std::vector<int> rows;
    std::vector<uint32_t> frame;
};

void run_channel(int channel, ChannelWork& work) {
    for (size_t i = 0; i < work.sets.size(); ++i) {
        pe_test_set(channel) = work.sets[i];
        crt_srand(5);
        filter_apply(work.rows[i], channel, work.frame);
    }
}

TEST(EffectsFilterThread, FourChannelsGiveTheirOneThreadPictures) {
    ASSERT_TRUE(pe_test_start(1280, 720));
    FilterModule module;
    const std::vector<FilterCase>& cases = filter_cases();
    ChannelWork work[4];
    for (int c = 0; c < 4; ++c) {
        for (size_t k = 0; k < cases.size(); ++k) {
            const FilterCase& fc = cases[(k + size_t(c) * 5) % cases.size()];
            filter_set_up(c, FilterCase{fc.row, fc.lines, {}});
            work[c].sets.push_back(pe_test_set(c));
            work[c].rows.push_back(fc.row);
        }
    }
    // One edit block for every channel's VECTORIZE: the passes only read it.
    filter_parse_edit("vectorize_level,500");
    filter_parse_edit("vectorize_type,flat_luma");
    const std::vector<uint32_t> picture = filter_picture();

    // Both runs from the load's state: the ring at its start and the emboss tables zero (a
    // build leaves what earlier builds wrote outside its block, which EMBOSS reads).
    auto fresh = [] {
        FilterModule::vectorize_reset();
        for (uint8_t* table : pe_emboss_tables) std::fill(table, table + EMBOSS_TABLE_SIDE * EMBOSS_TABLE_SIDE, 0);
    };
    uint64_t one_thread[4];
    fresh();
    for (int c = 0; c < 4; ++c) {
        work[c].frame = picture;
        run_channel(c, work[c]);
        one_thread[c] = filter_checksum(work[c].frame);
    }
    fresh();
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) {
        work[c].frame = picture;
        threads.emplace_back([c, &work] { run_channel(c, work[c]); });
    }
    for (std::thread& t : threads) t.join();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(filter_checksum(work[c].frame), one_thread[c]) << "channel " << c;
    EXPECT_NE(one_thread[0], one_thread[1]);
}
}  // namespace
