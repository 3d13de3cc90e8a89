// Combo files and slots, the combo commands, the automatic change and the crossfade.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/memory.h"
#include "core/slots.h"
#include "gfx/fonts/fonts.h"
#include "posteffects/combos.h"
#include "posteffects/lines.h"
#include "posteffects/module.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
namespace fs = std::filesystem;

// A working folder of its own with the given combo files below dat/velmora/combos/.
struct ComboFolder {
    // The member initialiser runs before the constructor body, so it holds the working folder as
    // it was before the change below.
    fs::path previous = fs::current_path();
    fs::path folder;
    explicit ComboFolder(const std::vector<std::pair<std::string, std::string>>& files) {
        // The process id keeps test programs running side by side out of each other's folder; a
        // leftover folder from an earlier process with the same id is removed first.
        folder = fs::temp_directory_path() / ("velmora_combos_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "dat/velmora/combos");
        // The temporary stream is flushed and closed at the end of its statement, so each file is
        // complete on disk before a test starts the module, which is when the slots are filled.
        for (const auto& [name, text] : files) std::ofstream(folder / "dat/velmora/combos" / name) << text;
        fs::current_path(folder);
    }
    ~ComboFolder() {
        // Leave the folder before deleting it, or the process would be left in a working folder
        // that no longer exists.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

// Fills a slot directly, without a file. The slot gets its own copy of the set, and used is set
// last. A failed allocation ends only this helper, not the calling test, and leaves used
// unchanged.
void put_combo(int slot, const PosteffectParams& set) {
    ComboSlot& c = combo_slots[slot];
    ASSERT_TRUE(alloc_mem(&c.params, sizeof set, true));
    std::memcpy(c.params, &set, sizeof set);
    c.used = 1;
}

// Goes through the shared edit block, which holds the defaults afterwards. The returned copy can
// be changed freely without touching that block.
PosteffectParams defaults() {
    posteffects_defaults(-1);
    return pe_edit_block;
}

// Sends one tick message worth the given number of steps. The count travels in a byte, so it must
// stay within 0 to 255: 300 would arrive as 44.
void tick(int channel, int steps) {
    ModuleCall call;
    call.tick_steps = static_cast<uint8_t>(steps);
    pe_send(channel, MSG_TICK, &call);
}

// Calls the command handler directly with the whole line, keyword and arguments together; the slot
// field of the call carries the channel, not a combo slot.
void command(int channel, const char* line) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(channel);
    call.param_line = line;
    combos_command(&call);
}
}  // namespace

TEST(Combos, FilesFillTheirSlots) {
    const std::string body = "init\r\ngray\r\n";
    ComboFolder folder({{"a.cmb", "$combo_name,first one\r\n$combo_pos,3\r\n" + body},
                        {"b.cmb", "$combo_pos,3\r\n$combo_name,second\r\n" + body},
                        {"c.cmb", "# a comment\r\n$combo_pos,<free>\r\n$combo_icon,..\\..\\secret.tga\r\nhue,9\r\n"},
                        {"d.cmb", ""}});
    // The folder has to be in place before this call, because starting the module is what reads
    // the combo files.
    ASSERT_TRUE(pe_test_start());
    EXPECT_TRUE(combo_slots[3].used);
    EXPECT_STREQ(combo_slots[3].name, "FIRST ONE");
    EXPECT_EQ(combo_slots[3].params->gray, 1);
    EXPECT_EQ(combo_slots[3].params->zoom, 100) << "a loaded combo's zoom switch reads 100";
    EXPECT_TRUE(combo_slots[0].used) << "the free combo takes the lowest free slot";
    EXPECT_EQ(combo_slots[0].params->hue_level, 9);
    EXPECT_TRUE(combo_slots[1].used) << "an empty file is a combo of the set as it stands";
    EXPECT_FALSE(combo_slots[2].used) << "the second file asking for slot 3 was dropped";
    // Files a, c and d make the three. File b is dropped for good: it is not moved to a free slot
    // when its own is taken.
    EXPECT_EQ(combo_count, 3);
    // The bad icon name costs only the icon and a log line; the combo itself was still loaded into
    // slot 0 above.
    EXPECT_TRUE(pe_log_has("> combo c.cmb: icon ..\\..\\secret.tga is no file name of the combos folder"));
    ASSERT_NE(combo_default, nullptr);
    EXPECT_EQ(pe_test_set(0).gray, 0) << "channel 0 starts from the defaults";
}

TEST(Combos, ANameLabelIsAsWideAsItsNameAndAnEmptyNameLeavesNone) {
    ASSERT_TRUE(pe_test_start());
    ComboSlot& c = combo_slots[5];
    // The name is written straight into the slot, so only the label function is under test.
    std::strcpy(c.name, "WIDE NAME");
    pe_gui_name_label(5);
    int32_t w = 0, h = 0;
    font_measure(&w, &h, 0, "%s", c.name);
    // Without this check a width of 0 on both sides would let the next comparison pass with no
    // label at all.
    ASSERT_GT(w, 0);
    EXPECT_EQ(c.label.width, w);
    EXPECT_EQ(c.label.height, 7);
    EXPECT_NE(c.label.pixels, nullptr);
    c.name[0] = 0;
    // The slot still holds the label of the long name here, so this call has to clear the old
    // width and pixels, not merely skip drawing.
    pe_gui_name_label(5);
    EXPECT_EQ(c.label.width, 0) << "the label of an empty name is 0 pixels wide";
    EXPECT_EQ(c.label.pixels, nullptr);
}

TEST(Combos, CommandsAndPingpongOrder) {
    ASSERT_TRUE(pe_test_start());
    for (int slot : {4, 9, 12}) {
        PosteffectParams s = defaults();
        // The hue level equals the slot number, so reading it back from a channel's set tells
        // which combo was applied.
        s.hue_level = slot;
        put_combo(slot, s);
    }
    command(1, "apply,9");
    EXPECT_EQ(pe_test_set(1).hue_level, 9);
    EXPECT_EQ(pe_edit_block.hue_level, 9) << "the edit block shows the applied set";
    command(1, "apply,5");  // empty slot: nothing
    EXPECT_EQ(pe_test_set(1).hue_level, 9);

    // This selects the empty slots as well; the order checked below shows that only the filled
    // ones are visited.
    command(1, "select,all,on");
    command(1, "autochange_mode,pingpong");
    // An unknown mode name must leave the mode set on the line before as it is.
    command(1, "autochange_mode,sideways");
    command(1, "autochange,on");
    EXPECT_EQ(combo_autochange[1].mode, COMBO_PINGPONG);
    std::vector<int32_t> seen;
    for (int step = 0; step < 50 * 10; ++step) {
        tick(1, 1);
        // Samples at steps 0, 50, up to 450, which makes ten values. The very first tick already
        // applies a combo, and each further change comes 50 steps later.
        if (seen.empty() || step % 50 == 0) seen.push_back(pe_test_set(1).hue_level);
    }
    // At the upper turn slot 12 comes twice in a row, while at the lower turn slot 4 comes once,
    // so the order is not symmetric.
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 9, 12, 12, 9, 4, 9, 12, 12, 9}));
}

