// The Flash movie source through its handler (no registry row names it): the movie list, the
// movie addresses, a load without a player, and with the fake player its keys, tick and render.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "data/flash_host.h"
#include "data/picture.h"
#include "sources/page_builder.h"
#include "sources/video/swfplay.h"
#include "tests/data/flash_fake_player.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Drives the movie source through its message handler with a fake player in place of the real one.
// Each test feeds a movie list through a pack, then sends load, key, tick and render messages and
// checks both the state it holds and the calls the fake wrote down. The state block belongs to the
// test, while the movie table, the panel and the fake's records are globals that outlast a
// message. A list has to be in the pack before the load or list read that uses it.
class SwfplayTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        working_dir = "/show";
        fake_flash_install();
    }
    void TearDown() override {
        // The host shuts down while the fake is still installed; only then is the player set back
        // to none.
        flash_shutdown();
        flash_player_install(nullptr);
        PictureSourceTest::TearDown();
    }
    // The handler writes its defaults into a global, and the test gets a copy, so keys pressed on
    // it leave the defaults alone.
    SwfplayState fresh() {
        call(swfplay_source, MSG_DEFAULTS, 0, nullptr);
        return swfplay_defaults;
    }
    // Calls the handler directly because the result comes back in the call block: 0 when the load
    // worked, 1 when it failed.
    int load() {
        ModuleCall c{};
        swfplay_source(MSG_LOAD, &c);
        return c.load_failed;
    }
    // Sends one key-down event. The left and right Ctrl flags travel separately beside the
    // combined one, so a test can tell which side the handler obeys.
    void press(SwfplayState& s, uint8_t k, bool lctrl = false, bool rctrl = false, int slot = 0) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = k;
        e.lctrl = lctrl, e.rctrl = rctrl, e.ctrl = lctrl || rctrl;
        call(swfplay_source, MSG_INPUT, slot, &s, nullptr, nullptr, 0, &e);
    }
    void list(const std::string& text) { open_pack({{"swfplay\\list.txt", text_bytes(text)}}); }
    // The fake logs every slot into one list as "slot:call". Matching the number with its colon
    // keeps slot 1 from also taking entries of a slot such as 12, and the prefix is cut off, so
    // "2:unload" comes back as "unload" for slot 2.
    static std::vector<std::string> calls_of(int slot) {
        std::vector<std::string> out;
        const std::string prefix = std::to_string(slot) + ":";
        for (const std::string& c : fake_flash.calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c.substr(prefix.size()));
        return out;
    }
};

// Parses single lines only: the file name stays as written, with no address built yet. Keys come
// out in upper case, and a colour that can't be read gives 0 without losing the row.
TEST_F(SwfplayTest, ListRecords) {
    struct Case {
        const char* line;
        uint8_t bank;
        char key;
        const char* file;
        uint32_t bgcolor;
    } cases[] = {
        {"1 q intro.swf bgcolor=000000", 1, 'Q', "intro.swf", 0},
        {"12 a big.swf", 9, 'A', "big.swf", 0},  // bank clamped to 9
        {"3 w \"night sky.swf\" bgcolor=1a2B3c", 3, 'W', "night sky.swf", 0x1A2B3C},
        {"2 e e.swf bgcolor=", 2, 'E', "e.swf", 0},            // no digits
        {"2 e e.swf bgcolor=123456789", 2, 'E', "e.swf", 0},   // more than eight
        {"2 e e.swf bgcolor=FFFFFFFF", 2, 'E', "e.swf", 0xFFFFFFFFu},
        {"2 e e.swf color=ff", 2, 'E', "e.swf", 0},            // not the bgcolor field
        {"", 0, 0, "", 0},                                     // an empty line's row
        {"4", 4, 0, "", 0},
    };
    for (const Case& c : cases) {
        const SwfMovie m = swfplay_parse_record(c.line);
        EXPECT_EQ(m.bank, c.bank) << c.line;
        EXPECT_EQ(m.key, c.key) << c.line;
        EXPECT_EQ(m.file, c.file) << c.line;
        EXPECT_EQ(m.bgcolor, c.bgcolor) << c.line;
    }
}

