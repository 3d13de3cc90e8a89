// The picblur source: its bank lists and "load" lines, the work-picture sizing, the on-demand
// holds, placement and scaling, the trail's blur, fire, flash and colour cut, the clock, the
// parameter lines and the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/generator.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "gfx/image_cache.h"
#include "sources/picture/picblur.h"
#include "tests/data/datapack_fixture.h"
#include "tests/sources/picture/picblur_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Blue = x, green = y: a window's corner shows in the first pixel.
uint32_t coords(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x & 255) | uint32_t(y & 255) << 8; }

// The fixture drives the source only through its messages: load() fills the table from the lists,
// fresh() makes a state, parse() changes that state and render() draws it. The entry table, its
// count and the work-picture sizes are global, not part of a PicblurState, so tests stay
// independent of each other only because TearDown empties them.
class PicblurTest : public PictureSourceTest {
protected:
    void TearDown() override {
        // The table is emptied while the base fixture still stands, because add() hands the source
        // pictures that the base fixture made.
        picblur_reset_for_test();
        PictureSourceTest::TearDown();
    }
    // A picture that the image cache announces: it becomes the next entry.
    Picture* add(int32_t w, int32_t h, uint8_t kind, std::function<uint32_t(int32_t, int32_t)> pixel) {
        // Entries are numbered in the order of the calls, so after a row of add() calls a test can
        // select its pictures as 0, 1, 2. Such an entry has no name, which is why it saves as an
        // empty "pic," line.
        Picture* p = picture(w, h, kind, pixel);
        ModuleCall c;
        c.picture = p;
        picblur_source(MSG_PICTURE_ADDED, &c);
        return p;
    }
    void load() {
        ModuleCall c;
        c.module_name = "picblur";
        picblur_source(MSG_LOAD, &c);
    }
    // MSG_DEFAULTS writes the source's global default block, not the state passed in, so the
    // result is a copy of that block. A copy made this way holds no on-demand picture yet; the
    // first render takes the hold.
    PicblurState fresh(int slot = 0) {
        PicblurState s{};
        call(picblur_source, MSG_DEFAULTS, slot, &s);
        return picblur_block;
    }
    // Lines go through the same road as saved ones, so out-of-range numbers and unknown names can
    // be tried here just as a file would bring them.
    void parse(PicblurState& s, const std::string& line, int slot = 0) {
        call(picblur_source, MSG_PARSE, slot, &s, nullptr, line.c_str());
    }
    // The frame is filled with a chosen colour before the render. A test that passes a fill other
    // than 0 can tell a pixel the source wrote black from one it never touched.
    std::vector<uint32_t> render(PicblurState& s, int slot = 0, uint32_t fill = 0) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, fill);
        call(picblur_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
    // The trail of a slot lives in its third scratch buffer and carries over from one render to
    // the next. Tests that compare exact colours set it first, or the result would depend on
    // earlier frames.
    void fill_trail(uint32_t colour, int slot = 0) {
        std::fill(frame_scratch3[slot], frame_scratch3[slot] + size_t(screen_width) * screen_height, colour);
    }
    void input(PicblurState& s, InputEvent e, int slot = 0) { call(picblur_source, MSG_INPUT, slot, &s, nullptr, nullptr, 0, &e); }
    // A left modifier sets its own flag and the general one together. The right-hand flags stay 0,
    // so a test of the right Ctrl has to set them itself.
    static InputEvent key_event(uint8_t key, uint8_t lctrl = 0, uint8_t lalt = 0) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = key;
        e.lctrl = e.ctrl = lctrl;
        e.lalt = e.alt = lalt;
        return e;
    }
    int32_t entries() const { return picblur_entry_count.load(); }
};

// ---- the table ----

TEST_F(PicblurTest, BankListsFillTheTableByTheirGrammar) {
    const auto colour = [](int32_t x, int32_t y) { return coords(x, y); };
    // The pack holds one case for each kind of list line: comments, plain files, banks with and
    // without "noload", a bank whose list does not exist, a missing still picture and a missing
    // GIF, a browse line and a line with one word only. The lines that yield no picture must not
    // stop the reading of those after them.
    open_pack({
        {"pictures\\list.txt", text_bytes("# comment\n; other\n\n1 a.tga\n2 small.tga\nbank,3,cars,noload\nbank,1,sub\n"
                                          "bank,4,ghost\n9 missing.tga\ng anim.gif\nb <browse> nowhere\nlonely\n")},
        {"pictures\\a.tga", tga_bytes(80, 60, PICTURE_COLOR, colour)},
        {"pictures\\small.tga", tga_bytes(32, 24, PICTURE_COLOR, colour)},
        {"pictures\\cars\\list.txt", text_bytes("c car.tga\n")},
        {"pictures\\cars\\car.tga", tga_bytes(70, 50, PICTURE_GREY, colour)},
        {"pictures\\sub\\list.txt", text_bytes("s sub.tga\n")},
        {"pictures\\sub\\sub.tga", tga_bytes(64, 48, PICTURE_COLOR, colour)},
    });
    load();
    ASSERT_EQ(entries(), 5);
    // Rows stand in table order. A bank line is read at once, so the pictures of "cars" and "sub"
    // come before "b", which follows them in the top list. Neither the missing files nor "lonely"
    // takes up a number.
    struct Row {
        char hotkey;
        const char* name;
        const char* path;
        int bank;
        int on_demand;
        bool pixels, cached;
    } rows[] = {
        {'1', "a.tga", "pictures\\a.tga", 0, 0, true, true},
        {'2', "small.tga", "pictures\\small.tga", 0, 0, true, true},
        {'c', "car.tga", "pictures\\cars\\car.tga", 3, 1, false, false},
        {'s', "sub.tga", "pictures\\sub\\sub.tga", 1, 0, true, true},
        {'b', "", "", 0, 0, false, false},
    };
    for (int i = 0; i < 5; ++i) {
        const PicblurEntry& e = picblur_entries[i];
        EXPECT_EQ(e.hotkey, rows[i].hotkey) << i;
        EXPECT_STREQ(e.name, rows[i].name) << i;
        EXPECT_STREQ(e.path, rows[i].path) << i;
        EXPECT_EQ(e.bank, rows[i].bank) << i;
        EXPECT_EQ(e.on_demand, rows[i].on_demand) << i;
        EXPECT_EQ(e.picture.pixels != nullptr, rows[i].pixels) << i;
        // The browse entry has an empty path because its folder holds no file, so there is nothing
        // to look up in the cache for it.
        if (rows[i].path[0]) { EXPECT_EQ(img_cache_find(rows[i].path) != nullptr, rows[i].cached) << i; }
    }
    // The header of a noload picture gives its kind and size without pixels.
    EXPECT_EQ(picblur_entries[2].picture.kind, PICTURE_GREY);
    EXPECT_EQ(picblur_entries[2].picture.width, 70);
    EXPECT_EQ(picblur_entries[4].is_browse, 1);
    // A browse folder keeps two backslashes after "pictures" in memory. Cache keys and paths of
    // browsed files are built from it, so the browse tests expect the doubled form as well.
    EXPECT_STREQ(picblur_entries[4].folder, "pictures\\\\nowhere");
    EXPECT_TRUE(log_has("picblur access error: pictures\\ghost\\list.txt"));
    EXPECT_TRUE(log_has("GIF dat\\pictures\\anim.gif: not found"));
    // Work pictures fit the largest still picture and the small one scaled to the width.
    EXPECT_EQ(picblur_work_width.load(), 80);
    EXPECT_EQ(picblur_work_height.load(), 60);
}

