// The real program takes a state snapshot that a record asks for, enters it into the launcher
// and plays it again when the record launches it by name: the snapshot's files lie on disk
// and the record written at shutdown holds the snapshot's lines at the launch's time.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

namespace {
const std::string run_folder = velmora_run_folder();

// The engine's name of a data file as it lies on disk below the run folder's "dat/".
std::filesystem::path disk_name(std::string name) {
    for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::filesystem::path(run_folder) / "dat" / name;
}

TEST(PresetsBinaryTest, ARecordedSnapshotIsLaunchedByNameAndPlayed) {
    namespace fs = std::filesystem;
    char lock_pattern[] = "/tmp/velmora-lock-XXXXXX";
    ASSERT_NE(mkdtemp(lock_pattern), nullptr);
    const std::string lock = lock_pattern;
    const std::string record = "presetrun" + std::to_string(getpid()) + ".rec";
    const std::string errors = lock + ".stderr";
    // The show's state folder lives in the pack; a snapshot needs it on disk.
    const fs::path states = fs::path(run_folder) / "dat" / "state.tesbrak";
    const bool made_folder = fs::create_directories(states);
    const int code = run_velmora_binary({.env =
        {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=100", "VELMORA_STEP_MS=40", "XDG_RUNTIME_DIR=" + lock,
         "VELMORA_INI_LINES=record=" + record + ";replay=records\\snapshot_preset.rec"},
        .errors = errors, .limit = std::chrono::seconds(180)});
    EXPECT_EQ(code, 0);
    const std::string log = read_file_bytes(errors);
    const std::string said = "> STATE SAVE < ";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string name = log.substr(at + said.size(), log.find('\n', at) - at - said.size());

    // The state and its thumbnail, side by side.
    const fs::path crs = disk_name(name), tga = fs::path(crs).replace_extension(".tga");
    ASSERT_TRUE(fs::exists(crs)) << crs;
    ASSERT_TRUE(fs::exists(tga)) << tga;
    EXPECT_EQ(fs::file_size(tga), 18u + 40 * 40 * 3);  // 40 x 40, 24 bits
    const std::string state = read_file_bytes(crs.string());
    ASSERT_EQ(state.rfind("source,down,", 0), 0u) << state;

    // The snapshot's lines came back at 3 s, played in the record written at shutdown.
    const std::string saved = read_file_bytes(disk_name(record).string());
    std::vector<std::string> at_three;
    for (size_t start = 0; start < saved.size();) {
        size_t end = saved.find("\r\n", start);
        if (end == std::string::npos) end = saved.size();
        const std::string line = saved.substr(start, end - start);
        if (line.rfind("00:00:03.", 0) == 0) at_three.push_back(line.substr(13));
        start = end + 2;
    }
    EXPECT_NE(std::find(at_three.begin(), at_three.end(), "preset,velm-"), at_three.end()) << saved;
    for (const char* line :
         {"source,down,", "fader,", "blur_seq,7,", "engine,master_last,", "value,cross_fade,"}) {
        bool found = false;
        for (const std::string& l : at_three) found = found || l.rfind(line, 0) == 0;
        EXPECT_TRUE(found) << line << "\n" << saved;
    }

    fs::remove(crs);
    fs::remove(tga);
    if (made_folder) fs::remove_all(states);
    fs::remove(disk_name(record));
    fs::remove(errors);
    fs::remove_all(lock);
}
}  // namespace
