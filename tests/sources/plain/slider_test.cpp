// The slider: list lines, the cycle arithmetic, transitions, keys, the touch pad, random
// order, thumbnails and the parameter lines, on a 64 x 48 screen with pictures in a pack.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "guikit/core/grid.h"
#include "guikit/core/gui_core.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"
#include "sources/plain/slider.h"
#include "sources/plain/slider_page.h"
#include "tests/data/datapack_fixture.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"
#include "tests/guikit/core/test_screen.h"

namespace {
constexpr uint32_t RED = 0xFF0000u, GREEN = 0x00FF00u, BLUE = 0x0000FFu;

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

int32_t touch_x = -1, touch_y = -1;
bool has_touch(const char* name) {
    return (std::strcmp(name, "midi_touchpad_x") == 0 && touch_x >= 0) ||
           (std::strcmp(name, "midi_touchpad_y") == 0 && touch_y >= 0);
}
int32_t touch_value(const char* name) { return std::strcmp(name, "midi_touchpad_x") == 0 ? touch_x : touch_y; }

class SliderTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        gui_shown.store(0);
    }
    void TearDown() override {
        for (SliderState* s : held) {
            ModuleCall c;
            c.state = s;
            slider_source(MSG_CLOSE, &c);
        }
        slider_reset_for_test();
        gui_shown.store(0);
        PictureSourceTest::TearDown();
    }
    // Thumbnails are written below dat/ of the working folder: one of its own per test, so tests
    // running side by side never remove each other's files.
    TempFolder work;
    WorkingFolder here{work.path()};
    static std::vector<uint8_t> flat(int32_t w, int32_t h, uint32_t colour) {
        return tga_bytes(w, h, 2, [colour](int32_t, int32_t) { return 0xFF000000u | colour; });
    }
    void load(const std::string& main_list) {
        open_pack({
            {"slider\\list.txt", text(main_list)},
            {"slider\\photos\\list.txt", text("a.tga\nb.tga\n# skipped\nc.tga\nmissing.tga\n")},
            {"slider\\photos\\a.tga", flat(WIDTH, HEIGHT, RED)},
            {"slider\\photos\\b.tga", flat(WIDTH, HEIGHT, GREEN)},
            {"slider\\photos\\c.tga", flat(WIDTH, HEIGHT, BLUE)},
            {"slider\\cut\\list.txt", text("a.tga\n\nb.tga\n")},
            {"slider\\cut\\a.tga", flat(WIDTH, HEIGHT, RED)},
            {"slider\\cut\\b.tga", flat(WIDTH, HEIGHT, GREEN)},
            // Rows: the top half white, the bottom half black, twice the screen's height.
            {"slider\\tall\\list.txt", text("t.tga\nu.tga\n")},
            {"slider\\tall\\t.tga", tga_bytes(WIDTH, 2 * HEIGHT, 2, [](int32_t, int32_t y) {
                 return 0xFF000000u | (y < HEIGHT ? 0xFFFFFFu : 0u) | uint32_t(y);
             })},
            {"slider\\tall\\u.tga", flat(WIDTH, HEIGHT / 2, GREEN)},  // short: black below
        });
        ModuleCall c;
        slider_source(MSG_LOAD, &c);
    }
    SliderState* fresh() {
        auto* s = new SliderState{};
        states.emplace_back(s);
        held.push_back(s);
        call(slider_source, MSG_DEFAULTS, 0, s);
        *s = slider_state;
        return s;
    }
    void parse(SliderState& s, const std::string& line) { call(slider_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void tick(SliderState& s, uint8_t step = 0, int slot = 0) { call(slider_source, MSG_TICK, slot, &s, nullptr, nullptr, step); }
    std::vector<uint32_t> render(SliderState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0x00ABCDEFu);
        call(slider_source, MSG_RENDER, slot, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    static std::vector<uint32_t> flat_frame(uint32_t c) { return std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, c); }
    std::vector<std::unique_ptr<SliderState>> states;
    std::vector<SliderState*> held;
};

const char* const MAIN_LIST =
    "1 photos 1000 500\n"
    "z photos 3000 500\n"
    "- photos 3000 500\n"
    "# 2 photos 1 1\n"
    "\n"
    "q photos 1000 500 rand\n"
    "3  photos 3000 500\n"
    "c cut 1000 500\n"
    "t tall 1000 1000\n"
    "r photos 1000 500 RAND\n"
    "0 photos 0 0\n";

TEST_F(SliderTest, MainAndBankListLines) {
    load(MAIN_LIST);
    struct Case {
        int32_t bank;
        uint8_t key, used, random;
        const char* folder;
        int32_t count, still, fade;
    } cases[] = {
        {1, '1', 1, 0, "photos", 3, 1000, 500},
        {35, 'Z', 1, 0, "photos", 3, 3000, 500},
        {26, 'Q', 1, 1, "photos", 3, 1000, 500},
        {3, '3', 0, 0, "", 0, 0, 3000},  // two blanks: an empty folder, still from "photos"
        {12, 'C', 1, 0, "cut", 1, 1000, 500},  // the empty line ends the bank list
        {27, 'R', 1, 0, "photos", 3, 1000, 500},  // "rand" is matched exactly
        {2, 0, 0, 0, "", 0, 0, 0},  // only in a comment
    };
    for (const Case& c : cases) {
        const SliderBank& b = slider_banks[c.bank];
        EXPECT_EQ(b.key, c.key) << c.bank;
        EXPECT_EQ(b.used, c.used) << c.bank;
        EXPECT_EQ(b.random, c.random) << c.bank;
        EXPECT_STREQ(b.folder, c.folder) << c.bank;
        EXPECT_EQ(b.count, c.count) << c.bank;
        EXPECT_EQ(b.still, c.still) << c.bank;
        EXPECT_EQ(b.fade, c.fade) << c.bank;
    }
    EXPECT_TRUE(log_has("!slider! file slider\\photos\\missing.tga doesn't exist!"));
    EXPECT_STREQ(slider_pictures[0].path, "slider\\photos\\a.tga");
    EXPECT_EQ(slider_picture_at(1, 2, 0), 2);
    EXPECT_EQ(slider_picture_at(1, 3, 0), 0);  // no row there
}

TEST_F(SliderTest, OverLongNamesAreRefused) {
    // A folder that fits, whose picture path would not: the row is refused.
    const std::string folder(120, 'f');
    open_pack({{"slider\\list.txt", text("1 " + folder + " 1000 500\n2 cut 1000 500\n")},
               {"slider\\" + folder + "\\list.txt", text("abcdefgh.tga\n")},
               {"slider\\" + folder + "\\abcdefgh.tga", flat(WIDTH, HEIGHT, RED)},
               {"slider\\cut\\list.txt", text("a.tga\n")},
               {"slider\\cut\\a.tga", flat(WIDTH, HEIGHT, RED)}});
    ModuleCall c;
    slider_source(MSG_LOAD, &c);
    EXPECT_EQ(slider_banks[1].key, '1');
    EXPECT_EQ(slider_banks[1].count, 0);
    EXPECT_TRUE(log_has("!slider! name too long"));
    EXPECT_EQ(slider_banks[2].count, 1);
}

TEST_F(SliderTest, MissingMainListLoadsNothing) {
    open_pack({{"other.txt", text("x")}});
    ModuleCall c;
    slider_source(MSG_LOAD, &c);
    EXPECT_TRUE(log_has("!slider! can't open slider\\list.txt file"));
    EXPECT_EQ(slider_picture_count, 0);
}

TEST_F(SliderTest, CycleArithmeticAndTransitions) {
    load(MAIN_LIST);
    SliderState& s = *fresh();
    parse(s, "bank,1");  // still 1000, fade 500: period 1500, cycle 4500
    struct Case {
        const char* time;
        uint8_t step;
        int32_t offset;
        int32_t stored_time;
        uint32_t current, next;
        int32_t level;  // -1: the current picture alone
    } cases[] = {
        {"time,1600", 0, 0, 1600, GREEN, BLUE, -1},
        {"time,1250", 0, 0, 1250, RED, GREEN, 127},
        {"time,4600", 20, 0, 120, RED, GREEN, -1},
        {"time,-1", 0, 0, 4498, BLUE, RED, 253},
        {"time,0", 0, -1, 0, GREEN, BLUE, -1},  // position -1 is 1 of 3
        {"time,4499", 0, 0, 4499, BLUE, RED, 254},
    };
    for (const Case& c : cases) {
        parse(s, c.time);
        s.offset = c.offset;
        tick(s, c.step);
        EXPECT_EQ(s.time, c.stored_time) << c.time;
        std::vector<uint32_t> expected = flat_frame(0xFF000000u | c.current);
        if (c.level >= 0) {
            const std::vector<uint32_t> next = flat_frame(0xFF000000u | c.next);
            gfx_frame_blend(expected.data(), next.data(), c.level, WIDTH * HEIGHT);
        }
        for (uint32_t& p : expected) p &= 0xFFFFFF;
        EXPECT_EQ(render(s), expected) << c.time;
    }
    // The additive and luma-keyed fades, by their golden prints at the same point.
    parse(s, "time,1250");
    s.offset = 0;
    tick(s);
    InputEvent e{};
    e.event_type = INPUT_KEY_DOWN;
    e.ctrl = e.lctrl = 1;
    std::vector<uint64_t> prints;
    for (uint8_t k : {'C', 'S', 'L'}) {
        e.key = k;
        call(slider_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        prints.push_back(frame_print(render(s)));
    }
    EXPECT_EQ(slider_banks[1].transition, SLIDER_LUM);
    EXPECT_EQ(std::set<uint64_t>(prints.begin(), prints.end()).size(), 3u);
    std::vector<uint32_t> ads = flat_frame(0xFF000000u | RED);
    const std::vector<uint32_t> green = flat_frame(0xFF000000u | GREEN);
    gfx_frame_xfade_add2(ads.data(), green.data(), 127, WIDTH * HEIGHT);
    for (uint32_t& p : ads) p &= 0xFFFFFF;
    EXPECT_EQ(prints[1], frame_print(ads));
    // The saved lines hold bank, time, paused and scroll, and come back equal.
    const std::vector<std::string> lines = save_lines(slider_source, &s);
    EXPECT_EQ(lines, (std::vector<std::string>{"bank,1", "time,1250", "paused,0", "scroll,1"}));
    SliderState& back = *fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(slider_source, &back), lines);
}

// The luma-keyed fade against its rule, pixel by pixel: the next picture's pixel of channel sum
// S at level v takes key step e = 2v + S / 3 of a ramp with threshold 0 (weight 0 below step
// 256, (e - 256) * 255 / 256 up to 511, 255 above), and each byte goes d + floor((s - d) w / 256).
// Bright pixels of the next picture come in first; at level 0 nothing of it shows.
TEST_F(SliderTest, LumaKeyedFadeGoldenFrames) {
    const uint32_t base = 0x204060u;
    auto next_pixel = [](int32_t x, int32_t y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x + y) * 2); };
    open_pack({{"slider\\list.txt", text("l keyed 1000 500\n")},
               {"slider\\keyed\\list.txt", text("a.tga\nb.tga\n")},
               {"slider\\keyed\\a.tga", flat(WIDTH, HEIGHT, base)},
               {"slider\\keyed\\b.tga", tga_bytes(WIDTH, HEIGHT, 2, [&](int32_t x, int32_t y) { return 0xFF000000u | next_pixel(x, y); })}});
    ModuleCall c;
    slider_source(MSG_LOAD, &c);
    slider_banks[21].transition = SLIDER_LUM;
    SliderState& s = *fresh();
    parse(s, "bank,21");
    auto expected = [&](int32_t level) {
        std::vector<uint32_t> out(size_t(WIDTH) * HEIGHT);
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) {
                const uint32_t src = next_pixel(x, y);
                const int32_t sum = int32_t(src & 255) + int32_t(src >> 8 & 255) + int32_t(src >> 16 & 255);
                const int32_t e = 2 * level + sum / 3;
                const int32_t w = e < 256 ? 0 : e < 512 ? (e - 256) * 255 / 256 : 255;
                uint32_t pixel = 0;
                for (int k = 0; k < 3; ++k) {
                    const int32_t d = int32_t(base >> (8 * k) & 255), sv = int32_t(src >> (8 * k) & 255);
                    const int32_t num = (sv - d) * w;
                    const int32_t v = d + (num >= 0 ? num / 256 : -((-num + 255) / 256));
                    pixel |= uint32_t(v) << (8 * k);
                }
                out[size_t(y) * WIDTH + size_t(x)] = pixel;
            }
        return out;
    };
    struct Case {
        int32_t time, level;
    } cases[] = {{1000, 0}, {1100, 51}, {1250, 127}, {1400, 204}, {1499, 254}};
    for (const Case& k : cases) {
        parse(s, "time," + std::to_string(k.time));
        tick(s);
        EXPECT_EQ(render(s), expected(k.level)) << k.time;
    }
    // By hand at level 127: the next picture's black corner keys nothing (step 254); its
    // brightest pixel (252, 235, 220; step 254 + 235) takes weight 232.
    parse(s, "time,1250");
    tick(s);
    const std::vector<uint32_t> frame = render(s);
    EXPECT_EQ(frame[0], base);
    const uint32_t bright = frame[size_t(HEIGHT - 1) * WIDTH + WIDTH - 1];
    EXPECT_EQ(bright, uint32_t(0x20 + (220 * 232 >> 8)) << 16 | uint32_t(0x40 + (171 * 232 >> 8)) << 8 |
                          uint32_t(0x60 + (124 * 232 >> 8)));
}

