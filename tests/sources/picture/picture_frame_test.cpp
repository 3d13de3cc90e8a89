// The picture sources' shared frame: list files, cache scans and picture choices.
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/ini.h"
#include "gfx/image_cache.h"
#include "sources/picture/picture_frame.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Exercises the helpers the picture sources share: reading a list file from a pack, collecting
// suitable pictures from the cache, and turning a choice into a picture, a saved line or back. The
// settings here stand for a made-up source named noise, whose files sit in a folder of that name.
// Tests build a small pack or cache, call a helper on the fixture's own list, then look at its
// return value, the list and the log. A choice of zero or more indexes that list, and a negative
// one names a mixer channel.
constexpr PictureListFile test_file = {"noise", "noise_list", "noise", "noise error access %s", "noise error load %s",
                                       true};
uint32_t plain(int32_t, int32_t) { return 0x00406080; }

class PictureFrameTest : public PictureSourceTest {
protected:
    void TearDown() override {
        list.reset_for_test();
        PictureSourceTest::TearDown();
    }
    PictureList list;
};

TEST_F(PictureFrameTest, ACommentOnlyListGivesNothingAndLogsNothing) {
    // An empty line, both comment signs and a line of blanks ending in a carriage return are all
    // passed over.
    open_pack({{"noise\\list.txt", text_bytes("\n# a comment\n; another\n   \r\n")}});
    // Taken after the pack is opened, so only lines logged by the loading itself would count.
    const size_t before = log_size();
    EXPECT_EQ(load_picture_list(test_file, nullptr, list), 0);
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(log_size(), before);
}

TEST_F(PictureFrameTest, ListLinesLoadFromTheFolderAndRegisterUnderTheirPath) {
    open_pack({{"noise\\list.txt", text_bytes("a.tga\nmissing.tga\n  b.tga  \n")},
               {"noise\\a.tga", tga_bytes(3, 2, PICTURE_COLOR, plain)},
               {"noise\\b.tga", tga_bytes(5, 4, PICTURE_GREY, plain)}});
    // The count is of pictures loaded, not lines read. The missing file is logged and takes no
    // place, so b.tga gets index 1, and the blanks around its name are dropped.
    EXPECT_EQ(load_picture_list(test_file, nullptr, list), 2);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0)->width, 3);
    EXPECT_EQ(list.at(1)->kind, PICTURE_GREY);
    EXPECT_STREQ(img_cache_name_of(list.at(0)), "noise\\a.tga");
    EXPECT_STREQ(img_cache_name_of(list.at(1)), "noise\\b.tga");
    EXPECT_EQ(img_cache_count_except("noise"), 0);  // owned by the source
    EXPECT_TRUE(log_has("noise error load noise\\missing.tga"));
}

TEST_F(PictureFrameTest, AMissingListLogsAccessAndAConfigurationKeyNamesTheFile) {
    open_pack({{"noise\\other.txt", text_bytes("a.tga\n")}, {"noise\\a.tga", tga_bytes(2, 2, PICTURE_COLOR, plain)}});
    EXPECT_EQ(load_picture_list(test_file, nullptr, list), 0);
    EXPECT_TRUE(log_has("noise error access noise\\list.txt"));
    // The key replaces only the file name; the file is still looked for in the noise folder.
    ini_add_line("noise_list=other.txt");
    EXPECT_EQ(load_picture_list(test_file, nullptr, list), 1);
}

TEST_F(PictureFrameTest, AListKeepsTheFirst1024Pictures) {
    std::string lines;
    // One line more than fits. The same name on each line shows that repeats are not merged but
    // take a place each.
    for (int i = 0; i < 1025; ++i) lines += "a.tga\n";
    open_pack({{"noise\\list.txt", text_bytes(lines)}, {"noise\\a.tga", tga_bytes(1, 1, PICTURE_COLOR, plain)}});
    EXPECT_EQ(load_picture_list(test_file, nullptr, list), 1024);
    EXPECT_EQ(list.size(), 1024);
    EXPECT_FALSE(list.append(list.at(0)));
}

