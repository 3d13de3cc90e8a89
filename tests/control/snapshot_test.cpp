// State snapshots: what a running engine writes is a state script that, inserted again,
// rebuilds the same state, so a second snapshot is the same text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "control/commands.h"
#include "control/launcher/launcher.h"
#include "control/launcher/launchpad.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "data/tga.h"
#include "gfx/shaders/glshaders.h"
#include "mixer/mixer.h"
#include "tests/control/commands_fixture.h"
#include "tests/core/folder_swap.h"
#include "tests/core/module_fixture.h"
#include "tests/small_mount.h"
#include "tests/unprivileged.h"

namespace {

class Snapshot : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        std::filesystem::create_directories(folder.path() / "dat" / "state");
        start_engine();
        mixer_reset();
    }
    std::string snap_text(const char* name) {
        EXPECT_EQ(state_snap(frame_output, name), 1);
        const std::vector<uint8_t> bytes = read_bytes(folder.file(std::string("dat/") + name));
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(Snapshot, InsertingASnapshotRebuildsTheSameState) {
    slot_assign(0, MOCK_A);
    mock_set_value(0, 9);
    slot_assign(2, MOCK_C);
    mock_set_value(2, 3);
    mixer_state.fader2_rotate_dir = -1;
    mixer_state.key_color = 170;
    fader2_select("cross");
    const std::string first = snap_text("state/one.crs");
    EXPECT_NE(first.find("source,down,shifter\r\nstate,down,value,9\r\n"), std::string::npos);
    EXPECT_NE(first.find("source,up,<none>\r\nsource,right,picwave\r\nstate,right,value,3\r\n"), std::string::npos);
    EXPECT_NE(first.find("value,fader2_rotate_dir,-1\r\n"), std::string::npos);
    EXPECT_EQ(first.find("shader,"), std::string::npos);  // no output shader on
    EXPECT_EQ(first.find("fader3_seq,"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "dat" / "state" / "one.tga"));

    // Everything back to its start, then the snapshot inserted as a cue would be.
    for (int slot = 0; slot < 4; ++slot) slot_close(slot);
    mixer_reset();
    ASSERT_EQ(mixer_state.fader2_rotate_dir, 1);
    pack({{"state\\one.crs", first}});
    records_append(1000, "insert", "state\\one.crs", 0);
    play(1000);
    EXPECT_EQ(source_slots[0].module.load(), MOCK_A);
    EXPECT_EQ(source_slots[1].module.load(), -1);
    EXPECT_EQ(source_slots[2].module.load(), MOCK_C);
    EXPECT_EQ(mixer_state.fader2_rotate_dir, -1);
    EXPECT_EQ(snap_text("state/two.crs"), first);
}

TEST_F(Snapshot, AFileThatCannotBeCreatedIsReportedAndNothingElseHappens) {
    EXPECT_EQ(state_snap(frame_output, "nosuchfolder/x.crs"), 0);
    EXPECT_TRUE(log_contains("ERROR (state_snap) >> can't create nosuchfolder/x.crs file"));
    EXPECT_FALSE(log_contains("> STATE SAVE <"));
}

// A new state's folder that cannot be made: the line says why it could not be made, not that
// the file's folder is missing.
TEST_F(Snapshot, AStateFolderThatCannotBeMadeIsSaidByTheFailingCall) {
    std::ofstream(folder.file("dat/blocked")) << "a file where a folder belongs";
    SmallMount locked(folder.file("dat/locked"));
    if (locked.ok) {
        ASSERT_TRUE(locked.read_only());
    }
    const struct {
        const char* folder;
        const char* reason;
    } cases[] = {
        {"blocked\\states", "the folder dat/blocked is a file"},
        {"locked\\states", "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        if (std::string(c.folder).rfind("locked", 0) == 0 && !locked.ok) {
            std::printf("skipped: %s\n", locked.why.c_str());
            continue;
        }
        engine_folders.state_dir = c.folder;
        const size_t from = log_count();
        EXPECT_EQ(state_snap(frame_output, nullptr), 0);
        EXPECT_TRUE(
            logged_since(from, std::string("ERROR (state_snap) >> can't create ") + c.folder + "\\velm-"));
        EXPECT_TRUE(logged_since(from, std::string(".crs file: ") + c.reason));
        EXPECT_FALSE(logged_since(from, "No such file or directory"));
        EXPECT_FALSE(logged_since(from, "> STATE SAVE <"));
    }
    engine_folders.state_dir = "state";
}
}  // namespace

