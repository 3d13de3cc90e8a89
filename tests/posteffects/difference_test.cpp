// Difference: the rise since the channel's previous frame, in colour and in grey.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
// Checks the difference kernels, which compare a frame with the channel's history and store the
// frame's input as the next history. The rise of a byte is itself the result for type 0, and it
// brightens or darkens the new picture for types 1 and 2. The subtraction table is built before
// each test, and the engine pointers that tests redirect are put back afterwards. The grey kernel
// also needs a blend table, which its test supplies.
class Difference : public KernelScreen {
protected:
    void SetUp() override { ASSERT_TRUE(pe_sat_sub_table_init()); }
    void TearDown() override {
        // Tests point these globals at vectors that die with the fixture or the test, so they must
        // be restored before anything else uses them.
        blend_table = saved_blend_;
        frame_current = saved_current_;
        KernelScreen::TearDown();
    }
    std::vector<uint8_t> table_ = std::vector<uint8_t>(BLEND_TABLE_BYTES);
    // Member initialisers run before SetUp, so these hold the engine's own pointers.
    uint8_t* saved_blend_ = blend_table;
    uint32_t* saved_current_ = frame_current;
};

uint8_t* bytes(std::vector<uint32_t>& v) { return reinterpret_cast<uint8_t*>(v.data()); }

TEST_F(Difference, SubtractionTable) {
    // The row is the minuend: entry 200 * 256 + 100 holds 100, and entry 100 * 256 + 200 holds 0.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) ASSERT_EQ(pe_sat_sub_table[a * 256 + b], a > b ? a - b : 0);
}

TEST_F(Difference, ColourPerByte) {
    // Rose 100 -> 200, fell 200 -> 100, still 77, in every byte place including the fourth.
    struct Case {
        uint8_t type;
        uint32_t want;
    };
    const uint32_t before = 0x4DC86464u, now = 0x4D64C8C8u;
    // For 100 rising to 200, type 0 gives the rise of 100, type 1 adds it and stops at 255, and
    // type 2 subtracts it and gives 100. Bytes that fell or stayed have a rise of 0, so type 0
    // clears them and the others keep the new value.
    for (const Case& c : {Case{0, 0x00006464u}, Case{1, 0x4D64FFFFu}, Case{2, 0x4D646464u}}) {
        use(4, 3);
        std::vector<uint32_t> history(pixels(), before);
        for (size_t i = 0; i < pixels(); ++i) work[i] = now;
        pe_difference(bytes(history), c.type, bytes(work));
        for (size_t i = 0; i < pixels(); ++i) {
            ASSERT_EQ(work[i], c.want) << int(c.type);
            // The history takes the new input, not the result written over it.
            ASSERT_EQ(history[i], now);
        }
    }
}

TEST_F(Difference, StillPictureAndOtherTypes) {
    for (uint8_t type : {0, 1, 2, 3, 200}) {
        use(6, 5);
        fill_noise(frame, pixels());
        std::vector<uint32_t> history(work.begin(), work.begin() + long(pixels()));
        const std::vector<uint32_t> input = work;
        pe_difference(bytes(history), type, bytes(work));
        for (size_t i = 0; i < pixels(); ++i) {
            // With no rise, types 1 and 2 have nothing to add or subtract. This cannot tell them
            // from a type that does nothing, hence the changed frame below.
            ASSERT_EQ(work[i], type == 0 ? 0u : input[i]) << int(type);
            ASSERT_EQ(history[i], input[i]);
        }
    }
    // Another type leaves a changed frame and its history alone.
    use(6, 5);
    fill_noise(frame, pixels());
    std::vector<uint32_t> history(pixels(), 0x12345678u);
    const std::vector<uint32_t> input = work;
    pe_difference(bytes(history), 3, bytes(work));
    EXPECT_EQ(work, input);
    EXPECT_EQ(history, std::vector<uint32_t>(pixels(), 0x12345678u));
}

TEST_F(Difference, OddWidthLeavesTheLastPixelsAndNullMeansCurrent) {
    use(5, 4);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0x80808080u;
    std::vector<uint32_t> history(pixels(), 0x10101010u);
    // A null frame pointer makes the kernel work on this one.
    frame_current = work.data();
    pe_difference(bytes(history), 0, nullptr);
    for (size_t i = 0; i < pixels(); ++i) {
        // Each row counts 4 of its 5 pixels, and the 4 * 4 = 16 pixels are covered in one run from
        // the start. What stays untouched is therefore the last 4 pixels of the frame, not its
        // last column.
        const bool covered = i < 4 * 4;
        EXPECT_EQ(work[i], covered ? 0x70707070u : 0x80808080u) << i;
        EXPECT_EQ(history[i], covered ? 0x80808080u : 0x10101010u) << i;
    }
}

TEST_F(Difference, GreyFromTheBlueByte) {
    // Rows r < 128 weight by r / 127; rows above brighten a byte by (r - 128) / 2.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            table_[size_t(r) * 256 + size_t(c)] = uint8_t(r < 128 ? c * r / 127 : std::min(255, c + (r - 128) / 2));
    blend_table = table_.data();
    for (uint8_t type : {0, 1, 2}) {
        use(7, 3);
        fill_noise(frame, pixels(), 99);
        std::vector<uint32_t> history(pixels());
        fill_noise(history.data(), pixels(), 7);
        const std::vector<uint32_t> input = work, before = history;
        pe_difference_mono(history.data(), type, frame);
        // All 21 pixels are checked: unlike the colour kernel, this one covers an odd width to the
        // end.
        for (size_t i = 0; i < pixels(); ++i) {
            const int c = int(input[i] & 255), p = int(before[i] & 255), d = std::max(c - p, 0);
            // Half the rise is at most 127, so the rows stay within 128 to 255 for type 1 and 0 to
            // 127 for type 2. For a byte of 200 after 100, type 1 reads row 178 and gives 225, and
            // type 2 reads row 77 and gives 121.
            const int g = type == 0 ? d : type == 1 ? table_[size_t(128 + d / 2) * 256 + size_t(c)]
                                                    : table_[size_t(127 - d / 2) * 256 + size_t(c)];
            // The multiplication puts the grey into the three colour bytes and leaves the fourth
            // at 0.
            ASSERT_EQ(work[i], uint32_t(g) * 0x010101u) << int(type) << " " << i;
            ASSERT_EQ(history[i], input[i]);
        }
    }
    // An unchanged blue byte gives black for type 0, whatever the other bytes did.
    use(2, 2);
    std::vector<uint32_t> history(pixels(), 0x00000040u);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0xFFFFFF40u;
    pe_difference_mono(history.data(), 0, frame);
    for (size_t i = 0; i < pixels(); ++i) EXPECT_EQ(work[i], 0u);
}
}  // namespace
