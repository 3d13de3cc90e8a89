// The live capture source over the real backend: a lavfi test graph (VELMORA_CAPTURE) read by
// the device's reader thread, in each uncompressed format, through open and close cycles, and
// with three slots rendering while frames arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/capture.h"
#include "platform/capture_device.h"
#include "sources/video/capture.h"
#include "tests/sources/picture_fixture.h"

namespace {
std::atomic<int> frames_seen{0};
std::mutex reader_ids_lock;
std::set<std::thread::id> reader_ids;

// The receiver as the engine installs it, noting the thread that calls it.
void noting_receiver(const uint8_t* data, size_t length) {
    {
        std::lock_guard<std::mutex> lock(reader_ids_lock);
        reader_ids.insert(std::this_thread::get_id());
    }
    frames_seen.fetch_add(1);
    capture_frame_receiver(data, length);
}

class CaptureThreadTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        engine_hooks.sources.capture_frame_receiver = noting_receiver;
        frames_seen = 0;
        std::lock_guard<std::mutex> lock(reader_ids_lock);
        reader_ids.clear();
    }
    void TearDown() override {
        capture_release_for_test();
        unsetenv("VELMORA_CAPTURE");
        PictureSourceTest::TearDown();
    }
    static void graph(const std::string& pix, int32_t w = 160, int32_t h = 120, int rate = 100) {
        const std::string g = "testsrc2=size=" + std::to_string(w) + "x" + std::to_string(h) + ":rate=" +
                              std::to_string(rate) + ",format=" + pix;
        setenv("VELMORA_CAPTURE", g.c_str(), 1);
    }
    CaptureState fresh() {
        CaptureState s{};
        call(capture_source, MSG_DEFAULTS, 0, &s);
        return capture_defaults;
    }
    // Waits until the ring index has moved `moves` times (true) or 10 s have passed.
    static bool ring_moves(int moves) {
        int seen = 0, last = capture_feed.ring_index.load();
        for (int i = 0; i < 2000 && seen < moves; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int now = capture_feed.ring_index.load();
            if (now != last) ++seen, last = now;
        }
        return seen >= moves;
    }
    static size_t colours(const std::vector<uint32_t>& f) {
        std::set<uint32_t> seen;
        for (uint32_t p : f) seen.insert(p & 0xFFFFFF);
        return seen.size();
    }
};

TEST_F(CaptureThreadTest, TheTestGraphInEachFormatFillsTheRingOnTheReaderThread) {
    struct Case {
        const char* pix;
        const char* logged;
        int32_t format, bits;
    } cases[] = {
        {"yuyv422", "capture format YUY2 (16 bits)", CAPFMT_YUY2, 16},
        {"uyvy422", "capture format UYVY (16 bits)", CAPFMT_UYVY, 16},
        {"yuv420p", "capture format I420 (12 bits)", CAPFMT_I420, 12},
        {"bgr24", "capture format RGB (24 bits)", CAPFMT_RGB, 24},
        {"bgr0", "capture format RGB (32 bits)", CAPFMT_RGB, 32},
        {"rgb555le", "capture format RGB (16 bits)", CAPFMT_RGB, 16},
    };
    std::vector<uint32_t> upright[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pix);
        graph(c.pix);
        ModuleCall load;
        ASSERT_TRUE(capture_setup(&load));
        EXPECT_EQ(load.load_failed, 0);
        EXPECT_TRUE(log_has(c.logged));
        EXPECT_EQ(capture_feed.frame_format, c.format);
        EXPECT_EQ(capture_feed.frame_bits, c.bits);
        EXPECT_EQ(capture_feed.frame_width, 160);
        EXPECT_EQ(capture_feed.frame_height, 120);
        CaptureState s = fresh();
        ASSERT_TRUE(ring_moves(3)) << "the ring is not filled";
        {
            std::lock_guard<std::mutex> lock(reader_ids_lock);
            EXPECT_EQ(reader_ids.size(), 1u);
            EXPECT_EQ(reader_ids.count(std::this_thread::get_id()), 0u) << "frames arrive on the reader thread";
        }
        std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
        call(capture_source, MSG_RENDER, 0, &s, frame.data());
        frame.resize(size_t(screen_width) * screen_height);
        EXPECT_GT(colours(frame), 8u) << "the test picture is not one colour";
        // The graph's top rows are its colour bars' light half: YUY2 and UYVY arrive top row
        // first and show upside down, I420 and RGB upright (the first stored row the bottom).
        const bool turned = c.format == CAPFMT_YUY2 || c.format == CAPFMT_UYVY;
        upright[turned ? 1 : 0] = frame;
        capture_shutdown();
        EXPECT_EQ(capture_device_open_count(), 0);
        capture_release_for_test();
        std::lock_guard<std::mutex> lock(reader_ids_lock);
        reader_ids.clear();
    }
    // The same graph shown through both row orders: one is the other turned upside down.
    const int32_t W = screen_width, H = screen_height;
    int32_t close_rows = 0;
    for (int32_t y = 0; y < H; ++y) {
        int64_t diff = 0, flipped = 0;
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t a = upright[0][size_t(y) * W + x], b = upright[1][size_t(y) * W + x];
            const uint32_t c = upright[1][size_t(H - 1 - y) * W + x];
            diff += std::abs(int(a >> 8 & 255) - int(b >> 8 & 255));
            flipped += std::abs(int(a >> 8 & 255) - int(c >> 8 & 255));
        }
        close_rows += flipped < diff;
    }
    EXPECT_GT(close_rows, H / 2) << "YUY2 is not the upside-down picture of RGB";
}

