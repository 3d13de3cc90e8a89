// Sample player: slot life cycle, the timeline music in slot 7, shared slot numbers and
// refused slots, on the audio engine's manual device.
#include "data/sample_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/audio.h"
#include "platform/audio_file.h"

namespace {

namespace fs = std::filesystem;

// Fixture files lie below the test's working folder in lower case, one folder per process
// (ctest runs the cases in parallel); the tests name them in the engine's form (mixed case,
// backslashes).
const std::string FIXTURE_DIR = "sample_player_fixture_" + std::to_string(getpid());

// The engine's form of a fixture name: `folder_case` spells the folder, then a backslash.
std::string fixture(const std::string& folder_case, const std::string& name) {
    return folder_case + std::to_string(getpid()) + "\\" + name;
}

// A stereo WAV at a constant level, `seconds` long.
void write_level(const std::string& name, float level, double seconds) {
    fs::create_directories(FIXTURE_DIR);
    const std::string path = FIXTURE_DIR + "/" + name;
    AudioFileWriter* w = audio_file_create(path.c_str(), AudioFileKind::wav16, 44100, 2);
    ASSERT_NE(w, nullptr) << audio_last_error();
    std::vector<float> frames(static_cast<size_t>(seconds * 44100) * 2, level);
    ASSERT_TRUE(audio_file_write(w, frames.data(), frames.size() / 2));
    ASSERT_TRUE(audio_file_close(w));
}

const std::string LOW_NAME = fixture("sample_player_fixture_", "low.wav");
const std::string HIGH_NAME = fixture("sample_player_fixture_", "high.wav");
const char* const LOW = LOW_NAME.c_str();
const char* const HIGH = HIGH_NAME.c_str();

float render_left() {
    float out[2 * 64];
    audio_render(out, 64);
    return out[2 * 32];
}

double slot_seconds(int slot) { return audio_channel_get_seconds(sample_slots.rows[slot].channel); }

class SamplePlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        write_level("low.wav", 0.25f, 3.0);
        write_level("high.wav", 0.5f, 3.0);
        write_level("Tune.MP3.WAV", 0.5f, 1.0);  // music a user copied in under capitals
    }
    static void TearDownTestSuite() { fs::remove_all(FIXTURE_DIR); }
    void SetUp() override { ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false)); }
    void TearDown() override {
        sample_release_all();
        audio_free();
    }
};

TEST_F(SamplePlayerTest, TimelineMusicOpensInSlot7PlaysAndSeeksTo65Seconds) {
    // The show's own generated music, opened as the engine does: by its name in the folder the
    // program runs in.
    const fs::path folder = std::string(VELMORA_BINARY_DIR) + "/generated/run";
    ASSERT_TRUE(fs::exists(folder / "pellorind.mp3")) << "build the velmora_musicgen target first";
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    const int opened = sample_open(SAMPLE_SLOT_TIMELINE, "Pellorind.mp3");
    fs::current_path(here);
    ASSERT_EQ(opened, 0) << audio_last_error();
    const AudioHandle channel = sample_slots.rows[SAMPLE_SLOT_TIMELINE].channel;
    EXPECT_EQ(sample_slots.rows[SAMPLE_SLOT_TIMELINE].loaded, 1);
    // The piece outlasts the show (511,219 ms) and waits, stopped, for the timeline.
    EXPECT_GE(audio_channel_length_seconds(channel), 512.0);
    EXPECT_FALSE(audio_channel_is_playing(channel));

    // The timeline's start: play first, then the show time in whole seconds.
    sample_play(SAMPLE_SLOT_TIMELINE, 0);
    sample_set_position(SAMPLE_SLOT_TIMELINE, static_cast<double>(65432 / 1000));
    EXPECT_DOUBLE_EQ(slot_seconds(SAMPLE_SLOT_TIMELINE), 65.0);
    std::vector<float> out(2 * 44100);
    audio_render(out.data(), 44100);
    EXPECT_NEAR(slot_seconds(SAMPLE_SLOT_TIMELINE), 66.0, 1e-6);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f) << "65 s into the piece should not be silent";

    // Stop: the position stays; play resumes there.
    sample_stop(SAMPLE_SLOT_TIMELINE);
    audio_render(out.data(), 4410);
    EXPECT_NEAR(slot_seconds(SAMPLE_SLOT_TIMELINE), 66.0, 1e-6);
    sample_play(SAMPLE_SLOT_TIMELINE, 0);
    audio_render(out.data(), 4410);
    EXPECT_NEAR(slot_seconds(SAMPLE_SLOT_TIMELINE), 66.1, 1e-6);
}

TEST_F(SamplePlayerTest, NamesAreLoweredAndBackslashesBecomeSlashes) {
    struct Case {
        std::string name;
        int result;
    };
    const Case cases[] = {
        {fixture("Sample_Player_Fixture_", "LOW.wav"), 0},
        {FIXTURE_DIR + "/low.wav", 0},
        {fixture("SAMPLE_PLAYER_FIXTURE_", "High.WAV"), 0},
        {fixture("sample_player_fixture_", "missing.wav"), 1},
        {fixture("sample_player_fixture_", "tune.mp3.wav"), 0},
        {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sample_open(4, c.name.c_str()), c.result);
        EXPECT_EQ(sample_slots.rows[4].loaded, c.result == 0 ? 1 : 0);
    }
    EXPECT_EQ(sample_open(4, nullptr), 1);
}