TEST(Combos, DownwardOrderAndRandomDrawsReachEveryPage) {
    ASSERT_TRUE(pe_test_start());
    for (int slot : {5, 9, 120}) {
        PosteffectParams s = defaults();
        s.hue_level = slot;
        put_combo(slot, s);
        combo_autochange[2].selected[slot] = 1;
    }
    combo_autochange[2].enabled = 1;
    combo_autochange[2].mode = COMBO_DOWNWARD;
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        // One message may carry a whole interval: a single step brings the first change, and then
        // 50 steps in one call bring each next one.
        tick(2, i == 0 ? 1 : 50);
        seen.push_back(pe_test_set(2).hue_level);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{120, 9, 5}));

    // With the automatic change off, the commands are what changes the channel's set from here on.
    combo_autochange[2].enabled = 0;
    bool far = false;
    // The downward run ended on slot 5, so a level of 120 can only come from a new draw. The loop
    // stops at the first hit and gives up after 200 draws.
    for (int i = 0; i < 200 && !far; ++i) {
        command(2, "apply,rnd");
        far = pe_test_set(2).hue_level == 120;
    }
    EXPECT_TRUE(far) << "a random draw can name a slot past the first page";
}

namespace {
// A crossfade from `from` (channel 0's set) to `to` in slot 1, fade_time 5 (50 steps).
void start_fade(const PosteffectParams& from, const PosteffectParams& to, bool delux) {
    put_combo(1, to);
    // The fade starts from whatever the channel's set holds, so the source has to be copied in
    // before combo_apply.
    std::memcpy(&pe_test_set(0), &from, sizeof from);
    // Both switches must be set before combo_apply, which reads them to start a fade. The fade
    // time is not touched here, so a test wanting another one sets it before calling this helper.
    combo_autochange[0].fade = 1;
    combo_autochange[0].delux = delux ? 1 : 0;
    combo_apply(0, 1);
}
}  // namespace

