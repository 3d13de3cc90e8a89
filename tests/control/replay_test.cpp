// Replay start: a replay file's start and restart, the folders and the AVI window; shutdown
// saves the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/commands.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/timing.h"
#include "tests/control/commands_fixture.h"

namespace {

// Runs replay_start and shutdown_modules against settings fed in line by line, then reads the
// results from shared globals: the clock, the record, the folders and the AVI settings. SetUp
// packs a small replay file and names it in the configuration. Since those settings outlive a
// test, they are cleared on both sides of each one.
class Replay : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        ini_clear_for_test();
        // The 80 s line stands after the start event at 90 s, so file order and time order differ.
        pack({{"show.rec", "00:01:00.000,log,at sixty\r\n00:01:30.000,start\r\n00:01:20.000,log,before\r\n"
                           "00:01:40.000,log,after\r\n"}});
        ini_add_line("replay=show.rec");
    }
    void TearDown() override {
        ini_clear_for_test();
        Commands::TearDown();
    }
};

TEST_F(Replay, AReplayStartsAtItsStartEvent) {
    replay_start();
    EXPECT_EQ(time_now.load(), 90000);
    EXPECT_EQ(time_base.load(), 90000);
    // Events before 90000 (60000 and 80000) count as played; those at 90000 and 100000 are still
    // to come.
    for (const Ev& e : record_snapshot()) EXPECT_EQ(e.played, e.time < 90000 ? 1 : 0) << e.time;
}

TEST_F(Replay, ARestartTimeMovesTheBaseAndLeavesAMarker) {
    ini_add_line("restart");
    ini_add_line("restart_time=60000");
    replay_start();
    EXPECT_EQ(time_base.load(), 60000);
    const std::vector<Ev> events = record_snapshot();
    // The event at exactly the restart time stays unplayed, and the marker sorts behind it,
    // already played.
    ASSERT_EQ(events.front(), (Ev{60000, "log", "at sixty", 0}));
    EXPECT_EQ(events[1], (Ev{60000, "restart", std::nullopt, 1}));
}

TEST_F(Replay, FoldersAndTheAviWindow) {
    // Drops the replay line from SetUp, so this start has no replay file.
    ini_clear_for_test();
    screen_width = 1280;
    screen_height = 720;
    for (const char* line : {"avi_dir=D:\\capture", "saveavi_x=1000", "saveavi_wid=640", "saveavi_pal_x=10",
                             "saveavi_pal_y=2", "saveavi"})
        ini_add_line(line);
    replay_start();
    EXPECT_EQ(engine_folders.avi_dir, "d:\\capture\\");  // the configuration lower-cases values
    EXPECT_EQ(engine_folders.state_dir, "state");
    // From x 1000 only 280 of the 1280 columns remain, so the requested 640 is cut.
    EXPECT_EQ(avi_settings.width, 280);
    EXPECT_EQ(avi_settings.window_offset, 1000);
    // 2 * 720 + 10 = 1450: y counts in steps of the screen height.
    EXPECT_EQ(avi_settings.pal_offset, 1450);
    EXPECT_EQ(saveavi_on.load(), 0);  // nothing would write the frames: the clock keeps its steps
    // A second start without the lines must return to the default instead of keeping 1450.
    ini_clear_for_test();
    replay_start();
    EXPECT_EQ(avi_settings.pal_offset, 34600);
}

TEST_F(Replay, ShutdownSavesTheRecordUnlessNorecord) {
    ini_add_line("record=out.rec");
    records_append(1234, "log", "x", 1);
    shutdown_modules();
    const std::vector<uint8_t> saved = read_bytes(folder.file("dat/out.rec"));
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "00:00:01.234,log,x\r\nEOF");
    // Without this removal the first file would still be there and fail the last check.
    std::filesystem::remove(folder.path() / "dat" / "out.rec");
    ini_add_line("norecord");
    shutdown_modules();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "dat" / "out.rec"));
}

}  // namespace
