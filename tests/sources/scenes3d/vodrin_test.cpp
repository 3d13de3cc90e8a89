// The vodrin scene: the first scene, the scene file both ways, the drawing, the procedure's
// lines, keys and mouse, and the blocked grid against a plain model of it.
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "platform/crt_rand.h"
#include "tests/sources/scenes3d/vodrin_fixture.h"
#include "tests/small_mount.h"

namespace {

// The first scene's tiles as the scene file lists them, from a plain scan of layer 0.
std::string first_scene_text(const VodrinState& s) {
    std::string text;
    char line[128];
    // Only entries 0 to 31 are written. Entry 32 can be set by a loaded file, but a saved scene
    // has no line for it.
    for (int i = 0; i < 32; ++i) {
        std::snprintf(line, sizeof line, "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i, s.palettes[0][i][0], s.palettes[0][i][1],
                      s.palettes[0][i][2], s.palettes[1][i][0], s.palettes[1][i][1], s.palettes[1][i][2],
                      s.palettes[2][i][0], s.palettes[2][i][1], s.palettes[2][i][2]);
        text += line;
    }
    text += "; ---------------- obj 1\r\no,1\r\n";
    // The save is compared byte for byte, so the order counts: rows outermost, x inside each row.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x)
            if (vodrin_grid.at(vodrin_index(x, y, 0)).object == 1) {
                std::snprintf(line, sizeof line, "i,%d,%d,0,27,20,1,0,0\r\n", x, y);
                text += line;
            }
    return text;
}

TEST_F(VodrinTest, FirstSceneIsFloorTilesFromItsSeed) {
    vodrin_scene_create();
    // The same draws, repeated here: two discarded, then a and b.
    crt_srand(4919);
    // Keyed by cell index, so two rounds that hit the same cell count once. That is why the scene
    // may hold fewer than 200 tiles.
    std::map<int32_t, int> expected;
    for (int i = 0; i < 200; ++i) {
        crt_rand();
        crt_rand();
        // Declarators in one declaration are evaluated left to right, so a takes the round's third
        // draw and b its fourth. As two arguments of a single call their order would be
        // unspecified.
        const int32_t a = crt_rand(), b = crt_rand();
        expected[vodrin_index(a % 256, b % 256, 0)] = 1;
    }
    const auto cells = occupied();
    // Equal sizes, together with the lookup of each occupied cell below, prove that the two sets
    // are the same. Either check alone would let a missing or an extra tile through.
    ASSERT_EQ(cells.size(), expected.size());
    EXPECT_LE(cells.size(), 200u);
    for (const auto& [index, object] : cells) {
        EXPECT_EQ(object, 1);
        EXPECT_TRUE(expected.count(index)) << index;
        const VodrinCell& c = vodrin_grid.at(index);
        EXPECT_EQ(c.size_x, 27.0f);
        EXPECT_EQ(c.size_y, 20.0f);
        EXPECT_EQ(c.size_z, 1.0f);
        EXPECT_EQ(c.colour, 0);
    }
}

TEST_F(VodrinTest, FirstSceneSavesExactlyAndLoadsBack) {
    vodrin_scene_create();
    VodrinState s = fresh();
    vodrin_grid.store(s.cursor_index, VodrinCell{});  // the empty brush preview saves nothing anyway
    const auto before = occupied();
    const std::string expected = first_scene_text(s);
    ASSERT_EQ(vodrin_save_scene(s), 1);
    EXPECT_EQ(read_dat("izosave.dat"), expected);
    ASSERT_EQ(vodrin_save_scene(s), 1);
    EXPECT_EQ(read_dat("izosave001.dat"), expected) << "a second save never replaces the first";
    EXPECT_TRUE(log_has("izosave001.dat"));

    write_dat("izoload.dat", expected);
    // The grid is emptied and given one foreign object, so equality after the load shows both that
    // the file's tiles came back and that the old content went.
    vodrin_grid.clear();
    put(3, 3, 3, 7);
    ASSERT_EQ(vodrin_load_scene(s), 1);
    EXPECT_EQ(occupied(), before);
    // The lists compared above hold just index and object, so an extent is checked separately.
    for (const auto& [index, object] : before) EXPECT_EQ(vodrin_grid.at(index).size_y, 20.0f);
}

TEST_F(VodrinTest, AFullOrReadOnlyDiskSavesNothingAndSaysWhy) {
    vodrin_scene_create();
    VodrinState s = fresh();
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        SmallMount dat((folder / "dat").string());
        // A skip returns from the whole test, not just from this round of the loop.
        if (!dat.ok) GTEST_SKIP() << dat.why;
        ASSERT_TRUE(full ? dat.fill() : dat.read_only());
        // Taken just before the save, so that the comparison covers the lines logged by this save
        // alone, and an additional message would fail it too.
        const size_t before = log_count();
        EXPECT_EQ(vodrin_save_scene(s), 0);
        const std::vector<std::string> lines = log_recent_text(log_count() - before);
        EXPECT_EQ(lines, std::vector<std::string>{std::string("vodrin: the scene could not be saved as izosave.dat: ") +
                                                  (full ? "No space left on device" : "Read-only file system")});
        for (const auto& entry : std::filesystem::directory_iterator(dat.path))
            EXPECT_EQ(entry.path().filename(), "filler");
    }
}