// Lists that name each other: each list is read once per bank, never again while it is open,
// the depth limit stays, and every refusal is one log line however often its list is named.
TEST_F(PicblurTest, BankListsThatNameEachOtherAreReadOncePerBank) {
    // Used both as the top list and as the list of "b", this text would multiply the reads by six
    // at every level if nothing but the depth limit stopped it.
    const std::string six = "bank,1,b\nbank,1,b\nbank,1,b\nbank,1,b\nbank,1,b\nbank,1,b\nx p.tga\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> lists;  // folder ("" the top), text
        std::vector<int> banks;                                  // the entries' banks, in order
        // The banks show the order of reading: inner lists finish first. In the cycle of two, "b"
        // adds its picture to bank 2 before "a" goes on to add its own to bank 1, which gives 2,
        // 1. In the last case the third line differs from the second only by "noload" and still
        // counts as a new reading, so bank 2 appears twice.
        std::vector<std::pair<std::string, size_t>> lines;       // a logged text, how often
    } cases[] = {
        {"itself", {{"", "bank,5,loop\n"}, {"loop", "bank,5,loop\nx p.tga\n"}}, {5},
         {{"names itself through its banks", 1}, {"nested too deep", 0}}},
        {"six lines naming one folder", {{"", six}, {"b", six}}, {1, 0},
         {{"pictures\\b\\list.txt names itself", 1}, {"pictures\\b\\list.txt named twice for bank 1", 1}}},
        {"a cycle of two", {{"", "bank,1,a\n"}, {"a", "bank,2,b\nx p.tga\n"}, {"b", "bank,1,a\ny p.tga\n"}},
         {2, 1}, {{"pictures\\a\\list.txt names itself", 1}}},
        {"one folder in two banks", {{"", "bank,1,b\nbank,2,b\nbank,2,b,noload\n"}, {"b", "x p.tga\n"}},
         {1, 2, 2}, {{"named twice", 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> pack;
        for (const auto& [folder, text] : c.lists) {
            const std::string at = folder.empty() ? "pictures\\" : "pictures\\" + folder + "\\";
            pack.push_back({at + "list.txt", text_bytes(text)});
            // Each folder gets its own p.tga, since a list names its files relative to the folder
            // it stands in.
            pack.push_back({at + "p.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 1u; })});
        }
        open_pack(pack);
        const size_t before = log_count();
        load();
        std::vector<int> banks;
        for (int32_t i = 0; i < entries(); ++i) banks.push_back(picblur_entries[i].bank);
        EXPECT_EQ(banks, c.banks) << c.name;
        // Only the lines added by this load are counted. Earlier cases log similar texts, and an
        // exact count over the whole log would mix them.
        const std::vector<std::string> logged = log_recent_text(log_count() - before);
        for (const auto& [text, times] : c.lines) {
            EXPECT_EQ(size_t(std::count_if(logged.begin(), logged.end(),
                                           [&](const std::string& l) { return l.find(text) != std::string::npos; })),
                      times)
                << c.name << ": " << text;
        }
        // Without the reset the entries of one case would still be in the table when the next case
        // reads its banks.
        picblur_reset_for_test();
    }
    // A chain of ten folders, each naming the next twice: the depth limit cuts it, logged once.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pack = {{"pictures\\list.txt", text_bytes("bank,0,d0\n")}};
    // The lists d0 to d7 are opened and d7 is refused its step to d8. As every list names the next
    // one twice, the reading would reach d7 128 times without the once-per-bank rule, and the
    // refusal would be logged as often.
    for (int k = 0; k < 10; ++k) {
        const std::string next = "bank," + std::to_string(k + 1) + ",d" + std::to_string(k + 1) + "\n";
        pack.push_back({"pictures\\d" + std::to_string(k) + "\\list.txt", text_bytes(next + next)});
    }
    open_pack(pack);
    const size_t before = log_count();
    load();
    const std::vector<std::string> logged = log_recent_text(log_count() - before);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("banks nested too deep") != std::string::npos; }),
              1);
    EXPECT_TRUE(log_has("banks nested too deep in pictures\\d7\\list.txt"));
}

TEST_F(PicblurTest, TheConfiguredFolderOrNoneNamesTheList) {
    open_pack({{"pictures\\list.txt", text_bytes("1 a.tga\n")},
               {"pictures\\a.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 1u; })},
               {"pictures\\alt\\list.txt", text_bytes("1 b.tga\n2 c.tga\n")},
               {"pictures\\alt\\b.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 2u; })},
               {"pictures\\alt\\c.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 3u; })}});
    ini_add_line("picblur_dir=<none>");
    load();
    EXPECT_EQ(entries(), 0);
    ini_remove("picblur_dir");
    ini_add_line("picblur_dir=alt");
    load();
    ASSERT_EQ(entries(), 2);
    EXPECT_STREQ(picblur_entries[1].path, "pictures\\alt\\c.tga");
    ini_remove("picblur_dir");
}

// A list that is too long is cut without a message: of 1030 lines the last six are dropped. A
// "load" line against the full table is logged, but only the first time, so repeating the line
// does not fill the log.
TEST_F(PicblurTest, AFullTableKeeps1024AndLogsTheLoadLineOnce) {
    std::string list;
    for (int i = 0; i < 1030; ++i) list += "k p.tga\n";
    open_pack({{"pictures\\list.txt", text_bytes(list)},
               {"pictures\\p.tga", tga_bytes(2, 2, PICTURE_COLOR, [](int32_t, int32_t) { return 5u; })}});
    load();
    EXPECT_EQ(entries(), PICBLUR_ENTRY_MAX);
    EXPECT_FALSE(log_has("max files reached"));
    PicblurState s = fresh();
    // The size is taken before the first refused line, so a growth of exactly one covers both
    // attempts.
    const size_t before = log_size();
    parse(s, "load,k pictures\\p.tga");
    EXPECT_TRUE(log_has("Picblur: max files reached (1024)"));
    parse(s, "load,k pictures\\p.tga");
    EXPECT_EQ(log_size(), before + 1);
    EXPECT_EQ(entries(), PICBLUR_ENTRY_MAX);
}

// A "load" line must either add a whole entry or leave the table as it was. Every refused case
// below checks that the count is still 1 and that the reason reached the log.
TEST_F(PicblurTest, LoadLinesAddPicturesAndRefuseUnsafeOrLongNames) {
    open_pack({{"pictures\\p.tga", tga_bytes(8, 6, PICTURE_COLOR, [](int32_t, int32_t) { return 5u; })}});
    PicblurState s = fresh();
    parse(s, "load,k pictures\\p.tga name=Sunset");
    ASSERT_EQ(entries(), 1);
    EXPECT_EQ(picblur_entries[0].hotkey, 'k');
    EXPECT_STREQ(picblur_entries[0].title, "sunset");  // parameter values arrive lower-cased
    // The picture of a "load" line is also put in the shared image cache under its path.
    EXPECT_NE(img_cache_find("pictures\\p.tga"), nullptr);
    struct Case {
        std::string line, logged;
    } cases[] = {
        {"load,k ..\\..\\etc\\passwd.tga", "file name outside the data folders refused"},
        {"load,k /etc/passwd.tga", "file name outside the data folders refused: /etc/passwd.tga"},
        {"load,k " + std::string(140, 'a') + ".tga", "Picblur: name too long"},
        {"load,k pictures\\p.tga name=" + std::string(40, 't'), "Picblur: name too long"},
        {"load,k", "Picblur: load line without a file"},
        {"load,k pictures\\nothing.tga", "FILEREAD ERROR: pictures\\nothing.tga: not found"},
        {"load,k pictures\\anim.gif", "GIF dat\\pictures\\anim.gif: not found"},
    };
    for (const Case& c : cases) {
        parse(s, c.line);
        EXPECT_EQ(entries(), 1) << c.line;
        if (!c.logged.empty()) { EXPECT_TRUE(log_has(c.logged)) << c.line; }
    }
    // "pic" finds a picture by its title as well as by its name.
    parse(s, "pic,Sunset");
    EXPECT_EQ(s.pic, 0);
    // An unknown name is logged as given in lower case; the line neither loads a file nor adds an
    // entry.
    parse(s, "pic,nowhere");
    EXPECT_TRUE(log_has("Picblur: image nowhere not found"));
}

TEST_F(PicblurTest, WorkPicturesFitEveryStillPictureScaledToTheScreen) {
    screen_width = 1280, screen_height = 720;  // sizing reads only the screen size
    // A picture narrower than the screen counts with the size it has once scaled to the full
    // width: 10 x 8 grows by 128 to 1280 x 1024. A wider one counts as it is, but neither side may
    // fall below the screen, so 1600 x 500 asks for 1600 x 720.
    struct Case {
        int32_t w, h, work_w, work_h;
    } cases[] = {
        {2560, 1440, 2560, 1440},
        {400, 300, 1280, 960},    // scaled to the width: 960 rows
        {1280, 400, 1280, 720},   // at least the screen
        {1600, 500, 1600, 720},
        {10, 8, 1280, 1024},
    };
    for (const Case& c : cases) {
        // The work size has to fit every picture in the table, so it only grows while pictures are
        // added. Without the reset the 2560 x 1440 of the first case would hide all the smaller
        // results.
        picblur_reset_for_test();
        Picture* p = picture(c.w, c.h, PICTURE_COLOR, [](int32_t, int32_t) { return 0u; });
        ModuleCall m;
        m.picture = p;
        picblur_source(MSG_PICTURE_ADDED, &m);
        EXPECT_EQ(picblur_work_width.load(), c.work_w) << c.w << "x" << c.h;
        EXPECT_EQ(picblur_work_height.load(), c.work_h) << c.w << "x" << c.h;
    }
}

// ---- placement and scaling on a 1280 x 720 screen ----

TEST_F(PicblurTest, PicturesAreCoverScaledFittedOrUsedAsTheyAre) {
    // This test renders, so it needs the buffers to match the larger screen, unlike the sizing
    // test, which sets only the two size variables.
    reset(1280, 720);
    add(2560, 1440, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF808080u; });
    add(2000, 1500, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF808080u; });
    add(400, 300, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF808080u; });
    add(1280, 400, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    // For a picture larger than the screen, scale 0 is the size that fits, 255 its own size, and
    // 128 halfway, 1920 x 1080 for the first picture. Scale has no effect on the other two kinds:
    // a picture smaller than the screen is fitted to the width, and one exactly as wide as the
    // screen is used as it is.
    struct Case {
        int32_t pic, scale, w, h;
    } cases[] = {
        {0, 0, 1280, 720}, {0, 128, 1920, 1080}, {0, 255, 2560, 1440},
        {1, 0, 1280, 960},  // 960 wide at the fit height: the scale rises to 79
        {1, 79, 1280, 960}, {2, 0, 1280, 960}, {2, 255, 1280, 960}, {3, 200, 1280, 720},
    };
    for (const Case& c : cases) {
        PicblurState s = fresh();
        picblur_select(s, c.pic);
        parse(s, "scale," + std::to_string(c.scale));
        render(s);
        EXPECT_EQ(picblur_scale_wid[0].load(), c.w) << c.pic << " at " << c.scale;
        EXPECT_EQ(picblur_scale_hei[0].load(), c.h) << c.pic << " at " << c.scale;
    }
    // The 1280 x 400 band sits between 160 cleared rows above and below.
    PicblurState s = fresh();
    picblur_select(s, 3);
    parse(s, "blur,0");
    // The trail starts black, so a row the picture does not reach stays black, and any light
    // outside the band must have been drawn there by this render.
    fill_trail(0);
    const std::vector<uint32_t> frame = render(s);
    EXPECT_EQ(frame[159 * 1280 + 5] & 0xFFFFFF, 0u);
    // White over a black trail at blur 0 comes out slightly darker, 255 * 254 / 256 = 253, so the
    // check asks for more than 0xF0 and not for 0xFF.
    EXPECT_GT(frame[160 * 1280 + 5] & 0xFF, 0xF0u);
    EXPECT_GT(frame[559 * 1280 + 5] & 0xFF, 0xF0u);
    EXPECT_EQ(frame[560 * 1280 + 5] & 0xFFFFFF, 0u);
}

// ---- the trail ----

// With `blur` 127 the trail is frozen, so the cut alone makes the frame from it.
TEST_F(PicblurTest, TheColourCutOfEachTypeAndLevel) {
    // The picture only has to exist, since an empty table gives a black frame without running the
    // cut. Its colour plays no part at blur 127.
    add(WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF000000u; });
    struct Case {
        std::vector<std::string> lines;
        uint32_t trail, out;
    } cases[] = {
        {{"color_cut,7"}, 0x12345678u, 0x12345678u},                  // passes unchanged
        {{"color_cut,0"}, 0x12000000u, 0x127F7F7Fu},                  // low seven bits set
        {{"color_cut,3", "red_off"}, 0x11223344u, 0x11003F4Fu},
        {{"color_cut,0", "color_cut_type,1"}, 0xFFFFFFFFu, 0x00808080u},  // only the top bit
        {{"color_cut,4", "color_cut_type,1", "green_off"}, 0xFF5A5A5Au, 0x00580058u},
        {{"color_cut,7", "color_cut_type,2"}, 0x00FFFFA4u, 0xFFFFFFFFu},  // sum 674 > 673
        {{"color_cut,7", "color_cut_type,2"}, 0x00FFFFA3u, 0u},
        {{"color_cut,0", "color_cut_type,2"}, 0x00000001u, 0u},
        {{"color_cut,0", "color_cut_type,2"}, 0x00000002u, 0xFFFFFFFFu},
        {{"color_cut,3", "color_cut_type,3"}, 0x12345678u, 0xDEADBEEFu},  // writes nothing
        // Out of the table: the low byte, held to 0..7.
        {{"color_cut,263"}, 0x12345678u, 0x12345678u},
        {{"color_cut,200"}, 0x12345678u, 0x12345678u},
        {{"color_cut,-1"}, 0x12345678u, 0x12345678u},
        {{"color_cut,256"}, 0x12000000u, 0x127F7F7Fu},
        // The flash inverts the trail before the cut.
        {{"color_cut,7", "flash"}, 0x12345678u, 0x12CBA987u},
    };
    for (const Case& c : cases) {
        PicblurState s = fresh();
        parse(s, "blur,127");
        for (const std::string& line : c.lines) parse(s, line);
        fill_trail(c.trail);
        // The odd fill is there for type 3: it writes no pixel, so the frame still shows the fill
        // instead of the trail.
        const std::vector<uint32_t> frame = render(s, 0, 0xDEADBEEFu);
        EXPECT_EQ(frame[7 * WIDTH + 9], c.out) << c.lines.front() << " " << c.lines.back() << " on " << std::hex << c.trail;
    }
}

TEST_F(PicblurTest, TheBlurWeighsTheTrailAgainstThePicture) {
    const uint32_t A = 0x10203040u, B = 0xF0E0D0C0u;
    add(WIDTH, HEIGHT, PICTURE_COLOR, [=](int32_t, int32_t) { return B; });
    add(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t, int32_t) { return 200u; });
    // This mirrors the blend for 32-bit pictures, one byte at a time and the top byte included.
    // The weight of the picture is 254 - 2 * blur out of 256, and floor matters where the picture
    // is darker than the trail. For the lowest byte at blur 64: 64 + (192 - 64) * 126 / 256 = 127.
    auto lerp = [](uint32_t d, uint32_t s, int level) {
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const int a = int(d >> (8 * k) & 255), b = int(s >> (8 * k) & 255);
            out |= uint32_t(a + int(std::floor((b - a) * level / 256.0))) << (8 * k);
        }
        return out;
    };
    struct Case {
        int32_t pic;
        std::string blur;
        bool blur_flash;
        uint32_t out;
    } cases[] = {
        {0, "0", false, lerp(A, B, 254)},   // almost nothing of the old trail
        {0, "127", false, A},               // frozen
        {0, "64", false, lerp(A, B, 126)},
        {0, "500", false, A},               // held to 127
        {0, "-9", false, lerp(A, B, 254)},  // held to 0
        // 8-bit: blend rows blur and 127 - blur (+ 1 with blur_flash), alpha from the picture.
        {1, "64", false, 0xC8737B83u},
        {1, "64", true, 0xC8747C84u},
    };
    for (const Case& c : cases) {
        PicblurState s = fresh();
        picblur_select(s, c.pic);
        parse(s, "blur," + c.blur);
        if (c.blur_flash) parse(s, "blur_flash");
        // The trail is set again for every case, because each render writes its blend back into
        // it.
        fill_trail(A);
        EXPECT_EQ(render(s)[100], c.out) << c.pic << " blur " << c.blur;
    }
}

TEST_F(PicblurTest, FireSmearsTheTrailUpwardsFromTheRowsBelow) {
    add(WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0u; });
    PicblurState s = fresh();
    parse(s, "blur,127");
    parse(s, "fire");
    uint32_t* K = frame_scratch3[0];
    // The pattern differs between neighbouring columns and rows, so a wrong offset in the smear
    // shows. Its largest value, 63 * 3 + 47 = 236, still fits in a byte.
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x) K[y * WIDTH + x] = 0xAA000000u | uint32_t(x * 3 + y) * 0x010101u;
    // The source changes the trail in place, so the expected values have to come from a copy made
    // before the render.
    const std::vector<uint32_t> before(K, K + WIDTH * HEIGHT);
    render(s);
    auto byte = [&](int32_t x, int32_t y) { return int(before[y * WIDTH + x] & 255); };
    // Row 0 is written from the original rows 1-3 (rows below are written later, top down).
    for (int32_t x : {1, 10, WIDTH - 2}) {
        // Each of the four neighbours is cut to a quarter before the sum, so the total cannot
        // overflow a byte. At x = 10 they are 31, 29, 33 and 35, which give 7 + 7 + 8 + 8 = 30;
        // adding first and dividing afterwards would give 32.
        const int v = (byte(x, 1) >> 2) + (byte(x - 1, 2) >> 2) + (byte(x, 3) >> 2) + (byte(x + 1, 2) >> 2);
        EXPECT_EQ(K[x], 0xAA000000u | uint32_t(v) * 0x010101u) << x;
    }
    // The smear reads one column to either side and three rows down. The first and last column and
    // the last three rows lack such neighbours and must be left as they were.
    for (int32_t y = 0; y < HEIGHT; ++y) {
        EXPECT_EQ(K[y * WIDTH], before[y * WIDTH]) << y;                          // first column
        EXPECT_EQ(K[y * WIDTH + WIDTH - 1], before[y * WIDTH + WIDTH - 1]) << y;  // last column
    }
    for (int32_t y = HEIGHT - 3; y < HEIGHT; ++y) EXPECT_EQ(K[y * WIDTH + 20], before[y * WIDTH + 20]) << y;
}