// The engine rotates slots by moving their state copies whole, pictures with them: the state
// keeps showing its own pictures, and closing it gives every byte back.
TEST_F(SliderTest, RotatedStateKeepsItsPictures) {
    load(MAIN_LIST);
    const int64_t before = mem_counter.load();
    SliderState& s = *fresh();
    parse(s, "bank,1");
    tick(s);
    const uint8_t* shown = s.current.pixels;
    call(slider_source, MSG_ROTATE, 0, &s);
    tick(s, 0, 1);
    EXPECT_EQ(s.current.pixels, shown);
    EXPECT_EQ(render(s, 1), flat_frame(RED));
    call(slider_source, MSG_CLOSE, 0, &s);
    EXPECT_EQ(mem_counter.load(), before);
}

TEST_F(SliderTest, BanksThatCannotRunShowBlackAndKeepTheirLine) {
    load(MAIN_LIST);
    for (const char* bank : {"bank,3", "bank,40", "bank,-7", "bank,0"}) {
        SliderState& s = *fresh();
        parse(s, bank);
        tick(s, 20);
        EXPECT_EQ(render(s), flat_frame(0)) << bank;
        EXPECT_EQ(save_lines(slider_source, &s)[0], bank);
    }
    SliderState& s = *fresh();
    parse(s, "bank,1");
    tick(s);
    EXPECT_EQ(render(s), flat_frame(RED));
    parse(s, "bank,<none>");
    EXPECT_EQ(render(s), flat_frame(0));
    EXPECT_EQ(save_lines(slider_source, &s)[0], "bank,<none>");
}