TEST_F(SamplePlayerTest, NamesThatLeaveTheDataFoldersAreRefused) {
    // Each names a sound file that exists, the way a state script or record file could.
    const std::string absolute = fs::absolute(FIXTURE_DIR + "/low.wav").string();
    const std::string upwards = "..\\" + fs::current_path().filename().string() + "\\" + FIXTURE_DIR + "\\low.wav";
    ASSERT_TRUE(fs::exists(absolute));
    for (const std::string& name : {absolute, upwards}) {
        SCOPED_TRACE(name);
        log_reset_for_test();
        EXPECT_EQ(sample_open(4, name.c_str()), 1);
        EXPECT_EQ(sample_slots.rows[4].loaded, 0);
        EXPECT_EQ(log_recent_text(2), std::vector<std::string>{"file name outside the data folders refused: " + name});
    }
}

TEST_F(SamplePlayerTest, ReopeningASlotStopsAndReleasesItsFile) {
    // The launcher's sample 3 and the timeline music share slot 7: the second open must
    // silence and release the first file, and wait for its own play.
    ASSERT_EQ(sample_open(7, LOW), 0);
    const AudioHandle first = sample_slots.rows[7].channel;
    sample_play(7, 0);
    EXPECT_NEAR(render_left(), 0.25f, 1e-3);

    ASSERT_EQ(sample_open(7, HIGH), 0);
    EXPECT_EQ(audio_channel_get_seconds(first), -1) << "the first file's channel was not released";
    EXPECT_EQ(render_left(), 0.0f);
    sample_play(7, 0);
    EXPECT_NEAR(render_left(), 0.5f, 1e-3);
    EXPECT_NEAR(slot_seconds(7), 64.0 / 44100, 1e-9);

    // A failed reopen leaves the slot empty and silent; later calls on it do nothing.
    ASSERT_EQ(sample_open(7, fixture("sample_player_fixture_", "missing.wav").c_str()), 1);
    EXPECT_EQ(sample_slots.rows[7].loaded, 0);
    EXPECT_EQ(sample_slots.rows[7].channel, 0u);
    sample_play(7, 0);
    sample_set_position(7, 1.0);
    EXPECT_EQ(render_left(), 0.0f);
}

TEST_F(SamplePlayerTest, SlotsOutsideTheTableAndEmptySlotsAreSkipped) {
    for (const int32_t slot : {-1, 68, 1000, INT32_MIN}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(sample_open(slot, LOW), 1);
        sample_play(slot, 0);
        sample_stop(slot);
        sample_set_position(slot, 1.0);
    }
    // Every row stayed empty, and the boundary slots work.
    for (const SampleSlot& row : sample_slots.rows) EXPECT_EQ(row.loaded, 0);
    for (const int32_t slot : {0, 67}) {
        EXPECT_EQ(sample_open(slot, LOW), 0);
        sample_set_position(slot, 2.5);
        EXPECT_DOUBLE_EQ(slot_seconds(slot), 2.5);
    }
    // Empty slot: play, stop and seek do nothing and the mix stays silent.
    sample_play(5, 0);
    sample_stop(5);
    sample_set_position(5, 95.0);
    EXPECT_EQ(render_left(), 0.0f);
}

TEST_F(SamplePlayerTest, ReleaseAllStopsAndEmptiesEveryRowAndTwiceIsHarmless) {
    ASSERT_EQ(sample_open(4, LOW), 0);
    ASSERT_EQ(sample_open(9, HIGH), 0);
    sample_play(4, 0);
    sample_play(9, 0);
    EXPECT_NEAR(render_left(), 0.75f, 2e-3);
    const AudioHandle four = sample_slots.rows[4].channel;
    sample_release_all();
    sample_release_all();
    EXPECT_EQ(render_left(), 0.0f);
    EXPECT_EQ(sample_slots.rows[4].loaded, 0);
    EXPECT_EQ(sample_slots.rows[9].loaded, 0);
    EXPECT_EQ(audio_channel_get_seconds(four), -1);
    // Stops after the release (the timeline's stop at shutdown) reach empty rows.
    sample_stop(4);
    sample_stop(4);
}

TEST_F(SamplePlayerTest, SlotsKeepPlayingAcrossAnOutputRestart) {
    // The timeline opens slot 7 before sound output starts; the file must wait for it.
    audio_free();
    ASSERT_EQ(sample_open(7, LOW), 0);
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    sample_play(7, 0);
    EXPECT_NEAR(render_left(), 0.25f, 1e-3);
}

TEST_F(SamplePlayerTest, SamplesSoundWhenTheSoundLibraryTookItsSilentDevice) {
    // The show's built-in "sound_device=0" starts the sound library silent; the timeline
    // music in slot 7 must still reach the default device.
    audio_free();
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a device that opens on any machine
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_NULL, AUDIO_FREQUENCY, false));
    ASSERT_TRUE(audio_is_null_device());
    ASSERT_EQ(sample_open(7, LOW), 0);
    sample_play(7, 0);
    EXPECT_TRUE(audio_is_started());
    EXPECT_FALSE(audio_is_null_device());
    EXPECT_TRUE(audio_channel_is_playing(sample_slots.rows[7].channel));
}

}  // namespace