// The corner is the position times the room to pan (0.5 of 36 and 32 gives 18 and 16), plus the
// orbit's sine in x and cosine in y, minus the shift. The sum is then held between 0 and the room,
// so extreme values stop at an edge and no pixel outside the picture is read.
TEST_F(PicblurTest, TheWindowFollowsPositionJitterOrbitAndShiftWithinThePicture) {
    add(100, 80, PICTURE_COLOR, coords);  // 36 columns and 32 rows to pan over
    struct Case {
        std::vector<std::string> lines;
        int32_t x, y;  // the window's corner
    } cases[] = {
        {{}, 18, 16},
        {{"pos_x,0", "pos_y,0"}, 0, 0},
        {{"pos_x,1", "pos_y,1"}, 36, 32},
        {{"shift_size,5"}, 13, 11},
        {{"rot_size,10"}, 18, 26},  // angle 0: sine 0, cosine 1
        {{"rot_size,10", "rot_pos,1.5707963"}, 27, 16},  // just below a quarter turn: 27.99 cut to 27
        {{"shift_size,-1000"}, 36, 32},  // held inside the picture
        {{"shift_size,1000"}, 0, 0},
    };
    for (const Case& c : cases) {
        PicblurState s = fresh();
        for (const std::string& line : c.lines) parse(s, line);
        parse(s, "blur,0");
        fill_trail(0);
        const uint32_t p = render(s)[0];
        // At blur 0 over a black trail a colour comes out at 254/256 of its value, so the corner's
        // column 18 is read back as 17. The expected coordinate goes through the same step.
        EXPECT_EQ(p & 255, uint32_t(c.x * 254 / 256)) << c.lines.size();
        EXPECT_EQ(p >> 8 & 255, uint32_t(c.y * 254 / 256)) << c.lines.size();
    }
    // Jitter of width r moves each coordinate by rand() mod r - r / 2.
    PicblurState s = fresh();
    parse(s, "rand_size,8");
    parse(s, "blur,0");
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        fill_trail(0);
        const uint32_t x = render(s)[0] & 255;
        // With width 8 the offset runs from -4 to 3 around column 18, so the corner stays in
        // columns 14 to 21. The flag makes sure that some render of the twenty left the centre, as
        // a jitter stuck at 0 would pass the range checks.
        EXPECT_GE(x, uint32_t(14 * 254 / 256));
        EXPECT_LE(x, uint32_t(21 * 254 / 256));
        moved |= x != uint32_t(18 * 254 / 256);
    }
    EXPECT_TRUE(moved);
}

