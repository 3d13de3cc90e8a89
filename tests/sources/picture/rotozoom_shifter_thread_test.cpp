// Rotozoom and shifter cut into bands of rows on threads of their own against their renders
// with no slice runner (everything in order on one thread).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/shifter.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// Every piece at once on a thread of its own, the last started first.
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

uint32_t mix(uint32_t v) {
    v ^= v >> 16, v *= 0x7feb352dU, v ^= v >> 15, v *= 0x846ca68bU;
    return v ^ (v >> 16);
}
uint32_t noise(int32_t x, int32_t y) { return mix(uint32_t(x * 7919 + y * 104729)); }

struct Size {
    int32_t width, height;
};
constexpr Size sizes[] = {{1280, 720}, {161, 97}};

class BandsOnThreadsTest : public SlotFrameTest {
protected:
    void TearDown() override {
        mixer_slice_runner = nullptr;
        rotozoom_pictures.reset_for_test();
        shifter_reset_for_test();
        SlotFrameTest::TearDown();
    }
    void screen(Size size) {
        reset(size.width, size.height);
        for (uint32_t*& f : slot_frames) f = nullptr;
    }
    // State from the defaults and these lines.
    std::vector<uint8_t> state(ModuleProc proc, const std::vector<std::string>& lines) {
        ModuleCall d;
        proc(MSG_DEFAULTS, &d);
        const auto* block = static_cast<const uint8_t*>(d.state_block);
        std::vector<uint8_t> s(block, block + d.state_size);
        for (const std::string& line : lines) call(proc, MSG_PARSE, 0, s.data(), nullptr, line.c_str());
        return s;
    }
    // The frame rendered from the noise picture, in order and then in bands on threads.
    void expect_same_bytes(ModuleProc proc, const std::vector<uint8_t>& start) {
        std::vector<uint8_t> plain_state = start, banded_state = start;
        mixer_slice_runner = nullptr;
        fill_slot(0, noise);
        const std::vector<uint32_t> plain = render_slot(proc, plain_state.data());
        mixer_slice_runner = threads_runner;
        fill_slot(0, noise);
        const std::vector<uint32_t> banded = render_slot(proc, banded_state.data());
        mixer_slice_runner = nullptr;
        ASSERT_EQ(banded, plain);
        EXPECT_EQ(banded_state, plain_state);
    }
};

// Every blend mode (the draw and the mix), turned and zoomed so the rows wrap round the
// picture at other places than the first.
TEST_F(BandsOnThreadsTest, RotozoomBandsGiveThePlainFrame) {
    const std::vector<std::vector<std::string>> settings = {
        {"alfa,255", "anp1,700", "zms1,40"},
        {"alfa,0", "p2,a\\b", "ans2,37", "zms2,250", "x2,-300", "y2,77"},
        {"blend,0", "p2,a\\b", "anp1,900", "zmt2,3000", "zma2,200"},
        {"blend,1", "p2,a\\b", "anp2,800"}, {"blend,2", "p2,a\\b", "ans1,91"},
        {"blend,3", "p2,a\\b", "adir1,1", "ans1,5"}, {"blend,4", "p2,a\\b", "zms1,3"},
        {"blend,5", "p2,a\\b", "zms2,256"}, {"blend,6", "p2,a\\b", "ant1,1500", "ana1,200"},
        {"blend,7", "p2,a\\b", "alfa,90"}, {"blend,7", "p2,a\\b", "alfa,200"},
        {"blend,8", "p2,a\\b", "x1,1000"}, {"blend,9", "p2,a\\b", "y1,-1000"},
    };
    for (const Size size : sizes) {
        screen(size);
        cached("a\\a", "a", 90, 70, PICTURE_COLOR, noise);
        cached("a\\b", "a", 333, 211, PICTURE_COLOR, [](int32_t x, int32_t y) { return noise(y, x) | 0xFF000000u; });
        ModuleCall load;
        load.module_name = "rotozoom";
        rotozoom_source(MSG_POSTLOAD, &load);
        for (const std::vector<std::string>& lines : settings) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << lines[0] << " "
                                            << lines.back());
            for (int32_t t : {0, 4321}) {
                time_now.store(t);
                expect_same_bytes(rotozoom_source, state(rotozoom_source, lines));
            }
        }
        rotozoom_pictures.reset_for_test();
    }
}

// Each pass alone and all of them at once; the fire pass reads rows the next band writes.
TEST_F(BandsOnThreadsTest, ShifterBandsGiveThePlainFrame) {
    const std::vector<std::vector<std::string>> settings = {
        {"fade_speed,60"},
        {"pos_x,100", "pos_y,37"},
        {"twirl"},
        {"shift"},
        {"fire"},
        {"fade_speed,40", "fade_satur,9", "pos_x,-7", "pos_y,500", "twirl", "shift", "fire"},
    };
    for (const Size size : sizes) {
        screen(size);
        const int32_t w = size.width, h = size.height;
        open_pack({{"shifter\\twirl_x.tga", tga_bytes(w, h, PICTURE_GREY, noise)},
                   {"shifter\\twirl_y.tga", tga_bytes(w, h, PICTURE_GREY, [](int32_t x, int32_t y) { return noise(y, x); })},
                   {"shifter\\shift.tga", tga_bytes(w, h, PICTURE_GREY, [](int32_t x, int32_t y) { return noise(x + 5, y); })}});
        ModuleCall load;
        load.module_name = "shifter";
        shifter_source(MSG_LOAD, &load);
        ASSERT_EQ(shifter_twirl_map.size(), pixels());
        for (const std::vector<std::string>& lines : settings) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " " << lines[0] << " " << lines.back());
            expect_same_bytes(shifter_source, state(shifter_source, lines));
        }
        shifter_reset_for_test();
    }
}
}  // namespace