namespace {
std::vector<std::pair<int32_t, int32_t>> pad_launches;
void spy_launch(int32_t bank, int32_t entry) { pad_launches.emplace_back(bank, entry); }
}  // namespace

TEST_F(Snapshot, ANewSnapshotFillsARecordsCellAndItsLauncherEntryTogether) {
    launcher_clear();
    launchpad_reset();
    // A state folder that does not exist yet is made by the first save.
    engine_folders.state_dir = "fresh_states";
    ASSERT_FALSE(std::filesystem::exists(folder.path() / "dat" / "fresh_states"));
    ASSERT_EQ(state_snap(frame_output, nullptr), 1);
    EXPECT_FALSE(std::filesystem::is_empty(folder.path() / "dat" / "fresh_states"));
    launcher_clear();
    launchpad_reset();
    // A folder named with its separator, as the configuration lines write it, gives the same
    // single-separator name as one without.
    engine_folders.state_dir = "state\\";
    ASSERT_EQ(state_snap(frame_output, nullptr), 1);
    const LauncherEntry& entry = launcher_banks[0].entries[0];
    ASSERT_TRUE(entry.used);
    EXPECT_EQ(entry.name.rfind("state\\velm-", 0), 0u) << entry.name;
    EXPECT_TRUE(log_contains("> STATE SAVE < state\\velm-"));
    EXPECT_FALSE(log_contains("state\\\\velm-"));
    ASSERT_TRUE(launchpad_cells[4][0][0].text);
    EXPECT_EQ(*launchpad_cells[4][0][0].text, entry.text);
    EXPECT_EQ(launchpad_cell_names[4][0][0], "dat\\" + entry.name);
    EXPECT_EQ(launchpad_records_count, 1);

    // A press there launches that entry.
    const auto saved = engine_hooks.gui.presets_launch;
    engine_hooks.gui.presets_launch = spy_launch;
    pad_launches.clear();
    launchpad_handle_message(0xB0, 108, 127);  // page 4
    launchpad_handle_message(0x90, 0x00, 127);
    engine_hooks.gui.presets_launch = saved;
    EXPECT_EQ(pad_launches, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    launchpad_reset();
    launcher_clear();
}

namespace {
TEST_F(Snapshot, AScreenSnapshotIsTheFrameAsATgaInTheSnapshotFolderUnderItsLoggedName) {
    const int32_t w = 6, h = 4;
    std::vector<uint32_t> frame(size_t(w) * h);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0x00102030u + uint32_t(i) * 0x010101u;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(tga_encode(expected, frame.data(), w, h, 2));

    // The folder is made on the first snapshot; a second within the same second gets a
    // numbered name of its own.
    engine_folders.snap_dir = "shots";
    const std::string first = screen_snap(frame.data(), w, h);
    const std::string second = screen_snap(frame.data(), w, h);
    ASSERT_EQ(first.rfind("shots\\velm-", 0), 0u) << first;
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        std::string disk = name;
        std::replace(disk.begin(), disk.end(), '\\', '/');
        EXPECT_EQ(read_bytes(folder.file(disk)), expected) << name;
        EXPECT_TRUE(log_contains("> SNAPSHOT < " + name)) << name;
    }

    // A folder more than one level deep is made, every folder on its way; one that cannot be
    // made writes nothing, names no file, and the line says why it could not be made.
    std::ofstream(folder.file("blocked")) << "a file where a folder belongs";
    SmallMount locked(folder.file("locked"));
    if (locked.ok) {
        ASSERT_TRUE(locked.read_only());
    }
    const struct {
        const char* folder;
        const char* reason;  // "" when the snapshot is saved
    } cases[] = {
        {"a/b/c", ""},
        {"blocked/b/c", "the folder blocked is a file"},
        {"locked/b/c", "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        if (std::string(c.folder).rfind("locked", 0) == 0 && !locked.ok) {
            std::printf("skipped: %s\n", locked.why.c_str());
            continue;
        }
        engine_folders.snap_dir = c.folder;
        const size_t from = log_count();
        const uint32_t failures = save_failures();
        const std::string name = screen_snap(frame.data(), w, h);
        if (*c.reason == '\0') {
            ASSERT_EQ(name.rfind(std::string(c.folder) + "\\velm-", 0), 0u) << name;
            std::string disk = name;
            std::replace(disk.begin(), disk.end(), '\\', '/');
            EXPECT_EQ(read_bytes(folder.file(disk)), expected);
        } else {
            EXPECT_EQ(name, "");
            EXPECT_TRUE(logged_since(from, std::string("error saving ") + c.folder + "\\velm-"));
            EXPECT_TRUE(logged_since(from, std::string(".tga: ") + c.reason));
            EXPECT_FALSE(logged_since(from, "No such file or directory"));
            EXPECT_EQ(save_failures(), failures + 1);
        }
    }
}
}  // namespace

