// The about screen's full-frame passes cut into pieces on threads of their own against the
// frames its plain twin (no slice runner) shows, with the generated assets.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "sources/plain/quimbo.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Every piece at once on a thread of its own, the last started first.
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

// The pieces on this thread, last first: a band that reads rows another band writes in the
// same pass finds them already written, every time.
void backwards_runner(int32_t pieces, SliceFn fn, void* ctx) {
    for (int32_t k = pieces - 1; k >= 0; --k) fn(ctx, k, pieces);
}

std::vector<uint8_t> generated(const std::string& name) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/velmora/quimbo/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QuimboPiecesTest : public PictureSourceTest {
protected:
    void TearDown() override {
        mixer_slice_runner = nullptr;
        quimbo_reset_for_test();
        PictureSourceTest::TearDown();
    }
    void send(int message, uint8_t step = 0) {
        ModuleCall c;
        c.tick_steps = step;
        c.frame = &frame_output;
        quimbo_source(message, &c);
    }
    // A fresh start, then `count` frames of 20 ms; every frame's bytes.
    std::vector<std::vector<uint32_t>> run(int32_t w, int32_t h, int count) {
        quimbo_reset_for_test();
        reset(w, h);
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        for (const char* name : {"txt3.tga", "quimbo.3d", "fontterminal12.tga", "velm_logo.tga"})
            entries.push_back({std::string("velmora\\quimbo\\") + name, generated(name)});
        open_pack(entries);
        send(MSG_LOAD);
        send(MSG_DEFAULTS);
        crt_srand(7);
        std::vector<std::vector<uint32_t>> out;
        for (int i = 0; i < count; ++i) {
            send(MSG_TICK, 20), send(MSG_RENDER);
            out.emplace_back(frame_output, frame_output + size_t(w) * size_t(h));
        }
        return out;
    }
};

// Frames after the trail has built up, every pass cut into bands (on threads, or on this
// thread last first) against the frames of the uncut passes: sizes off the pairs of pixels
// whose rows split unevenly into the bands, odd heights (the streak's halves), frames wider
// and taller than the text canvas or within it, and ones with fewer rows than bands.
TEST_F(QuimboPiecesTest, PiecesOnThreadsGiveThePlainTwinsFrames) {
    const struct {
        int32_t w, h;
    } cases[] = {{1280, 720}, {700, 401}, {640, 360}, {161, 97}, {333, 15}, {41, 9}, {50, 3}};
    const struct {
        const char* name;
        void (*runner)(int32_t, SliceFn, void*);
    } runners[] = {{"threads", threads_runner}, {"backwards", backwards_runner}};
    for (const auto& c : cases) {
        mixer_slice_runner = nullptr;
        const auto plain = run(c.w, c.h, 12);
        for (const auto& r : runners) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << r.name);
            mixer_slice_runner = r.runner;
            const auto pieces = run(c.w, c.h, 12);
            mixer_slice_runner = nullptr;
            for (size_t f = 0; f < plain.size(); ++f) EXPECT_TRUE(plain[f] == pieces[f]) << "frame " << f;
        }
    }
}
}  // namespace
