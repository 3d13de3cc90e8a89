// Per-module list files: saving under "dat/" and opening from the data pack.
#include "data/confman_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/ini.h"
#include "core/log.h"
#include "data/datapack.h"
#include "tests/data/datapack_fixture.h"

namespace {

// Takes lists of records through a full round trip: confman_save_list writes the bound fields as
// text under "dat/" in the working folder, those bytes go into a pack, and confman_open with
// confman_read_line bring them back. The field table holds addresses rather than values, so a
// record has to be bound before it is saved or read. Ini lines and the open pack are shared by the
// whole process, so the fixture clears them around the tests.
ConfmanDesc desc_of(const char* name, const char* folder, const char* file, const char* key, int32_t max) {
    ConfmanDesc desc{};
    desc.name = name;
    desc.folder = folder;
    desc.default_file = file;
    desc.config_key = key;
    desc.max_records = max;
    return desc;
}

struct Cue {
    std::string preset;
    int32_t time;
    uint8_t xfade;
    int32_t xfade_time;
    std::string xfade_type;
    uint8_t active;
    uint8_t param;
};

// The cue list's columns: word, int, byte, int, word, byte, byte.
struct CueList {
    // The null config key leaves this list without a configurable file name, so opening it goes by
    // "timeline.ctd".
    ConfmanDesc desc = desc_of("TIMELINE", "", "timeline.ctd", nullptr, 1024);
    Cue cue{};
    ConfmanField fields[8] = {
        {CONFMAN_WORD, "preset", {}, 0, 0, 128},  {CONFMAN_INT, "time", {}, 0, 0, 0},
        {CONFMAN_BYTE, "xfade", {}, 0, 0, 0},     {CONFMAN_INT, "xfade_time", {}, 0, 0, 0},
        {CONFMAN_WORD, "xfade_type", {}, 0, 0, 16}, {CONFMAN_BYTE, "active", {}, 0, 0, 0},
        {CONFMAN_BYTE, "param", {}, 0, 0, 0},     {CONFMAN_END, nullptr, {}, 0, 0, 0},
    };
    // Keeps raw addresses: `c` must stay alive and in place until the save or read that uses the
    // fields is over. The end entry has no destination.
    void point_at(Cue& c) {
        fields[0].destination = &c.preset;
        fields[1].destination = &c.time;
        fields[2].destination = &c.xfade;
        fields[3].destination = &c.xfade_time;
        fields[4].destination = &c.xfade_type;
        fields[5].destination = &c.active;
        fields[6].destination = &c.param;
    }
};

class ConfmanFiles : public ::testing::Test {
protected:
    void SetUp() override { ini_clear_for_test(); }
    void TearDown() override {
        // Runs before the members are destroyed, so the pack is closed while its folder still
        // exists.
        datapack_close();
        ini_clear_for_test();
    }
    TempFolder folder;
    // Declared after `folder` so that it is destroyed first: the old working folder is back before
    // the temporary one is removed.
    WorkingFolder here{folder.path()};
};

TEST_F(ConfmanFiles, SavedListReadsBackRecordForRecord) {
    const std::vector<Cue> cues = {
        {"state.tesbrak\\intro.crs", 0, 1, 2000, "cross", 1, 0},
        {"state.tesbrak\\drop.crs", 123456, 255, -40, "lumakey", 0, 200},
        {"end.crs", -1, 0, 0, "cut", 1, 9},
    };
    // Saving does not make up for a missing folder, so "dat" has to be there first.
    std::filesystem::create_directories("dat");
    CueList list;
    std::vector<Cue> saved = cues;
    // The callback binds record `index` just before it is written. It needs a copy of the cues
    // because the fields take non-const addresses.
    confman_save_list(list.desc, list.fields, static_cast<int32_t>(saved.size()),
                      [&](int32_t index) { list.point_at(saved[static_cast<size_t>(index)]); });
    const std::vector<uint8_t> file = read_bytes(folder.file("dat/timeline.ctd"));
    // One space between columns and CR LF after each record; byte columns are written as unsigned
    // numbers, so 255 stays "255" and not a character.
    EXPECT_EQ(std::string(file.begin(), file.end()),
              "state.tesbrak\\intro.crs 0 1 2000 cross 1 0\r\n"
              "state.tesbrak\\drop.crs 123456 255 -40 lumakey 0 200\r\n"
              "end.crs -1 0 0 cut 1 9\r\n");

    // The same bytes as a pack entry come back through confman_open and the record reader.
    write_bytes(folder.file("velmora.dat"), build_pack({{"timeline.ctd", file, false}}));
    ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
    ASSERT_EQ(confman_open(list.desc), 1);
    EXPECT_EQ(list.desc.size, static_cast<int32_t>(file.size()));
    std::vector<Cue> read;
    // Each pass binds a fresh Cue, so no value can carry over from the record before. The read
    // that finds no further record ends the loop and its Cue is dropped.
    for (;;) {
        Cue c{};
        list.point_at(c);
        if (!confman_read_line(list.desc, list.fields)) break;
        read.push_back(c);
    }
    confman_close(list.desc);
    ASSERT_EQ(read.size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].preset, cues[i].preset);
        EXPECT_EQ(read[i].time, cues[i].time);
        EXPECT_EQ(read[i].xfade, cues[i].xfade);
        EXPECT_EQ(read[i].xfade_time, cues[i].xfade_time);
        EXPECT_EQ(read[i].xfade_type, cues[i].xfade_type);
        EXPECT_EQ(read[i].active, cues[i].active);
        EXPECT_EQ(read[i].param, cues[i].param);
    }
}

