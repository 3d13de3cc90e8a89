// The launcher list file: one table of lists, each read by launchpad_init in a folder of its
// own with a data pack of targets, and what it leaves in the launch pad's cells.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/launcher/launchpad.h"
#include "core/ini.h"
#include "core/log.h"
#include "data/datapack.h"
#include "data/sample_player.h"
#include "tests/data/datapack_fixture.h"

namespace {
namespace fs = std::filesystem;

// A WAV file of 64 silent 8-bit samples.
std::vector<uint8_t> tiny_wav() {
    std::vector<uint8_t> b;
    // Copies exactly four characters, so a shorter tag needs its padding blank, as in "fmt ".
    auto text = [&](const char* s) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s[i])); };
    // Low byte first, as WAV requires: 8000 is written as 0x40, 0x1f, 0, 0.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header and the 64 samples, 100 in all.
    text("RIFF"); u32(36 + 64); text("WAVE");
    // Format 1 is plain PCM: one channel, 8000 samples and so 8000 bytes a second, one byte per
    // frame, 8 bits.
    text("fmt "); u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    text("data"); u32(64);
    // Unsigned 8-bit samples have their zero level at 128, not 0.
    b.insert(b.end(), 64, 128);
    return b;
}

// The number is part of the text, so a cell's text tells which target was loaded into it.
std::string source_text(int k) { return "source,down,s" + std::to_string(k); }
std::string record_text(int k) { return "blur," + std::to_string(k); }

// One list and what it must leave behind. A state_files count above 0 also switches
// "launchpad_load_states" on. The check runs while the folder, pack and cells are still in place.
struct ListCase {
    const char* name;
    std::string list;  // empty: no list file at all
    int state_files = 0;
    std::function<void()> check;
};

const LaunchpadCell& cell(int p, int r, int c) { return launchpad_cells[p][r][c]; }

// Builds the folder, pack and settings, then loads the list once. The order matters:
// launchpad_init reads the list, the pack and the settings, so they must be complete before it,
// and the check must come before the final reset.
void run_case(const ListCase& c) {
    TempFolder folder;
    // Declared after the folder, so it is destroyed before it and the folder is no longer in use
    // when its own turn comes.
    WorkingFolder here{folder.path()};
    std::vector<DatapackInput> entries;
    for (int k = 0; k < 20; ++k)
        entries.push_back({"velmora\\launcher\\sources\\s" + std::to_string(k) + ".crs", bytes_of(source_text(k)), false});
    // More records than the 66 that the longest list names, so a cell left empty there is never
    // down to a missing target.
    for (int k = 0; k < 200; ++k)
        entries.push_back({"velmora\\launcher\\records\\r" + std::to_string(k) + ".crs", bytes_of(record_text(k)), false});
    datapack_close();
    write_bytes(folder.file("velmora.dat"), build_pack(entries));
    ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
    fs::create_directories(folder.path() / "dat" / "velmora" / "launcher");
    fs::create_directories(folder.path() / "dat" / "samples");
    for (int k = 0; k < 5; ++k) write_bytes(folder.file("dat/samples/k" + std::to_string(k) + ".wav"), tiny_wav());
    if (!c.list.empty()) std::ofstream(folder.path() / "dat" / "velmora" / "launcher" / "list.txt") << c.list;
    ini_clear_for_test();
    if (c.state_files > 0) {
        ini_add_line("launchpad_load_states=1");
        fs::create_directories(folder.path() / "dat" / "state");
        for (int k = 0; k < c.state_files; ++k) {
            char name[32];
            // Three digits with leading zeros make the order by name the order by number, so st000
            // belongs in the first cell and st191 in the last.
            std::snprintf(name, sizeof name, "st%03d.crs", k);
            std::ofstream(folder.path() / "dat" / "state" / name) << "blur," << k;
        }
    }
    engine_folders.state_dir = "state";
    // The cells are global, so what an earlier case left would otherwise count as taken.
    launchpad_reset();
    launchpad_init();
    c.check();
    ini_clear_for_test();
    datapack_close();
    launchpad_reset();
}
}  // namespace

TEST(LauncherList, ListsFillTheCells) {
    // One more than the 8 x 8 = 64 cells of a page, to see where the overflow goes.
    std::string sixty_five = "$scene,records\n";
    for (int k = 0; k < 65; ++k) sixty_five += "_ r" + std::to_string(k) + ".crs\n";
    // Two more than the last records page holds; there is no page after it to take them.
    std::string page6 = "$scene,records3\n";
    for (int k = 0; k < 66; ++k) page6 += "_ r" + std::to_string(k) + ".crs\n";
    const std::vector<ListCase> cases = {
        {"capitals and blanks around the comma", "$SCENE , RECORDS2\n_ R3.CRS\n",
         0,
         [] {
             // The list says R3.CRS and the pack holds r3.crs, so names are lower-cased before the
             // lookup. "records2" is page 5.
             EXPECT_EQ(cell(5, 0, 0).text, record_text(3));
             EXPECT_EQ(launchpad_cell_names[5][0][0], "velmora\\launcher\\records\\r3.crs");
             EXPECT_EQ(launchpad_records_count, 1);
         }},
        {"rows: eight per row, $line 8 to page 1, 16 drops",
         "$scene,sources\n_ s0.crs\n_ s1.crs\n_ s2.crs\n_ s3.crs\n_ s4.crs\n_ s5.crs\n_ s6.crs\n_ s7.crs\n_ s8.crs\n"
         "$line,8\n_ s9.crs\n$line,16\n_ s10.crs\n$line,-1\n_ s11.crs\n",
         0,
         [] {
             EXPECT_EQ(cell(0, 0, 7).text, source_text(7));
             EXPECT_EQ(cell(0, 1, 0).text, source_text(8));
             EXPECT_EQ(cell(1, 0, 0).text, source_text(9));
             int filled = 0;
             for (int p = 0; p < 2; ++p)
                 for (int r = 0; r < 8; ++r)
                     for (int c = 0; c < 8; ++c) filled += cell(p, r, c).filled() ? 1 : 0;
             EXPECT_EQ(filled, 10);
         }},
        {"entries before any $scene are sources from row 1", "_ s4.crs\n",
         0, [] { EXPECT_EQ(cell(0, 1, 0).text, source_text(4)); }},
        {"a taken cell stops the section's cursor", "$scene,sources\n_ s0.crs\n$line,0\n_ s1.crs\n_ s2.crs\n",
         0,
         [] {
             // "$line,0" goes back to the cell s0 holds. s1 is refused there without moving the
             // cursor on, so s2 meets the same taken cell and (0, 1) stays empty.
             EXPECT_EQ(cell(0, 0, 0).text, source_text(0));
             EXPECT_FALSE(cell(0, 0, 1).filled());
             EXPECT_TRUE(log_contains("launcher source: assigning velmora\\launcher\\sources\\s2.crs on already taken target"));
         }},
        {"the 65th record lands on page 5 at (0, 1)", sixty_five,
         0,
         [] {
             // Record 63 is the 64th and fills the page's last cell. The next one passes over (0,
             // 0) of page 5, yet the count is still the number loaded, 65.
             EXPECT_EQ(cell(4, 7, 7).text, record_text(63));
             EXPECT_FALSE(cell(5, 0, 0).filled());
             EXPECT_EQ(cell(5, 0, 1).text, record_text(64));
             EXPECT_EQ(launchpad_records_count, 65);
         }},
        {"page 6 stops at 64", page6,
         0,
         [] {
             // r0 to r63 fill the page; r64 and r65 are dropped and not counted.
             EXPECT_EQ(cell(6, 7, 7).text, record_text(63));
             EXPECT_EQ(launchpad_records_count, 64);
         }},
        {"200 state files fill 192 cells", "$scene,records\n",
         200,
         [] {
             // Three pages of 64 cells make 192, so st192 to st199 find no place.
             EXPECT_EQ(launchpad_records_count, 192);
             EXPECT_EQ(cell(6, 7, 7).text, "blur,191");
             EXPECT_EQ(launchpad_cell_names[4][0][0], "dat\\state\\st000.crs");
             EXPECT_EQ(launchpad_cell_thumbs[4][0][0].pixels, nullptr);  // no TGA beside it
         }},
        {"samples take slots 4 to 7 in order",
         "$scene,samples\n_ dat\\samples\\k0.wav\n_ dat\\samples\\k1.wav\n_ dat\\samples\\nope.wav\n"
         "_ dat\\samples\\k2.wav\n_ dat\\samples\\k3.wav\n",
         0,
         [] {
             // The missing file takes no slot, so k2 and k3 move up and k3 ends in the fourth
             // cell, column 3.
             EXPECT_EQ(launchpad_sample_count, 4);
             ASSERT_TRUE(cell(3, 0, 3).sample);
             EXPECT_EQ(cell(3, 0, 3).sample->name, "dat\\samples\\k3.wav");
             EXPECT_TRUE(log_contains("launcher samples: error initializing sample dat\\samples\\nope.wav"));
             EXPECT_TRUE(log_contains("audio: can't open dat/samples/nope.wav: No such file or directory"));
         }},
        {"no list file", "", 3,
         [] {
             // Three state files exist and the setting is on, yet without a list the loading ends
             // before it gets to them.
             EXPECT_TRUE(log_contains("launcher list access error", 2));
             EXPECT_EQ(launchpad_records_count, 0) << "the state folder is not read";
         }},
        {"300-character lines read as two", "$scene,records\n" + std::string(300 - 9, ' ') + "_ r5.crs\n",
         0, [] { EXPECT_EQ(cell(4, 0, 0).text, record_text(5)); }},
        {"names over 127 characters are refused", "$scene,records\n_ " + std::string(120, 'x') + ".crs\n_ r1.crs\n",
         0,
         [] {
             // The name is 124 characters, under the limit by itself; the 25 of its folder in the
             // pack bring the target to 149. A refused entry uses up no cell, so r1 gets the first
             // one.
             EXPECT_EQ(cell(4, 0, 0).text, record_text(1));
             EXPECT_TRUE(log_contains("launcher list: target over 127 characters refused"));
         }},
        {"names outside the data folders load nothing", "$scene,samples\n_ ..\\..\\etc\\passwd\n$scene,records\n_ ..\\..\\x.crs\n",
         0,
         [] {
             // Both sections are given a name that climbs out with "..", and neither count moves.
             EXPECT_EQ(launchpad_sample_count, 0);
             EXPECT_EQ(launchpad_records_count, 0);
         }},
    };
    for (const ListCase& c : cases) {
        // Names the list in a failure message, since the checks of all cases run inside this one
        // test.
        SCOPED_TRACE(c.name);
        run_case(c);
    }
}
