// The poem visualiser: list lines, text files and words, parameter lines, keys, layouts,
// projection, the per-word size and opacity, line ends, and whole frames.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/datavis/poemviz.h"
#include "tests/gfx/truetype_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
// ASCII text as UTF-16LE after the mark, with `tail` more bytes.
std::vector<uint8_t> utf16(const std::string& text, std::vector<uint8_t> tail = {}) {
    // The mark FF FE comes first, then two bytes per character with the low byte first; for ASCII
    // the high byte is zero. Through `tail` a caller can add a lone byte and so make a file whose
    // length is not a whole number of characters.
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (unsigned char c : text) out.push_back(c), out.push_back(0);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

uint64_t frame_hash(const std::vector<uint32_t>& f) {
    // Folds the pixels in one by one, so the same pixels in another order give another hash. The
    // top byte of each pixel is masked off, as in black(), so what a render leaves there cannot
    // change the result.
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : f) h = (h ^ (p & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

// A test first calls files(), which builds a data pack and loads the poem list from it into the
// global poem_table, then takes a state from fresh() and changes it through parse(), press() or
// plain assignment. The table belongs to the module and not to the state: two states that show the
// same poem share its words and their positions.
class PoemvizTest : public PictureSourceTest {
protected:
    // The show time is a global that tests set as they go, so each test starts again from 0.
    void SetUp() override {
        PictureSourceTest::SetUp();
        time_now.store(0);
    }
    // Takes things down in the reverse order of files(): the poems go first, then the font
    // library, and the pack they were loaded from after both.
    void TearDown() override {
        poemviz_reset();
        freetype_done();
        pack.reset();
        PictureSourceTest::TearDown();
    }
    // Every pack built here also holds the default font, hi.txt, poem.txt and the list itself, so
    // a list may name these without passing them in `extra`. The vector is taken by value because
    // those entries are appended to it.
    void files(const std::string& list, std::vector<DatapackInput> extra = {}) {
        extra.push_back({"fonts\\default.ttf", file_bytes(DEJAVU_SANS), true});
        extra.push_back({"poemviz\\hi.txt", utf16("Hi, you."), false});
        extra.push_back({"poemviz\\poem.txt", utf16("The lamps go out. Hi, you!\r\nWho keeps them late?"), false});
        extra.push_back({"poemviz\\list.txt", bytes(list), false});
        // The old pack is destroyed before the new one is built. Assignment alone would construct
        // the new one first and run the old destructor afterwards, with both alive in between.
        pack.reset();
        pack = std::make_unique<PackFolder>(extra);
        // The font library is restarted and the poem table emptied after the new pack is in place
        // and before MSG_LOAD, so fonts and poems of an earlier files() call do not carry over.
        freetype_done();
        freetype_init();
        poemviz_reset();
        ModuleCall c;
        poemviz_source(MSG_LOAD, &c);
        load_failed = c.load_failed;
    }
    // MSG_DEFAULTS leaves its result in the module's global poemviz_state, and that is what is
    // returned; `s` just gives the call a zeroed state to work with.
    PoemvizState fresh() {
        PoemvizState s{};
        call(poemviz_source, MSG_DEFAULTS, 0, &s);
        return poemviz_state;
    }
    void parse(PoemvizState& s, const std::string& line) { call(poemviz_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void press(PoemvizState& s, uint8_t code, bool ctrl = false) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = code;
        e.ctrl = e.lctrl = ctrl ? 1 : 0;
        call(poemviz_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    }
    std::vector<uint32_t> render(PoemvizState& s, int slot = 0) {
        // The frame starts as a colour that is not black, so black() holds only if the render
        // really wrote every pixel. A render that returned early without clearing would fail it.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00ABCDEFu);
        call(poemviz_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
    static bool black(const std::vector<uint32_t>& f) {
        for (uint32_t p : f)
            if (p & 0xFFFFFF) return false;
        return true;
    }
    std::unique_ptr<PackFolder> pack;
    uint8_t load_failed = 0;
};

TEST_F(PoemvizTest, ListLines) {
    // The two comment lines take no entry, and each of the other ten lines does, even the blank
    // one and those that fail to load. The entries are therefore a=0, b=1, blank=2, c=3, d=4, e=5,
    // f=6, g=7, h=8 and i=9.
    files("; comment\n"
          "# comment\n"
          "a hi.txt name=First font=default.ttf size=40\n"
          "b poem.txt\n"
          "\n"
          "c  hi.txt name=two-blanks\n"
          "d hi.txt spacing=1.25 shift=2 unicode\n"
          "e missing.txt name=gone\n"
          "f ../hi.txt\n"
          "g sub\\hi.txt\n"
          "h c:hi.txt\n"
          "i hi.txt font=../../etc/x.ttf\n");
    ASSERT_EQ(load_failed, 0);
    ASSERT_EQ(poem_count.load(), 10);
    const PoemItem& a = poem_table[0];
    EXPECT_EQ(a.hotkey, 'A');
    EXPECT_EQ(a.path, "poemviz\\hi.txt");
    EXPECT_EQ(a.name, "first");  // list lines come lowercased
    EXPECT_EQ(a.font, "fonts\\default.ttf");
    EXPECT_EQ(a.size, 40);
    // The line gives neither spacing nor shift, so 1.1 and 1.6 are the values an entry has without
    // them; entry d below sets both.
    EXPECT_FLOAT_EQ(a.spacing, 1.1f);
    EXPECT_FLOAT_EQ(a.shift, 1.6f);
    EXPECT_EQ(a.loaded, 1);
    // "Hi, you." is 8 characters, 16 bytes, plus 2 for the mark. With the `unicode` word the mark
    // is not counted, which is why entry d has 16 for the same file.
    EXPECT_EQ(a.text_size, 18);
    ASSERT_EQ(a.words.size(), 2u);
    EXPECT_NE(a.words[0].picture.pixels, nullptr);
    EXPECT_EQ(a.words[0].picture.kind, PICTURE_GREY);
    EXPECT_EQ(a.words[0].picture.width % 4, 0);

    EXPECT_EQ(poem_table[1].name, "poemviz\\poem.txt");  // no "name=": the path
    EXPECT_TRUE(poem_table[1].font.empty());
    // Four words up to the first full stop, two up to the exclamation mark and four in the second
    // line. The words are split even though no font is named; just their pictures are absent.
    EXPECT_EQ(poem_table[1].words.size(), 10u);
    EXPECT_EQ(poem_table[1].words[0].picture.pixels, nullptr) << "no font, no picture";

    const PoemItem& blank = poem_table[2];  // a blank line is a poem of its own
    EXPECT_EQ(blank.hotkey, 0);
    EXPECT_TRUE(blank.path.empty());
    EXPECT_EQ(blank.loaded, 0);
    // A text size of -1 marks an entry without a file to read, distinct from a file that was read
    // and held no words.
    EXPECT_EQ(blank.text_size, -1);

    EXPECT_EQ(poem_table[3].hotkey, 'C');  // two blanks end the line: no file
    EXPECT_TRUE(poem_table[3].path.empty());
    EXPECT_EQ(poem_table[3].loaded, 0);

    const PoemItem& d = poem_table[4];
    EXPECT_FLOAT_EQ(d.spacing, 1.25f);
    EXPECT_FLOAT_EQ(d.shift, 2.0f);
    EXPECT_EQ(d.unicode, 1);
    EXPECT_EQ(d.text_size, 16);
    EXPECT_EQ(d.words.size(), 2u) << "the unicode form drops the full stop's unit";
    EXPECT_EQ(d.words[1].sentence_end, 0);

    EXPECT_EQ(poem_table[5].name, "gone");
    EXPECT_EQ(poem_table[5].loaded, 0);
    EXPECT_TRUE(log_has("Poemviz: error load poemviz\\missing.txt"));
    // Three ways out of the folder are tried: a parent step, a subfolder and a drive letter. The
    // refused line still keeps its place in the table, so the entries after it do not move.
    for (int i : {6, 7, 8}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(poem_table[i].loaded, 0);
        EXPECT_TRUE(poem_table[i].path.empty()) << "a name leaving poemviz\\ is refused";
    }
    EXPECT_TRUE(log_has("Poemviz: poem name refused"));
    EXPECT_TRUE(poem_table[9].font.empty());
    EXPECT_TRUE(log_has("Poemviz: font name refused"));
}

TEST_F(PoemvizTest, MissingListFailsTheLoadAndTheTableStopsAt128) {
    pack.reset();
    // The pack has a file in the folder but no list, so it is the missing list itself that fails
    // the load; the scratch pictures are then not made.
    pack = std::make_unique<PackFolder>(std::vector<DatapackInput>{{"poemviz\\other.txt", bytes("x"), false}});
    ModuleCall c;
    poemviz_source(MSG_LOAD, &c);
    EXPECT_EQ(c.load_failed, 1);
    EXPECT_TRUE(log_has("Poemviz: error load dat\\poemviz\\list.txt"));
    EXPECT_EQ(poem_scratch[0].pixels, nullptr);

    // 130 lines are offered and entries 0 to 127 are kept, so the last two names are dropped. None
    // of the files exists, which shows that the limit counts entries and not loaded poems. The
    // later "load" line meets the full table and adds nothing.
    std::string list;
    for (int i = 0; i < 130; ++i) list += "x missing" + std::to_string(i) + ".txt\n";
    files(list);
    EXPECT_EQ(poem_count.load(), 128);
    EXPECT_EQ(poem_table[127].path, "poemviz\\missing127.txt");
    PoemvizState s = fresh();
    parse(s, "load,a hi.txt");
    EXPECT_EQ(poem_count.load(), 128);
}

TEST_F(PoemvizTest, WordSplitting) {
    auto split = [](const std::u16string& text) {
        return poemviz_split_words(reinterpret_cast<const uint16_t*>(text.data()), text.size());
    };
    const std::vector<PoemWord> hi = split(u"Hi, you.");
    ASSERT_EQ(hi.size(), 2u);
    // The stored text ends with a zero unit that byte_length leaves out: "Hi" is 2 units, so 4
    // bytes, while the vector holds 3 units.
    EXPECT_EQ(hi[0].text, (std::vector<uint16_t>{'H', 'i', 0}));
    EXPECT_EQ(hi[0].byte_length, 4);
    EXPECT_EQ(hi[0].sentence_end, 0);
    EXPECT_EQ(hi[1].text, (std::vector<uint16_t>{'y', 'o', 'u', 0}));
    EXPECT_EQ(hi[1].sentence_end, 1);

    // Blanks and marks before the first word make no empty words and end no sentence. The line
    // break separates "one" from "two" without ending a sentence, and "two" has nothing after it,
    // so the splitter must also store a word when the text runs out.
    const std::vector<PoemWord> tail = split(u"  ?!one\r\ntwo");
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1].text, (std::vector<uint16_t>{'t', 'w', 'o', 0})) << "the last word keeps its last character";
    EXPECT_EQ(tail[1].sentence_end, 0);
    EXPECT_EQ(tail[0].sentence_end, 0);
    const std::vector<PoemWord> marks = split(u"a! b? c.");
    for (const PoemWord& w : marks) EXPECT_EQ(w.sentence_end, 1);
    EXPECT_TRUE(split(u"").empty());

    // Of the 1500 characters 1024 are kept and the other 476 are thrown away; they do not become a
    // second word, so "y" is still word 1.
    const std::u16string long_word(1500, u'x');
    const std::vector<PoemWord> cut = split(long_word + u" y");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].byte_length, 2 * POEM_WORD_UNITS);
    EXPECT_TRUE(log_has("Poemviz: a word longer than 1024 characters is cut"));
}

TEST_F(PoemvizTest, TextFileEdges) {
    // mark.txt has no text after its mark. mark4.txt has one character, which the unicode form
    // drops as the last unit, so it too gives no words. Both still count as loaded: an empty text
    // is not an error.
    files("a mark.txt\nb mark4.txt unicode\nc odd.txt\nd big.txt\n",
          {{"poemviz\\mark.txt", {0xFF, 0xFE}, false},
           {"poemviz\\mark4.txt", {0xFF, 0xFE, 'a', 0}, false},
           {"poemviz\\odd.txt", utf16("ab", {'c'}), false},
           {"poemviz\\big.txt", utf16(std::string(1100, 'q')), false}});
    ASSERT_EQ(poem_count.load(), 4);
    EXPECT_EQ(poem_table[0].loaded, 1);
    EXPECT_TRUE(poem_table[0].words.empty());
    EXPECT_EQ(poem_table[1].loaded, 1);
    EXPECT_TRUE(poem_table[1].words.empty());
    ASSERT_EQ(poem_table[2].words.size(), 1u);
    EXPECT_EQ(poem_table[2].words[0].byte_length, 4) << "an odd last byte is no character";
    ASSERT_EQ(poem_table[3].words.size(), 1u);
    EXPECT_EQ(poem_table[3].words[0].byte_length, 2048);
    // Start positions: a random walk of steps -64..63 per axis, inside the cube.
    for (const PoemWord& w : poem_table[3].words) EXPECT_LE(std::fabs(w.model_x), 64.0f);
}

TEST_F(PoemvizTest, SaveParseSaveAndLineRules) {
    files("a hi.txt name=hi font=default.ttf size=30\nb poem.txt name=poem\n");
    PoemvizState s = fresh();
    EXPECT_EQ(s.mid_x, WIDTH / 2);
    EXPECT_EQ(s.mid_y, HEIGHT / 2);
    const std::vector<std::string> none = save_lines(poemviz_source, &s);
    // The saved lines are 4 head lines with the banner first, 64 parameters at 4 to 67, 4 colours
    // at 68 to 71 and "show" at 72. The index checks below rely on this order.
    ASSERT_EQ(none.size(), 4u + 64 + 4 + 1);
    EXPECT_EQ(none[0], "banner,") << "no poem shown: an empty name";
    EXPECT_EQ(none.back(), "show");
    EXPECT_EQ(none[4], "alfa_max,255");
    EXPECT_EQ(none[4 + 63], "param2,8");
    EXPECT_EQ(none[68], "col1,255,255,255");

    // The name is matched without regard to case, since the list stored it in lower case. Choosing
    // a poem also sets x to -1, so a saved x has to be read after the banner line.
    parse(s, "banner,POEM");
    EXPECT_EQ(s.poem, 1);
    EXPECT_EQ(s.x, -1);
    parse(s, "banner,nothing");
    EXPECT_EQ(s.poem, 1) << "an unknown name changes nothing";
    // Each pair is a line as typed and as saved. time_show is held to 9999999, while alfa_max
    // keeps 300 though it exceeds 255. Key names may be in capitals and blanks around colour
    // numbers are dropped. The 0 in pos_xs and the -1 in param1 are stored unchanged, so the
    // drawing and layout code has to cope with them.
    const std::pair<const char*, const char*> lines[] = {
        {"time_show,20000000", "time_show,9999999"}, {"alfa_max,300", "alfa_max,300"},
        {"x,17", "x,17"},                            {"y,-4", "y,-4"},
        {"col2, 10, 20 ,30", "col2,10,20,30"},       {"line,257", "line,1"},
        {"ROT_XADD,-10000", "rot_xadd,-10000"},      {"grad_type,2", "grad_type,2"},
        {"pos_xs,0", "pos_xs,0"},                    {"param1,-1", "param1,-1"},
    };
    for (const auto& [in, out] : lines) parse(s, in);
    const std::vector<std::string> saved = save_lines(poemviz_source, &s);
    EXPECT_EQ(saved[0], "banner,poem");
    for (const auto& [in, out] : lines) {
        SCOPED_TRACE(in);
        EXPECT_NE(std::find(saved.begin(), saved.end(), std::string(out)), saved.end());
    }
    // The closing "show" line stamps show_time with the current show time, so the clock is moved
    // off 0 first to make the stamp visible.
    time_now.store(4321);
    PoemvizState back = fresh();
    for (const std::string& l : saved) parse(back, l);
    EXPECT_EQ(save_lines(poemviz_source, &back), saved);
    EXPECT_EQ(back.x, 17) << "the x line after banner restores it";
    EXPECT_EQ(back.show_flag, 1);
    EXPECT_EQ(back.show_time, 4321);

    parse(back, "banner,");
    EXPECT_EQ(back.poem, -1) << "an empty name reads back as no poem";
    // A "load" line uses the syntax of a list line and appends to the table while the program
    // runs; with two poems listed, the new one is entry 2.
    parse(back, "load,c hi.txt name=third");
    ASSERT_EQ(poem_count.load(), 3);
    EXPECT_EQ(poem_table[2].name, "third");
    parse(back, "load,d ../../x.txt");
    EXPECT_EQ(poem_table[3].loaded, 0);
}

TEST_F(PoemvizTest, KeysAndMouse) {
    // All three entries share the hotkey A and entry 0 has no file, so the hotkey has one poem to
    // pass over and two that it could show.
    files("a missing.txt\na hi.txt name=one\na poem.txt name=two\n");
    PoemvizState s = fresh();
    press(s, 'Q');
    EXPECT_EQ(s.poem, 2) << "Q from none goes to the last poem";
    press(s, 'W');
    EXPECT_EQ(s.poem, -1);
    // From none, three presses go through 0, 1 and 2. Entry 0 failed to load but is still stepped
    // on: W counts entries, while Ctrl+hotkey looks for a loaded one.
    for (int i = 0; i < 3; ++i) press(s, 'W');
    EXPECT_EQ(s.poem, 2);
    press(s, 'W');
    EXPECT_EQ(s.poem, -1) << "W reaching the count gives none";
    press(s, 'A', true);
    EXPECT_EQ(s.poem, 1) << "Ctrl+hotkey skips a poem that failed to load";
    EXPECT_EQ(s.show_flag, 1);
    press(s, 'Z', true);
    EXPECT_EQ(s.poem, 1);
    // The number keys count from 1 and the layouts from 0, so key 3 gives layout 2.
    press(s, '3');
    EXPECT_EQ(s.layout, 2);
    InputEvent m{};
    m.event_type = INPUT_MOUSE;
    m.pointer_x = 11, m.pointer_y = 7;
    call(poemviz_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &m);
    EXPECT_EQ(s.mid_x, WIDTH / 2) << "no button, no move";
    m.button0 = 1;
    call(poemviz_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &m);
    EXPECT_EQ(s.mid_x, 11);
    EXPECT_EQ(s.mid_y, 7);
}

TEST_F(PoemvizTest, ProjectionSizeOpacityAndLineEnds) {
    files("a hi.txt name=hi font=default.ttf size=30\n");
    PoemvizState s = fresh();
    s.poem = 0;
    PoemItem& p = poem_table[0];
    // Word 0 lies on the view axis and word 1 is 100 right and 50 up at the same depth. At depth
    // 512 the default pose and scale map one model unit to one pixel, so the expected positions
    // can be compared exactly.
    p.words[0].model_x = 0, p.words[0].model_y = 0, p.words[0].model_z = 512;
    p.words[1].model_x = 100, p.words[1].model_y = 50, p.words[1].model_z = 512;
    poemviz_pose(s, 1234);
    poemviz_project(s, p, 2, 1234);
    // Each word holds one projected point per slot. The test projects for slot 2, so the results
    // are in view[2].
    EXPECT_EQ(p.words[0].view[2].screen_x, float(s.mid_x));
    EXPECT_EQ(p.words[0].view[2].screen_y, float(s.mid_y));
    EXPECT_EQ(p.words[1].view[2].screen_x, float(s.mid_x + 100));
    EXPECT_EQ(p.words[1].view[2].screen_y, float(s.mid_y - 50)) << "screen y grows downward";
    EXPECT_FLOAT_EQ(s.depth_min, 512.0f);

    // Defaults with global_z: window 0..1024, span 1025, font_scale 64.
    EXPECT_FLOAT_EQ(poemviz_size_factor(s, 0.0f, 512.5f, 0, 0), 0.75f);
    // If the factor falls evenly from 0.75, depth 1024 of a span of 1025 leaves 0.5/1025, about
    // 0.0005, above 0.25; the tolerance allows for that.
    EXPECT_NEAR(poemviz_size_factor(s, 1024.0f, 512.5f, 0, 0), 0.25f, 0.001f);
    EXPECT_EQ(poemviz_alpha(s, 0.0f, 1025.0f, 0, 0), 255);
    // The far end of the window still gives 1 and not 0. With alfa_inv the value is taken from
    // 255, so the same depth gives 255 - 1 = 254.
    EXPECT_EQ(poemviz_alpha(s, 1024.0f, 1025.0f, 0, 0), 1);
    s.alfa_inv = 1;
    EXPECT_EQ(poemviz_alpha(s, 1024.0f, 1025.0f, 0, 0), 254);
    s.font_scale = 0;
    // With font_scale 0 depth no longer adds to the size, and even the nearest word keeps the base
    // factor of 0.25.
    EXPECT_FLOAT_EQ(poemviz_size_factor(s, 0.0f, 512.5f, 0, 0), 0.25f);

    int32_t e[4];
    // The drawn piece is the size of the fifth argument over 128, as a share of the distance. 64
    // gives half of (100, 200), centred between the points; -128 gives the whole distance,
    // starting at the second point.
    poemviz_line_ends(0, 0, 100, 200, 64, e);
    EXPECT_EQ(std::vector<int32_t>(e, e + 4), (std::vector<int32_t>{25, 50, 75, 150})) << "a quarter to three quarters";
    poemviz_line_ends(0, 0, 100, 200, -128, e);
    EXPECT_EQ(std::vector<int32_t>(e, e + 4), (std::vector<int32_t>{100, 200, 200, 400})) << "from C on by D";
}

TEST_F(PoemvizTest, DriftLayoutsAndUnsafeValues) {
    files("a poem.txt name=p font=default.ttf size=20\n");
    PoemvizState s = fresh();
    s.poem = 0;
    PoemItem& p = poem_table[0];
    // The word starts on the cube's edge. A shift_x of 1024 moves it by 1 in this tick, to 513,
    // which is past the edge, so it comes back 1024 lower at -511.
    p.words[0].model_x = 512;
    s.shift_x = 1024;
    call(poemviz_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
    EXPECT_FLOAT_EQ(p.words[0].model_x, -511.0f);

    // Layout 2 with param1 0: along y by param2 until a sentence ends.
    s.param1 = 0, s.param2 = 8;
    poemviz_apply_layout(s, 2);
    // Words 0 to 2 all belong to the first sentence, "The lamps go out.", so y climbs from -512 by
    // 8 a word while z still has its starting value.
    EXPECT_EQ(p.words[0].model_y, -512.0f);
    EXPECT_EQ(p.words[1].model_y, -504.0f);
    EXPECT_EQ(p.words[2].model_z, -512.0f);
    // Layout 3 puts every word far out in x.
    poemviz_apply_layout(s, 3);
    for (const PoemWord& w : p.words) EXPECT_LE(w.model_x, -1024.0f);
    // Layout 0 with param1 0: each axis moves by -1 or 0 per word.
    s.param1 = 0;
    poemviz_apply_layout(s, 0);
    EXPECT_LE(std::fabs(p.words[1].model_y - p.words[0].model_y), 1.0f);
    // Below 0 the step range holds one value; no division by zero.
    s.param1 = -1;
    poemviz_apply_layout(s, 0);
    // The one step left is 0, so neighbouring words get the same x.
    EXPECT_EQ(p.words[1].model_x, p.words[0].model_x);
    // This call has no expected positions; the smallest integer just has to pass through the range
    // arithmetic and return.
    s.param1 = INT32_MIN;
    poemviz_apply_layout(s, 0);

    // Periods of 0 act as 1; a grad_type past 2 as 0.
    s = fresh();
    s.poem = 0;
    poemviz_apply_layout(s, 1);
    time_now.store(777);
    // The red of col2 is moved away from col1's white so that the gradient has two different ends
    // and a change of grad_type could show in the frame.
    s.col_grad = 1;
    s.col2[0] = 0;
    const std::vector<uint32_t> ones = render(s);
    // The copy is drawn at the same show time and from the same shared word positions, so the
    // periods are all that differs between the two frames.
    PoemvizState z = s;
    z.pos_xs = z.pos_ys = z.pos_zs = z.rot_xs = z.rot_ys = z.rot_zs = 0;
    EXPECT_EQ(render(z), ones);
    z.grad_type = 9;
    EXPECT_EQ(render(z), ones);
    // Huge values stay defined.
    z.scale = INT32_MAX, z.mid_x = INT32_MAX, z.alfa_amp = INT32_MAX, z.line = 1, z.circ = 1, z.line_scale = INT32_MIN;
    z.alfa_max = INT32_MIN, z.font_scale_fmul = INT32_MAX, z.shift_x = INT32_MAX;
    render(z);
    call(poemviz_source, MSG_TICK, 0, &z, nullptr, nullptr, 255);
}

TEST_F(PoemvizTest, FramesBlackWithoutWordsAndKeptApartPerSlot) {
    files("a poem.txt name=p font=default.ttf size=20\nb mark.txt\n", {{"poemviz\\mark.txt", {0xFF, 0xFE}, false}});
    PoemvizState s = fresh();
    EXPECT_TRUE(black(render(s))) << "no poem: a black frame";
    s.poem = 1;
    EXPECT_TRUE(black(render(s))) << "a poem without words";
    s.poem = 0;
    // The window is put far behind the cube of words. Lines and circles are switched on so that
    // the black frame also proves that they are left out along with their words.
    s.hor_s = 3000, s.hor_e = 4000, s.line = 1, s.circ = 1;
    EXPECT_TRUE(black(render(s))) << "every word outside the depth window";
    s = fresh();
    s.poem = 0;
    s.line = 1, s.circ = 1;
    PoemWord& first = poem_table[0].words[0];
    // Start positions are random, so one word is put on the axis in the middle of the depth
    // window; the frame is then sure to show something.
    first.model_x = first.model_y = 0, first.model_z = 512;
    EXPECT_FALSE(black(render(s, 0)));
    // Slot 1 draws the same poem about another centre; slot 0's points stay its own.
    PoemvizState other = s;
    other.mid_x += 5;
    // x0 is read after slot 0 has drawn and before slot 1 does. Both slots use the same word, so
    // only the separate view entries keep slot 1's centre, 5 pixels further right, out of slot 0's
    // point.
    const float x0 = poem_table[0].words[0].view[0].screen_x;
    render(other, 1);
    EXPECT_EQ(poem_table[0].words[0].view[0].screen_x, x0);
    EXPECT_EQ(poem_table[0].words[0].view[1].screen_x, x0 + 5);
    EXPECT_TRUE(black(render(s, 4))) << "no scratch picture past slot 3";
}

TEST_F(PoemvizTest, GoldenFramesPerLayout) {
    // The frame size is set before anything is loaded or drawn: the hashes cover the whole frame,
    // so they hold for 160 by 120 alone.
    reset(160, 120);
    files("a poem.txt name=p font=default.ttf size=24\n");
    PoemvizState s = fresh();
    s.poem = 0;
    s.line = 1, s.circ = 1, s.col_grad = 1;
    s.col2[0] = 40, s.col2[1] = 200, s.col2[2] = 90;
    s.rot_yadd = 8000;
    s.pos_z = 7000, s.hor_e = 1300, s.scale = 120;
    time_now.store(2500);
    // The hashes stand for exact pixels, so a change in the font, the projection, the colours or
    // the order of random draws changes them. The state and the show time above are fixed for the
    // same reason.
    const uint64_t golden[4] = {17401018438470202007ull, 13450661752585092119ull, 10688140468640342629ull,
                               13886244932438429893ull};
    uint64_t seen[4];
    for (int k = 0; k < 4; ++k) {
        // The generator is seeded again for each layout, so a random walk does not depend on how
        // many numbers the loading or an earlier layout used.
        crt_srand(99);
        poemviz_apply_layout(s, k);
        call(poemviz_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);  // layout 3 comes back into the cube
        const std::vector<uint32_t> f = render(s);
        EXPECT_FALSE(black(f)) << "layout " << k;
        seen[k] = frame_hash(f);
        EXPECT_EQ(seen[k], golden[k]) << "layout " << k;
    }
    // Compares the layouts with each other as well, so hashes renewed from frames where the layout
    // had no effect would still fail.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}
}  // namespace

namespace {
// The three channels differ for each k, so a swapped channel or a wrong colour number shows: k = 4
// gives 4, 40, 80.
void shared_test_colour(int k, uint8_t rgb[3]) { rgb[0] = uint8_t(k), rgb[1] = uint8_t(10 * k), rgb[2] = uint8_t(20 * k); }

TEST_F(PoemvizTest, PagesAndTheirButtons) {
    files("a hi.txt name=one font=default.ttf size=20\nb poem.txt name=two\n");
    ModuleCall defaults;
    // The source is called directly here, so the test works on the module's global poemviz_state,
    // which the title text and the button callbacks use too.
    poemviz_source(MSG_DEFAULTS, &defaults);
    poemviz_state.poem = 1;
    // Names are filled up with blanks to one width, so the title has the same length with a poem
    // as with "no text".
    EXPECT_STREQ(poemviz_title_text(), "~181~two                 ");
    poemviz_state.poem = -1;
    EXPECT_STREQ(poemviz_title_text(), "~181~no text             ");
    ModuleCall c;
    poemviz_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &poemviz_pages[0]);
    ASSERT_EQ(c.gui_page2, &poemviz_pages[1]);
    GuiButtonDesc* col = nullptr;
    GuiButtonRowDesc* layouts = nullptr;
    // Both pages must carry the same set of controls. The walk overwrites `col` and `layouts`
    // whenever it meets a match, so after the loop they point to the last ones found.
    for (GuiWindow& page : poemviz_pages) {
        EXPECT_STREQ(page.title, "POEMVIZ");
        EXPECT_TRUE(page.bound);
        ASSERT_NE(page.widgets, nullptr);
        EXPECT_EQ(page.widgets->type, GUI_WIDGET_CANVAS);
        int faders = 0, toggles = 0, buttons = 0;
        for (GuiWidget* w = page.widgets; w; w = w->next) {
            faders += w->type == GUI_WIDGET_FADER;
            toggles += w->type == GUI_WIDGET_TOGGLE;
            buttons += w->type == GUI_WIDGET_BUTTON;
            if (w->type == GUI_WIDGET_INT) {
                EXPECT_EQ(static_cast<GuiIntDesc*>(w->descriptor)->max, 1);
                EXPECT_EQ(w->x, 22);
                EXPECT_EQ(w->y, 9);
            }
            if (w->type == GUI_WIDGET_TOGGLE && w->x == 1 && w->y == 21) {
                EXPECT_STREQ(static_cast<GuiToggleDesc*>(w->descriptor)->on_text, "line~166~#05#~160~~161~");
            }
            // The button is found by its column, so moving it on the page means changing this
            // number too.
            if (w->type == GUI_WIDGET_BUTTON && w->x == 43) col = static_cast<GuiButtonDesc*>(w->descriptor);
            if (w->type == GUI_WIDGET_BUTTON_ROW) layouts = static_cast<GuiButtonRowDesc*>(w->descriptor);
        }
        EXPECT_EQ(faders, 51);
        EXPECT_EQ(toggles, 10);
        EXPECT_EQ(buttons, 5);
    }
    ASSERT_NE(col, nullptr);
    ASSERT_NE(layouts, nullptr);
    // "col" takes the first four shared colours through the hook; white until the tools set it.
    col->callback();
    EXPECT_EQ(poemviz_state.col4[0], 255);
    // The hook is a global shared with the rest of the program; the old one is kept and put back
    // straight after the call, so later tests do not get the test colours.
    auto* before = poemviz_shared_colour;
    poemviz_shared_colour = shared_test_colour;
    col->callback();
    poemviz_shared_colour = before;
    // The colours are asked for by numbers that start at 1: col1 gets k = 1 and col4 gets k = 4.
    EXPECT_EQ(std::vector<uint8_t>(poemviz_state.col1, poemviz_state.col1 + 3), (std::vector<uint8_t>{1, 10, 20}));
    EXPECT_EQ(std::vector<uint8_t>(poemviz_state.col4, poemviz_state.col4 + 3), (std::vector<uint8_t>{4, 40, 80}));
    layouts->callback(3);
    EXPECT_EQ(poemviz_state.layout, 3);
    // The pages are globals that outlive the test, so their widgets are cleared here and the next
    // user starts from empty pages.
    for (GuiWindow& page : poemviz_pages) page_reset(page);
}
}  // namespace