namespace {
// The names carry the second of the save: many saves within one second each keep a file (and
// a picture of the same name), none replacing another.
TEST_F(Snapshot, NewSnapshotsWithinOneSecondEachKeepAFileOfTheirOwn) {
    launcher_clear();
    launchpad_reset();
    engine_folders.state_dir = "many";
    constexpr int saves = 75;
    for (int i = 0; i < saves; ++i) ASSERT_EQ(state_snap(frame_output, nullptr), 1) << i;
    int states = 0, pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "dat" / "many")) {
        const std::string name = entry.path().filename().string();
        ASSERT_EQ(name.rfind("velm-", 0), 0u) << name;
        if (entry.path().extension() == ".crs") {
            ++states;
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(entry.path()).replace_extension(".tga"))) << name;
        }
        if (entry.path().extension() == ".tga") ++pictures;
    }
    EXPECT_EQ(states, saves);
    EXPECT_EQ(pictures, saves);
    launchpad_reset();
    launcher_clear();
}
}  // namespace

namespace {
// Another program's file appearing under the snapshot's name just before the snapshot takes it.
std::string raced_shot;
int racing_rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    if (raced_shot.empty()) {
        raced_shot = std::string("raced/") + to;  // the snapshot folder's file
        const int other = ::openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (other >= 0) {
            (void)!::write(other, "someone's own", 13);
            ::close(other);
        }
    }
    return atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
}

TEST_F(Snapshot, AScreenSnapshotNeverReplacesAFileThatTookItsNameAtTheLastMoment) {
    const int32_t w = 4, h = 2;
    std::vector<uint32_t> frame(size_t(w) * h, 0x00405060u);
    engine_folders.snap_dir = "raced";
    raced_shot.clear();
    atomic_file_calls.rename_new = racing_rename_new;
    const std::string name = screen_snap(frame.data(), w, h);
    atomic_file_calls = atomic_file_real_calls;
    ASSERT_FALSE(raced_shot.empty());
    ASSERT_EQ(name.size(), raced_shot.size() + 3) << name << " " << raced_shot;
    EXPECT_EQ(name.substr(name.size() - 7), "001.tga") << name;
    const std::vector<uint8_t> other = read_bytes(folder.file(raced_shot));
    EXPECT_EQ(std::string(other.begin(), other.end()), "someone's own");
    std::string disk = name;
    std::replace(disk.begin(), disk.end(), '\\', '/');
    std::vector<uint8_t> expected;
    ASSERT_TRUE(tga_encode(expected, frame.data(), w, h, 2));
    EXPECT_EQ(read_bytes(folder.file(disk)), expected);
}
}  // namespace

