// The picture browser on a temporary folder: the listing, the cursor, the shown names,
// opening folders and pictures, the view over a picture with alpha, "add" into the image
// cache, and a slot's picture under copies, pastes and closes.
#include "tools/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/registry.h"
#include "gfx/image_cache.h"
#include "posteffects/combos.h"
#include "tests/core/module_fixture.h"
#include "tests/data/png_fixture.h"

namespace {

// 512 pixels per frame. The largest picture made here is twice that each way, 64 x 32, so its
// coordinates still fit the 8-bit colour channels that ramp_png stores them in.
constexpr int W = 32, H = 16;

// A folder below /tmp removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/browser_testXXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // The folder as the browser keeps it: ending in '/'.
    std::string path() const { return path_ + "/"; }
    // The single default byte is enough for tests that look at names alone. The stream closes on
    // return, so the bytes are on disk before a test lists or opens the file.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes = {1}) const {
        std::ofstream out(path_ + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path_ + "/" + name;
    }
    void folder(const std::string& name) const { mkdir((path_ + "/" + name).c_str(), 0755); }

private:
    std::string path_;
};

// An RGBA PNG of w x h with every pixel {r, g, b, a}.
std::vector<uint8_t> rgba_png(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (auto& row : rows)
        for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b, a});
    // 8 bits per channel and PNG colour type 6, which is RGBA; ramp_png passes type 2, RGB with no
    // alpha channel.
    return PngFile().header(uint32_t(w), uint32_t(h), 8, 6).rows(rows).end();
}
// An RGB PNG whose pixel (x, y) has red x, green y and blue 7.
std::vector<uint8_t> ramp_png(int w, int h) {
    // Each pixel tells its own position, so a test can read from a rendered colour which source
    // pixel landed there: (3, 1) gives 0x030107. Coordinates above 255 would wrap and stop being
    // unique.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[size_t(y)].insert(rows[size_t(y)].end(), {uint8_t(x), uint8_t(y), 7});
    return PngFile().header(uint32_t(w), uint32_t(h), 8, 2).rows(rows).end();
}

std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const BrowserEntry& e : browser_listing.entries) names.push_back(e.name);
    return names;
}

// Returns the first match in listing order, or -1 when the name is not listed.
int32_t index_of(const std::string& name) {
    const auto names = listed_names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int32_t(i);
    return -1;
}

// Puts the cursor on the named entry.
void select_entry(const std::string& name) {
    const int32_t target = index_of(name);
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on with
    // its next statement.
    ASSERT_GE(target, 0) << name;
    // browser_move takes a step, not a position, so the distance is worked out from the present
    // cursor: from entry 1 to entry 4 it is 3.
    browser_move(target - browser_find_selected());
    ASSERT_EQ(browser_find_selected(), target);
}

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(W, H);
        img_cache_reset_for_test();
        pe_picture_list_refresh();
        browser_reset_for_test();
        ModuleCall load;
        browser_tool(MSG_LOAD, &load);
        // One row more than the 16 that pixel() is asked about: 32 x 17 = 544 words, zeroed for
        // each test.
        frame_.assign(size_t(W) * (H + 1), 0);
    }
    void TearDown() override {
        // Both slots are released whether or not the test used them, which is why they are
        // value-initialised below. This comes before the cache and engine resets.
        for (BrowserState* s : {&slot_a_, &slot_b_}) browser_release(*s);
        browser_reset_for_test();
        img_cache_reset_for_test();
        engine_test_reset();
    }
    // A state in `folder` whose listing is read.
    void enter(BrowserState& state, const std::string& folder) {
        browser_load_defaults(state);
        // The path is written after the defaults so that the test's folder is the one that stands,
        // and before the listing, which is built from it.
        std::snprintf(state.path, sizeof state.path, "%s", folder.c_str());
        browser_list_build(state.path);
    }
    void open(BrowserState& state, const std::string& name) {
        select_entry(name);
        browser_open_selected(state);
    }
    uint32_t* render(const BrowserState& state) {
        ModuleCall call;
        // ModuleCall carries a pointer to mutable state; the cast lets callers hand over a const
        // one.
        call.state = const_cast<BrowserState*>(&state);
        // The call takes the address of a frame pointer, not the pixels themselves. The buffer is
        // not cleared here, so what a render leaves untouched stays from the render before it.
        uint32_t* frame = frame_.data();
        call.frame = &frame;
        browser_tool(MSG_RENDER, &call);
        return frame_.data();
    }
    // The top byte is masked off, so comparisons cover red, green and blue only.
    uint32_t pixel(int x, int y) const { return frame_[size_t(y) * W + size_t(x)] & 0xffffffu; }

    TempFolder tmp_;
    BrowserState slot_a_{}, slot_b_{};
    std::vector<uint32_t> frame_;
};