TEST_F(ConfmanFiles, SavingReplacesTheFileAndReportsAFolderThatIsMissing) {
    // The 500 old bytes must all go: zero records leave an empty file, and the null callback is
    // fine because no record needs binding.
    write_bytes(folder.file("dat/timeline.ctd"), std::vector<uint8_t>(500, 'x'));
    CueList list;
    confman_save_list(list.desc, list.fields, 0, nullptr);
    EXPECT_TRUE(read_bytes(folder.file("dat/timeline.ctd")).empty());

    ConfmanDesc shaders = desc_of("SHADERS", "velmora\\shaders\\", "list.txt", nullptr, 64);
    log_reset_for_test();
    confman_save_list(shaders, list.fields, 1, [&](int32_t) { list.point_at(list.cue); });
    EXPECT_TRUE(log_contains("confman: error saving config SHADERS to file list.txt"));
}

TEST_F(ConfmanFiles, OpenFallsBackFromTheConfiguredFileToTheDefault) {
    write_bytes(folder.file("velmora.dat"), build_pack({{"swfplay\\list.txt", bytes_of("1 a intro.swf 0\n"), false}}));
    ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
    ConfmanDesc desc = desc_of("SWFPLAY", "swfplay\\", "list.txt", "swfplay_list", 260);

    // "mine.txt" is neither in the pack nor on disk, so the open logs the failure and goes on to
    // "list.txt", whose 16 bytes give the size checked below.
    ini_add_line("swfplay_list=mine.txt");
    log_reset_for_test();
    ASSERT_EQ(confman_open(desc), 1);
    EXPECT_TRUE(log_contains("SWFPLAY: can't open config: swfplay\\mine.txt defined by 'swfplay_list'"));
    EXPECT_EQ(desc.size, 16);
    confman_close(desc);

    // Now both names miss: the result is 0 and the size is -1, which an empty file could not be
    // mistaken for.
    desc.default_file = "gone.txt";
    log_reset_for_test();
    EXPECT_EQ(confman_open(desc), 0);
    EXPECT_EQ(desc.size, -1);
    EXPECT_TRUE(log_contains("SWFPLAY: can't open default config: swfplay\\gone.txt"));
}

}  // namespace
