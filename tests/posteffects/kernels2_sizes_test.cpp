// Every kernel of this set at the screen sizes the engine runs, reading and writing only the
// screen's frames (the sanitizers see any step outside them).
#include <gtest/gtest.h>

#include <vector>

#include "core/picture.h"
#include "gfx/tables.h"
#include "kernels/sphere.h"
#include "kernels/streaming.h"
#include "kernels/textured.h"
#include "kernels/vectorize.h"
#include "platform/crt_rand.h"
#include "screen_fixture.h"

namespace {
// Runs a chain of kernels on channel 0 for three screen sizes, each working on what the one before
// left in the frame. Most results are not compared; the checks are on the set-up calls and the
// triangle count. The blend table and second scratch frames are swapped for local ones and put
// back at the end.
class Kernels2Sizes : public KernelScreen {};
}  // namespace

TEST_F(Kernels2Sizes, EveryKernelAtEachScreenSize) {
    std::vector<uint8_t> table(384 * 256);
    // Column times row over 127, the row counted modulo 128, so the three groups of 128 rows are
    // alike: column 200 gives 100 in rows 64, 192 and 320.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i % 256 * (i / 256 % 128) / 127);
    uint8_t* saved_table = blend_table;
    blend_table = table.data();
    uint32_t* saved_aux[FRAME_CHANNEL_COUNT];
    for (auto [w, h] : {std::pair{640, 480}, {1366, 768}, {1920, 1080}}) {
        use(w, h);
        std::vector<uint32_t> aux(size_t(w) * size_t(h + 1));
        // All channels share this one buffer, which is enough because the kernels here are given
        // channel 0 only. The old pointers are saved in the same step.
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) saved_aux[c] = frame_scratch2[c], frame_scratch2[c] = aux.data();
        fill_noise(frame, pixels());
        // A copy of the noise taken before the kernels alter the frame; the triangulation below
        // reads it.
        const std::vector<uint32_t> input(frame, frame + pixels());
        PeHistogram hist{};
        pe_histo_dist(&frame, 0, 320, hist);
        pe_modulo(frame, 1);
        pe_countour_rgb(&frame, 0, 16, 1);
        pe_countour_luma(&frame, 0, 16, 0);
        pe_anaglyph(&frame, 0, 320);
        std::vector<uint8_t> bits(32 * 4, 0xA5), map(256, 3);
        pe_font8x8_rgb(frame, bits.data(), map.data());
        pe_font8x16_luma(frame, bits.data(), map.data());
        pe_font16x16_rgb(frame, bits.data(), map.data());
        pe_hue(frame, 300, -1);
        ASSERT_TRUE(pe_3dsphere_tables_init());
        pe_3dsphere(&frame, 0, 255, 0, w == 640);
        pe_3dsphere(&frame, 0, 255, 1, false);
        Picture pic;
        pic.kind = PICTURE_COLOR, pic.width = w, pic.height = h;
        // Taken after the calls that get &frame, since those can exchange the buffers and change
        // which one is the scratch frame.
        pic.pixels = reinterpret_cast<uint8_t*>(frame_scratch[0]);
        pe_3dplane(frame, 0, &pic, -1.5707f, 0.7f, 2.0f, 3.98f, -320, 320);
        pe_kaleido_v1(frame, 0, &pic, 32, -64, 64, -64);
        pe_kaleido_v2(frame, 0, &pic, h, 64, -64, 64);
        crt_srand(1);
        ASSERT_EQ(vectorize_setup(1000, 0, 0, w - 1, h - 1), 1);
        VectorizeTriangle* t;
        VectorizePoint* p;
        int32_t tc, pc;
        for (int k = 0; k < 20; ++k) ASSERT_EQ(vectorize_triangulate(input.data(), w, &t, &tc, &p, &pc, 1000, 0), 1);
        EXPECT_GT(tc, 1000);
        vectorize_free();
        pe_3dsphere_tables_free();
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) frame_scratch2[c] = saved_aux[c];
    }
    blend_table = saved_table;
}
