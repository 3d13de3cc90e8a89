// The izocube field drawn in bands of rows on threads of their own against its whole-frame twin.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "sources/scenes3d/izocube.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Every piece at once on a thread of its own, the last started first.
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

class IzocubeBandsTest : public PictureSourceTest {
protected:
    void TearDown() override {
        mixer_slice_runner = nullptr;
        time_now.store(0);
        PictureSourceTest::TearDown();
    }
    std::vector<uint32_t> render(IzocubeState& s, int32_t t) {
        time_now.store(t);
        std::vector<uint32_t> frame(size_t(screen_width) * size_t(screen_height), 0x12345678u);
        call(izocube_source, MSG_RENDER, 0, &s, frame.data());
        return frame;
    }
};

// The show's field and larger cubes whose faces and outlines cross many band edges; a size
// whose rows split unevenly into the bands, and one with fewer rows than bands.
TEST_F(IzocubeBandsTest, BandsOnThreadsGiveThePlainTwinsFrame) {
    const struct {
        int32_t w, h, t;
        const char* line;  // one parameter line over the defaults ("" for none)
    } cases[] = {
        {1280, 720, 5000, ""},       {1280, 720, 123457, "size,180"}, {161, 97, 777, ""},
        {161, 97, 40000, "size,90"}, {33, 7, 900, "mov,-40,17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " t " << c.t << " '" << c.line << "'");
        reset(c.w, c.h);
        IzocubeState s{};
        call(izocube_source, MSG_DEFAULTS, 0, &s);
        s = izocube_state;
        if (*c.line) call(izocube_source, MSG_PARSE, 0, &s, nullptr, c.line);
        mixer_slice_runner = nullptr;
        const std::vector<uint32_t> plain = render(s, c.t);
        mixer_slice_runner = threads_runner;
        const std::vector<uint32_t> bands = render(s, c.t);
        mixer_slice_runner = nullptr;
        EXPECT_TRUE(plain == bands);
    }
}
}  // namespace