TEST_F(BrowserTest, ListingHasTheDriveThenTheFolderByNameWithParentAndNoDot) {
    tmp_.file("b.txt");
    tmp_.file("A.png");
    tmp_.folder("sub");
    enter(slot_a_, tmp_.path());
    // The folder "sub" sorts among the files by name instead of being grouped ahead of them.
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"[/]", "..", "A.png", "b.txt", "sub"}));
    // A fresh listing puts the cursor on "..", not on the drive. Flags are compared whole, so a
    // stray extra bit fails as well as a missing one.
    const std::vector<uint8_t> flags = {BROWSER_DRIVE, BROWSER_PARENT | BROWSER_SELECTED, 0, 0, BROWSER_FOLDER};
    for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(browser_listing.entries[i].flags, flags[i]) << i;
    EXPECT_EQ(browser_listing.entries[2].length, 5);
    EXPECT_EQ(browser_listing.top, 0);

    // A folder that cannot be read lists the drive alone, with the cursor on it.
    enter(slot_a_, tmp_.path() + "missing/");
    EXPECT_EQ(listed_names(), std::vector<std::string>{"[/]"});
    EXPECT_EQ(browser_find_selected(), 0);
}

TEST_F(BrowserTest, OpeningFoldersParentAndDriveMovesThePathAndDropsTheListing) {
    tmp_.folder("sub");
    const struct {
        std::string start, entry, path;
    } cases[] = {
        {tmp_.path(), "sub", tmp_.path() + "sub/"},
        {tmp_.path() + "sub/", "..", tmp_.path()},
        {tmp_.path(), "[/]", "/"},
        {"/", "..", "/"},
    };
    // Each round enters its start folder again, because opening an entry leaves the listing
    // unbuilt and the path changed. The last case shows that the parent of "/" is "/" itself.
    for (const auto& c : cases) {
        enter(slot_a_, c.start);
        open(slot_a_, c.entry);
        EXPECT_EQ(std::string(slot_a_.path), c.path) << c.start << " " << c.entry;
        EXPECT_FALSE(browser_listing.built) << c.entry;
        EXPECT_TRUE(browser_listing.redraw);
    }
}

