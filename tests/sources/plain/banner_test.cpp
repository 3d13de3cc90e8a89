// The banner: list and entry lines, the typing count, keys, parameter lines and drawing.
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/plain/banner.h"
#include "sources/page_builder.h"
#include "tests/gfx/truetype_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Loads banner texts from a small pack written for each test, then drives the banner source by
// messages: parameter lines and keys choose and show an entry, and a render is compared with the
// picture stored in that entry. The entry list, the default state and the clock are shared by the
// whole program, so the fixture sets them up and clears them around each test. Time moves only
// when a test stores a new value, which makes the typing progress exact.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class BannerTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        // A known, non-zero clock; show commands copy it into the start times, from which the
        // typing is measured.
        time_now.store(1000);
    }
    // Undoes files() in reverse order: the loaded entries and the font library go before the pack
    // they were read from, and the base fixture goes last.
    void TearDown() override {
        banner_reset_for_test();
        freetype_done();
        pack.reset();
        PictureSourceTest::TearDown();
    }
    // A pack with the font as "fonts\\default.ttf", these texts and this list.
    void files(const std::string& list, std::vector<DatapackInput> texts = {}) {
        // Each pack gets the font, the hello text and the list on top of the test's own texts, so
        // a test names only what is special to it.
        texts.push_back({"fonts\\default.ttf", file_bytes(DEJAVU_SANS), true});
        texts.push_back({"banner\\hello.txt", bytes("Hello"), false});
        texts.push_back({"banner\\list.txt", bytes(list), false});
        pack = std::make_unique<PackFolder>(texts);
        freetype_done();
        freetype_init();
        // Entries left by an earlier load are dropped before the new list is read, so indices in
        // banner_entries start at 0 again.
        banner_reset_for_test();
        ModuleCall c;
        banner_source(MSG_LOAD, &c);
        load_failed = c.load_failed;
    }
    // The defaults are read back from the shared banner_state, not from the local block passed
    // with the message; the caller gets a copy.
    BannerState fresh() {
        BannerState s{};
        call(banner_source, MSG_DEFAULTS, 0, &s);
        return banner_state;
    }
    void parse(BannerState& s, const std::string& line) { call(banner_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void press(BannerState& s, uint8_t code, bool lalt = false, bool ctrl = false) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = code;
        // The general and the left-hand flag are set together, so the event is consistent
        // whichever of the two the source looks at.
        e.alt = e.lalt = lalt ? 1 : 0;
        e.ctrl = e.lctrl = ctrl ? 1 : 0;
        call(banner_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    }
    std::vector<uint32_t> render(BannerState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0x00ABCDEFu);
        call(banner_source, MSG_RENDER, slot, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    std::unique_ptr<PackFolder> pack;
    uint8_t load_failed = 0;
};

TEST_F(BannerTest, ListAndEntryLines) {
    const std::string long_name(40, 'n');
    // Four of these lines become entries: A, B, E and G, at indices 0 to 3. C has two blanks,
    // which makes its file name empty, D names a file the pack lacks, and the name in F is too
    // long. Comments and the empty line add none.
    files("A hello.txt name=hi font=arial.ttf size=40 spacing=1.25 shift=2\n"
          "; a comment\n"
          "# another\n"
          "B hello.txt\n"
          "C  hello.txt name=skipped\n"
          "\n"
          "D missing.txt\n"
          "E hello.txt name=" + long_name + " size=12\n"
          "F " + std::string(130, 'x') + ".txt\n"
          "G hello.txt spacing=-2 shift=-1\n");
    EXPECT_EQ(load_failed, 0);
    // The checks below index the entries, so a wrong count has to stop the test here.
    ASSERT_EQ(banner_count.load(), 4);
    const BannerEntry& a = banner_entries[0];
    EXPECT_EQ(a.key, 'A');
    EXPECT_STREQ(a.path, "banner\\hello.txt");
    EXPECT_STREQ(a.name, "hi");
    // The folder is put in front of the font name. The pack holds no arial.ttf, yet the entry is
    // kept.
    EXPECT_STREQ(a.font, "fonts\\arial.ttf");
    EXPECT_EQ(a.size, 40);
    EXPECT_FLOAT_EQ(a.spacing, 1.25f);
    EXPECT_FLOAT_EQ(a.shift, 2.0f);
    EXPECT_EQ(a.length, 5);
    const BannerEntry& b = banner_entries[1];
    EXPECT_EQ(b.key, 'B');
    EXPECT_STREQ(b.name, "banner\\hello.txt");  // the path, cut to 31
    EXPECT_STREQ(b.font, "");
    EXPECT_FLOAT_EQ(b.spacing, 1.1f);
    EXPECT_FLOAT_EQ(b.shift, 1.6f);
    EXPECT_TRUE(log_has("> banner < error loading text file: "));  // two blanks, the empty line
    EXPECT_TRUE(log_has("> banner < error loading text file: banner\\missing.txt"));
    // An over-long name is refused (the default stays); an over-long file name loses the line.
    EXPECT_EQ(banner_entries[2].key, 'E');
    EXPECT_STREQ(banner_entries[2].name, "banner\\hello.txt");
    // The size comes after the refused name on the line, so refusing one option does not end the
    // reading of the rest.
    EXPECT_EQ(banner_entries[2].size, 12);
    EXPECT_TRUE(log_has("> banner < name too long"));
    EXPECT_TRUE(log_has("> banner < file name too long"));
    // Negative spacing and shift are refused: the defaults stay.
    EXPECT_EQ(banner_entries[3].key, 'G');
    EXPECT_FLOAT_EQ(banner_entries[3].spacing, 1.1f);
    EXPECT_FLOAT_EQ(banner_entries[3].shift, 1.6f);
}

TEST_F(BannerTest, MissingListFailsTheLoad) {
    // The pack is built by hand because files() always adds a list.
    pack = std::make_unique<PackFolder>(std::vector<DatapackInput>{{"banner\\other.txt", bytes("x"), false}});
    ModuleCall c;
    banner_source(MSG_LOAD, &c);
    EXPECT_EQ(c.load_failed, 1);
    EXPECT_TRUE(log_has("Banner: error load dat\\banner\\list.txt"));
    EXPECT_EQ(banner_count.load(), 0);
}

TEST_F(BannerTest, UnicodeTextSkipsItsMark) {
    // Eight bytes: the two-byte mark, then three little-endian units, 'H', 'i' and 0x0420. The
    // length counts bytes without the mark, 8 - 2 = 6.
    const std::vector<uint8_t> utf16 = {0xFF, 0xFE, 'H', 0, 'i', 0, 0x20, 0x04};
    files("U wide.txt unicode font=default.ttf\nV tiny.txt unicode\n",
          {{"banner\\wide.txt", utf16, false}, {"banner\\tiny.txt", {0xFF}, false}});
    ASSERT_EQ(banner_count.load(), 2);
    EXPECT_EQ(banner_entries[0].unicode, 1);
    EXPECT_EQ(banner_entries[0].length, 6);
    EXPECT_NE(banner_entries[0].picture.pixels, nullptr);
    // A one-byte file must give 0, not 1 - 2 = -1.
    EXPECT_EQ(banner_entries[1].length, 0);  // shorter than its mark
}

// The expected values follow 1 + (length - 1) * elapsed / time_show, cut to whole numbers and held
// between 0 and length. Halfway through 101 bytes that is 1 + 100 * 2500 / 5000 = 51, and at 4999
// it is 1 + 99 = 100. A show time of 0 gives the whole text, and an elapsed time far below zero
// gives 0. The last case has a product near 2 * 10^16, which needs 64-bit arithmetic.
TEST_F(BannerTest, TypingCountGrowsToTheWholeTextAndNeverPassesIt) {
    struct Case {
        int32_t length;
        int64_t elapsed;
        int32_t time_show, expected;
    } cases[] = {
        {101, 2500, 5000, 51}, {101, 5000, 5000, 101}, {101, 0, 5000, 1},       {101, 4999, 5000, 100},
        {101, 0, 0, 101},      {0, 100, 5000, 0},      {101, -70000, 5000, 0},  {101, 6000, 5000, 101},
        {2000000000, 9999998, 9999999, 1999999799},
    };
    for (const Case& c : cases)
        EXPECT_EQ(banner_typed_count(c.length, c.elapsed, c.time_show), c.expected)
            << c.length << " bytes at " << c.elapsed << " of " << c.time_show;
}

TEST_F(BannerTest, KeysChooseShowAndHide) {
    files("A hello.txt name=first\nB hello.txt name=second\n");
    BannerState s = fresh();
    // Values other than the default, so that the return to 5000 on a key press can be seen.
    s.time_show = s.time2_show = 100;
    press(s, 'B');
    EXPECT_EQ(s.banner, 1);
    // Choosing an entry does not show it; that waits for S.
    EXPECT_EQ(s.show, 0);
    EXPECT_EQ(s.time_show, 5000);
    EXPECT_EQ(s.time2_show, 5000);
    s.time2_show = 100;
    // With left Alt the key chooses for the second banner and leaves the first one's choice alone.
    press(s, 'A', true);
    EXPECT_EQ(s.banner2, 0);
    EXPECT_EQ(s.banner, 1);
    EXPECT_EQ(s.time2_show, 5000);
    press(s, 'A', false, true);
    EXPECT_EQ(s.banner, 1) << "Ctrl chooses nothing";
    time_now.store(4321);
    // S acts even with Ctrl held, unlike the entry keys, and starts both banners at the current
    // time.
    press(s, 'S', false, true);
    EXPECT_EQ(s.show, 1);
    EXPECT_EQ(s.show2, 1);
    EXPECT_EQ(s.start, 4321);
    EXPECT_EQ(s.start2, 4321);
    press(s, 'H');
    EXPECT_EQ(s.show, 2);
    EXPECT_EQ(s.show2, 2);
}

TEST_F(BannerTest, SaveParseAndSaveAgainAreEqual) {
    files("A hello.txt name=First\nB hello.txt name=second\n");
    BannerState s = fresh();
    const std::vector<std::string> unchosen = save_lines(banner_source, &s);
    // With nothing chosen the line is still written, with an empty name.
    EXPECT_EQ(unchosen.front(), "banner,");
    parse(s, "banner,First");
    EXPECT_EQ(s.banner, 0);
    // Blanks around the name are trimmed before it is looked up.
    parse(s, "banner2, second ");
    parse(s, "pos_x,-20");
    parse(s, "pos2_y,30");
    parse(s, "time_show,99999999");
    parse(s, "time2_cycle,1234");
    // A name that matches no entry leaves the earlier choice in place, as the check below shows.
    parse(s, "banner,nobody");
    parse(s, "unknown,5");
    EXPECT_EQ(s.banner, 0);
    EXPECT_EQ(s.pos_x, -20);
    EXPECT_EQ(s.time_show, 9999999);
    const std::vector<std::string> lines = save_lines(banner_source, &s);
    // The order matters: a banner line resets the position, so it has to come before the pos lines
    // or a reload would lose them. The bare show lines at the end are written although this test
    // sent none, and parsing them starts both banners.
    EXPECT_EQ(lines, (std::vector<std::string>{"banner,First", "banner2,second", "time_show,9999999", "time2_show,5000",
                                               "time_cycle,60000", "time2_cycle,1234", "pos_x,-20", "pos_y,-1",
                                               "pos2_x,-1", "pos2_y,30", "show", "show2"}));
    BannerState back = fresh();
    time_now.store(777);
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(banner_source, &back), lines);
    EXPECT_EQ(back.show, 1);
    EXPECT_EQ(back.start2, 777);
    // A "banner" line resets the position; "load" adds an entry.
    parse(back, "banner,second");
    EXPECT_EQ(back.pos_x, -1);
    // The rest of the line has the form of a list line. The entry joins the shared list, so the
    // count grows for every state.
    parse(back, "load,L hello.txt name=Loaded");
    ASSERT_EQ(banner_count.load(), 3);
    EXPECT_STREQ(banner_entries[2].name, "Loaded");
}

TEST_F(BannerTest, ShownBannerTypesInCentredOnTheBottomRow) {
    files("A hello.txt size=10 font=default.ttf\n");  // without a font nothing shows
    BannerState s = fresh();
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u)) << "nothing chosen";
    parse(s, "banner,banner\\hello.txt");
    ASSERT_EQ(s.banner, 0);
    parse(s, "show");
    // Shown at 1000 with the default show time of 5000, the text is fully typed at 6000.
    time_now.store(1000 + 5000);
    const std::vector<uint32_t> whole = render(s);
    const Picture& p = banner_entries[0].picture;
    // Centred across, with one row left free below the picture.
    const int32_t x0 = (WIDTH - p.width) / 2, y0 = HEIGHT - p.height - 1;
    size_t lit = 0;
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x) {
            const uint32_t v = whole[size_t(y) * WIDTH + x];
            const bool inside = x >= x0 && x < x0 + p.width && y >= y0 && y < y0 + p.height;
            if (inside) {
                // The picture holds one brightness byte per pixel; multiplying by 0x010101 copies
                // it into all three colours, so 0x80 becomes 0x808080.
                EXPECT_EQ(v, 0x010101u * p.pixels[size_t(y - y0) * p.width + (x - x0)]) << x << "," << y;
                lit += v != 0;
            } else {
                EXPECT_EQ(v, 0u) << x << "," << y;
            }
        }
    EXPECT_GT(lit, 0u);
    // Early in the typing fewer pixels light; two slots draw the same from their own copies.
    s.start = time_now.load() - 1;
    const std::vector<uint32_t> early = render(s, 1);
    size_t early_lit = 0;
    for (uint32_t v : early) early_lit += v != 0;
    EXPECT_GT(early_lit, 0u);
    EXPECT_LT(early_lit, lit);
    // Moving the start back by the full show time completes the text again, this time in a third
    // slot.
    s.start = time_now.load() - 5000;
    EXPECT_EQ(render(s, 2), whole);
    press(s, 'H');
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u));
}
}  // namespace

namespace {
TEST_F(BannerTest, PagesChooseAmongTheLoadedTexts) {
    files("A hello.txt name=first\nB hello.txt name=second\n");
    ModuleCall c;
    banner_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &banner_pages[0]);
    ASSERT_EQ(c.gui_page2, &banner_pages[1]);
    for (GuiWindow& page : banner_pages) {
        EXPECT_STREQ(page.title, "BANNER");
        int ints = 0, faders = 0;
        for (GuiWidget* w = page.widgets; w; w = w->next) {
            if (w->type == GUI_WIDGET_INT) {
                ++ints;
                // The largest index, 2 - 1 = 1, follows from the two loaded entries. The
                // descriptor may be cast only once the widget type is known.
                EXPECT_EQ(static_cast<const GuiIntDesc*>(w->descriptor)->max, 1);
            }
            faders += w->type == GUI_WIDGET_FADER;
        }
        EXPECT_EQ(ints, 2);
        EXPECT_EQ(faders, 8);
    }
    for (GuiWindow& page : banner_pages) page_reset(page);
}
}  // namespace