namespace {
// A state save with its folder swapped for a link to an outside folder before any one step: the
// state and its picture stand whole in the one folder the save opened, one of them never in the
// other, a save that opened it after the swap followed the link and says where it leads, and
// nothing already outside changes, nor is any temporary file left anywhere.
TEST_F(Snapshot, AStateFolderSwappedForALinkDuringTheSaveGetsTheStateAndItsPictureInOneFolder) {
    namespace fs = std::filesystem;
    engine_folders.state_dir = "state.tesbrak";
    const std::string states = "dat/state.tesbrak";
    const fs::path outside = fs::absolute(folder.path() / "outside");
    const size_t picture_size = 18 + 40 * 40 * 3;  // a 24-bit TGA of the 40 x 40 picture
    for (int at = 1;; ++at) {
        SCOPED_TRACE("the swap before call " + std::to_string(at));
        fs::remove_all(folder.path() / states);
        fs::remove_all(folder.path() / (states + ".aside"));
        fs::remove_all(outside);
        fs::create_directories(folder.path() / states);
        write_bytes((outside / "wipe.tga").string(), {'t', 'h', 'e', 'i', 'r', 's'});
        ASSERT_EQ(::chmod((outside / "wipe.tga").c_str(), 0640), 0);
        const std::vector<FolderEntry> outside_before = folder_entries(outside.string());
        folder_swap.folder = states;
        folder_swap.aside = states + ".aside";
        folder_swap.outside = outside.string();
        const size_t from = log_count();
        int saved = 0;
        run_with_folder_swap(at, [&] { saved = state_snap(frame_output, nullptr); });
        const std::string landed = folder_swap_checked(folder.path().string(), outside_before, from, "velm-");
        const std::vector<std::string> files = folder_swap_files(landed, "velm-");
        if (saved == 0) {
            EXPECT_TRUE(logged_since(from, "ERROR (state_snap)"));
            EXPECT_EQ(files, std::vector<std::string>{});
        } else if (files.size() != 2) {
            ADD_FAILURE() << files.size() << " files of the save where it wrote";
        } else {
            EXPECT_EQ(fs::path(files[0]).extension(), ".crs");
            EXPECT_EQ(fs::path(files[1]), fs::path(files[0]).replace_extension(".tga"));
            EXPECT_GT(fs::file_size(landed + "/" + files[0]), 0u);
            EXPECT_EQ(fs::file_size(landed + "/" + files[1]), picture_size);
            EXPECT_FALSE(logged_since(from, "ERROR (state_snap)"));
        }
        if (!folder_swap.swapped) break;
    }
    engine_folders.state_dir = "state";
}
}  // namespace

namespace {
// A snapshot and a state whose folders the save makes, with one of those folders (the last or
// the one above it) swapped for a link once it stands, before any one step: nothing is made
// where the link leads, not even a folder, and the save stands whole in the folder it made or
// fails with the failing call's reason, never with the missing folder's.
TEST_F(Snapshot, AFolderTheSaveMakesSwappedForALinkGetsNothingWhereTheLinkLeads) {
    namespace fs = std::filesystem;
    const int32_t w = 6, h = 4;
    std::vector<uint32_t> frame(size_t(w) * h, 0x00405060u);
    std::vector<uint8_t> shot;
    ASSERT_TRUE(tga_encode(shot, frame.data(), w, h, 2));
    const std::string outside = fs::absolute(folder.path() / "outside").string();
    const size_t picture_size = 18 + 40 * 40 * 3;  // the state's 40 x 40 picture, 24-bit
    const struct {
        const char* what;
        const char* top;      // the first folder the save makes
        const char* made;     // the folder the files go in
        const char* swapped;  // the one swapped
    } cases[] = {
        {"a snapshot, the folder above its own", "shots/mid", "shots/mid/deep", "shots/mid"},
        {"a snapshot, its own folder", "shots/mid", "shots/mid/deep", "shots/mid/deep"},
        {"a state, the folder above its own", "dat/sets", "dat/sets/deep", "dat/sets"},
        {"a state, its own folder", "dat/sets", "dat/sets/deep", "dat/sets/deep"},
    };
    fs::create_directories(folder.path() / "shots");
    engine_folders.snap_dir = "shots\\mid\\deep";
    engine_folders.state_dir = "sets\\deep";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool snapshot = std::string(c.top).rfind("shots", 0) == 0;
        const auto reset = [&] {
            fs::remove_all(folder.path() / c.top);
            fs::remove_all(folder.path() / (std::string(c.swapped) + ".aside"));
            fs::remove_all(outside);
            fs::create_directories(fs::path(outside) / "kept");
            write_bytes(outside + "/kept/theirs.tga", {'t', 'h', 'e', 'i', 'r', 's'});
        };
        const auto save = [&] {
            return snapshot ? !screen_snap(frame.data(), w, h).empty() : state_snap(frame_output, nullptr) == 1;
        };
        const auto check = [&](bool saved, const std::string& landed, size_t from) {
            const std::vector<std::string> files = folder_swap_files(landed, "velm-");
            const char* failure = snapshot ? "error saving shots\\mid\\deep\\velm-" : "ERROR (state_snap)";
            if (!saved) {
                EXPECT_TRUE(logged_since(from, failure));
                EXPECT_FALSE(logged_since(from, "No such file or directory"));
                EXPECT_EQ(files, std::vector<std::string>{});
            } else if (files.size() != (snapshot ? 1u : 2u)) {
                ADD_FAILURE() << files.size() << " files of the save in " << landed;
            } else if (snapshot) {
                EXPECT_EQ(read_bytes(landed + "/" + files[0]), shot);
                EXPECT_FALSE(logged_since(from, failure));
            } else {
                EXPECT_EQ(fs::path(files[1]), fs::path(files[0]).replace_extension(".tga"));
                EXPECT_GT(fs::file_size(landed + "/" + files[0]), 0u);
                EXPECT_EQ(fs::file_size(landed + "/" + files[1]), picture_size);
                EXPECT_FALSE(logged_since(from, failure));
            }
        };
        folder_swap_making(folder.path().string(), c.swapped, c.made, outside, "velm-", reset, save, check);
    }
    engine_folders.snap_dir.clear();
    engine_folders.state_dir = "state";
}
}  // namespace

