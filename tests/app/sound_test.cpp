// Sound recording procedure: the file switch, the file's creation in the data folder (with
// a numbered name when taken), the block stream and the creation failure.
#include "app/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/log.h"
#include "tests/small_mount.h"

namespace {

namespace fs = std::filesystem;

// Runs each case in a fresh working folder and puts the old one back.
class SoundRecordTest : public ::testing::Test {
protected:
    // The cases use relative paths such as "dat/record.raw", so the working folder decides where a
    // recording lands. The process id keeps test processes running side by side apart, and
    // removing the folder first clears what an earlier case in this process may have left. "dat"
    // is not made here: a case that needs it makes it, and one case relies on its absence.
    void SetUp() override {
        previous_ = fs::current_path();
        folder_ = fs::path(::testing::TempDir()) / ("sound_record_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        ini_clear_for_test();
        ini_add_line("sound_record=record.raw");
    }
    // The recording file, the switch and the configuration are globals that outlive a case, so
    // each is reset here. The abort also covers a case that ended early with its recording still
    // open. The working folder is put back before the removal, so the process does not stay in a
    // deleted folder.
    void TearDown() override {
        atomic_abort(sound_record_file);
        sound_record_to_file = 0;
        ini_clear_for_test();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    // A missing file reads as an empty string, so comparing with nonempty expected bytes also
    // proves that the file exists.
    static std::string read_file(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Looks for a part of a line, and only in the last eight lines of the log.
    static bool logged(const std::string& text) {
        for (const std::string& line : log_recent_text(8)) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    fs::path previous_, folder_;
};

TEST_F(SoundRecordTest, BlocksGoToTheDataFolderFileWhileTheSwitchIsOn) {
    struct Case {
        const char* what;
        bool switch_on;
        bool taken;            // dat/record.raw exists already
        const char* expected;  // file receiving the blocks, "" none
    };
    const Case cases[] = {
        {"switch off drops the blocks", false, false, ""},
        {"new file", true, false, "dat/record.raw"},
        {"taken name moves on to a number", true, true, "dat/record001.raw"},
    };
    const std::string a = "\x01\x02\x03\x04", b = "\x10\x20";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("dat");
        fs::create_directories("dat");
        // The temporary stream closes at the end of this statement, so "old" is in the file before
        // the first block arrives.
        if (c.taken) std::ofstream("dat/record.raw") << "old";
        sound_record_to_file = c.switch_on ? 1 : 0;
        const size_t lines_before = log_count();

        // A dropped block also answers true; false is the answer when the recording fails. The two
        // blocks are 4 and 2 bytes, so a recorded file must hold exactly 6 bytes in this order.
        EXPECT_TRUE(sound_record_callback(1, a.data(), static_cast<uint32_t>(a.size()), nullptr));
        EXPECT_TRUE(sound_record_callback(1, b.data(), static_cast<uint32_t>(b.size()), nullptr));

        if (*c.expected) {
            EXPECT_NE(sound_record_file.fd, -1);
            // The file takes its name whole when the recording ends.
            EXPECT_FALSE(fs::exists(c.expected));
            sound_record_finish();
            // One line for the whole recording, naming the configured file.
            EXPECT_EQ(log_count(), lines_before + 1);
            EXPECT_EQ(log_recent_text(1).back(), "sound recording into record.raw file");
            EXPECT_EQ(read_file(c.expected), a + b);
        } else {
            EXPECT_EQ(sound_record_file.fd, -1);
            EXPECT_EQ(log_count(), lines_before);
        }
        if (c.taken) {
            EXPECT_EQ(read_file("dat/record.raw"), "old");
        }
        EXPECT_EQ(sound_record_file.fd, -1);
    }
}

TEST_F(SoundRecordTest, AFileThatCannotBeCreatedStopsRecordingOnce) {
    // No data folder: creation fails.
    sound_record_to_file = 1;
    const std::string block = "abcd";
    EXPECT_FALSE(sound_record_callback(1, block.data(), 4, nullptr));
    EXPECT_EQ(sound_record_to_file.load(), 0);
    EXPECT_EQ(sound_record_file.fd, -1);
    EXPECT_TRUE(logged("sound record: can't create dat\\record.raw file"));
    // The switch is off now: a late block is dropped without a new attempt or line.
    const size_t lines = log_count();
    EXPECT_TRUE(sound_record_callback(1, block.data(), 4, nullptr));
    EXPECT_EQ(log_count(), lines);
    EXPECT_FALSE(fs::exists("dat"));
}

TEST_F(SoundRecordTest, AFullOrReadOnlyDiskStopsRecordingAndLeavesNoFile) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        // Each pass makes its own mount, so the full disk of the first cannot affect the read-only
        // one. If the mount can't be made, the skip leaves the whole test, not just this pass.
        SmallMount dat((folder_ / "dat").string());
        if (!dat.ok) GTEST_SKIP() << dat.why;
        ASSERT_TRUE(full ? dat.fill() : dat.read_only());
        sound_record_to_file = 1;
        const std::string block(8192, 'a');
        EXPECT_FALSE(sound_record_callback(1, block.data(), static_cast<uint32_t>(block.size()), nullptr));
        EXPECT_EQ(sound_record_to_file.load(), 0);
        EXPECT_EQ(sound_record_file.fd, -1);
        // The two passes fail at different steps: on the full disk the file is created and the
        // write fails, on the read-only one the creation itself fails.
        EXPECT_TRUE(logged(full ? "sound record: can't write dat\\record.raw: No space left on device, recording stopped"
                                : "sound record: can't create dat\\record.raw file"));
        sound_record_finish();
        EXPECT_FALSE(fs::exists("dat/record.raw"));
        // Catches a leftover under any other name, such as a partly written file; an empty folder
        // passes too.
        for (const auto& entry : fs::directory_iterator("dat")) EXPECT_EQ(entry.path().filename(), "filler");
    }
}

TEST_F(SoundRecordTest, ANameThatLeavesTheDataFolderIsRefused) {
    fs::create_directories("dat");
    // Drops the "sound_record" line that SetUp added, so the name below is the only one
    // configured.
    ini_clear_for_test();
    ini_add_line("sound_record=../escape.raw");
    sound_record_to_file = 1;
    EXPECT_FALSE(sound_record_callback(1, "ab", 2, nullptr));
    // From "dat", "../escape.raw" leads to the working folder itself, so that is where a file
    // would show up.
    EXPECT_FALSE(fs::exists("escape.raw"));
    EXPECT_EQ(sound_record_to_file.load(), 0);
}

// "nosound" wins over "sound_record_on": start-up succeeds even with a device required, but
// neither playback nor a recording channel exists afterwards. The second shutdown checks that
// repeating it does no harm.
TEST(SoundInit, NosoundStartsNothingAndShutdownIsSafe) {
    ini_clear_for_test();
    ini_add_line("nosound");
    ini_add_line("sound_record_on");
    EXPECT_TRUE(sound_init(true));
    EXPECT_FALSE(audio_is_started());
    EXPECT_EQ(sound_record_channel, 0u);
    sound_shutdown();
    sound_shutdown();
    ini_clear_for_test();
}

}  // namespace