TEST(Combos, CrossfadeDipsFeedbackThroughZero) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams f = defaults(), t = defaults();
    f.feedback = t.feedback = 1;
    f.feedback_level = 200;
    f.feedback_fader = 0;  // cross
    t.feedback_level = 100;
    t.feedback_fader = 4;  // add
    start_fade(f, t, false);
    std::vector<std::pair<int32_t, int>> seen;  // level, fader after each tick's computation
    // Fifty ticks of one step cover the whole fade: index 0 is its start, index 25 its midpoint,
    // and index 49 the tick that ends it.
    for (int e = 0; e < 50; ++e) {
        tick(0, 1);
        seen.emplace_back(pe_test_set(0).feedback_level, pe_test_set(0).feedback_fader);
    }
    EXPECT_EQ(seen[0], std::make_pair(200, 0));
    // The source's fader holds up to the last tick before the midpoint. The two faders differ in
    // kind, so the change is made where the level is 0.
    EXPECT_EQ(seen[24].second, 0);
    EXPECT_EQ(seen[25], std::make_pair(0, 4)) << "the midpoint is the neutral level with the target's fader";
    // In the second half the level climbs from 0 to 100 over 25 steps, so index 48 is 23 steps in:
    // 100 * 23 / 25 = 92. The same slope would give 96 at index 49, but that tick takes the
    // target's set instead.
    EXPECT_EQ(seen[48].first, 92);
    EXPECT_EQ(seen[49].first, 100) << "the 50th step ends the fade with the target's set";
    EXPECT_EQ(combo_autochange[0].fading, 0);
}

TEST(Combos, DeluxCrossfadeKeepsThresholdFadingOut) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams f = defaults(), t = defaults();
    f.trashhold = 1;
    start_fade(f, t, true);
    // Starts below any valid position, so a first position of 0 passes the check that it never
    // falls.
    int32_t last_pos = -1;
    // Only 49 ticks, because the 50th ends the fade and is checked on its own after the loop.
    for (int e = 0; e < 49; ++e) {
        tick(0, 1);
        const PosteffectParams& s = pe_test_set(0);
        ASSERT_EQ(s.trashhold, 1);
        ASSERT_EQ(s.trashhold_transition, 1);
        ASSERT_GE(s.combo_fade_pos, last_pos);
        last_pos = s.combo_fade_pos;
    }
    // A position stuck at one value would pass the loop, so this makes sure that it really
    // travelled.
    EXPECT_GT(last_pos, 200);
    tick(0, 1);
    // The target has the threshold off, and it goes off only with the last tick; the fade position
    // returns to 0 with it.
    EXPECT_EQ(pe_test_set(0).trashhold, 0);
    EXPECT_EQ(pe_test_set(0).combo_fade_pos, 0);
}

TEST(Combos, ContourChangesInTheSecondHalfOnly) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams f = defaults(), t = defaults();
    f.countour = t.countour = 1;
    f.countour_step = 32;
    t.countour_step = 64;
    start_fade(f, t, false);
    std::vector<int32_t> steps;
    for (int e = 0; e < 50; ++e) {
        tick(0, 1);
        steps.push_back(pe_test_set(0).countour_step);
    }
    // Index 25 is included: the midpoint is the start of the second half, where the step has not
    // moved yet.
    for (int e = 0; e <= 25; ++e) EXPECT_EQ(steps[e], 32) << e;
    // The test asks only for a value strictly between the two steps, so it does not depend on how
    // the blend rounds.
    EXPECT_GT(steps[40], 32);
    EXPECT_LT(steps[40], 64);
    EXPECT_EQ(pe_test_set(0).countour_step, 64);
}

TEST(Combos, FadeTimeZeroCountsAsOne) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams f = defaults(), t = defaults();
    t.hue = 1;
    t.hue_level = 50;
    // Set before start_fade, since the fade begins inside that call.
    combo_autochange[0].fade_time = 0;
    start_fade(f, t, false);
    // A fade time of 5 lasts 50 steps, so 1 lasts 10; after ten ticks the fade must be over and
    // the target in place.
    for (int e = 0; e < 10; ++e) tick(0, 1);
    EXPECT_EQ(combo_autochange[0].fading, 0);
    EXPECT_EQ(pe_test_set(0).hue_level, 50);
}