TEST_F(VodrinTest, ReaderCases) {
    // The cells are everything the grid may hold after reading, so an empty list also demands that
    // the earlier object is gone. In the second case the first item has no object line before it
    // and the next follows o,0, so both are dropped; the item after o,4 is the one that stays.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int32_t, int32_t>> cells;  // index, object
    } cases[] = {
        {"only colours", "c,0,1,2,3,4,5,6,7,8,9\r\nc,5,9,9,9,9,9,9,9,9,9\r\n", {}},
        {"items before any object", "i,1,1,1,1,1,1,0,0\r\no,0\r\ni,2,2,2,1,1,1,0,0\r\no,4\r\ni,3,3,3,1,1,1,0,0\r\n",
         {{vodrin_index(3, 3, 3), 4}}},
        {"later lines overwrite", "o,2\r\ni,9,9,9,1,1,1,0,0\r\no,3\r\ni,9,9,9,5,5,5,1,2\r\n", {{vodrin_index(9, 9, 9), 3}}},
        {"out of range refused", "c,33,1,1,1,1,1,1,1,1,1\r\nc,-1,1\r\no,1\r\ni,256,0,0,1,1,1,0,0\r\ni,-1,0,0,1,1,1,0,0\r\n"
                                 "i,0,0,300,1,1,1,0,0\r\nI,1,1,1\r\n\r\n; comment\r\n",
         {}},
        {"field text beyond any width", "o,1\r\ni,1,1,1," + std::string(4000, '9') + ",1,1,0,0\r\n",
         {{vodrin_index(1, 1, 1), 1}}},
    };
    for (const Case& c : cases) {
        VodrinState s = fresh();
        vodrin_grid.clear();
        put(0, 0, 0, 5);  // any earlier scene goes
        vodrin_read_scene_text(s, c.text.data(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(occupied(), c.cells) << c.name;
    }
    VodrinState s = fresh();
    // Selects the entry that the first colour line below replaces, so the load has to refresh the
    // pickers as well as the palettes.
    s.palette_index = 5;
    const std::string colours = "c,5,10,20,30,40,50,60,70,80,90\r\nc,32,1,2,3,4,5,6,7,8,9\r\nc,33,1,1,1,1,1,1,1,1,1\r\n"
                                "o,1\r\ni,1,1,1,2,3,4,6,7\r\n";
    vodrin_read_scene_text(s, colours.data(), static_cast<int32_t>(colours.size()));
    // The nine values fill the three palettes in turn: entry 5 gets 10,20,30 in palette 0,
    // 40,50,60 in palette 1 and 70,80,90 in palette 2.
    EXPECT_EQ(s.palettes[1][5][0], 40);
    EXPECT_EQ(s.palettes[2][5][2], 90);
    // The pickers hold the components in reverse order: the file's 10,20,30 puts 10 at position 2
    // and 30 at position 0.
    EXPECT_EQ(s.edit_colour[0][2], 10) << "the pickers show a loaded entry they edit";
    EXPECT_EQ(s.edit_colour[0][0], 30);
    EXPECT_EQ(s.palettes[0][32][1], 2) << "entry 32 may be named";
    EXPECT_EQ(s.palettes[0][0][0], 255) << "entries the file does not name keep their colours";
    EXPECT_TRUE(log_has("1 scene lines out of range"));
    const VodrinCell& c = vodrin_grid.at(vodrin_index(1, 1, 1));
    // After the position, an item line gives three extents, the colour and the id: 2,3,4,6,7 here.
    // It has no field for the shade, which therefore reads 0 below.
    EXPECT_EQ(c.size_z, 4.0f);
    EXPECT_EQ(c.colour, 6);
    EXPECT_EQ(c.id, 7);
    EXPECT_EQ(c.shade, 0);
}

TEST_F(VodrinTest, SaveTruncatesExtentsAndDropsShadesOnTheWayBack) {
    VodrinState s = fresh();
    vodrin_grid.clear();
    // Object 2 with extent 2.5, colour 3 and shade 9. Its saved line ends in 2,2,2,3,0: each
    // extent cut to 2, then the colour and an id of 0, with the shade left out.
    put(4, 5, 6, 2, 2.5f, 3, 9);
    put(1, 1, 1, 34);  // no object the editor makes: not saved
    ASSERT_EQ(vodrin_save_scene(s), 1);
    const std::string text = read_dat("izosave.dat");
    EXPECT_NE(text.find("; ---------------- obj 2\r\no,2\r\ni,4,5,6,2,2,2,3,0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("o,34"), std::string::npos);
    vodrin_read_scene_text(s, text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(vodrin_grid.at(vodrin_index(4, 5, 6)).shade, 0);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(4, 5, 6)).size_x, 2.0f);
}

TEST_F(VodrinTest, LoadWithoutAFileKeepsTheScene) {
    VodrinState s = fresh();
    put(7, 7, 7, 3);
    const auto before = occupied();
    // The file has to be opened before the grid is cleared; clearing first would lose the scene
    // whenever the file is absent.
    EXPECT_EQ(vodrin_load_scene(s), 0);
    EXPECT_EQ(occupied(), before);
    EXPECT_TRUE(log_has("izoload.dat could not be opened"));
}

TEST_F(VodrinTest, WalkFollowsTheDiagonals) {
    put(9, 11, 0, 2);
    put(10, 12, 5, 2);
    // Exactly one of a, b and dz is nonzero in each case. A want_index of -1 means that nothing is
    // found, and the step count is then left unchecked.
    struct Case {
        int32_t x, y, z, a, b, dz, limit;
        int32_t want_index, want_steps;
    } cases[] = {
        {10, 10, 0, 1, 0, 0, 0, vodrin_index(9, 11, 0), 1},    // down-right: an odd row takes x - 1
        {9, 10, 0, 0, 1, 0, 0, vodrin_index(9, 11, 0), 1},     // down-left: an odd row keeps x
        {10, 12, 0, 0, 0, 1, 9, vodrin_index(10, 12, 5), 5},   // straight up
        {10, 12, 0, 0, 0, 1, 4, -1, -1},                       // the limit ends the walk first
        {10, 12, 0, 0, 0, 1, -3, vodrin_index(10, 12, 5), 5},  // no limit below one
        {9, 11, 0, 0, 0, -1, 0, -1, -1},                       // leaves the grid below layer 0
        {10, 12, 5, 0, 0, 1, 0, -1, -1},                       // the start cell is never its own answer
    };
    for (const Case& c : cases) {
        // One variable serves both ways: it carries the limit into the walk and the number of
        // steps taken out of it.
        int32_t steps = c.limit;
        const int32_t got = vodrin_walk(2, c.x, c.y, c.z, c.a, c.b, c.dz, &steps);
        EXPECT_EQ(got, c.want_index) << c.x << "," << c.y << "," << c.z;
        if (c.want_steps >= 0) {
            EXPECT_EQ(steps, c.want_steps);
        }
    }
}

TEST_F(VodrinTest, DrawingPlacesRowsLayersAndShades) {
    reset(1280, 720);
    VodrinState s = fresh();
    vodrin_grid.clear();
    for (uint32_t p : render(s)) ASSERT_EQ(p, 0u) << "an empty grid is black";
    // Counts the pixels that are not black. Since an empty grid draws all black, a count of 0
    // means that the object was not drawn.
    const auto lit = [](const std::vector<uint32_t>& f) {
        size_t n = 0;
        for (uint32_t p : f) n += p != 0;
        return n;
    };
    // (0, 0, 0) anchors at (1272, -360); row 90 lies at Y = 0 and row 91 at Y = 4.
    for (int32_t y : {0, 90}) {
        vodrin_grid.clear();
        put(0, y, 0);
        EXPECT_EQ(lit(render(s)), 0u) << y;
    }
    vodrin_grid.clear();
    put(0, 91, 0);
    EXPECT_GT(lit(render(s)), 0u);
    // Layer 128 stays undrawn wherever the view goes.
    vodrin_grid.clear();
    put(100, 200, 128);
    for (int32_t view : {0, 4000, 40000}) {
        s.view_y = view;
        EXPECT_EQ(lit(render(s)), 0u) << view;
    }
    s.view_y = 0;
    // Shade 5 on layer 0 scales every byte by 0: black. Shade 11 lifts them to white.
    struct Case {
        int32_t shade;
        uint32_t centre;
    } cases[] = {{5, 0x000000u}, {11, 0xFFFFFFu}, {0, 0xFFFFFFu}, {13, 0xFFFFFFu}};
    for (const Case& c : cases) {
        vodrin_grid.clear();
        put(10, 200, 0, 1, 4, 0, c.shade);
        const std::vector<uint32_t> f = render(s);
        // Row 200 lies at Y = -360 + 200 * 4 = 440; x = 10 at 1272 - 10 * 13.856.
        const int32_t x = 1272 - 139 + 10, y = 440 - 12;
        // The sample is at x = 1272 - 139 + 10 = 1143 and y = 428, which is element 428 * 1280 +
        // 1143 = 548983. Changing the anchor or the spacing of cells moves the face away from it.
        EXPECT_EQ(f[size_t(y) * 1280 + x], c.centre) << c.shade;  // inside the right face
    }
    // Sizes no page sets (a scene file's extents reach 2^31) still draw, clipped.
    for (float size : {2147483647.0f, -2147483647.0f, 1.0e30f}) {
        vodrin_grid.clear();
        // As a float, 2147483647 rounds up to 2147483648, which no int32_t can hold, and 1.0e30 is
        // far beyond that. Converting such an extent before limiting it would be undefined
        // behaviour.
        put(10, 200, 0, 1, size);
        EXPECT_GT(lit(render(s)), 0u) << size;
    }
    // The palette entry of a cell outside the 33 entries draws entry 0.
    vodrin_grid.clear();
    // Colour 99 lies outside entries 0 to 32. The whole frame is kept and must equal the one drawn
    // with colour 0.
    put(10, 200, 0, 1, 4, 99);
    const std::vector<uint32_t> wild = render(s);
    vodrin_grid.clear();
    put(10, 200, 0, 1, 4, 0);
    EXPECT_EQ(render(s), wild);
}

TEST_F(VodrinTest, CursorMarkerOnlyOnADrawnCursorCell) {
    reset(1280, 720);
    VodrinState s = fresh();
    vodrin_grid.clear();
    put(10, 200, 0, 1, 4);
    // Drawn before the cursor is put on the object; the last check needs this frame to show that a
    // cursor on an empty cell changes no pixel.
    const std::vector<uint32_t> plain = render(s);
    s.cursor_index = vodrin_index(10, 200, 0);
    const std::vector<uint32_t> marked = render(s);
    size_t red = 0;
    for (uint32_t p : marked) red += p == 0xFF0000u;
    EXPECT_GT(red, 0u);
    s.cursor_index = vodrin_index(11, 200, 0);  // an empty cell: no marker
    EXPECT_EQ(render(s), plain);
}

TEST_F(VodrinTest, LinesKeysControllersAndMouse) {
    // Each line goes into a fresh state, so the levels it does not name must read 0. Values are
    // clamped, 300 to 255 and -5 to 0; the short and long names both work, in either case of
    // letters, while a bare "level" sets nothing.
    struct Case {
        const char* line;
        int32_t red, green, blue;
    } cases[] = {{"red,300", 255, 0, 0}, {"red_level,-5", 0, 0, 0}, {"GREEN,12", 0, 12, 0}, {"level,9", 0, 0, 0},
                 {"blue_level,77", 0, 0, 77}};
    for (const Case& c : cases) {
        VodrinState s = fresh();
        call(vodrin_source, MSG_PARSE, 0, &s, nullptr, c.line);
        EXPECT_EQ(s.red_level, c.red) << c.line;
        EXPECT_EQ(s.green_level, c.green) << c.line;
        EXPECT_EQ(s.blue_level, c.blue) << c.line;
    }
    VodrinState s = fresh();
    key(vodrin_source, 0, &s, 'T');
    key(vodrin_source, 0, &s, 'Z');
    key(vodrin_source, 0, &s, 'A', true);
    // The levels are read from vodrin_state, not from the s passed with the keys: these edits must
    // reach the shared state.
    EXPECT_EQ(vodrin_state.red_level, 255);
    EXPECT_EQ(vodrin_state.blue_level, 0);
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    // The row of midi_relative filled here matches the slot number given to the call below.
    e.midi_relative[2][1] = {40, 1};
    call(vodrin_source, MSG_INPUT, 2, &s, nullptr, nullptr, 0, &e);
    EXPECT_EQ(vodrin_state.green_level, 320) << "controllers are not clamped";
    VodrinState own = vodrin_state;
    EXPECT_EQ(save_lines(vodrin_source, &own), (std::vector<std::string>{"red_level,255", "green_level,320", "blue_level,0"}));
    InputEvent m{};
    m.event_type = INPUT_MOUSE;
    m.button0 = 1;
    m.pointer_x = 0;
    // The view follows the pointer's offset from the middle of the screen, times four. Half height
    // gives view_y 0; the left edge of a screen 1280 wide gives -640 * 4 = -2560, which is -2 *
    // screen_width.
    m.pointer_y = screen_height / 2;
    call(vodrin_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &m);
    EXPECT_EQ(s.view_x, -2 * screen_width);
    EXPECT_EQ(s.view_y, 0);
    m.button0 = 0;
    // A pointer at the middle would give view_x 0 if it were still followed, so the old value
    // proves that the move was ignored.
    m.pointer_x = screen_width / 2;
    call(vodrin_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &m);
    EXPECT_EQ(s.view_x, -2 * screen_width) << "the view moves only while the button is held";
}

TEST_F(VodrinTest, FailedBlockLeavesItsCellEmpty) {
    // Exactly two allocations fail: one for the direct write, one for the put after it. The put
    // near the end of this part is then the first to get memory.
    alloc_mem_fail_next(2);
    EXPECT_EQ(vodrin_grid.write(vodrin_index(1, 2, 3)), nullptr);
    put(200, 200, 200, 4);  // the second failure of the run logs nothing more
    // Reading a cell whose block was never allocated gives an empty cell, so callers need no check
    // of their own.
    EXPECT_EQ(vodrin_grid.at(vodrin_index(1, 2, 3)).object, 0);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(200, 200, 200)).object, 0);
    EXPECT_EQ(vodrin_grid.blocks_in_use(), 0);
    std::string log;
    for (const std::string& line : log_recent_text(4096)) log += line + "\n";
    const size_t first = log.find("no memory for a scene block");
    ASSERT_NE(first, std::string::npos);
    // Searching again from just past the first match proves that the message was logged once for
    // two failures.
    EXPECT_EQ(log.find("no memory for a scene block", first + 1), std::string::npos);
    put(1, 2, 3, 4);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(1, 2, 3)).object, 4) << "memory back: the cell is written";
    // A load into a grid whose blocks fail reads what it can and keeps going.
    VodrinState s = fresh();
    // The one failure falls on the block for 9,9,9, so that item is lost and not tried again,
    // while the next item is stored as usual.
    alloc_mem_fail_next(1);
    const std::string text = "o,2\r\ni,9,9,9,1,1,1,0,0\r\ni,100,100,100,1,1,1,0,0\r\n";
    vodrin_read_scene_text(s, text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(vodrin_grid.at(vodrin_index(9, 9, 9)).object, 0);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(100, 100, 100)).object, 2);
}

