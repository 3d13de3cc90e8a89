// The painter: its ramp table, keys, dabs, the kept painting and the fader map exchange, on a
// small screen with a generated radial brush and one fader map of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"
#include "gfx/tables.h"
#include "tests/core/module_fixture.h"
#include "tests/gfx/blend_stand_in.h"
#include "tools/painter.h"

namespace {
constexpr int W = 64, H = 48;

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(W, H);
        table = blend_table_stand_in();
        blend_table = table.data();
        ModuleCall load;
        painter_tool(MSG_LOAD, &load);  // no data pack: the brush is missing, painting off
        brush.resize(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const double d = std::hypot(x - 256.0, y - 256.0);
                brush[size_t(y) * 512 + size_t(x)] = uint8_t(std::max(0.0, 255.0 - d));
            }
        set_brush();
        ModuleCall defaults;
        painter_tool(MSG_DEFAULTS, &defaults);
        st = painter_state;
        frame.assign(size_t(W) * H, 0);
    }
    void TearDown() override {
        painter_reset_for_test();
        for (int i = 0; i < fader_map_count; ++i) {
            free_picture(fader_maps[i].map);
            free_picture(fader_maps[i].thumbnail);
        }
        fader_map_count = 0;
        blend_table = nullptr;
        engine_test_reset();
    }
    void set_brush() {
        Picture b;
        b.kind = PICTURE_GREY;
        b.width = b.height = 512;
        b.pixels = brush.data();
        painter_brush_set_for_test(b);
    }
    void add_map(const char* name) {
        FaderMap& m = fader_maps[fader_map_count++];
        pic_alloc8(m.map, W, H);
        pic_alloc8(m.thumbnail, 32, 24);
        m.name = name;
    }
    void render(int slot = 0) {
        uint32_t* f = frame.data();
        ModuleCall call;
        call.state = &st;
        call.slot = uint8_t(slot);
        call.frame = &f;
        painter_tool(MSG_RENDER, &call);
    }
    void mouse(int x, int y, bool button) {
        InputEvent in{};
        in.event_type = INPUT_MOUSE;
        in.pointer_x = x;
        in.pointer_y = y;
        in.button0 = button;
        ModuleCall call;
        call.state = &st;
        call.input = &in;
        painter_tool(MSG_INPUT, &call);
    }
    uint32_t at(int x, int y) const { return frame[size_t(y) * W + size_t(x)] & 0xffffffu; }
    bool all_black() const {
        return std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return (p & 0xffffffu) == 0; });
    }

    std::vector<uint8_t> table;
    std::vector<uint8_t> brush;
    std::vector<uint32_t> frame;
    PainterState st{};
};

TEST_F(PainterTest, FreshDefaultsRamp) {
    uint32_t table[256], or_word = 0;
    painter_ramp(st, table, &or_word);
    EXPECT_EQ(or_word, 0xffffffu);
    EXPECT_EQ(table[255] >> 24, 247u);  // 31 * 255 / 32 at the core
    EXPECT_EQ(table[224], 0u);          // the rim of the top 32 levels
    EXPECT_EQ(table[223], 0u);          // below them: nothing
    EXPECT_EQ(table[240] >> 24, uint32_t(16 * 255 / 32));
}

