// Anaglyph, vectorize, the 3D plane and the kaleidoscope on four channels at once give what
// each gives alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/picture.h"
#include "kernels/streaming.h"
#include "kernels/textured.h"
#include "kernels/vectorize.h"
#include "platform/crt_rand.h"

namespace {
// Runs a chain of kernels for each channel in two rounds, one after another and then on a thread
// each, and compares what the rounds leave in their buffers. The rounds have separate Channel
// objects, filled alike by prepare, which also points the global scratch frames at them. So a
// round must be prepared before its chains start and must be finished before the next is prepared.
// The vectorize state is set up afresh from the same seed for both.
constexpr int32_t W = 320, H = 240;
// One row more than the picture: 320 * 241 = 77120 pixels.
constexpr size_t N = size_t(W) * (H + 1);

struct Channel {
    std::vector<uint32_t> work, scratch, aux, input, plane, kaleido;
    uint32_t vector_sum = 0;
};

// One channel's chain; everything it writes is that channel's.
void chain(Channel& c, int ch) {
    // A local pointer, so an exchange inside the anaglyph moves this one and leaves the vector
    // work as it is.
    uint32_t* frame = c.work.data();
    pe_anaglyph(&frame, ch, 40 + 60 * ch);
    Picture pic;
    pic.kind = PICTURE_COLOR, pic.width = W, pic.height = H;
    pic.pixels = reinterpret_cast<uint8_t*>(c.input.data());
    std::fill(c.plane.begin(), c.plane.end(), 0u);
    pe_3dplane(c.plane.data(), ch, &pic, 0.2f * float(ch), -0.3f, 0.1f, 0.8f, ch, -ch);
    pe_kaleido_v1(c.kaleido.data(), ch, &pic, 32 + 20 * ch, ch * 5, -ch * 3, ch * 7);
    VectorizeTriangle* t;
    VectorizePoint* p;
    int32_t tc, pc;
    for (int k = 0; k < 3; ++k) {
        vectorize_triangulate(c.input.data(), W, &t, &tc, &p, &pc, 200 + 100 * ch, ch);
        // Multiplying by 31 makes the sum depend on the order of the triangles: terms 5 then 7
        // give 162, 7 then 5 give 222. Overflow wraps, as the type is unsigned.
        for (int32_t i = 0; i < tc; ++i) c.vector_sum = c.vector_sum * 31 + t[i].colour + uint32_t(t[i].p[0]);
    }
}
}  // namespace

TEST(Kernels2Threads, FourChannelsAtOnceMatchOneAtATime) {
    uint32_t* saved[FRAME_CHANNEL_COUNT], *saved2[FRAME_CHANNEL_COUNT];
    const int32_t sw = screen_width, sh = screen_height;
    screen_width = W, screen_height = H;
    crt_srand(3);
    ASSERT_EQ(vectorize_setup(1000, 0, 0, W - 1, H - 1), 1);
    Channel c[2][FRAME_CHANNEL_COUNT];
    auto prepare = [&](int round) {
        for (int ch = 0; ch < FRAME_CHANNEL_COUNT; ++ch) {
            Channel& k = c[round][ch];
            k.input.resize(N);
            uint32_t seed = 99 + uint32_t(ch);
            // Each channel starts from its own seed, 99 to 99 + its number, and both rounds repeat
            // the same values.
            for (auto& v : k.input) v = seed = seed * 1103515245u + 12345u;
            // Blocks of one colour, so the vectorize splits meet both kinds of corner.
            for (size_t i = 0; i < N; ++i) k.input[i] = k.input[(i / 16) * 16];
            k.work = k.input;
            k.scratch.assign(N, 0);
            k.aux.assign(N, 0);
            k.plane.assign(N, 0);
            k.kaleido.assign(N, 0);
            frame_scratch[ch] = k.scratch.data();
            frame_scratch2[ch] = k.aux.data();
        }
    };
    // Must come before prepare, which overwrites these pointers.
    for (int ch = 0; ch < FRAME_CHANNEL_COUNT; ++ch) saved[ch] = frame_scratch[ch], saved2[ch] = frame_scratch2[ch];
    prepare(0);
    for (int ch = 0; ch < FRAME_CHANNEL_COUNT; ++ch) chain(c[0][ch], ch);
    vectorize_free();
    // The same seed as before the first set-up, so that both rounds start from equal random
    // numbers.
    crt_srand(3);
    ASSERT_EQ(vectorize_setup(1000, 0, 0, W - 1, H - 1), 1);
    prepare(1);
    std::vector<std::thread> threads;
    for (int ch = 0; ch < FRAME_CHANNEL_COUNT; ++ch) threads.emplace_back([&, ch] { chain(c[1][ch], ch); });
    for (auto& t : threads) t.join();
    for (int ch = 0; ch < FRAME_CHANNEL_COUNT; ++ch) {
        // The anaglyph's result is in whichever buffer the exchange left it: compare both.
        EXPECT_EQ(c[0][ch].work, c[1][ch].work) << ch;
        EXPECT_EQ(c[0][ch].scratch, c[1][ch].scratch) << ch;
        EXPECT_EQ(c[0][ch].plane, c[1][ch].plane) << ch;
        EXPECT_EQ(c[0][ch].kaleido, c[1][ch].kaleido) << ch;
        EXPECT_EQ(c[0][ch].vector_sum, c[1][ch].vector_sum) << ch;
    }
    vectorize_free();
    // The scratch pointers lead into the local Channel objects, so they are put back before those
    // go out of scope.
    for (int ch = 0; ch < FRAME_CHANNEL_COUNT; ++ch) frame_scratch[ch] = saved[ch], frame_scratch2[ch] = saved2[ch];
    screen_width = sw, screen_height = sh;
}