namespace {
// A state folder of mode 0333 (write and search, no reading), saved into by a user the mode
// binds: the state and its picture both take their names and the save is reported done, with
// no failure line, although the folder cannot be synced.
TEST_F(Snapshot, AStateInAFolderThatCannotBeReadIsSavedWithItsPicture) {
    namespace fs = std::filesystem;
    const std::string states = folder.file("dat/wo");
    fs::create_directories(states);
    for (const fs::path& open : {folder.path(), folder.path() / "dat"}) fs::permissions(open, fs::perms(0755));
    fs::permissions(states, fs::perms(0333));
    engine_folders.state_dir = "wo";
    const std::string report = run_unprivileged([&] {
        if (::access(states.c_str(), R_OK) == 0) return std::string("skip: the folder stays readable for this user");
        const size_t from = log_count();
        const uint32_t failures = save_failures();
        std::string out;
        if (state_snap(frame_output, nullptr) != 1) out += "the state was reported not saved; ";
        if (save_failures() != failures) out += "a failed save was counted; ";
        for (const std::string& line : log_recent_text(log_count() - from))
            if (line.find("ERROR") != std::string::npos) out += "[" + line + "] ";
        return out;
    });
    fs::permissions(states, fs::perms(0755));
    engine_folders.state_dir = "state";
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
    const std::vector<std::string> files = folder_swap_files(states, "velm-");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::path(files[0]).extension(), ".crs");
    EXPECT_EQ(fs::path(files[1]), fs::path(files[0]).replace_extension(".tga"));
    EXPECT_EQ(fs::file_size(states + "/" + files[1]), 18u + 40 * 40 * 3);
}
}  // namespace

namespace {
// Where a child process running a state save stops to be killed: at the state's rename, before
// or after it took place.
bool kill_after_rename = false;
bool first_name_taken = false;  // another program's empty file takes the state's first name just before it
int kill_signal = -1;           // the pipe the child says it stands there on

void stand_to_be_killed() {
    (void)!::write(kill_signal, "k", 1);
    for (;;) ::pause();
}
int killed_renameat(int from_dir, const char* from, int to_dir, const char* to) {
    if (!std::string_view(to).ends_with(".crs"))
        return atomic_file_real_calls.renameat(from_dir, from, to_dir, to);
    if (!kill_after_rename) stand_to_be_killed();
    const int result = atomic_file_real_calls.renameat(from_dir, from, to_dir, to);
    stand_to_be_killed();
    return result;
}
int killed_rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    if (!std::string_view(to).ends_with(".crs"))
        return atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
    if (first_name_taken) {
        first_name_taken = false;
        const int other = ::openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (other >= 0) ::close(other);
        return atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
    }
    if (!kill_after_rename) stand_to_be_killed();
    const int result = atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
    stand_to_be_killed();
    return result;
}

