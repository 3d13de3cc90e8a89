// The slider's bank lists beside pictures other sources share: a line is first a file of the
// bank's folder, and a name with a folder of its own that the bank's folder lacks is taken as
// the data name it is; such a bank shows those pictures and keeps its thumbnail beside them.
// Thumbnails missing because the modules loaded before the GUI was shown come with the page.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/slots.h"
#include "data/picture.h"
#include "data/tga.h"
#include "sources/page_builder.h"
#include "sources/plain/slider.h"
#include "sources/plain/slider_page.h"
#include "tests/data/datapack_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
constexpr uint32_t RED = 0xFF0000u, GREEN = 0x00FF00u, BLUE = 0x0000FFu, WHITE = 0xFFFFFFu, GREY = 0x808080u;

class SliderSharedTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        gui_shown.store(0);
        call(slider_source, MSG_DEFAULTS, 0, &state);
        state = slider_state;
    }
    void TearDown() override {
        ModuleCall c;
        c.state = &state;
        slider_source(MSG_CLOSE, &c);
        slider_reset_for_test();
        gui_shown.store(0);
        PictureSourceTest::TearDown();
    }
    // Thumbnails go below dat/ of a working folder of the test's own.
    TempFolder work;
    WorkingFolder here{work.path()};
    static std::vector<uint8_t> flat(uint32_t colour) {
        return tga_bytes(WIDTH, HEIGHT, 2, [colour](int32_t, int32_t) { return 0xFF000000u | colour; });
    }
    // Bank 1 over "mix": its own pictures, shared ones, one name in both places and names that
    // must not be taken.
    void load() {
        open_pack({
            {"slider\\list.txt", text_bytes("1 mix 1000 500\n")},
            {"slider\\mix\\list.txt", text_bytes("pictures\\screen.tga\n"
                                                 "own.tga\n"
                                                 "sub\\deep.tga\n"
                                                 "both\\d.tga\n"
                                                 "top.tga\n"
                                                 "pictures\\gone.tga\n"
                                                 "..\\pictures\\screen.tga\n")},
            {"pictures\\screen.tga", flat(GREEN)},
            {"slider\\mix\\own.tga", flat(RED)},
            {"slider\\mix\\sub\\deep.tga", flat(BLUE)},
            {"slider\\mix\\both\\d.tga", flat(WHITE)},
            {"both\\d.tga", flat(GREY)},
            {"top.tga", flat(GREY)},
        });
        ModuleCall c;
        slider_source(MSG_LOAD, &c);
    }
    uint32_t shown_at(int32_t ms) {
        call(slider_source, MSG_PARSE, 0, &state, nullptr, ("time," + std::to_string(ms)).c_str());
        call(slider_source, MSG_TICK, 0, &state);
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0x00ABCDEFu);
        call(slider_source, MSG_RENDER, 0, &state, frame.data());
        return frame[size_t(WIDTH) * HEIGHT / 2] & 0xFFFFFF;
    }
    SliderState state{};
};

TEST_F(SliderSharedTest, BankListsTakeTheirOwnFilesFirstAndSharedNamesAsTheyStand) {
    load();
    const struct {
        const char* path;
        uint32_t colour;
    } rows[] = {
        {"pictures\\screen.tga", GREEN},       // not in the bank's folder: the shared picture
        {"slider\\mix\\own.tga", RED},
        {"slider\\mix\\sub\\deep.tga", BLUE},  // a subfolder of the bank's folder
        {"slider\\mix\\both\\d.tga", WHITE},   // the bank's own file wins over the shared one
    };
    ASSERT_EQ(slider_banks[1].count, 4);
    ASSERT_EQ(slider_picture_count, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(slider_pictures[i].path, rows[i].path) << i;
    // A plain name is looked for in the bank's folder only; a missing shared name is reported
    // under the bank's folder; a name leaving the data folders is refused.
    for (const char* missing : {"slider\\mix\\top.tga", "slider\\mix\\pictures\\gone.tga"})
        EXPECT_TRUE(log_has(std::string("!slider! file ") + missing + " doesn't exist!")) << missing;
    EXPECT_TRUE(log_has("outside the data folders refused"));

    // The bank shows every row's picture in turn (period 1500 ms).
    call(slider_source, MSG_PARSE, 0, &state, nullptr, "bank,1");
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(shown_at(1500 * k + 200), rows[k].colour) << rows[k].path;
}

// The thumbnail of a bank whose first picture is shared lies beside that picture below dat/,
// its folder made there, and a later start reads it back instead of making it again.
TEST_F(SliderSharedTest, ABankStartingWithASharedPictureKeepsItsThumbnail) {
    gui_shown.store(1);
    ASSERT_FALSE(std::filesystem::exists("dat"));
    load();
    const SliderBank& b = slider_banks[1];
    EXPECT_STREQ(b.thumb_name, "pictures\\screen_t.tga");
    ASSERT_NE(b.thumb.pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(b.thumb.pixels)[0] & 0xF0F0F0, GREEN & 0xF0F0F0);
    Picture written;
    ASSERT_EQ(tga_load("dat\\pictures\\screen_t.tga", 0, written), 0);
    EXPECT_EQ(written.width, 36);
    EXPECT_EQ(written.height, 27);
    free_picture(written);

    const std::vector<uint8_t> mark = tga_bytes(36, 27, 2, [](int32_t, int32_t) { return 0xFF000000u | BLUE; });
    write_bytes("dat/pictures/screen_t.tga", mark);
    ModuleCall c;
    slider_source(MSG_LOAD, &c);
    ASSERT_NE(b.thumb.pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(b.thumb.pixels)[0] & 0xF0F0F0, BLUE & 0xF0F0F0);
}

// A run loads its modules before it shows the VJ GUI: the page's build makes the thumbnails
// the load could not, and a second build keeps them.
TEST_F(SliderSharedTest, ThumbnailsMissingAtLoadAreMadeWhenThePageIsBuilt) {
    load();
    EXPECT_EQ(slider_banks[1].thumb.pixels, nullptr);
    EXPECT_FALSE(std::filesystem::exists("dat"));
    gui_shown.store(1);
    ModuleCall c;
    slider_source(MSG_GUI, &c);
    const SliderBank& b = slider_banks[1];
    ASSERT_NE(b.thumb.pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(b.thumb.pixels)[0] & 0xF0F0F0, GREEN & 0xF0F0F0);
    EXPECT_TRUE(std::filesystem::exists("dat/pictures/screen_t.tga"));
    const Picture* kept = &b.thumb;
    const uint8_t* pixels = b.thumb.pixels;
    slider_source(MSG_GUI, &c);
    EXPECT_EQ(kept->pixels, pixels);
    for (GuiWindow& page : slider_pages) page_reset(page);
    slider_page_release_for_test();
}
}  // namespace