// The blocked grid answers as a plain map of cells for random writes, lookups and walks.
TEST_F(VodrinTest, BlockedGridAgreesWithAPlainModel) {
    // A fixed seed, and the standard fixes this generator's sequence, so a failure repeats with
    // the same cells and walks.
    std::mt19937 random(17);
    std::map<int32_t, VodrinCell> model;
    // Tests with count first because operator[] would insert an empty cell for each lookup, and
    // the later loops run over the model.
    const auto model_at = [&](int32_t i) { return model.count(i) ? model[i] : VodrinCell{}; };
    for (int round = 0; round < 3000; ++round) {
        // Clustered coordinates so that objects share blocks and rows.
        const int32_t x = int32_t(random() % 40) + 100, y = int32_t(random() % 40) + 30, z = int32_t(random() % 3) * 17;
        VodrinCell c{};
        // One write in four on average stores object 0, which empties a cell that an earlier round
        // may have filled.
        c.object = int32_t(random() % 4);
        c.size_x = float(random() % 5);
        // The round number makes each write distinct, so a cell that kept an older write is caught
        // even if object and size agree.
        c.id = round;
        const int32_t i = vodrin_index(x, y, z);
        vodrin_grid.store(i, c);
        model[i] = c;
    }
    for (const auto& [i, c] : model) ASSERT_EQ(std::memcmp(&vodrin_grid.at(i), &c, sizeof c), 0) << i;
    for (int32_t object = 1; object <= 3; ++object) {
        // The map iterates by rising index, so items[n] is the object's cell with the n-th
        // smallest index, counted from 0. That is the order vodrin_find_item has to follow.
        std::vector<int32_t> items;
        for (const auto& [i, c] : model)
            if (c.object == object) items.push_back(i);
        // The first, second, middle and last items, then one past the end, which must give -1.
        for (int32_t n : {0, 1, int32_t(items.size()) / 2, int32_t(items.size()) - 1, int32_t(items.size())})
            EXPECT_EQ(vodrin_find_item(object, n), n < int32_t(items.size()) ? items[n] : -1) << object << " " << n;
    }
    for (int walk = 0; walk < 200; ++walk) {
        // Starts reach 10 beyond the written cells on either side in x and y, and lie on layers 0
        // to 39, so walks begin inside, beside and between the objects.
        const int32_t x = int32_t(random() % 60) + 90, y = int32_t(random() % 60) + 20, z = int32_t(random() % 40);
        const int32_t dir = int32_t(random() % 3), sign = random() % 2 ? 1 : -1;
        const int32_t a = dir == 0 ? sign : 0, b = dir == 1 ? sign : 0, dz = dir == 2 ? sign : 0;
        int32_t px = x, py = y, pz = z, taken = 0, want = -1;
        for (;;) {
            if (a) {
                py += a;
                // Odd rows are shifted by half a cell, so x changes on every second step. From
                // (10, 10) a step of +1 enters odd row 11 and gives (9, 11); the next gives (9,
                // 12). Stepping back from (9, 11) enters even row 10 and restores x = 10.
                if (a > 0 && (py & 1)) --px;
                if (a < 0 && !(py & 1)) ++px;
            } else if (b) {
                py += b;
                // The other diagonal mirrors this: (9, 10) goes to (9, 11) with x kept, then to
                // (10, 12) on entering an even row.
                if (b > 0 && !(py & 1)) ++px;
                if (b < 0 && (py & 1)) --px;
            } else {
                pz += dz;
            }
            ++taken;
            // The bounds are tested before the lookup, because coordinates outside 0 to 255 name
            // no cell of the grid. Moving before testing also keeps the start cell from being its
            // own answer.
            if (px < 0 || px > 255 || py < 0 || py > 255 || pz < 0 || pz > 255) break;
            if (model_at(vodrin_index(px, py, pz)).object == 2) {
                want = vodrin_index(px, py, pz);
                break;
            }
        }
        // Zero means no limit, so the walk ends at an object or at the edge of the grid, like the
        // loop above.
        int32_t steps = 0;
        EXPECT_EQ(vodrin_walk(2, x, y, z, a, b, dz, &steps), want);
        if (want >= 0) {
            EXPECT_EQ(steps, taken);
        }
    }
    VodrinState s = fresh();
    ASSERT_EQ(vodrin_save_scene(s), 1);
    const std::string saved = read_dat("izosave.dat");
    vodrin_read_scene_text(s, saved.data(), static_cast<int32_t>(saved.size()));
    for (const auto& [i, c] : model) {
        const VodrinCell& back = vodrin_grid.at(i);
        // Cells of object 0 may carry a size and an id in the model, but they are not saved, so
        // just their emptiness is compared.
        if (c.object == 0) {
            EXPECT_EQ(back.object, 0) << i;
        } else {
            EXPECT_EQ(back.object, c.object) << i;
            EXPECT_EQ(back.id, c.id) << i;
            // The sizes are whole numbers from 0 to 4, so the truncation on saving loses nothing
            // and exact equality holds.
            EXPECT_EQ(back.size_x, c.size_x) << i;
        }
    }
}

}  // namespace