TEST_F(SliderTest, ScrollingReadsInsideEveryPicture) {
    load(MAIN_LIST);
    SliderState& s = *fresh();
    parse(s, "bank,29");  // 't': still 1000, fade 1000; a picture twice the screen, then a short one
    struct Case {
        const char* line;
        int32_t first_row;  // row of the tall picture at the top of the frame
    } cases[] = {{"time,0", 0}, {"time,500", 12}, {"time,999", 23}};
    for (const Case& c : cases) {
        parse(s, c.line);
        tick(s);
        const std::vector<uint32_t> frame = render(s);
        for (int32_t y = 0; y < HEIGHT; ++y) {
            const int32_t row = c.first_row + y;
            EXPECT_EQ(frame[size_t(y) * WIDTH], (row < HEIGHT ? 0xFFFFFFu : 0u) | uint32_t(row)) << c.line << " " << y;
        }
    }
    // Fading, the short picture is read from row 0 and extended with black.
    parse(s, "time,1999");
    tick(s);
    const std::vector<uint32_t> fading = render(s);
    EXPECT_EQ(fading[size_t(HEIGHT - 1) * WIDTH] & 0x00FF00u, 0u);
    // Centred: both from (height - H) / 2, the short picture past its end reads black.
    parse(s, "scroll,0");
    parse(s, "time,0");
    tick(s);
    EXPECT_EQ(render(s)[0], 0xFFFFFFu | uint32_t(HEIGHT / 2));
}