// The loader reads a combo file in blocks up to its end or its end byte, with the line rules of
// every text (CR dropped, a line cut at 127 characters, trimmed and lower-cased); a file larger
// than any combo the writer makes is refused with a line naming it, and its slot stays free.
TEST(Combos, AFileLargerThanAnyComboIsRefusedAndTheRestReadInBlocksByTheLineRules) {
    // What the writer makes of a set: far below the bound.
    size_t written = 0, lines = 0;
    pe_save_lines(defaults(), [&](const std::string& line) {
        // The 2 stands for the CR and LF that end each line in the file.
        written += line.size() + 2;
        ++lines;
    });
    // The factor of 8 asks for ample room, so sets with more settings than the default one still
    // stay below the bound.
    EXPECT_LT(written * 8, COMBO_FILE_MAX) << lines << " lines";
    std::printf("the writer's lines of the default set: %zu, %zu bytes\n", lines, written);

    const std::string settings = "$combo_name,Filled\r\n$combo_pos,4\r\nhue,9\r\n";
    std::string filler;
    while (filler.size() + settings.size() + 100 <= COMBO_FILE_MAX) filler += "# " + std::string(96, 'x') + "\r\n";
    // Each filler line is exactly 100 bytes and is added only while it fits, so the remainder here
    // is 0 to 99 and the unsigned subtraction cannot wrap. It is filled with a last comment line
    // without a line end.
    const std::string full = settings + filler + std::string(COMBO_FILE_MAX - settings.size() - filler.size(), '#');
    ASSERT_EQ(full.size(), COMBO_FILE_MAX);
    // Made of valid lines only, so its size is the one thing that can get the file refused.
    std::string big;
    while (big.size() < 4 * COMBO_FILE_MAX) big += "hue,7\r\n";
    // With its keyword the line has 212 characters. The cut at 127 leaves 115 letters after the 12
    // of the keyword and comma, and the description then keeps 63 of them.
    const std::string long_value = "$combo_desc," + std::string(200, 'd') + "\r\n";
    ComboFolder folder({
        {"a_full.cmb", full},
        {"b_over.cmb", "$combo_name,Over\r\n$combo_pos,5\r\n" + std::string(COMBO_FILE_MAX, '#')},
        {"c_big.cmb", "$combo_name,Big\r\n$combo_pos,6\r\n" + big},
        {"d_rules.cmb", "  $COMBO_NAME,Rules  \r\n$combo_pos,7\r\n" + long_value + "gray\r\n\x0fhue,3\r\n"},
    });
    ASSERT_TRUE(pe_test_start());
    EXPECT_TRUE(combo_slots[4].used) << "a file of the bound's size is read";
    EXPECT_STREQ(combo_slots[4].name, "FILLED");
    ASSERT_NE(combo_slots[4].params, nullptr);
    EXPECT_EQ(combo_slots[4].params->hue_level, 9);
    for (int slot : {5, 6}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(combo_slots[slot].used) << "a file past the bound is no combo";
    }
    for (const char* name : {"b_over.cmb", "c_big.cmb"}) {
        const std::string line = std::string("> combo velmora\\combos\\") + name +
                                 " refused: larger than any combo file (over " + std::to_string(COMBO_FILE_MAX) +
                                 " bytes)";
        EXPECT_TRUE(pe_log_has(line)) << line;
    }
    ASSERT_TRUE(combo_slots[7].used);
    EXPECT_STREQ(combo_slots[7].name, "RULES") << "trimmed, the keyword lower-cased";
    EXPECT_EQ(std::string(combo_slots[7].description), std::string(63, 'd'))
        << "the line cut at 127 characters, the description at its 63";
    ASSERT_NE(combo_slots[7].params, nullptr);
    EXPECT_EQ(combo_slots[7].params->gray, 1);
    // The end byte stands in front of the hue line, so that line must not be read, while the gray
    // line before it was.
    EXPECT_NE(combo_slots[7].params->hue_level, 3) << "the end byte ends the text";
}