// Two roads lead to an empty picture, a table without entries and an entry without pixels. In both
// the whole frame must be written black, not left with what it held, which the non-zero fill
// shows.
TEST_F(PicblurTest, NothingToShowGivesABlackFrame) {
    PicblurState s = fresh();
    EXPECT_EQ(render(s, 0, 0x12345678u), std::vector<uint32_t>(WIDTH * HEIGHT, 0u));  // empty table
    open_pack({{"pictures\\list.txt", text_bytes("b <browse> nowhere\n")}});
    load();
    s = fresh();
    EXPECT_EQ(render(s, 0, 0x12345678u), std::vector<uint32_t>(WIDTH * HEIGHT, 0u));  // browse entry without a file
}

// ---- holds of on-demand pictures ----

class PicblurHoldTest : public PicblurTest {
protected:
    void SetUp() override {
        PicblurTest::SetUp();
        open_pack({{"pictures\\list.txt", text_bytes("bank,0,lazy,noload\n")},
                   {"pictures\\lazy\\list.txt", text_bytes("a one.tga\nb two.tga\n")},
                   {"pictures\\lazy\\one.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF404040u; })},
                   {"pictures\\lazy\\two.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF808080u; })}});
        load();
        ASSERT_EQ(entries(), 2);
    }
    int32_t users(int i) const { return picblur_entries[i].users.load(); }
    bool loaded(int i) const { return picblur_entries[i].picture.pixels != nullptr; }
};

TEST_F(PicblurHoldTest, TwoSlotsShareOnePictureUntilTheLastLeaves) {
    PicblurState a = fresh(0), b = fresh(1);
    EXPECT_FALSE(loaded(0));
    // Selecting a picture, here by the defaults, does not load it. Only the render takes the hold.
    render(a, 0);
    render(b, 1);
    EXPECT_EQ(users(0), 2);
    EXPECT_TRUE(loaded(0));
    picblur_select(a, 1);  // a leaves: b goes on showing it
    render(a, 0);
    EXPECT_EQ(users(0), 1);
    EXPECT_TRUE(loaded(0));
    EXPECT_NE(render(b, 1)[0] & 0xFFFFFF, 0u);
    call(picblur_source, MSG_CLOSE, 1, &b);
    EXPECT_EQ(users(0), 0);
    EXPECT_FALSE(loaded(0));
    // A state remembers whether it holds something. If a repeated close were counted, `users`
    // would fall too low and the picture could be freed under another slot.
    call(picblur_source, MSG_CLOSE, 1, &b);  // a second close takes nothing more
    EXPECT_EQ(users(0), 0);
    EXPECT_EQ(users(1), 1);
}

TEST_F(PicblurHoldTest, ResetReleasesNothingAndACopyHoldsToo) {
    PicblurState a = fresh(0);
    render(a, 0);
    ASSERT_EQ(users(0), 1);
    fresh(2);  // defaults select picture 0 on the default block, which holds nothing
    EXPECT_EQ(users(0), 1);
    EXPECT_TRUE(loaded(0));
    PicblurState copy = a;  // the engine copies the state and sends MSG_OPEN
    // The copied state claims a hold that was never counted for its slot. MSG_OPEN takes a new
    // one, so closing the original does not free the picture the copy is showing.
    call(picblur_source, MSG_OPEN, 2, &copy);
    EXPECT_EQ(users(0), 2);
    EXPECT_EQ(copy.refresh, 1);
    call(picblur_source, MSG_CLOSE, 0, &a);
    EXPECT_TRUE(loaded(0));
    call(picblur_source, MSG_CLOSE, 2, &copy);
    EXPECT_FALSE(loaded(0));
}

TEST_F(PicblurHoldTest, AFailedLoadDrawsTheCrossUntilAnotherPictureIsChosen) {
    // The keeper loads picture 0 while the pack is still open. At the end of the test it shows
    // that a picture already in memory can be joined without a read.
    PicblurState keeper = fresh(1);
    render(keeper, 1);  // picture 0 stays loaded for this slot
    datapack_close();   // from here no on-demand picture can be read
    PicblurState s = fresh();
    picblur_select(s, 1);
    std::vector<uint32_t> frame = render(s);
    EXPECT_TRUE(log_has("picblur: load error pictures\\lazy\\two.tga"));
    EXPECT_EQ(s.picture_failed, 1);
    EXPECT_EQ(users(1), 0);
    // The cross's fixed lines: (0, 0)-(639, 479) crosses the small screen, the other misses it.
    auto column_lit = [&](const std::vector<uint32_t>& f, int32_t x, int32_t y0, int32_t y1) {
        uint32_t any = 0;
        for (int32_t y = y0; y <= y1; ++y) any |= f[y * WIDTH + x] & 0xFFFFFF;
        return any != 0;
    };
    EXPECT_TRUE(column_lit(frame, 20, 14, 16));
    EXPECT_FALSE(column_lit(frame, 20, 30, 47));
    const size_t logged = log_size();
    // `picture_failed` stops the source from reading the file again at every frame, and with it
    // the flood of log lines. Choosing a picture clears it.
    frame = render(s);  // no second attempt
    EXPECT_EQ(log_size(), logged);
    EXPECT_TRUE(column_lit(frame, 20, 14, 16));
    // The picture another slot holds needs no load: selected, it shows.
    picblur_select(s, 0);
    EXPECT_EQ(s.picture_failed, 0);
    frame = render(s);
    EXPECT_NE(frame[40 * WIDTH + 20] & 0xFFFFFF, 0u);  // the picture everywhere, not the cross
    EXPECT_EQ(frame[40 * WIDTH + 20], frame[0]);
    EXPECT_EQ(users(0), 2);
}

// ---- the clock ----

TEST_F(PicblurTest, TheClockFollowsTheMouseViewAndAnimatesTheScale) {
    PicblurState s = fresh();
    InputEvent view{};
    view.pointer_x = 32, view.pointer_y = 12;
    parse(s, "rot_speed,999");
    call(picblur_source, MSG_TICK, 0, &s, nullptr, nullptr, 3, &view);
    EXPECT_FLOAT_EQ(s.pos_x, 0.5f);
    EXPECT_FLOAT_EQ(s.pos_y, 0.25f);
    float expected = 0;
    // The angle is rounded to float after every step, so the expected value has to be added up in
    // the same way. One multiplication by 3 could differ in the last bit and fail the exact
    // comparison.
    for (int i = 0; i < 3; ++i) expected = static_cast<float>(expected + 999 * 7.8125e-5 / 20);
    EXPECT_EQ(s.rot_pos, expected);

    parse(s, "scale_anim,1");
    struct Case {
        int32_t now, scale;
    } cases[] = {{1000, 255}, {1250, 128}, {1500, 1}, {1750, 129}, {2000, 255}};
    for (const Case& c : cases) {
        time_now.store(c.now);
        call(picblur_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
        EXPECT_EQ(s.anim_scale, c.scale) << c.now;
    }
    parse(s, "scale_anim,0");
    parse(s, "scale_zoom,on");
    parse(s, "scale_anim_time,100");
    time_now.store(25650);
    call(picblur_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
    EXPECT_EQ(s.anim_running, 0);
    EXPECT_EQ(s.zoom_phase, 0);  // 256 periods in: the sawtooth starts again
}

// ---- parameter lines ----

TEST_F(PicblurTest, SavedLinesParseBackToTheSameLines) {
    open_pack({{"pictures\\a.tga", tga_bytes(8, 6, PICTURE_COLOR, [](int32_t, int32_t) { return 5u; })},
               {"pictures\\b.tga", tga_bytes(8, 6, PICTURE_COLOR, [](int32_t, int32_t) { return 6u; })}});
    PicblurState s = fresh();
    for (const char* line : {"load,1 pictures\\a.tga", "load,2 pictures\\b.tga", "pic,pictures\\b.tga", "pos_x,0.25",
                             "pos_y,0.75", "scale,77", "scale_anim,1", "scale_anim_time,40000", "scale_anim_min,9",
                             "scale_zoom,1", "shift_size,-3", "rand_size,6", "rot_size,12", "rot_pos,0.5",
                             "rot_speed,1200", "gif_speed,300", "blur,126", "fire", "flash", "color_cut,3",
                             "color_cut_type,1", "color_cut_rand", "green_off"})
        parse(s, line);
    EXPECT_EQ(s.pic, 1);
    // Speeds beyond their range are held when the line is parsed, 1200 to 999 and 300 to 255, so
    // the lines saved below already carry the held values.
    EXPECT_EQ(s.rot_speed, 999);
    EXPECT_EQ(s.gif_speed, 255);
    // "pos_y" moved the slot's mouse view there.
    EXPECT_EQ(input_event.view_x[3], 15);
    EXPECT_EQ(input_event.view_y[3], 35);
    // Lines come in a fixed order and not in the order of parsing. A switch gets a line only when
    // it differs from its default, such as "fire" or "green_off", while numbers are saved even
    // when 0.
    const std::vector<std::string> lines = save_lines(picblur_source, &s);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "pic,pictures\\b.tga", "pos_x,0.250000", "pos_y,0.750000", "scale,77", "scale_wid,0",
                         "scale_hei,0", "scale_anim,1", "scale_anim_time,40000", "scale_anim_min,9", "scale_zoom,1",
                         "shift_size,-3", "rand_size,6", "rot_size,12", "rot_pos,0.500000", "rot_speed,999",
                         "gif_speed,255", "blur,126", "fire", "flash", "color_cut,3", "color_cut_type,1",
                         "color_cut_rand", "green_off"}));
    PicblurState t = fresh();
    for (const std::string& line : lines) parse(t, line);
    // The second state starts from the defaults, so a setting that is saved but not parsed, or
    // parsed differently, changes the lines of the second save.
    EXPECT_EQ(save_lines(picblur_source, &t), lines);

    // A nameless picture saves as "pic," and reloads as the first nameless entry.
    add(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 0u; });
    picblur_select(s, 2);
    EXPECT_EQ(save_lines(picblur_source, &s).front(), "pic,");
    parse(t, "pic,");
    EXPECT_EQ(t.pic, 2);
}

// ---- input ----

TEST_F(PicblurTest, LetterKeysChangeTheEffects) {
    // A case sets either `field` or `flag` and leaves the other null, since numbers and switches
    // have different types; the null one decides which member is read. No picture is in the table
    // here, so the keys can change nothing but the effects.
    struct Case {
        uint8_t key;
        std::string before;  // a parameter line first, or none
        int32_t PicblurState::*field;
        uint8_t PicblurState::*flag;
        int32_t after;
    } cases[] = {
        {'A', "rand_size,6", &PicblurState::rand_size, nullptr, 4},
        {'A', "rand_size,0", &PicblurState::rand_size, nullptr, 0},
        {'S', "", &PicblurState::rand_size, nullptr, 2},
        {'D', "rot_size,0", &PicblurState::rot_size, nullptr, 0},
        {'F', "rot_size,3", &PicblurState::rot_size, nullptr, 5},
        {'G', "shift_size,0", &PicblurState::shift_size, nullptr, 0},
        {'G', "shift_size,-2", &PicblurState::shift_size, nullptr, -3},
        {'H', "", &PicblurState::shift_size, nullptr, 1},
        {'Z', "blur,5", &PicblurState::blur, nullptr, 1},
        {'Z', "blur,4", &PicblurState::blur, nullptr, 4},
        {'X', "blur,122", &PicblurState::blur, nullptr, 126},
        {'X', "blur,123", &PicblurState::blur, nullptr, 123},
        {'N', "color_cut,0", &PicblurState::color_cut, nullptr, 0},
        {'N', "color_cut,5", &PicblurState::color_cut, nullptr, 4},
        {'M', "color_cut,7", &PicblurState::color_cut, nullptr, 7},
        {'M', "color_cut,6", &PicblurState::color_cut, nullptr, 7},
        {'B', "color_cut_type,2", &PicblurState::color_cut_type, nullptr, 0},
        {'C', "", nullptr, &PicblurState::blur_flash, 1},
        {'E', "fire", nullptr, &PicblurState::fire, 0},
        {'I', "", nullptr, &PicblurState::flash, 1},
        {'J', "", nullptr, &PicblurState::red_on, 0},
        {'K', "", nullptr, &PicblurState::green_on, 0},
        {'L', "blue_off", nullptr, &PicblurState::blue_on, 1},
        {'V', "", nullptr, &PicblurState::color_cut_rand, 1},
        // Parsed extremes stay inside the field.
        {'A', "rand_size,-2147483648", &PicblurState::rand_size, nullptr, INT32_MIN},
        {'S', "rand_size,2147483647", &PicblurState::rand_size, nullptr, INT32_MAX},
        {'N', "color_cut,-2147483648", &PicblurState::color_cut, nullptr, INT32_MIN},
        {'B', "color_cut_type,2147483647", &PicblurState::color_cut_type, nullptr, 2},
    };
    for (const Case& c : cases) {
        PicblurState s = fresh();
        if (!c.before.empty()) parse(s, c.before);
        input(s, key_event(c.key));
        const int32_t got = c.field ? s.*c.field : s.*c.flag;
        EXPECT_EQ(got, c.after) << c.key << " after " << c.before;
        // Held with either Ctrl, the letter changes nothing.
        for (const bool left : {true, false}) {
            // A fresh state gets the same line again, so the value before the key is known and the
            // change made by the plain letter above does not count.
            PicblurState t = fresh();
            if (!c.before.empty()) parse(t, c.before);
            const int32_t was = c.field ? t.*c.field : t.*c.flag;
            InputEvent e = key_event(c.key);
            e.ctrl = 1, e.lctrl = left, e.rctrl = !left;
            input(t, e);
            EXPECT_EQ(c.field ? t.*c.field : t.*c.flag, was) << c.key << " with Ctrl";
        }
    }
}

TEST_F(PicblurTest, RAndTMoveTheSlotsMouseViewSoTheClockKeepsThem) {
    PicblurState s = fresh();
    parse(s, "rot_size,9");
    // Slot 1 is used, so its view is element 4. Every tick copies the view into the position; if
    // these keys set the position alone, the next tick would put the old one back.
    input(s, key_event('T'), 1);
    EXPECT_EQ(s.rot_size, 0);
    EXPECT_EQ(input_event.view_x[4], (WIDTH - 1) / 2);
    EXPECT_EQ(input_event.view_y[4], (HEIGHT - 1) / 2);
    input(s, key_event('R'), 1);
    EXPECT_GE(s.pos_x, 0.1f);
    EXPECT_LT(s.pos_x, 0.9f);
    EXPECT_EQ(input_event.view_x[4], static_cast<int32_t>((WIDTH - 1) * s.pos_x));
    EXPECT_EQ(input_event.view_y[4], static_cast<int32_t>((HEIGHT - 1) * s.pos_y));
}

// The entries are 0 to 2 in bank 0, 3 and 4 in bank 13 and 5 in bank 2. One state runs through the
// whole test, so each expectation rests on the steps before it and a line cannot be moved on its
// own.
TEST_F(PicblurTest, HotkeysBanksStepsAndControllers) {
    open_pack({{"pictures\\list.txt", text_bytes("1 a.tga\n3 b.tga\n4 c.tga\nbank,13,more\nbank,2,two\n")},
               {"pictures\\a.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 1u; })},
               {"pictures\\b.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 2u; })},
               {"pictures\\c.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 3u; })},
               {"pictures\\more\\list.txt", text_bytes("3 d.tga\n5 e.tga\n")},
               {"pictures\\more\\d.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 4u; })},
               {"pictures\\more\\e.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 5u; })},
               {"pictures\\two\\list.txt", text_bytes("9 f.tga\n")},
               {"pictures\\two\\f.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 6u; })}});
    load();
    ASSERT_EQ(entries(), 6);
    PicblurState s = fresh();
    EXPECT_EQ(s.bank, 0);
    // Left Ctrl with 3: hotkey "3" of bank 0 first, then bank 13 and its first picture.
    std::vector<int32_t> seen;
    // With left Ctrl a digit does two things: it picks the hotkey in the current bank, here entry
    // 1, and then goes to bank 10 + digit if that has pictures. Bank 13 wins and its first entry,
    // 3, is shown. For 5 the hotkey finds entry 4, and the empty bank 15 leaves it in place.
    input(s, key_event('3', 1));
    EXPECT_EQ(s.bank, 13);
    EXPECT_EQ(s.pic, 3);
    input(s, key_event('5', 1));  // "5" in bank 13; bank 15 has nothing
    EXPECT_EQ(s.pic, 4);
    EXPECT_EQ(s.bank, 13);
    input(s, key_event('7'));  // bank 7 is empty: nothing
    EXPECT_EQ(s.pic, 4);
    input(s, key_event('0'));
    EXPECT_EQ(s.bank, 0);
    EXPECT_EQ(s.pic, 0);
    // Steps stay in the bank and stop at its ends.
    for (uint8_t k : {'W', 'W', 'W', 'Q'}) {
        input(s, key_event(k));
        seen.push_back(s.pic);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 2, 1}));
    // A relative controller of +3 from the second-last picture moves to the last and stays.
    InputEvent midi{};
    midi.event_type = INPUT_MIDI_CC;
    // The first index is the slot and the second the controller, 0 for the picture and 2 for the
    // scale. The first number in the braces is the signed movement.
    midi.midi_relative[0][0] = {3, 1};
    input(s, midi);
    EXPECT_EQ(s.pic, 2);
    midi.midi_relative[0][0] = {-5, 1};
    input(s, midi);
    EXPECT_EQ(s.pic, 0);
    // The scale controller: 4 a unit, 16 with left Ctrl, held to 0..255.
    midi.midi_relative[0][0] = {0, 0};
    midi.midi_relative[0][2] = {-3, 1};
    input(s, midi);
    // From the default 255, -3 takes off 12 and leaves 243. With left Ctrl -10 takes off 160,
    // first to 83 and then to 0 instead of -77, and +63 adds 1008, which is held at 255.
    EXPECT_EQ(s.scale, 243);
    midi.lctrl = 1;
    midi.midi_relative[0][2] = {-10, 1};
    input(s, midi);
    EXPECT_EQ(s.scale, 83);
    midi.midi_relative[0][2] = {-10, 1};
    input(s, midi);
    EXPECT_EQ(s.scale, 0);
    midi.midi_relative[0][2] = {63, 1};
    input(s, midi);
    EXPECT_EQ(s.scale, 255);
    // Another slot's controllers and the right Ctrl change nothing.
    midi.midi_relative[0][2] = {0, 0};
    midi.midi_relative[1][0] = {1, 1};
    input(s, midi);
    EXPECT_EQ(s.pic, 0);
    InputEvent right = key_event('W');
    right.rctrl = 1;
    input(s, right);
    EXPECT_EQ(s.pic, 0);
    // The touch pad that drives this slot sets the position.
    midi_touchpad_state.on = 1, midi_touchpad_state.channel = 0, midi_touchpad_state.x = 127, midi_touchpad_state.y = 0;
    midi.midi_relative[1][0] = {0, 0};
    input(s, midi);
    EXPECT_FLOAT_EQ(s.pos_x, 1.0f);
    EXPECT_FLOAT_EQ(s.pos_y, 1.0f);
    // The pad's state is global and would go on driving slot 0 in the inputs that follow.
    midi_touchpad_state.on = 0;
    // The mouse with the left button.
    InputEvent mouse{};
    mouse.event_type = INPUT_MOUSE;
    mouse.pointer_x = 16, mouse.pointer_y = 36;
    // Without the button the pointer is ignored and the position keeps the pad's 1.0. With it, 16
    // of 64 and 36 of 48 give 0.25 and 0.75.
    input(s, mouse);
    EXPECT_FLOAT_EQ(s.pos_x, 1.0f);
    mouse.button0 = 1;
    input(s, mouse);
    EXPECT_FLOAT_EQ(s.pos_x, 0.25f);
    EXPECT_FLOAT_EQ(s.pos_y, 0.75f);
    // Left Alt with W on a picture that is not a browse entry does nothing.
    input(s, key_event('W', 0, 1));
    EXPECT_EQ(s.pic, 0);
}

// The lists write letter hotkeys in lower case ("b <browse> browse" in the shipped list); the
// key event brings the letter in upper case. Left Ctrl with the letter picks the entry; the
// letter alone keeps its effect.
TEST_F(PicblurTest, LeftCtrlWithALetterPicksTheEntryOfThatLowerCaseHotkey) {
    open_pack({{"pictures\\list.txt", text_bytes("1 a.tga\nb b.tga\nG g.tga\nh h.tga\nbank,3,more\n")},
               {"pictures\\a.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 1u; })},
               {"pictures\\b.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 2u; })},
               {"pictures\\g.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 3u; })},
               {"pictures\\h.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 4u; })},
               {"pictures\\more\\list.txt", text_bytes("b m.tga\n")},
               {"pictures\\more\\m.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 5u; })}});
    load();
    ASSERT_EQ(entries(), 5);
    // The cases share one state and run in order: 'B' without Ctrl expects picture 2 because 'G'
    // has just chosen it. Digit 1 with left Ctrl picks entry 0 and stays there, as bank 11 is
    // empty.
    struct Case {
        uint8_t key;
        bool lctrl;
        int32_t pic;  // after the key
    } cases[] = {
        {'B', true, 1}, {'H', true, 3}, {'G', true, 2},  // a hotkey written in upper case matches as well
        {'B', false, 2},                                  // the letter alone: the cut type, no pick
        {'1', true, 0},
    };
    PicblurState s = fresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)) + (c.lctrl ? " with Left Ctrl" : ""));
        const int32_t cut_type = s.color_cut_type;
        input(s, key_event(c.key, c.lctrl));
        EXPECT_EQ(s.pic, c.pic);
        // A letter does one thing or the other: with left Ctrl it must not step the cut type, and
        // alone it must not pick a picture.
        EXPECT_EQ(s.color_cut_type, c.lctrl ? cut_type : (cut_type + 1) % 3);
    }
    // Only the current bank's hotkeys: "b" of bank 3 once bank 3 is chosen.
    input(s, key_event('3'));
    ASSERT_EQ(s.bank, 3);
    input(s, key_event('B', 1));
    EXPECT_EQ(s.pic, 4);
}

// Browsing reads the generated folder of five JPEGs, copied below a private "dat/".
class PicblurBrowseTest : public PicblurTest {
protected:
    void SetUp() override {
        PicblurTest::SetUp();
        folder = std::make_unique<PicblurDatFolder>();
        open_pack({{"pictures\\list.txt", text_bytes("b <browse> browse\ne <browse> empty\n")}});
        load();
        ASSERT_EQ(entries(), 2);
    }
    void TearDown() override {
        // The private folder goes before the base fixture, in the reverse order of SetUp.
        folder.reset();
        PicblurTest::TearDown();
    }
    std::unique_ptr<PicblurDatFolder> folder;
};

TEST_F(PicblurBrowseTest, LeftAltStepsThroughTheFolderAndWraps) {
    // The reference follows the table entry itself. A browse step rewrites the path and picture of
    // that one entry, so the checks below see each new file without another lookup.
    const PicblurEntry& e = picblur_entries[0];
    ASSERT_NE(e.picture.pixels, nullptr);  // the first file, loaded with the list
    EXPECT_NE(img_cache_find("pictures\\\\browse\\shot1.jpg"), nullptr);
    EXPECT_FALSE(log_has("Datapack picture not found"));
    PicblurState s = fresh();
    EXPECT_NE(render(s)[0], 0u);
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        input(s, key_event('W', 0, 1));
        paths.push_back(e.path);
        EXPECT_NE(render(s)[0] & 0xFFFFFF, 0u) << i;  // each file loads on demand and shows
        // Each step changes the file under the same entry. A count of exactly 1 after the render
        // shows that the hold on the previous file was given up and did not add to the new one.
        EXPECT_EQ(e.users.load(), 1) << i;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"pictures\\\\browse\\shot2.jpg", "pictures\\\\browse\\shot3.jpg",
                                               "pictures\\\\browse\\shot4.jpg", "pictures\\\\browse\\shot5.jpg",
                                               "pictures\\\\browse\\shot1.jpg"}));
    input(s, key_event('Q', 0, 1));
    EXPECT_EQ(e.browse_index, 4);
    // The cache's picture of the first file keeps its pixels.
    EXPECT_NE(img_cache_find("pictures\\\\browse\\shot1.jpg")->pixels, nullptr);
    EXPECT_FALSE(log_has("Datapack picture not found"));
    // A folder without JPEGs: the entry stays empty, the step changes nothing, the frame is black.
    picblur_select(s, 1);
    input(s, key_event('W', 0, 1));
    EXPECT_EQ(picblur_entries[1].browse_index, 0);
    EXPECT_EQ(render(s, 0, 7u), std::vector<uint32_t>(WIDTH * HEIGHT, 0u));
}

TEST_F(PicblurBrowseTest, AStepLapsesTheHoldsOfOtherSlots) {
    PicblurState a = fresh(0), b = fresh(1);
    input(a, key_event('W', 0, 1));  // both on the second file
    render(a, 0);
    render(b, 1);
    EXPECT_EQ(picblur_entries[0].users.load(), 2);
    // The entry shows a single file for all slots, so a step has to end every hold on the old one.
    // Slot 1 is counted again only when it renders, and the closes at the end must bring the count
    // to exactly 0 for the pixels to be freed.
    input(a, key_event('W', 0, 1));  // a steps on: b's hold lapses, b reloads at its next render
    render(a, 0);
    EXPECT_EQ(picblur_entries[0].users.load(), 1);
    render(b, 1);
    EXPECT_EQ(picblur_entries[0].users.load(), 2);
    call(picblur_source, MSG_CLOSE, 0, &a);
    call(picblur_source, MSG_CLOSE, 1, &b);
    EXPECT_EQ(picblur_entries[0].users.load(), 0);
    EXPECT_EQ(picblur_entries[0].picture.pixels, nullptr);
}

// A camera's capital-lettered name in the browse folder is opened as it stands there, and a GIF
// named with capitals in a list line is found though the line's name is read in lower case.
TEST_F(PicblurTest, CapitalLetteredFilesAreReadAsTheyStandOnDisk) {
    PicblurDatFolder folder(true);
    // The lower-case files are removed from the private copy, so a lookup that lowered a name
    // could not succeed by finding one of them.
    for (int k = 1; k <= 5; ++k) std::remove(("dat/pictures/browse/shot" + std::to_string(k) + ".jpg").c_str());
    std::remove("dat/pictures/browse/clip.gif.jpg");
    const std::vector<uint8_t> jpeg = read_bytes(std::string(VELMORA_BINARY_DIR) + "/generated/dat/pictures/browse/shot2.jpg");
    const std::vector<uint8_t> gif = read_bytes("dat/pictures/tide.gif");
    write_bytes("dat/pictures/browse/DSC_0002.JPG", jpeg);
    write_bytes("dat/pictures/browse/Clip_O3.GIF.jpg", gif);
    write_bytes("dat/pictures/gs_O3_keep.gif", gif);
    open_pack({{"pictures\\list.txt", text_bytes("b <browse> browse\ng gs_O3_keep.gif\n")}});
    load();
    ASSERT_EQ(entries(), 2);
    const PicblurEntry& browsed = picblur_entries[0];
    // A browsed file counts as a GIF although its last extension is .jpg, and capitals in ".GIF"
    // do not matter. The step to the second file must clear the mark again, or the JPEG would be
    // taken for an animation.
    EXPECT_EQ(browsed.is_gif, 1);  // "Clip_O3.GIF.jpg" comes first and is a GIF
    EXPECT_EQ(picblur_entries[1].is_gif, 1);
    // The entry keeps the lower-case name from the list, while the file on disk has a capital O.
    // Opening it therefore needs a search that ignores case.
    EXPECT_STREQ(picblur_entries[1].name, "gs_o3_keep.gif");
    PicblurState s = fresh();
    EXPECT_NE(render(s)[0] & 0xFFFFFF, 0u);
    input(s, key_event('W', 0, 1));
    EXPECT_STREQ(browsed.path, "pictures\\\\browse\\DSC_0002.JPG");
    EXPECT_EQ(browsed.is_gif, 0);
    EXPECT_EQ(browsed.picture.width, 960);
    std::vector<uint32_t> frame = render(s);
    EXPECT_NE(frame[frame.size() / 2] & 0xFFFFFF, 0u);
    EXPECT_FALSE(s.picture_failed);
    EXPECT_FALSE(log_has("FILEREAD"));
    EXPECT_FALSE(log_has("cannot open"));
    input(s, key_event('G', 1));
    EXPECT_EQ(s.pic, 1);
    EXPECT_NE(render(s)[0] & 0xFFFFFF, 0u);
    call(picblur_source, MSG_CLOSE, 0, &s);
}

// ---- GIF entries ----

// The generated animations in a private "dat/pictures"; the browse folder holds a GIF too.
class PicblurGifTest : public PicblurTest {
protected:
    void SetUp() override {
        PicblurTest::SetUp();
        folder = std::make_unique<PicblurDatFolder>(true);
    }
    void TearDown() override {
        folder.reset();
        PicblurTest::TearDown();
    }
    void tick(PicblurState& s, uint8_t steps) { call(picblur_source, MSG_TICK, 0, &s, nullptr, nullptr, steps); }
    static uint32_t at(const Picture& p, int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(p.pixels)[int64_t{y} * p.width + x];
    }
    // Whether the cross's line from (0, 0) lights the small screen at column 20, rows 14-16.
    static bool cross_drawn(const std::vector<uint32_t>& f) {
        uint32_t lit = 0;
        for (int32_t y = 14; y <= 16; ++y) lit |= f[y * WIDTH + 20] & 0xFFFFFF;
        return lit != 0 && (f[40 * WIDTH + 20] & 0xFFFFFF) == 0;
    }
    std::unique_ptr<PicblurDatFolder> folder;
};

TEST_F(PicblurGifTest, EachGeneratedAnimationShowsItsFramesInTurn) {
    open_pack({{"pictures\\list.txt", text_bytes("g orbit.gif\nh tide.gif\n")}});
    load();
    ASSERT_EQ(entries(), 2);
    const int32_t work_width = picblur_work_width.load();
    struct Row {
        const char* path;
        int32_t width, height;
    } rows[] = {{"pictures\\orbit.gif", 320, 200}, {"pictures\\tide.gif", 640, 360}};
    for (int i = 0; i < 2; ++i) {
        const PicblurEntry& e = picblur_entries[i];
        EXPECT_EQ(e.is_gif, 1);
        EXPECT_EQ(e.on_demand, 1);
        EXPECT_STREQ(e.path, rows[i].path);
        EXPECT_EQ(e.picture.kind, PICTURE_COLOR);
        EXPECT_EQ(e.picture.width, rows[i].width);
        EXPECT_EQ(e.picture.height, rows[i].height);
        // With the list only the size and kind become known. The frames are made at the first
        // render and freed again when the last slot leaves, as with any on-demand picture.
        EXPECT_EQ(e.frames, nullptr) << "frames are made when the entry is shown";
        PicblurState s = fresh();
        parse(s, "blur,0");
        picblur_select(s, i);
        std::vector<std::vector<uint32_t>> shown;
        for (int n = 0; n < 12; ++n) {
            EXPECT_EQ(s.gif_frame, n);
            shown.push_back(render(s));
            // 64 steps of 1/64 move exactly one frame, so the frame number equals the loop count
            // and the twelfth tick wraps it to 0.
            tick(s, 64);  // gif_speed 128 moves 1/64 frame a step
        }
        EXPECT_EQ(s.gif_frame, 0) << "the last frame is followed by the first";
        ASSERT_EQ(e.frame_count, 12);
        const int64_t n_pixels = int64_t{rows[i].width} * rows[i].height;
        // A decoder that gave blank frames, or the same frame twelve times, would still have the
        // right count and size. These checks look at the pixels, comparing every third frame with
        // its successor.
        for (int n = 0; n < 12; n += 3) {
            const auto* p = reinterpret_cast<const uint32_t*>(e.frames[n]->pixels);
            EXPECT_NE(std::count(p, p + n_pixels, p[0]), n_pixels) << "frame " << n << " is one colour";
            EXPECT_NE(0, std::memcmp(p, e.frames[n + 1]->pixels, size_t(n_pixels) * 4)) << n;
        }
        // Only the first animation has to differ at every render; for the second the frames
        // themselves are compared, not their small copies on the screen.
        for (int n = 1; n < 12 && i == 0; ++n) EXPECT_NE(shown[n], shown[n - 1]) << "render " << n;
        call(picblur_source, MSG_CLOSE, 0, &s);
        EXPECT_EQ(e.frames, nullptr);
    }
    // The float of tide's frames is all they draw: row 5, which it never crosses, keeps the
    // first frame in every frame, and the float of frame 1 stays under the later ones.
    const PicblurEntry& tide = picblur_entries[1];
    PicblurState s = fresh();
    picblur_select(s, 1);
    render(s);
    for (int n = 1; n < 12; ++n) {
        for (int32_t x = 0; x < 640; x += 37) EXPECT_EQ(at(*tide.frames[n], x, 5), at(*tide.frames[0], x, 5)) << n;
        EXPECT_EQ(at(*tide.frames[n], 90, 248), at(*tide.frames[1], 90, 248)) << n;
    }
    EXPECT_NE(at(*tide.frames[1], 90, 248), at(*tide.frames[0], 90, 248));
    call(picblur_source, MSG_CLOSE, 0, &s);
    EXPECT_EQ(picblur_work_width.load(), work_width) << "a GIF takes no part in sizing";
}

TEST_F(PicblurGifTest, SpeedZeroHoldsAFrame) {
    open_pack({{"pictures\\list.txt", text_bytes("g orbit.gif\n")}});
    load();
    PicblurState s = fresh();
    parse(s, "blur,0");
    render(s);
    for (int n = 0; n < 5; ++n) tick(s, 64);
    ASSERT_EQ(s.gif_frame, 5);
    parse(s, "gif_speed,0");
    // Even at blur 0 a render keeps 2/256 of the old trail, so several renders are needed before
    // the picture stops changing. Only then can the frames be compared for equality.
    for (int n = 0; n < 8; ++n) render(s);  // the trail settles on the frame
    const std::vector<uint32_t> held = render(s);
    for (int n = 0; n < 10; ++n) {
        tick(s, 255);
        EXPECT_EQ(render(s), held) << n;
    }
    EXPECT_EQ(s.gif_frame, 5);
}

TEST_F(PicblurGifTest, UnreadableAndFramelessGifsAreSkippedWithTheirReason) {
    const std::vector<uint8_t> orbit = read_bytes("dat/pictures/orbit.gif");
    // The first file is too short to be recognised and the second is recognised but holds no
    // image. They fail at different stages, and each needs its own reason in the log without
    // costing the list its later entries.
    write_bytes("dat/pictures/cut.gif", {orbit.begin(), orbit.begin() + 2});
    write_bytes("dat/pictures/empty.gif", {'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0, 0, 0, 0x3B});
    open_pack({{"pictures\\list.txt", text_bytes("a missing.gif\nb cut.gif\nc empty.gif\nd orbit.gif\n")}});
    load();
    ASSERT_EQ(entries(), 1);
    EXPECT_TRUE(log_has("GIF dat\\pictures\\missing.gif: not found"));
    EXPECT_TRUE(log_has("GIF dat\\pictures\\cut.gif: not a GIF file"));
    EXPECT_TRUE(log_has("GIF dat\\pictures\\empty.gif refused: it holds no image"));
    EXPECT_STREQ(picblur_entries[0].name, "orbit.gif");
    PicblurState s = fresh();
    EXPECT_FALSE(cross_drawn(render(s)));
    // A "load" line opens its name below "dat" and keeps its title.
    parse(s, "load,k pictures\\tide.gif name=Tide");
    ASSERT_EQ(entries(), 2);
    EXPECT_EQ(picblur_entries[1].is_gif, 1);
    EXPECT_EQ(picblur_entries[1].picture.width, 640);
    EXPECT_STREQ(picblur_entries[1].title, "tide");
    parse(s, "load,k pictures\\cut.gif");
    EXPECT_EQ(entries(), 2);
    call(picblur_source, MSG_CLOSE, 0, &s);
}

// An animation as ImageMagick writes it (the control block, then the loop block, before the
// first image) played from a picture list: every frame keeps the file's transparency.
TEST_F(PicblurGifTest, AnImageMagickAnimationKeepsItsTransparency) {
    constexpr int W = 24, H = 16;
    std::string inputs;
    for (int n = 0; n < 3; ++n) {
        std::string pam = "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) +
                          "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The clear columns shift by one with each frame. Column 7 is opaque in frame 0
                // but clear in frame 1, as (7 + 1) % 4 is 0, so pixels left over from the frame
                // before would show. The rows are alike, so checking one row is enough.
                const bool clear = x < 6 || (x + n) % 4 == 0;
                const char rgba[4] = {char(200), char(x * 10), char(n * 80), char(clear ? 0 : 255)};
                pam.append(rgba, 4);
            }
        const std::string name = "dat/frame" + std::to_string(n) + ".pam";
        write_bytes(name, std::vector<uint8_t>(pam.begin(), pam.end()));
        inputs += " " + name;
    }
    // This test needs ImageMagick's `convert` on the path and stops here without it. Disposal to
    // the background empties the area after each frame, so every frame shows its own transparency
    // only.
    ASSERT_EQ(std::system(("convert -delay 4 -loop 0 -dispose Background" + inputs + " dat/pictures/magick.gif").c_str()), 0);
    open_pack({{"pictures\\list.txt", text_bytes("m magick.gif\n")}});
    load();
    ASSERT_EQ(entries(), 1);
    const PicblurEntry& e = picblur_entries[0];
    ASSERT_EQ(e.is_gif, 1);
    PicblurState s = fresh();
    render(s);
    ASSERT_EQ(e.frame_count, 3);
    for (int n = 0; n < 3; ++n)
        for (int x = 0; x < W; ++x) {
            const bool clear = x < 6 || (x + n) % 4 == 0;
            EXPECT_EQ(at(*e.frames[n], x, 7) >> 24, clear ? 0u : 255u) << "frame " << n << ", column " << x;
        }
    call(picblur_source, MSG_CLOSE, 0, &s);
}

TEST_F(PicblurGifTest, BrowsingOpensAGifAmongTheJpegs) {
    open_pack({{"pictures\\list.txt", text_bytes("b <browse> browse\n")}});
    load();
    ASSERT_EQ(entries(), 1);
    const PicblurEntry& e = picblur_entries[0];
    EXPECT_EQ(e.is_gif, 1) << "clip.gif.jpg comes first in name order";
    EXPECT_EQ(e.picture.width, 640);
    PicblurState s = fresh();
    // The state keeps its own copy of the GIF mark, set when the entry is selected. It must follow
    // the entry through browse steps, which the second half checks.
    EXPECT_EQ(s.is_gif, 1);
    EXPECT_NE(render(s)[0], 0u);
    EXPECT_EQ(e.frame_count, 12);
    input(s, key_event('W', 0, 1));
    EXPECT_EQ(e.is_gif, 0);
    // Leaving the GIF drops its decoder as well as its frames, so stepping back has to open the
    // file again and make all twelve frames anew.
    EXPECT_EQ(e.gif, nullptr);
    EXPECT_STREQ(e.path, "pictures\\\\browse\\shot1.jpg");
    EXPECT_NE(render(s)[0], 0u);
    input(s, key_event('Q', 0, 1));
    EXPECT_EQ(e.is_gif, 1);
    EXPECT_EQ(s.is_gif, 1);
    render(s);
    EXPECT_EQ(e.frame_count, 12);
    call(picblur_source, MSG_CLOSE, 0, &s);
    EXPECT_EQ(e.frames, nullptr);
}

// ---- golden frames ----

// Checksums of whole frames after a few ticks and renders from a fixed seed: a change of any
// pixel shows. One case per drawing road.
TEST_F(PicblurTest, GoldenFrames) {
    add(100, 80, PICTURE_COLOR, coords);                                                          // unscaled
    add(40, 30, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t(x * 6) | uint32_t(y * 8) << 16; });  // fitted
    add(200, 150, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t((x ^ y) * 0x010203); });  // cover-scaled
    add(90, 70, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t(x * 2 + y); });          // 8-bit
    // The hash covers all four frames of a case. Nothing in the loop seeds the random numbers
    // again, and the first and last case draw some, so adding, removing or reordering cases can
    // change the hashes that follow.
    struct Case {
        int32_t pic;
        std::vector<std::string> lines;
        uint64_t hash;
    } cases[] = {
        {0, {"rand_size,6", "rot_size,5", "fire"}, 9822801959164516688ull},
        {1, {"blur,90", "flash", "color_cut,2"}, 2271614103939956835ull},
        {2, {"scale,100", "color_cut_type,2", "color_cut,3"}, 10554005889992137488ull},
        {3, {"blur,30", "blur_flash", "color_cut_type,1", "color_cut_rand"}, 15121900925548543171ull},
    };
    // With this variable set, each result is printed with its "ull" suffix, ready to be pasted
    // into the table after an intended change of the drawing.
    const bool print = std::getenv("VELMORA_PRINT_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        PicblurState s = fresh();
        picblur_select(s, c.pic);
        for (const std::string& line : c.lines) parse(s, line);
        fill_trail(0);
        uint64_t hash = 1469598103934665603ull;
        std::vector<uint32_t> frame;
        for (int32_t step = 0; step < 4; ++step) {
            time_now.store(step * 40);
            call(picblur_source, MSG_TICK, 0, &s, nullptr, nullptr, 2);
            frame = render(s);
            // Each pixel is mixed in before the multiplication, which wraps at 64 bits. The result
            // depends on the order of the pixels, so a shifted picture changes it as well as a
            // changed colour.
            for (uint32_t p : frame) hash = (hash ^ p) * 1099511628211ull;
        }
        // Sorting destroys the frame, so it comes after the hash. It counts the distinct colours:
        // a frame of one colour would give a stable hash too, but would prove nothing about the
        // drawing.
        std::sort(frame.begin(), frame.end());
        EXPECT_GT(std::unique(frame.begin(), frame.end()) - frame.begin(), 1) << "a flat frame pinned for " << c.pic;
        if (print) std::printf("golden %d: %lluull\n", c.pic, static_cast<unsigned long long>(hash));
        EXPECT_EQ(hash, c.hash) << c.pic;
    }
}

}  // namespace