TEST_F(SliderTest, TouchPadAndRelativeControllers) {
    load(MAIN_LIST);
    SliderState& s = *fresh();
    parse(s, "bank,1");
    const MidiHooks saved = engine_hooks.midi;
    engine_hooks.midi.midi_key_has_value = has_touch;
    engine_hooks.midi.midi_key_value = touch_value;
    midi_touchpad_state.on.store(1);
    midi_touchpad_state.mouse_slot = 0;
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    struct Case {
        int32_t y, offset;
    } cases[] = {{47, 0}, {48, 1}, {80, 1}, {0, -47}, {127, 48}, {60, 48}};
    for (const Case& c : cases) {
        touch_x = -1, touch_y = c.y;
        call(slider_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        EXPECT_EQ(s.offset, c.offset) << "y " << c.y;
    }
    touch_x = 0, touch_y = -1;
    call(slider_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    EXPECT_EQ(s.speed, 315);
    touch_x = 127;
    call(slider_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    EXPECT_EQ(s.speed, -320);
    touch_x = -1;
    slider_banks[1].still = 50, slider_banks[1].fade = 150;
    e.midi_relative[0][0] = {-3, 1};
    e.midi_relative[0][1] = {-1, 1};
    call(slider_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    EXPECT_EQ(slider_banks[1].still, 0);
    EXPECT_EQ(slider_banks[1].fade, 100);
    midi_touchpad_state.on.store(0);
    midi_touchpad_state.mouse_slot = -1;
    engine_hooks.midi = saved;
}

TEST_F(SliderTest, KeysChooseBanksPauseAndScroll) {
    load(MAIN_LIST);
    SliderState& s = *fresh();
    struct Step {
        uint8_t key;
        bool ctrl;
        int32_t bank;
        uint8_t paused, scroll;
    } steps[] = {
        {'1', false, 1, 0, 1}, {' ', false, 1, 1, 1}, {'3', false, 1, 1, 1},  // bank 3 has no pictures
        {'1', false, 1, 1, 1},                                               // already shown
        {'Z', false, 35, 0, 1}, {'V', true, 35, 0, 0}, {'Q', true, 35, 0, 0},
    };
    for (const Step& st : steps) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = st.key;
        e.ctrl = e.lctrl = st.ctrl ? 1 : 0;
        call(slider_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        EXPECT_EQ(s.bank, st.bank) << st.key;
        EXPECT_EQ(s.paused, st.paused) << st.key;
        EXPECT_EQ(s.scroll, st.scroll) << st.key;
    }
}

TEST_F(SliderTest, RandomBankShowsEveryPictureButNeverTheOneOnShowAsSuccessor) {
    load(MAIN_LIST);
    SliderState& s = *fresh();
    parse(s, "bank,26");  // 'q': random, 3 pictures
    std::set<uint32_t> seen;
    for (int i = 0; i < 60; ++i) {
        tick(s, 250);
        seen.insert(render(s)[0]);
        const int32_t k = static_cast<int32_t>(slider_wrap(int64_t{s.time} / 1500, 3));
        const int32_t shown = slider_picture_at(26, k, 0);
        // No other position names the picture on show.
        for (int32_t p = 0; p < 3; ++p) {
            if (p != k && s.phase < 500) {
                EXPECT_NE(slider_picture_at(26, p, 0), shown);
            }
        }
    }
    EXPECT_TRUE(seen.count(RED) && seen.count(GREEN) && seen.count(BLUE));
    // Swapping slots swaps their sequences.
    const int32_t before0 = slider_pictures[0].successor[0], before1 = slider_pictures[0].successor[1];
    ModuleCall c;
    c.swap_first = 0, c.swap_second = 1;
    slider_source(MSG_SWAPPED, &c);
    EXPECT_EQ(slider_pictures[0].successor[0], before1);
    EXPECT_EQ(slider_pictures[0].successor[1], before0);
}

TEST_F(SliderTest, RandomBankOfOnePictureDrawsNothing) {
    load("1 cut 100 100 rand\n");
    SliderState& s = *fresh();
    parse(s, "bank,1");
    for (int i = 0; i < 10; ++i) {
        tick(s, 50);
        EXPECT_EQ(render(s), flat_frame(RED));
    }
}

TEST_F(SliderTest, ThumbnailsAreMadeOnceAndWrongSizesReplaced) {
    gui_shown.store(1);
    auto put = [](const char* path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    auto written_width = [](const char* name) {
        Picture p;
        const int32_t width = tga_load(name, 0, p) == 0 ? p.width : -1;
        free_picture(p);
        return width;
    };
    // The first start, without even "dat/": the banks live in the pack, their thumbnails are
    // made and kept below "dat/" in folders made for them.
    ASSERT_FALSE(std::filesystem::exists("dat"));
    load("1 photos 1000 500\nc cut 1000 500\n");
    for (int32_t bank : {1, 12}) {
        const SliderBank& b = slider_banks[bank];
        ASSERT_NE(b.thumb.pixels, nullptr) << bank;
        EXPECT_EQ(b.thumb.width, 36);
        EXPECT_EQ(b.thumb.height, 27);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(b.thumb.pixels)[0] & 0xF0F0F0, RED & 0xF0F0F0);
    }
    EXPECT_STREQ(slider_banks[1].thumb_name, "slider\\photos\\a_t.tga");
    EXPECT_EQ(written_width("dat\\slider\\photos\\a_t.tga"), 36);
    EXPECT_EQ(written_width("dat\\slider\\cut\\a_t.tga"), 36);
    // A later start reads them back: a thumbnail changed on disk shows it was not made again,
    // while one of 40 x 30 is made again and replaced.
    put("dat/slider/cut/a_t.tga", flat(36, 27, GREEN));
    put("dat/slider/photos/a_t.tga", flat(40, 30, BLUE));
    ModuleCall c;
    slider_source(MSG_LOAD, &c);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(slider_banks[12].thumb.pixels)[0] & 0xF0F0F0, GREEN & 0xF0F0F0);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(slider_banks[1].thumb.pixels)[0] & 0xF0F0F0, RED & 0xF0F0F0);
    EXPECT_EQ(written_width("dat\\slider\\photos\\a_t.tga"), 36);
}
}  // namespace

namespace {
// The page's grid and callbacks work on the state at the module's address.
TEST_F(SliderTest, PageGridAndBankSettings) {
    load("1 photos 1000 500\nq photos 1000 0 rand\nz cut 1000 500\n");
    ModuleCall c;
    slider_source(MSG_DEFAULTS, &c);
    slider_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &slider_pages[0]);
    ASSERT_EQ(c.gui_page2, &slider_pages[1]);
    EXPECT_STREQ(slider_pages[1].title, "SLIDER");
    int active = 0;
    for (int32_t cell = 0; cell < SLIDER_KEY_CELLS; ++cell) active += slider_cell_active(cell);
    EXPECT_EQ(active, 3);
    EXPECT_EQ(slider_key_cells[0], 1);
    EXPECT_EQ(slider_key_cells[10], 26);
    EXPECT_EQ(slider_key_cells[30], 35);
    EXPECT_STREQ(slider_bank_label_text(0, nullptr), "~174~none~175~                   ");
    EXPECT_EQ(slider_get_still(), 0);

    slider_cell_click(10, 0, 0);  // Q
    EXPECT_EQ(slider_state.bank, 26);
    slider_page_refresh_position(0);
    EXPECT_EQ(slider_panels[0].selected_cell, 10);
    EXPECT_STREQ(slider_bank_label_text(0, nullptr), "PHOTOS                           ");
    struct Step {
        void (*set)(int32_t);
        int32_t steps;
        int32_t still, fade;
    } steps[] = {
        {slider_set_still, 25, 40, 0},     // with the fade at 0 the still stays at 40 ms
        {slider_set_fade, 10, 40, 400},
        {slider_set_still, 25, 1000, 400},
        {slider_set_fade, 0, 1000, 0},
    };
    for (const Step& st : steps) {
        st.set(st.steps);
        EXPECT_EQ(slider_banks[26].still, st.still);
        EXPECT_EQ(slider_banks[26].fade, st.fade);
    }
    EXPECT_EQ(slider_get_still(), 25);
    EXPECT_EQ(slider_get_random(), 1);
    slider_set_random(0);
    EXPECT_EQ(slider_banks[26].random, 0);
    slider_set_transition(2);
    EXPECT_EQ(slider_get_transition(), 2);
    slider_state.time = 900;
    slider_cell_click(10, 0, 0);  // the bank shown starts again
    EXPECT_EQ(slider_state.time, 0);
    for (GuiWindow& page : slider_pages) page_reset(page);
}
}  // namespace