// Runs `save` in a child process that is killed (SIGKILL) at the state's rename; false when the
// child never came there.
template <typename Save>
bool save_killed_at_rename(bool after, bool taken, Save save) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(ends[0]);
        kill_signal = ends[1];
        kill_after_rename = after;
        first_name_taken = taken;
        atomic_file_calls.renameat = killed_renameat;
        atomic_file_calls.rename_new = killed_rename_new;
        save();
        ::_exit(3);  // the save ended without its state's rename
    }
    ::close(ends[1]);
    char said = 0;
    const bool there = ::read(ends[0], &said, 1) == 1 && said == 'k';
    ::close(ends[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return there && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::map<std::string, std::vector<uint8_t>> folder_files(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = read_bytes(entry.path().string());
    return files;
}

// A run killed at the state's rename, before it or after it, then the next start's sweep of
// "dat/": the state and its picture are both there, whole, or neither (an update: the earlier
// pair), and nothing of the save is left beside them.
TEST_F(Snapshot, AStateSaveKilledAtTheStatesRenameLeavesItsPairWholeOrAbsentAfterTheNextStart) {
    namespace fs = std::filesystem;
    ASSERT_EQ(state_snap(frame_output, "state/reference.crs"), 1);
    const std::vector<uint8_t> state = read_bytes(folder.file("dat/state/reference.crs"));
    const std::vector<uint8_t> picture = read_bytes(folder.file("dat/state/reference.tga"));
    ASSERT_EQ(picture.size(), 18u + 40 * 40 * 3);
    const std::vector<uint8_t> old_state = {'o', 'l', 'd', '\r', '\n'}, old_picture = {'o', 'l', 'd'};
    const fs::path states = folder.path() / "dat" / "killed";
    engine_folders.state_dir = "killed";
    const struct {
        const char* what;
        bool update;
        bool after;
        bool taken;  // the state's first name is taken at its rename: the pair takes the next number
        bool whole;  // the new pair stands, else the earlier one (none for a new state)
    } cases[] = {
        {"a new state, killed once its state took its name", false, true, false, true},
        {"a new state, killed before its state took its name", false, false, false, false},
        {"a new state under the next number, killed once it took that", false, true, true, true},
        {"an update, killed once its state took its name", true, true, false, true},
        {"an update, killed before its state took its name", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(states);
        fs::create_directories(states);
        if (c.update) {
            write_bytes((states / "mine.crs").string(), old_state);
            write_bytes((states / "mine.tga").string(), old_picture);
        }
        ASSERT_TRUE(save_killed_at_rename(
            c.after, c.taken, [&] { state_snap(frame_output, c.update ? "killed/mine.crs" : nullptr); }));
        int finished = -1;
        atomic_sweep_stale(folder.file("dat"), true, &finished);
        EXPECT_EQ(finished, c.whole ? 1 : 0);
        const std::map<std::string, std::vector<uint8_t>> files = folder_files(states);
        std::vector<std::string> names;  // the other program's empty file aside
        for (const auto& [name, bytes] : files)
            if (!bytes.empty()) names.push_back(name);
        EXPECT_EQ(files.size(), names.size() + (c.taken ? 1 : 0));
        if (!c.whole && !c.update) {
            EXPECT_EQ(names, std::vector<std::string>{});
            continue;
        }
        if (names.size() != 2) {
            ADD_FAILURE() << testing::PrintToString(names);
            continue;
        }
        const std::string stem = fs::path(names[0]).stem().string();
        EXPECT_EQ(names[0], stem + ".crs");
        EXPECT_EQ(names[1], stem + ".tga");
        if (c.update) {
            EXPECT_EQ(stem, "mine");
        }
        if (c.taken) {
            EXPECT_TRUE(stem.ends_with("001")) << stem;
        }
        EXPECT_EQ(files.at(names[0]), c.whole ? state : old_state);
        EXPECT_EQ(files.at(names[1]), c.whole ? picture : old_picture);
    }
    engine_folders.state_dir = "state";
}
}  // namespace