// Which sizes and modes make a dab visible on black, and the ERASE multiplier held in bytes.
TEST_F(PainterTest, DabVisibilityBySizeAndMode) {
    const struct {
        int32_t size;
        uint8_t alpha, erase;
        bool visible;
    } cases[] = {
        {32, 1, 0, true}, {256, 1, 0, true}, {1, 1, 0, false}, {0, 1, 0, false},
        {32, 0, 0, true}, {1, 0, 0, false},  {0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alpha " << int(c.alpha));
        std::fill(frame.begin(), frame.end(), 0u);
        st.size = c.size;
        st.alpha = c.alpha;
        st.erase = c.erase;
        st.keep = 0;
        st.restore = 0;
        mouse(W / 2 + st.last_x % 2 + 1, H / 2, true);
        render();
        EXPECT_EQ(!all_black(), c.visible);
    }
    // Size 256 reaches every brush pixel, even the dimmest ones at the frame's corner.
    std::fill(frame.begin(), frame.end(), 0u);
    st = painter_state;
    st.size = 256;
    st.level = 255;
    st.keep = 0;
    mouse(W / 2, H / 2, true);
    render();
    EXPECT_NE(at(0, 0), 0u);
    // Bright pen, high level, ERASE without alpha: channels never wrap below 0.
    uint32_t table[256], or_word;
    PainterState e = painter_state;
    e.alpha = 0;
    e.erase = 1;
    e.level = 255;
    e.size = 256;
    painter_ramp(e, table, &or_word);
    for (int i = 0; i < 256; ++i) EXPECT_LE(table[i], 0xffffffu) << i;
    EXPECT_EQ(table[255], 0u);  // the brightest core: every channel held at 0
}

TEST_F(PainterTest, DefaultDabIsWhiteScaledAtTheCoreAndNothingOutsideTheTopLevels) {
    mouse(W / 2, H / 2, true);
    render();
    const uint32_t core = at(W / 2, H / 2);
    const uint32_t r = core >> 16 & 255, g = core >> 8 & 255, b = core & 255;
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    // Alpha 247 at level 128 weighs 247 * 128 >> 9 = 61 of the blend table's 127: about half white.
    EXPECT_NEAR(int(r), 255 * 61 / 127, 2);
    // 40 pixels from the centre the brush is below its top 32 levels.
    EXPECT_EQ(at(W / 2 + 31, H / 2 + 23), 0u);
}

TEST_F(PainterTest, PenNeedsTheButtonAndAMove) {
    mouse(10, 10, false);
    render();
    EXPECT_TRUE(all_black());
    mouse(0, 0, true);  // the last dab's position (0, 0 after the defaults)
    render();
    EXPECT_TRUE(all_black());
    mouse(10, 10, true);
    render();
    EXPECT_FALSE(all_black());
}

TEST_F(PainterTest, Keys) {
    const struct {
        int32_t size, level;
        uint8_t key, key_char;
        int32_t want_size, want_level;
    } cases[] = {
        {253, 0, 0xBB, '+', 255, 0}, {250, 0, 0x6B, 0, 255, 0}, {3, 0, 0xBD, '-', 1, 0}, {5, 0, 0xBD, '-', 0, 0},
        {20, 0, '0', '0', 20, 255},  {20, 0, '1', '1', 20, 2},  {20, 0, '9', '9', 20, 192}, {20, 7, 'Z', 'z', 20, 7},
    };
    for (const auto& c : cases) {
        PainterState s = painter_state;
        s.size = c.size;
        s.level = c.level;
        painter_key(s, c.key, c.key_char);
        EXPECT_EQ(s.size, c.want_size) << int(c.key);
        EXPECT_EQ(s.level, c.want_level) << int(c.key);
    }
    PainterState s = painter_state;
    for (uint8_t k : {'S', 'B', 'C', 'K'}) painter_key(s, k, 0);
    EXPECT_EQ(s.alpha, 0);
    EXPECT_EQ(s.red | s.green | s.blue, 0);
    EXPECT_EQ(s.clear, 1);
    EXPECT_EQ(s.keep, 0);
    // A key with Ctrl held changes nothing.
    InputEvent in{};
    in.event_type = INPUT_KEY_DOWN;
    in.key = 'C';
    in.ctrl = 1;
    ModuleCall call;
    call.state = &st;
    call.input = &in;
    painter_tool(MSG_INPUT, &call);
    EXPECT_EQ(st.clear, 0);
}

// With keep on, a frame the engine overwrote shows the painting again from the second render.
TEST_F(PainterTest, KeepRestoresThePaintingPerSlot) {
    mouse(W / 2, H / 2, true);
    render(0);
    const std::vector<uint32_t> painted = frame;
    std::fill(frame.begin(), frame.end(), 0x00ff0000u);
    render(0);
    EXPECT_EQ(frame, painted);
    // Another slot keeps its own painting: slot 1's black frame stays black.
    PainterState other = st;
    std::swap(st, other);
    st.restore = 1;
    std::fill(frame.begin(), frame.end(), 0u);
    render(1);
    EXPECT_TRUE(all_black());
}

// An engine started again in the same process at a larger screen: the unload gave the kept
// paintings back, so the next load makes them at the new size and a restore brings back the
// whole larger frame.
TEST_F(PainterTest, UnloadLetsTheNextLoadMakeTheBuffersAtTheNewSize) {
    ModuleCall unload;
    painter_tool(MSG_UNLOAD, &unload);
    painter_tool(MSG_UNLOAD, &unload);  // the source's row unloads the same buffers again
    engine_test_reset(W * 2, H * 2);
    ModuleCall load;
    painter_tool(MSG_LOAD, &load);
    ASSERT_EQ(load.load_failed, 0);
    set_brush();
    frame.assign(size_t(W * 2) * (H * 2), 0);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i);
    const std::vector<uint32_t> drawn = frame;
    render(0);  // keep is on: the frame is kept
    std::fill(frame.begin(), frame.end(), 0u);
    render(0);
    EXPECT_EQ(frame, drawn);
}