// The page's preview, the live picture of the selected cell and the key letters in the served
// slot's colour.
TEST_F(SliderTest, PagePreviewSelectedCellAndKeyLetters) {
    load("1 photos 1000 500\nq photos 1000 0\nz cut 1000 500\n");
    std::vector<uint32_t> target;
    gui_test_screen(400, 216, target);
    std::array<uint8_t, 2048> solid_font;
    solid_font.fill(0xFF);
    gui_glyph_pics_build(solid_font.data());
    std::vector<int32_t> thumb_table(972);
    thumb36x27_index_build(thumb_table.data());
    thumb36x27_index = thumb_table.data();
    ModuleCall c;
    slider_source(MSG_DEFAULTS, &c);
    slider_source(MSG_GUI, &c);
    source_page_panel = 0;
    source_page_slot[0] = 2, source_page_slot[1] = 1;
    slider_cell_click(10, 0, 0);  // bank Q
    tick(slider_state, 0, 2);

    // Only the render of a slot that a shown page serves makes its preview.
    const struct {
        uint8_t shown;
        int slot;
        uint8_t view1, view2;
        bool fresh;
    } renders[] = {{1, 2, 1, 0, true}, {1, 1, 0, 1, true}, {0, 2, 1, 0, false}, {1, 2, 0, 1, false}, {1, 0, 1, 1, false}};
    for (const auto& r : renders) {
        gui_shown = r.shown;
        slider_preview_fresh[r.slot] = 0;
        std::memset(slider_previews[r.slot].pixels, 0, 80 * 60 * 4);
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0);
        uint32_t* f = frame.data();
        ModuleCall rc;
        rc.slot = static_cast<uint8_t>(r.slot);
        rc.state = &slider_state;
        rc.frame = &f;
        rc.gui_view1 = r.view1, rc.gui_view2 = r.view2;
        slider_source(MSG_RENDER, &rc);
        EXPECT_EQ(slider_preview_fresh[r.slot].load() != 0, r.fresh) << "slot " << r.slot;
        uint32_t first;
        std::memcpy(&first, slider_previews[r.slot].pixels, 4);
        EXPECT_EQ(first & 0xFFFFFF, r.fresh ? RED : 0u) << "slot " << r.slot;
    }

    // The served slot plays the slider through the registry, as the page's refresh renders it.
    const ModuleProc saved_proc = module_registry[MODULE_ROW_SLIDER].proc;
    uint8_t* const saved_state = source_slots[2].state;
    module_registry[MODULE_ROW_SLIDER].proc = slider_source;
    source_slots[2].module = MODULE_ROW_SLIDER;
    source_slots[2].state = reinterpret_cast<uint8_t*>(&slider_state);
    GuiWindow* w = c.gui_page;
    auto refresh = [&] {
        gui_window_load_copies(w);
        gui_window_refresh(w);
        gui_window_save_copies(w);
    };
    auto at = [&](int32_t x, int32_t y) { return target[size_t(y) * 400 + x] & 0xFFFFFF; };
    time_now = 1000;
    gui_window_load_copies(w);
    gui_window_show(w);
    gui_window_save_copies(w);
    refresh();
    refresh();
    EXPECT_EQ(slider_panels[0].selected_cell, 10);
    EXPECT_EQ(slider_preview_fresh[2].load(), 0);
    const uint32_t slot2 = 0x80BEFFu;
    const int32_t grid_x = 8, grid_y = 64;
    const struct {
        int32_t time;
        int32_t x, y;
        uint32_t colour;
    } looks[] = {
        {1000, 8 + 40, 30, RED},                      // the preview
        {1000, grid_x + 5, grid_y + 27 + 5, RED},      // cell Q shows the slot's live picture
        {1000, grid_x + 17, grid_y + 13, slot2},       // key '1' in the slot's colour
        {1000, grid_x + 17, grid_y + 27 + 13, slot2},  // the selected cell's letter, lit
        {1600, grid_x + 17, grid_y + 27 + 13, RED},    // ... and dark in the second half second
        {2000, grid_x + 17, grid_y + 27 + 13, slot2},
    };
    for (const auto& l : looks) {
        time_now = l.time;
        refresh();
        EXPECT_EQ(at(l.x, l.y), l.colour) << l.x << "," << l.y << " at " << l.time;
    }
    source_slots[2].module = -1;
    source_slots[2].state = saved_state;
    module_registry[MODULE_ROW_SLIDER].proc = saved_proc;
    time_now = 0;
    gui_shown = 0;
    thumb36x27_index = nullptr;
    for (GuiWindow& page : slider_pages) page_reset(page);
    slider_page_release_for_test();
    gui_core_reset_for_test();
    tgt_pixels = nullptr;
}