TEST_F(BrowserTest, CursorStepsClampAndKeepTheCursorInTheShownWindow) {
    for (int i = 0; i < 60; ++i) {
        char name[16];
        // Two digits make name order equal number order, so file fNN sits at index NN + 2, after
        // the drive and "..".
        std::snprintf(name, sizeof name, "f%02d", i);
        tmp_.file(name);
    }
    enter(slot_a_, tmp_.path());  // 62 entries: the drive, "..", 60 files
    // The window shows 38 rows, top to top + 37. Going from 30 to 49 therefore needs top = 49 - 37
    // = 12, and 61 is the last entry shown when top is 24. Moving up past the first row sets top
    // to the cursor itself.
    const struct {
        int32_t from, top, step, to, top_after;
    } cases[] = {
        {30, 0, 19, 49, 12},  // P
        {49, 12, -19, 30, 12},  // O
        {12, 12, -1, 11, 11},   // Q above the window
        {0, 0, -1, 0, 0},       // clamped at the start
        {61, 24, 1, 61, 24},    // clamped at the end
        {37, 0, 1, 38, 1},      // A past the window's last row
    };
    for (const auto& c : cases) {
        browser_move(c.from - browser_find_selected());
        // Set after the positioning move, since browser_move may shift top on its own.
        browser_listing.top = c.top;
        browser_move(c.step);
        EXPECT_EQ(browser_find_selected(), c.to) << c.from << " by " << c.step;
        EXPECT_EQ(browser_listing.top, c.top_after) << c.from << " by " << c.step;
    }
    // Keys reach the same moves; Control holds them back.
    browser_move(30 - browser_find_selected());
    browser_listing.top = 0;
    InputEvent key{};
    key.event_type = INPUT_KEY_DOWN;
    key.key = 'P';
    key.ctrl = 1;
    browser_input(key, slot_a_);
    EXPECT_EQ(browser_find_selected(), 30);
    key.ctrl = 0;
    browser_input(key, slot_a_);
    EXPECT_EQ(browser_find_selected(), 49);
    EXPECT_EQ(browser_listing.top, 12);

    // Space marks a file and moves on; folders never take a mark.
    key.key = VK_SPACE;
    // The cursor is on index 49, the file f47; the mark stays there while the cursor goes on to
    // 50.
    browser_input(key, slot_a_);
    EXPECT_TRUE(browser_listing.entries[49].flags & BROWSER_MARKED);
    EXPECT_EQ(browser_find_selected(), 50);
}