TEST_F(SwfplayTest, ListFileRowsAndAddresses) {
    // Seven rows result: the empty line counts, the final line break adds none. Names come out in
    // lower case with forward slashes.
    list("1 q intro.swf bgcolor=ff0000\n\n1 w \"Night Sky.swf\"\n0 r loops\\tunnel.swf\n"
         "1 h http://example.invalid/remote.swf\n1 u ../../etc/secret.swf\n1 y /abs.swf\n");
    swfplay_read_list();
    ASSERT_EQ(swfplay_movie_count, 7);
    EXPECT_EQ(swfplay_movies[0].file, "file:///show/dat/swfplay/intro.swf");
    EXPECT_EQ(swfplay_movies[0].bgcolor, 0xFF0000u);
    EXPECT_EQ(swfplay_movies[1].bank, 0);  // the empty line took a row, with no key
    EXPECT_EQ(swfplay_movies[1].key, 0);
    EXPECT_EQ(swfplay_movies[1].file, "");
    EXPECT_EQ(swfplay_movies[2].file, "file:///show/dat/swfplay/night sky.swf");
    EXPECT_EQ(swfplay_movies[3].file, "file:///show/dat/swfplay/loops/tunnel.swf");
    for (int i : {4, 5, 6}) EXPECT_EQ(swfplay_movies[i].file, "") << i;  // refused, row kept
    // A refused address clears only the file; the row's key stays, so later rows keep their index.
    EXPECT_EQ(swfplay_movies[4].key, 'H');
    EXPECT_TRUE(log_has("remote movie refused"));
    EXPECT_TRUE(log_has("outside dat/swfplay refused"));

    // The address field holds 259 characters: one more is refused.
    const std::string start = "/show";
    const size_t room = SWFPLAY_FILE_MAX - 1 - std::string("file:///show/dat/swfplay/").size();
    EXPECT_EQ(swfplay_movie_address(std::string(room, 'a'), start).size(), SWFPLAY_FILE_MAX - 1);
    EXPECT_EQ(swfplay_movie_address(std::string(room + 1, 'a'), start), "");
    EXPECT_TRUE(log_has("too long"));
    EXPECT_EQ(swfplay_movie_address("c:\\x.swf", start), "");
    EXPECT_EQ(swfplay_movie_address("a\\..\\..\\x.swf", start), "");
    // Two dots inside a name are allowed; only ".." as a whole path part is refused, with either
    // kind of slash.
    EXPECT_EQ(swfplay_movie_address("dots..swf", start), "file:///show/dat/swfplay/dots..swf");
}

// The list the pack ships: every row read, quoted and folder names kept, colours parsed.
TEST_F(SwfplayTest, TheShippedList) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/swfplay/list.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that can't be opened reads as empty text, so the test stops here with a clear cause.
    ASSERT_FALSE(text.empty());
    list(text);
    swfplay_read_list();
    ASSERT_EQ(swfplay_movie_count, 5);
    EXPECT_EQ(swfplay_movies[1].file, "file:///show/dat/swfplay/night sky.swf");
    EXPECT_EQ(swfplay_movies[1].bgcolor, 0x1A2B3Cu);
    EXPECT_EQ(swfplay_movies[2].file, "file:///show/dat/swfplay/loops/tunnel.swf");
    EXPECT_EQ(swfplay_movies[3].bank, 2);
    EXPECT_EQ(swfplay_movies[3].key, 'A');
    EXPECT_EQ(swfplay_movies[4].bgcolor, 0xFFFFFFu);
}

TEST_F(SwfplayTest, WithoutAPlayerTheLoadFails) {
    flash_player_install(nullptr);
    list("1 q intro.swf\n");
    // The count is global and may hold rows from an earlier test. Zeroed here, it shows below that
    // a failed load never read the list.
    swfplay_movie_count = 0;
    EXPECT_EQ(load(), 1);
    EXPECT_TRUE(log_has("! ERROR ! can't init flash replay plugin"));
    EXPECT_EQ(swfplay_movie_count, 0);
}