// With a render source open the mixer's store ring holds that source's frames: keeping the
// painting (and painting over it again) reads and writes only the painter's own buffers.
TEST_F(PainterTest, KeepWithARenderSourceOpenLeavesTheStoreRing) {
    ASSERT_TRUE(frame_buffers_alloc());
    store_point_users = 1;
    std::vector<std::vector<uint32_t>> ring;
    for (int k = 0; k < FRAME_STORE_COUNT; ++k) {
        ASSERT_NE(frame_store[k], nullptr) << k;
        std::fill(frame_store[k], frame_store[k] + size_t(W) * H, 0x00102030u * uint32_t(k + 1));
        ring.emplace_back(frame_store[k], frame_store[k] + size_t(W) * H);
    }
    for (int x : {W / 2, W / 4}) {
        SCOPED_TRACE(x);
        mouse(x, H / 2, true);
        render(0);
        const std::vector<uint32_t> painted = frame;
        std::fill(frame.begin(), frame.end(), 0x00ff0000u);
        render(0);
        EXPECT_EQ(frame, painted);
        EXPECT_GT(at(x, H / 2) & 0xffu, 0u);  // the dab, not the red overwrite
        EXPECT_EQ(at(W - 1, 0), 0u);           // black beyond the brush
    }
    for (int k = 0; k < FRAME_STORE_COUNT; ++k)
        EXPECT_TRUE(std::equal(ring[k].begin(), ring[k].end(), frame_store[k])) << k;
    store_point_users = 0;
}

TEST_F(PainterTest, PutOnceOrLive) {
    add_map("velmora\\fadermaps\\test.tga");
    FaderMap& m = fader_maps[0];
    std::fill(frame.begin(), frame.end(), 0x00808080u);
    st.put = 1;
    mixer_map_thumb_cache[1] = 5;
    render();
    EXPECT_NEAR(m.map.pixels[0], 0x80, 1);
    EXPECT_EQ(m.thumbnail.pixels[0], m.map.pixels[0]);
    const uint8_t put_value = m.map.pixels[0];
    EXPECT_EQ(mixer_map_thumb_cache[1], -1);
    EXPECT_EQ(st.put, 0);
    // Live off: the map stays as put.
    st.keep = 0;
    st.restore = 0;
    std::fill(frame.begin(), frame.end(), 0x00202020u);
    render();
    EXPECT_EQ(m.map.pixels[0], put_value);
    st.live = 1;
    render();
    EXPECT_NEAR(m.map.pixels[0], 0x20, 1);
    // Get paints the map in the pen colour.
    st.live = 0;
    std::fill(frame.begin(), frame.end(), 0u);
    st.get = 1;
    render();
    EXPECT_NEAR(int(at(0, 0) >> 16 & 255), int(m.map.pixels[0]), 1);
}