TEST_F(PictureFrameTest, TheScanTakesOtherOwnersColourPicturesThatPassTheFilter) {
    // Four rows are enough, since the filter looks at width alone; the next picture is 100 rows
    // high but one column short. The last two fail for being grey and for belonging to the asking
    // source.
    Picture* wide = cached("tool\\wide", "tool", WIDTH, 4, PICTURE_COLOR, plain);
    cached("tool\\narrow", "tool", WIDTH - 1, 100, PICTURE_COLOR, plain);
    cached("tool\\grey", "tool", WIDTH, 100, PICTURE_GREY, plain);
    cached("noise\\own", "noise", WIDTH, 100, PICTURE_COLOR, plain);
    scan_cache_pictures("noise", picture_is_screen_wide, list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0), wide);

    ModuleCall added;
    added.picture = picture(WIDTH * 2, 10, PICTURE_COLOR, plain);
    take_added_picture(added, picture_is_screen_wide, list);
    added.picture_kind = 1;  // anything but a fresh cache picture is ignored
    take_added_picture(added, picture_is_screen_wide, list);
    added.picture_kind = 0;
    added.picture = picture(WIDTH - 1, 10, PICTURE_COLOR, plain);
    take_added_picture(added, picture_is_screen_wide, list);
    // One picture from the scan and one from the first call; the wrong kind and the narrow picture
    // added nothing.
    EXPECT_EQ(list.size(), 2);
}

TEST_F(PictureFrameTest, ChoicesParseFromNumbersAndCacheNames) {
    Picture* pics[3];
    for (int i = 0; i < 3; ++i) {
        pics[i] = cached(("tool\\p" + std::to_string(i)).c_str(), "tool", 4, 4, PICTURE_COLOR, plain);
        list.append(pics[i]);
    }
    // In the cache but never put in the list, so its name cannot be turned into an index.
    cached("tool\\elsewhere", "tool", 4, 4, PICTURE_COLOR, plain);
    struct Case {
        const char* value;
        // Numbers are held to the range -4 to 2 here: 7 gives the last index, -9 gives -4. Empty
        // text counts as 0, and a name gives its place in the list.
        int32_t expected;
    } cases[] = {{"7", 2}, {"-9", -4}, {"", 0}, {"-2", -2}, {"1", 1}, {"tool\\p2", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(parse_picture_choice(c.value, list, 1, "Noise: image %s not found"), c.expected) << c.value;
    // The third argument is the current choice, handed back when the name does not lead to a
    // listed picture.
    EXPECT_EQ(parse_picture_choice("tool\\nothing", list, 1, "Noise: image %s not found"), 1);
    EXPECT_TRUE(log_has("Noise: image tool\\nothing not found"));
    EXPECT_EQ(parse_picture_choice("tool\\elsewhere", list, 2, "Noise: image %s not found"), 2);

    // A list index is written as the picture's name, while a channel has no name and keeps its
    // number.
    EXPECT_EQ(picture_choice_line("pic", 2, list), "pic,tool\\p2");
    EXPECT_EQ(picture_choice_line("pic", -3, list), "pic,-3");
}

TEST_F(PictureFrameTest, NegativeChoicesShowOtherChannelsButNeverTheOwn) {
    fill_channel(1, 0x00123456);
    Picture out;
    // Choice -1 is channel 0, so -2 is channel 1. Slot 0 may show it; slot 1 would be showing
    // itself and gets 0, and -5 lies beyond the last channel.
    EXPECT_EQ(picture_choice_resolve(0, -2, list, &out), 1);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(out.pixels)[5], 0x00123456u);
    EXPECT_EQ(out.width, WIDTH);
    EXPECT_EQ(picture_choice_resolve(1, -2, list, &out), 0);
    EXPECT_EQ(picture_choice_resolve(0, -5, list, &out), 0);
    EXPECT_EQ(picture_choice_resolve(0, 0, list, &out), 0);  // empty list
    list.append(picture(2, 2, PICTURE_COLOR, plain));
    EXPECT_EQ(picture_choice_resolve(0, 0, list, &out), 1);
    // Index 1 is just past the end of a list of one.
    EXPECT_EQ(picture_choice_resolve(0, 1, list, &out), 0);
}

TEST_F(PictureFrameTest, TimeSinesTakeThePeriodAndHoldPeriodsBelowOne) {
    // 250 of 1000 is a quarter of the period, where the sine is at its top; the negative time
    // gives the bottom. Periods below one give 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(picture_time_sine(250, 1000), std::sin(250 * 6.283185306 / 1000));
    EXPECT_DOUBLE_EQ(picture_time_sine(-250, 1000), std::sin(-250 * 6.283185306 / 1000));
    EXPECT_EQ(picture_time_sine(1234, 0), 0.0);
    EXPECT_EQ(picture_time_sine(1234, -5), 0.0);
}
}  // namespace