TEST_F(SwfplayTest, KeysLoadMoviesAndTheTickZoomsAndPans) {
    // Rows are numbered from 0 in list order, and the state's movie is that number: Q is row 0 in
    // bank 1 but row 1 in bank 0, and W is rows 2 and 3.
    list("1 q intro.swf bgcolor=102030\n0 q zero.swf\n1 w first.swf\n1 w second.swf\n");
    ASSERT_EQ(load(), 0);
    SwfplayState s = fresh();
    EXPECT_EQ(s.movie, -1);
    EXPECT_EQ(s.bank, 1);
    EXPECT_EQ(s.zoom, 200);
    press(s, 'Q', false, false, 2);
    EXPECT_EQ(s.movie, 0);
    EXPECT_EQ(s.zoom, 0);
    // The player gets a plain path, not the file address, and the colour in decimal: 0x102030 is
    // 16 * 65536 + 32 * 256 + 48 = 1056816.
    EXPECT_EQ(calls_of(2), (std::vector<std::string>{"load /show/dat/swfplay/intro.swf", "bg 1056816"}));
    // The next tick: zoom 100, and since the zoom changed a pan by trunc(-f) = -4 (f = 4).
    fake_flash.calls.clear();
    call(swfplay_source, MSG_TICK, 2, &s, nullptr, nullptr, 1);
    EXPECT_EQ(calls_of(2), (std::vector<std::string>{"mouse 0 0 0", "zoom 0", "zoom 100", "pan -4 -4"}));
    EXPECT_EQ(s.zoom_applied, 100);
    fake_flash.calls.clear();
    // The zoom now equals the one applied, so a second tick sends the mouse and no zoom or pan.
    call(swfplay_source, MSG_TICK, 2, &s, nullptr, nullptr, 1);
    EXPECT_EQ(calls_of(2), (std::vector<std::string>{"mouse 0 0 0"}));
    // Ctrl+Z then Ctrl+X: back where it was; right Ctrl alone is no command.
    press(s, 'Z', true, false, 2);
    EXPECT_EQ(s.zoom, 95);
    press(s, 'X', true, false, 2);
    press(s, 'X', false, true, 2);
    EXPECT_EQ(s.zoom, 100);
    // Commands reach the slot's player.
    fake_flash.calls.clear();
    // The expected "goto -1" counts from this frame. With left Ctrl held, Q is a command, so no
    // load may appear among the calls.
    fake_flash.players[2].frame = 0;
    for (uint8_t k : {'N', 'Q', 'P'}) press(s, k, true, false, 2);
    EXPECT_EQ(calls_of(2), (std::vector<std::string>{"goto -1", "stop", "pan 0 -16", "pan 16 0"}));
    // Two rows on one key: both load in turn, the last stays. Digits choose the bank.
    press(s, 'W', false, false, 2);
    EXPECT_EQ(s.movie, 3);
    press(s, '0', false, false, 2);
    EXPECT_EQ(s.bank, 0);
    press(s, 'Q', false, false, 2);
    EXPECT_EQ(s.movie, 1);
    // A movie the player refuses leaves the movie shown before.
    fake_flash.refuse_load = true;
    press(s, '1', false, false, 2);
    // Back in bank 1, Q means row 0. A movie still at 1 therefore proves the refusal, not a reload
    // of the same row.
    press(s, 'Q', false, false, 2);
    EXPECT_EQ(s.movie, 1);
    EXPECT_TRUE(log_has("SWFPLAY: can't load"));
}

TEST_F(SwfplayTest, RenderCopiesThePlayerUpsideDownAndMouseMovesRedraw) {
    list("1 q intro.swf\n");
    ASSERT_EQ(load(), 0);
    SwfplayState s = fresh();
    // Filled with a colour other than black, so the black seen below must have been written by the
    // render.
    std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0xABCDEFu);
    call(swfplay_source, MSG_RENDER, 1, &s, frame.data());
    EXPECT_EQ(frame[0], 0u);  // no movie: black
    press(s, 'Q', false, false, 1);
    call(swfplay_source, MSG_RENDER, 1, &s, frame.data());
    // Screen row y shows player row HEIGHT - 1 - y, which the fake marks with its number + 1.
    EXPECT_EQ(frame[0] & 255, uint32_t(HEIGHT));
    // The mark is read from the low byte, so the comparison for the top row can hold only while
    // HEIGHT is at most 255.
    EXPECT_EQ(frame[size_t(HEIGHT - 1) * WIDTH] & 255, 1u);
    call(swfplay_source, MSG_RENDER, 1, &s, frame.data());
    // Three renders, one draw: the first had no movie, and the third found nothing changed and
    // reused the picture.
    EXPECT_EQ(fake_flash.players[1].draws, 1);
    InputEvent e{};
    e.event_type = INPUT_MOUSE;
    e.pointer_x = 5, e.pointer_y = 6, e.button0 = 1;
    call(swfplay_source, MSG_INPUT, 1, &s, nullptr, nullptr, 0, &e);
    EXPECT_EQ(s.mouse_x, 5);
    EXPECT_EQ(s.mouse_buttons, 1);
    call(swfplay_source, MSG_RENDER, 1, &s, frame.data());
    // The mouse event alone made the picture stale, so this render draws once more.
    EXPECT_EQ(fake_flash.players[1].draws, 2);
    // Closing the slot empties its player.
    fake_flash.calls.clear();
    call(swfplay_source, MSG_CLOSE, 1, &s);
    EXPECT_EQ(calls_of(1), (std::vector<std::string>{"unload"}));
}

TEST_F(SwfplayTest, PanelWidgets) {
    ModuleCall c{};
    swfplay_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &swfplay_panel);
    // Widgets are compared in list order, so adding or moving one in the panel means changing this
    // list too.
    std::vector<int> types;
    for (GuiWidget* w = swfplay_panel.widgets; w; w = w->next) types.push_back(w->type);
    EXPECT_EQ(types, (std::vector<int>{GUI_WIDGET_MSG_FN, GUI_WIDGET_CANVAS, GUI_WIDGET_PICTURE, GUI_WIDGET_TEXT,
                                       GUI_WIDGET_FADER, GUI_WIDGET_XY_PAD}));
    for (const Picture& p : swfplay_previews) {
        EXPECT_EQ(p.width, 80);
        EXPECT_EQ(p.height, 60);
    }
    // The page, picture widget included, is emptied before the preview pictures are freed. Both
    // are globals and would otherwise carry over into later tests.
    page_reset(swfplay_panel);
    for (Picture& p : swfplay_previews) free_picture(p);
}
}  // namespace