TEST_F(PainterTest, SaveWritesAGreyBottomUpMapUnderTheDataFolder) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("painter_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "dat" / "velmora" / "fadermaps");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    add_map("velmora\\fadermaps\\test.tga");
    add_map("..\\escape.tga");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) frame[size_t(y) * W + size_t(x)] = uint32_t(x * 4 + y) * 0x010101u;
    st.save = 1;
    st.keep = 0;
    render();
    Picture back;
    ASSERT_EQ(tga_load("dat/velmora/fadermaps/test.tga", 0, back), 0);
    EXPECT_EQ(back.kind, PICTURE_GREY);
    ASSERT_EQ(back.width, W);
    ASSERT_EQ(back.height, H);
    EXPECT_EQ(std::memcmp(back.pixels, fader_maps[0].map.pixels, size_t(W) * H), 0);
    free_picture(back);
    // The file is stored bottom-up: its first pixel row is the picture's last.
    std::FILE* f = std::fopen("dat/velmora/fadermaps/test.tga", "rb");
    ASSERT_NE(f, nullptr);
    uint8_t header[18], first;
    ASSERT_EQ(std::fread(header, 1, 18, f), 18u);
    std::fseek(f, header[0], SEEK_CUR);
    ASSERT_EQ(std::fread(&first, 1, 1, f), 1u);
    std::fclose(f);
    EXPECT_EQ(header[17] & 0x20, 0);
    EXPECT_EQ(first, fader_maps[0].map.pixels[size_t(H - 1) * W]);
    // A map whose path leaves the data folder is not written.
    st.map_index = 1;
    st.save = 1;
    render();
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.tga"));
    EXPECT_EQ(st.save, 0);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// The lines logged since `from` that hold `part`.
int logged(size_t from, const std::string& part) {
    int n = 0;
    for (const std::string& line : log_recent_text(log_count() - from)) n += line.find(part) != std::string::npos;
    return n;
}

// Every ">save<" is answered in the log and on the page, and a map not saved counts as a failed
// save (a headless run ends with exit code 1): saved, at a FIFO, outside the data folder, no map.
TEST_F(PainterTest, EverySaveSaysWhereTheMapWentOrThatItWasNot) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("painter_said_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "dat" / "velmora" / "fadermaps");
    ASSERT_EQ(::mkfifo((dir / "dat" / "velmora" / "fadermaps" / "pipe.tga").c_str(), 0644), 0);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const struct {
        const char* what;
        const char* map;  // the selected map's path, null for no map at all
        const char* status;
        const char* logged;
        uint32_t failures;
    } cases[] = {
        {"saved", "velmora\\fadermaps\\own.tga", "map saved: dat\\velmora\\fadermaps\\own.tga",
         "painter: map saved to dat\\velmora\\fadermaps\\own.tga", 0},
        {"at a FIFO", "velmora\\fadermaps\\pipe.tga", "map NOT saved (see the log)",
         "error saving velmora\\fadermaps\\pipe.tga: it is a pipe, not a plain file", 1},
        {"outside the data folder", "..\\escape.tga", "map NOT saved", "painter: map path outside the data folder", 1},
        {"no map", nullptr, "map NOT saved: no fader map selected", "painter: map not saved: no fader map", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < fader_map_count; ++i) {
            free_picture(fader_maps[i].map);
            free_picture(fader_maps[i].thumbnail);
        }
        fader_map_count = 0;
        if (c.map) add_map(c.map);
        save_failures_reset_for_test();
        const size_t before = log_count();
        st.map_index = 0;
        st.save = 1;
        render();
        EXPECT_EQ(st.save, 0);
        EXPECT_EQ(painter_save_status().rfind(c.status, 0), 0u) << painter_save_status();
        EXPECT_EQ(logged(before, c.logged), 1);
        EXPECT_EQ(save_failures(), c.failures);
    }
    save_failures_reset_for_test();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST_F(PainterTest, MapWheelWrapsAndNoMapDoesNothing) {
    PainterState s = painter_state;
    painter_map_step(s, -1);
    EXPECT_EQ(s.map_index, 0);  // no map: nothing
    s.put = 1;
    st = s;
    render();  // no map to put into: nothing breaks
    for (const char* n : {"a", "b", "c"}) add_map(n);
    const struct {
        int32_t from, delta, want;
    } cases[] = {{0, -1, 2}, {2, 1, 0}, {1, 1, 2}, {0, -4, 2}, {2, 7, 0}};
    for (const auto& c : cases) {
        s.map_index = c.from;
        painter_map_step(s, c.delta);
        EXPECT_EQ(s.map_index, c.want) << c.from << " " << c.delta;
    }
}

TEST_F(PainterTest, WrongBrushSwitchesPaintingOff) {
    Picture small;
    small.kind = PICTURE_GREY;
    small.width = small.height = 16;
    small.pixels = brush.data();
    painter_brush_set_for_test(small);
    mouse(W / 2, H / 2, true);
    render();
    EXPECT_TRUE(all_black());
}

}  // namespace