// A file the combo writer never makes (bytes of another kind of file, a NUL in its lines) is
// refused with a line naming it and why, its size looked at before any byte is read, so it takes
// no slot and no other combo's place; the text of an old or hand-made combo (tabs, the end byte,
// a DOS editor's end of file, letters outside ASCII, a control byte such as a picture's file name
// may hold) is read as before.
TEST(Combos, AFileNoComboWriterMakesIsRefusedWithALineAndLeavesTheComboBesideItItsSlot) {
    std::string random(32u << 20, '\0');
    uint32_t seed = 12345;
    for (char& byte : random) {
        // A fixed seed gives the same bytes on each run. The top byte is taken because the low
        // bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    // Short enough to pass the size check, so it is the NUL byte that gets this one refused.
    const std::string small_binary = random.substr(0, 4096);
    // The NUL is added as a string of length 1, because a literal would be cut there. It lies at
    // byte 35, counted from 0: 17 for the name line, 14 for the position line and 4 for the
    // keyword with its comma.
    const std::string nul = "$combo_name,Nul\r\n$combo_pos,8\r\nhue," + std::string(1, '\0') + "\r\n";
    const std::string long_name = "g_" + std::string(100, 'x') + ".cmb";
    ComboFolder folder({
        {long_name, nul},
        {"h_\x1b[31m.cmb", nul},
        {"a_random.cmb", random},
        {"b_binary.cmb", small_binary},
        {"c_nul.cmb", nul},
        {"grey.cmb",
         "$combo_name,grey\r\n$combo_desc,plain grey picture\r\n$combo_pos,0\r\ninit\r\ngray\r\n"},
        {"d_tabs.cmb", "#\tan old note\r\n$combo_name,Tabs\r\n$combo_pos,9\r\nhue,4\r\n"},
        {"e_dos.cmb", "$combo_name,Dos\r\n$combo_pos,10\r\nhue,5\r\n\x1a"},
        {"f_latin.cmb", "$combo_name,Gr\xfcn\r\n$combo_pos,11\r\nhue,6\r\n"},
        {"i_bell.cmb", "$combo_name,Bell\r\n$combo_pos,12\r\noverlay_pic,pics\\bell\a.tga\r\nhue,7\r\n"},
    });
    ASSERT_TRUE(pe_test_start());
    // A combo that names no position takes the lowest free slot, which here would be the slot 0
    // that grey.cmb asks for. A refused file read first must not get it.
    ASSERT_TRUE(combo_slots[0].used);
    EXPECT_STREQ(combo_slots[0].name, "GREY");
    ASSERT_NE(combo_slots[0].params, nullptr);
    EXPECT_EQ(combo_slots[0].params->gray, 1);
    // Three files with a NUL ask for slot 8, and none of them may fill it.
    EXPECT_FALSE(combo_slots[8].used);
    EXPECT_EQ(combo_count, 5) << "only the combos' own files fill slots";
    const std::string refused = "> combo velmora\\combos\\";
    // These bytes hold NULs too, yet the logged reason is the size, which shows that the size is
    // checked first.
    EXPECT_TRUE(pe_log_has(refused + "a_random.cmb refused: larger than any combo file (over " +
                           std::to_string(COMBO_FILE_MAX) + " bytes)"));
    EXPECT_TRUE(pe_log_has(refused + "b_binary.cmb refused: no combo's text (a NUL byte at byte " +
                           std::to_string(small_binary.find('\0')) + ")"));
    // The line names a refused file whole and printable, however long or odd its name.
    for (const std::string& shown : {std::string("c_nul.cmb"), long_name, std::string("h_\\x1b[31m.cmb")}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(pe_log_has(refused + shown + " refused: no combo's text (a NUL byte at byte " +
                               std::to_string(nul.find('\0')) + ")"));
    }
    // The hue level shows that reading went on past the odd byte where one comes earlier in the
    // file. Upper-casing the name leaves the byte outside ASCII as it is.
    const struct {
        int slot;
        const char* name;
        int hue;
    } kept[] = {{9, "TABS", 4}, {10, "DOS", 5}, {11, "GR\xfcN", 6}, {12, "BELL", 7}};
    for (const auto& k : kept) {
        SCOPED_TRACE(k.slot);
        ASSERT_TRUE(combo_slots[k.slot].used);
        EXPECT_STREQ(combo_slots[k.slot].name, k.name);
        ASSERT_NE(combo_slots[k.slot].params, nullptr);
        EXPECT_EQ(combo_slots[k.slot].params->hue_level, k.hue);
    }
}