TEST_F(CaptureThreadTest, ADeviceWithoutAnUncompressedCaptureLayoutIsRefused) {
    // Grey frames are no layout a capture format names: reported by their code, refused by
    // the source, and the device is closed again.
    graph("gray");
    ModuleCall load;
    EXPECT_FALSE(capture_setup(&load));
    EXPECT_EQ(load.load_failed, 1);
    EXPECT_TRUE(log_has("capture unknown format ffffffff (8 bits)"));
    EXPECT_TRUE(log_has("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes."));
    EXPECT_EQ(capture_device_open_count(), 0);
    EXPECT_EQ(capture_feed.feed_ready.load(), 0);
}

TEST_F(CaptureThreadTest, OpenAndCloseCyclesLeaveNothingBehind) {
    graph("yuyv422", 64, 48, 200);
    int64_t after_first = 0;
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ModuleCall load;
        ASSERT_TRUE(capture_setup(&load));
        EXPECT_EQ(capture_device_open_count(), 1);
        CaptureState s = fresh();
        ASSERT_TRUE(ring_moves(2));
        call(capture_source, MSG_CLOSE, 0, &s);
        capture_shutdown();
        EXPECT_EQ(capture_device_open_count(), 0);
        const int seen = frames_seen.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(frames_seen.load(), seen) << "a closed device still delivers";
        capture_release_for_test();
        // The cache picture and its cache entry are made once for the program; every later
        // cycle gives back all it takes.
        if (cycle == 0)
            after_first = mem_counter.load();
        else
            EXPECT_EQ(mem_counter.load(), after_first);
    }
}

TEST_F(CaptureThreadTest, ThreeSlotsRenderWhileTheReaderFillsTheRing) {
    graph("yuyv422", 96, 64, 400);
    ini_add_line("capture_buffer_size=4");
    ModuleCall load;
    ASSERT_TRUE(capture_setup(&load));
    CaptureState states[3] = {fresh(), fresh(), fresh()};
    states[1].frame_delay = 2;
    states[2].step_forward = 1;
    // Every entry of the four-frame ring written before the slots read it: a slot two frames
    // behind, on a machine too busy for the reader to have moved past the first frames, would
    // otherwise show entries no frame has reached yet.
    ASSERT_TRUE(ring_moves(5));
    std::atomic<bool> go{false};
    std::atomic<int> non_black{0};
    std::vector<std::thread> workers;
    for (int k = 0; k < 3; ++k)
        workers.emplace_back([&, k] {
            while (!go.load()) std::this_thread::yield();
            std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
            for (int n = 0; n < 60; ++n) {
                ModuleCall c;
                c.slot = uint8_t(k + 1);
                c.state = &states[k];
                uint32_t* target = frame.data();
                c.frame = &target;
                capture_source(MSG_RENDER, &c);
                // The middle row, not one pixel: the letterbox and wide toggles the core thread
                // flips meanwhile put black bars at the edges, so one edge pixel counted the
                // toggles' timing, not whether the ring's pictures reached the slot.
                const uint32_t* row = frame.data() + size_t(screen_width) * (screen_height / 2);
                non_black += std::any_of(row, row + screen_width, [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
            }
        });
    go = true;
    // The core thread meanwhile: the module-wide options toggle and the ring is held and let go.
    CaptureState core = fresh();
    for (uint8_t key : {'V', 'W', 'Q', 'C', 'C', 'V', 'W', 'Q'}) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = key;
        call(capture_source, MSG_INPUT, 0, &core, nullptr, nullptr, 0, &e);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    for (std::thread& t : workers) t.join();
    EXPECT_GT(non_black.load(), 90);
    EXPECT_EQ(states[2].step_position >= 0 && states[2].step_position < 4, true);
    capture_shutdown();
    EXPECT_EQ(capture_device_open_count(), 0);
}
}  // namespace

TEST_F(CaptureThreadTest, AGraphThatEndsLogsOnceAndTheSlotGoesOn) {
    setenv("VELMORA_CAPTURE", "testsrc2=size=160x120:rate=100:duration=0.1,format=yuyv422", 1);
    ModuleCall load;
    ASSERT_TRUE(capture_setup(&load));
    CaptureState s = fresh();
    int said = 0;
    for (int i = 0; i < 600 && said == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const std::string& line : log_recent_text(8)) said += line == "capture stopped: the input ended; no more frames come";
    }
    EXPECT_EQ(said, 1);
    // The slot still renders what it shows, and nothing more is said of the end.
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
    call(capture_source, MSG_RENDER, 0, &s, frame.data());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    capture_shutdown();
    said = 0;
    for (const std::string& line : log_recent_text(32)) said += line.find("capture stopped") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(capture_device_open_count(), 0);
}