TEST_F(BrowserTest, NamesOf22CharactersOrMoreAreShortenedAroundTwoDots) {
    // The long form keeps the first 10 and last 10 characters, so the result is always 10 + 2 + 10
    // = 22 long. At exactly 22 characters, the two dots take the place of "k" and "l" and nothing
    // gets shorter.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu"},    // 21
        {"abcdefghijklmnopqrstuv", "abcdefghij..mnopqrstuv"},  // 22
        {"0123456789_the_middle_9876543210", "0123456789..9876543210"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(browser_shown_name(c.name), c.shown) << c.name;
}

TEST_F(BrowserTest, PictureWithAlphaIsShownOverOrangeAndPansWithTheView) {
    // Opaque blue would show at once if alpha were ignored; with alpha 0 none of it may reach the
    // frame.
    tmp_.file("half.png", rgba_png(8, 4, 0, 0, 255, 0));
    tmp_.file("ramp.png", ramp_png(W * 2, H * 2));
    enter(slot_a_, tmp_.path());

    open(slot_a_, "half.png");
    ASSERT_TRUE(slot_a_.loaded);
    EXPECT_EQ(slot_a_.picture.alpha_flag, 2);
    render(slot_a_);
    EXPECT_EQ(pixel(0, 0), 0xffc000u);   // transparent: the fill colour
    // The picture covers x 0 to 7 and y 0 to 3, so this point lies beyond it both ways.
    EXPECT_EQ(pixel(20, 10), 0xffc000u);  // outside the picture: the fill colour too

    open(slot_a_, "ramp.png");
    EXPECT_EQ(slot_a_.picture.alpha_flag, 0);
    EXPECT_EQ(std::string(slot_a_.file_name), tmp_.path() + "ramp.png");
    const struct {
        // The pointer's range is stretched over the picture's spare width, 64 - 32 = 32: pointer
        // 31 gives 31 * 32 / 31 = 32, which brings the right edge into view. Integer division
        // rounds down, so 15 * 32 / 31 is 15 and 7 * 16 / 15 is 7.
        int32_t view_x, view_y, sx, sy;
    } views[] = {{0, 0, 0, 0}, {W - 1, H - 1, W, H}, {15, 7, 15 * W / (W - 1), 7 * H / (H - 1)}};
    for (const auto& v : views) {
        InputEvent mouse{};
        mouse.event_type = INPUT_MOUSE;
        mouse.button0 = 1;
        mouse.pointer_x = v.view_x;
        mouse.pointer_y = v.view_y;
        browser_input(mouse, slot_a_);
        render(slot_a_);
        // Red is the picture's x, green its y.
        EXPECT_EQ(pixel(0, 0), uint32_t(v.sx) << 16 | uint32_t(v.sy) << 8 | 7u) << v.view_x;
        // A second point proves that the picture is drawn unscaled: with the view at (32, 16) this
        // pixel is source (35, 18), or 0x231207.
        EXPECT_EQ(pixel(3, 2), uint32_t(v.sx + 3) << 16 | uint32_t(v.sy + 2) << 8 | 7u) << v.view_x;
    }
}

TEST_F(BrowserTest, FileThatIsNoPictureKeepsThePreviousOneAndIsLogged) {
    tmp_.file("a.png", ramp_png(4, 4));
    tmp_.file("notes.txt", {'h', 'i'});
    // A pipe with no writer would block whoever opens it.
    ASSERT_EQ(mkfifo((tmp_.path() + "pipe").c_str(), 0600), 0);
    enter(slot_a_, tmp_.path());
    open(slot_a_, "a.png");
    // The address is kept to show later that the very same pixels stay in place, not an equal
    // picture loaded again.
    const uint8_t* pixels = slot_a_.picture.pixels;
    for (const char* name : {"notes.txt", "pipe"}) {
        open(slot_a_, name);
        EXPECT_TRUE(log_has("browser: no pic file " + tmp_.path() + name)) << name;
        EXPECT_EQ(slot_a_.picture.pixels, pixels) << name;
        EXPECT_EQ(std::string(slot_a_.file_name), tmp_.path() + "a.png") << name;
    }
}

TEST_F(BrowserTest, OverLongPathsAreRefusedWithALogLine) {
    tmp_.folder("sub");
    enter(slot_a_, tmp_.path());
    // A folder path that leaves no room for "sub/".
    std::string deep = tmp_.path() + std::string(BROWSER_PATH_SIZE - 3 - tmp_.path().size(), 'x') + "/";
    // Adding the 4 characters of "sub/" gives BROWSER_PATH_SIZE + 2, the 2050 in the expected log
    // line.
    ASSERT_EQ(deep.size(), size_t(BROWSER_PATH_SIZE - 2));
    // The path is swapped after the listing was built, so "sub" can still be selected although the
    // long folder does not exist. The + 1 copies the terminating zero.
    std::memcpy(slot_a_.path, deep.c_str(), deep.size() + 1);
    select_entry("sub");
    browser_open_selected(slot_a_);
    EXPECT_EQ(std::string(slot_a_.path), deep);
    EXPECT_TRUE(log_has("browser: path too long (2050 characters)"));
}

TEST_F(BrowserTest, AddGivesThePictureToTheCacheAndAnnouncesIt) {
    mock_install(MODULE_ROW_COPPER);
    mock_install(MODULE_ROW_SLIDER);
    module_registry[MODULE_ROW_COPPER].load_state = LOAD_LOADED;
    module_registry[MODULE_ROW_SLIDER].load_state = LOAD_LOADED;
    tmp_.file("a.png", ramp_png(4, 4));
    enter(slot_a_, tmp_.path());
    open(slot_a_, "a.png");
    const uint8_t* pixels = slot_a_.picture.pixels;
    // New pictures go to the end of the cache, so the old count is also the index of the one
    // added.
    const int before = img_cache_count();
    const int32_t overlays = overlay_picture_count;

    EXPECT_EQ(browser_add(slot_a_), 1);
    EXPECT_EQ(img_cache_count(), before + 1);
    // The same address means the pixels were handed over, not copied. The cache holds them from
    // here on, and the slot must read as not loaded so that its release in TearDown leaves them
    // alone.
    EXPECT_EQ(img_cache_get(before)->pixels, pixels);
    EXPECT_STREQ(img_cache_name_of(img_cache_get(before)), (tmp_.path() + "a.png").c_str());
    EXPECT_EQ(overlay_picture_count, overlays + 1);
    EXPECT_FALSE(slot_a_.loaded);
    // Comparing the whole message list checks that each module was told exactly once.
    for (int row : {MODULE_ROW_COPPER, MODULE_ROW_SLIDER})
        EXPECT_EQ(mock_messages(row), std::vector<int>{MSG_PICTURE_ADDED}) << row;
    // This is the test's first render, so the frame still holds the zeros from SetUp, and an empty
    // slot leaves them at 0.
    render(slot_a_);
    EXPECT_EQ(pixel(0, 0), 0u);

    // Nothing loaded: nothing to add.
    EXPECT_EQ(browser_add(slot_a_), 0);
    EXPECT_EQ(img_cache_count(), before + 1);
}

TEST_F(BrowserTest, FullCacheRefusesAndTheBrowserKeepsItsPicture) {
    mock_install(MODULE_ROW_COPPER);
    module_registry[MODULE_ROW_COPPER].load_state = LOAD_LOADED;
    // Sized once and never grown, so the addresses given to the cache below stay valid for the
    // rest of the test.
    std::vector<Picture> fillers(IMG_CACHE_MAX);
    for (int i = img_cache_count(); i < IMG_CACHE_MAX; ++i) ASSERT_EQ(img_cache_add(&fillers[size_t(i)], "f", "test"), 1);
    tmp_.file("a.png", ramp_png(4, 4));
    enter(slot_a_, tmp_.path());
    open(slot_a_, "a.png");

    // A refused add must change nothing: the slot stays loaded, no module is told, and the picture
    // still draws.
    EXPECT_EQ(browser_add(slot_a_), 0);
    EXPECT_TRUE(log_has("browser: image cache full, " + tmp_.path() + "a.png not added"));
    EXPECT_TRUE(slot_a_.loaded);
    EXPECT_TRUE(mock_messages(MODULE_ROW_COPPER).empty());
    render(slot_a_);
    EXPECT_EQ(pixel(1, 2), 0x010207u);
}

// A copied or pasted state reads its own pixels; closing gives them back once.
TEST_F(BrowserTest, CopiedStatesNeverShareTheirPicture) {
    tmp_.file("a.png", ramp_png(4, 4));
    enter(slot_a_, tmp_.path());
    open(slot_a_, "a.png");
    // The baseline with only the first slot's picture loaded. After each close the counter must be
    // back at this value: higher would mean the copy was not given back, lower that more was freed
    // than the copy took.
    const int64_t counted = mem_counter.load();
    for (int message : {MSG_OPEN, MSG_PASTE}) {
        // The raw copy duplicates the pixel pointer too, so both states name the same pixels until
        // the message gives the second one its own. Closing it before that would free the first
        // slot's picture.
        std::memcpy(static_cast<void*>(&slot_b_), &slot_a_, sizeof slot_b_);
        ModuleCall call;
        call.state = &slot_b_;
        browser_tool(message, &call);
        ASSERT_TRUE(slot_b_.loaded) << message;
        EXPECT_NE(slot_b_.picture.pixels, slot_a_.picture.pixels) << message;
        render(slot_b_);
        EXPECT_EQ(pixel(3, 1), 0x030107u) << message;
        ModuleCall close;
        close.state = &slot_b_;
        browser_tool(MSG_CLOSE, &close);
        EXPECT_FALSE(slot_b_.loaded);
        EXPECT_EQ(mem_counter.load(), counted) << message;
    }
    // The first slot is drawn again after two copies were closed, to show that its pixels outlived
    // both.
    render(slot_a_);
    EXPECT_EQ(pixel(3, 1), 0x030107u);
}

}  // namespace
