// Sound start-up and shutdown on SDL's headless drivers: the configuration keys, the
// failure messages, and a 1 kHz tone recorded through the disk driver's capture into the
// spectrum and the recording file.
#include "app/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/ini.h"
#include "core/log.h"

namespace {

namespace fs = std::filesystem;

bool logged(const std::string& text) {
    for (const std::string& line : log_recent_text(12)) {
        if (line == text) return true;
    }
    return false;
}

TEST(SoundStartup, KeysChooseDevicesAndFailuresAreLogged) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        const char* what;
        std::vector<const char*> lines;
        bool require_device;
        bool started;          // sound_init's result
        bool null_device;
        bool recording;
        uint8_t to_file_after; // sound_record_to_file after start-up (it was 1 before)
        const char* message;   // a line expected in the log, or null
    };
    const Case cases[] = {
        {"defaults", {}, true, true, false, false, 1, "> bass < init"},
        {"device 0 is the null device", {"sound_device=0"}, true, true, true, false, 1, nullptr},
        {"missing device, required", {"sound_device=57"}, true, false, false, false, 1,
         "bass error - can't init sound system"},
        {"missing device, headless", {"sound_device=57"}, false, true, true, false, 1, nullptr},
        {"recording to a file", {"sound_record_on", "sound_record=record.raw"}, true, true, false, true, 1, nullptr},
        {"recording without a file", {"sound_record_on"}, true, true, false, true, 0, nullptr},
        {"recording device missing", {"sound_record_on", "sound_record_device=42"}, true, true, false, false, 0,
         "bass error - can't init sound recording on device 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ini_clear_for_test();
        for (const char* line : c.lines) ini_add_line(line);
        sound_record_to_file = 1;
        EXPECT_EQ(sound_init(c.require_device), c.started);
        EXPECT_EQ(audio_is_started(), c.started);
        if (c.started) {
            EXPECT_EQ(audio_is_null_device(), c.null_device);
        }
        EXPECT_EQ(sound_record_channel != 0, c.recording);
        EXPECT_EQ(audio_record_channel(), sound_record_channel);
        EXPECT_EQ(sound_record_to_file.load(), c.to_file_after);
        if (c.message) {
            EXPECT_TRUE(logged(c.message));
        }
        sound_record_to_file = 0;
        sound_shutdown();
        EXPECT_FALSE(audio_is_started());
        EXPECT_EQ(sound_record_channel, 0u);
        EXPECT_EQ(audio_record_channel(), 0u);
        sound_shutdown();
    }
    ini_clear_for_test();
}

// A device that cannot be opened gives way to the null device with one line naming it and the
// reason; a device that opens, or the null device chosen, says nothing.
TEST(SoundStartup, ADeviceThatCannotBeOpenedLeavesTheRunSilentWithOneLine) {
    struct Case {
        const char* what;
        const char* driver;  // SDL_AUDIODRIVER
        const char* line;    // a configuration line, or null
        bool null_device;
        const char* warning;  // the one line expected, or null for none
    };
    const Case cases[] = {
        {"the default device opens", "dummy", nullptr, false, nullptr},
        {"the null device chosen", "dummy", "sound_device=0", true, nullptr},
        {"no such driver", "nosuchdriver", nullptr, true,
         "sound: the default sound device can't be opened (audio: can't start SDL audio: Audio target "
         "'nosuchdriver' not available): playing without sound"},
        {"no such device", "dummy", "sound_device=57", true,
         "sound: sound device 57 can't be opened (audio: no output device 57): playing without sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        ini_clear_for_test();
        if (c.line) ini_add_line(c.line);
        log_reset_for_test();
        ASSERT_TRUE(sound_init(false));
        EXPECT_TRUE(audio_is_started());
        EXPECT_EQ(audio_is_null_device(), c.null_device);
        int warnings = 0;
        for (const std::string& line : log_recent_text(12)) warnings += line.rfind("sound: ", 0) == 0;
        EXPECT_EQ(warnings, c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_TRUE(logged(c.warning));
        }
        sound_shutdown();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ini_clear_for_test();
}

TEST(SoundStartup, ASineOnTheCaptureSideReachesTheSpectrumAndTheFile) {
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::path(::testing::TempDir()) / ("sound_capture_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "dat");
    fs::current_path(folder);

    // Four seconds of a 1 kHz tone as the disk driver's capture input (16-bit mono).
    std::vector<int16_t> tone(4 * 44100);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(std::lrint(
            20000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 44100.0)));
    }
    std::ofstream("tone.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder / "tone.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "output.raw").c_str(), 1);

    ini_clear_for_test();
    ini_add_line("sound_record_on");
    ini_add_line("sound_record=record.raw");
    sound_record_to_file = 1;
    ASSERT_TRUE(sound_init(true));
    ASSERT_NE(sound_record_channel, 0u) << audio_last_error();

    // What the engine tick does each frame, until the tone has come through.
    std::vector<float> spectrum(1024, 0.0f);
    int peak = 0;
    for (int frame = 0; frame < 500 && spectrum[12] < 0.3f; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(audio_channel_get_fft512(sound_record_channel, spectrum.data()));
    }
    for (int k = 0; k < 256; ++k) {
        if (spectrum[k] > spectrum[peak]) peak = k;
    }
    sound_shutdown();
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    EXPECT_EQ(peak, 12);  // 1000 * 512 / 44100 = 11.6
    EXPECT_GT(spectrum[12], 0.3f);
    EXPECT_LT(spectrum[12], 1.0f);
    for (int k = 256; k < 1024; ++k) ASSERT_EQ(spectrum[k], 0.0f) << k;

    // The file holds the recorded samples as they came: the tone from its start.
    std::ifstream in("dat/record.raw", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(bytes.size(), 1024u);
    ASSERT_LE(bytes.size(), tone.size() * 2);
    EXPECT_EQ(bytes.compare(0, bytes.size(), reinterpret_cast<const char*>(tone.data()), bytes.size()), 0);
    EXPECT_EQ(sound_record_file.fd, -1);  // finished by the shutdown

    ini_clear_for_test();
    sound_record_to_file = 0;
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace
