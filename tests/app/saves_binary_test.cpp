// Saves of the real program meet a full disk, a read-only folder and a kill: the earlier file
// stays as it was, nothing empty or cut is left, the log names the reason and claims no
// success, a headless run ends with exit code 1, and a killed run keeps its session record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/small_mount.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();

std::string fresh_lock() {
    char pattern[] = "/tmp/velmora-lock-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::set<std::string> entries_of(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The show's state folder full or read-only while a record takes a snapshot and the session
// record is kept in the same folder.
TEST(SavesBinaryTest, AStateSaveAndTheSessionRecordOnAFullOrReadOnlyFolderFailTheRunAndKeepTheOldFile) {
    struct Case {
        const char* name;
        bool full;
        const char* reason;
    };
    for (const Case& c : {Case{"full", true, "No space left on device"},
                          Case{"read-only", false, "Read-only file system"}}) {
        SCOPED_TRACE(c.name);
        SmallMount states(run_folder + "/dat/state.tesbrak");
        if (!states.ok) GTEST_SKIP() << states.why;
        const std::string old_state = "source,down,orvek\r\n";
        ASSERT_TRUE(states.put("velm-old.crs", old_state));
        ASSERT_TRUE(c.full ? states.fill() : states.read_only());
        const std::set<std::string> before = entries_of(states.path);
        const std::string lock = fresh_lock();
        const std::string errors = lock + ".stderr";
        const int code = run_velmora_binary({.env =
            {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=100", "VELMORA_STEP_MS=40", "XDG_RUNTIME_DIR=" + lock,
             "VELMORA_INI_LINES=record=state.tesbrak\\run.rec;replay=records\\snapshot_preset.rec"},
            .errors = errors, .limit = std::chrono::seconds(180)});
        const std::string log = read_file_bytes(errors);
        EXPECT_EQ(code, 1) << log;
        EXPECT_EQ(log.find("> STATE SAVE <"), std::string::npos) << log;
        const size_t failed = log.find("ERROR (state_snap) >> can't ");
        ASSERT_NE(failed, std::string::npos) << log;
        EXPECT_NE(log.substr(failed, log.find('\n', failed) - failed).find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("error saving records to state.tesbrak\\run.rec: ") + c.reason),
                  std::string::npos)
            << log;
        // The earlier state as it was, and no new file at all: neither empty nor cut.
        EXPECT_EQ(read_file_bytes(states.path + "/velm-old.crs"), old_state);
        EXPECT_EQ(entries_of(states.path), before);
        fs::remove(errors);
        fs::remove_all(lock);
    }
}

// Links planted at the names the next state and screen snapshots take, leading to a folder on
// another file system: the saves take the next free names in their own folders (a state and
// its picture together), every file the links lead to keeps its bytes and mode, and nothing is
// made beside them.
TEST(SavesBinaryTest, LinksAtTheNextSaveNamesLeaveEveryFileOutsideTheFolderAsItWas) {
    enum Plant { STATE_AND_SHOT, PICTURE_AND_SHOT };
    const struct {
        const char* name;
        Plant plant;
    } cases[] = {{"at the state's and the snapshot's names", STATE_AND_SHOT},
                 {"at the state's picture's and the snapshot's names", PICTURE_AND_SHOT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(getpid()) + "-" + std::to_string(int(c.plant));
        // Another file system: a save that made its temporary file there could not rename it back.
        SmallMount outside("/tmp/velmora-outside-" + tag, 4096);
        if (!outside.ok) GTEST_SKIP() << outside.why;
        const fs::path states = fs::path(run_folder) / "dat" / ("links-states-" + tag);
        const fs::path shots = fs::path(run_folder) / ("links-shots-" + tag);
        const std::string lock = fresh_lock();
        const std::string ini = "links" + tag + ".ini";
        // The run folder gets back to what it was however the case ends.
        struct Tidy {
            std::vector<fs::path> paths;
            ~Tidy() {
                for (const fs::path& p : paths) fs::remove_all(p);
            }
        } tidy{{states, shots, fs::path(run_folder) / ini, lock}};
        fs::create_directories(states);
        fs::create_directories(shots);
        const std::vector<std::string> stamps = coming_stamps();
        for (const std::string& stamp : stamps) {
            const fs::path theirs = fs::path(outside.path) / stamp;
            if (c.plant == STATE_AND_SHOT) {
                ASSERT_TRUE(SmallMount::write_file(theirs.string() + ".crs", "someone's state"));
                fs::create_symlink(theirs.string() + ".crs", states / ("velm-" + stamp + ".crs"));
                fs::create_symlink(theirs.string() + "-shot.tga", shots / ("velm-" + stamp + ".tga"));  // to nothing
            } else {
                ASSERT_TRUE(SmallMount::write_file(theirs.string() + ".tga", "someone's picture"));
                ASSERT_TRUE(SmallMount::write_file(theirs.string() + "-shot.tga", "someone's shot"));
                fs::create_symlink(theirs.string() + ".tga", states / ("velm-" + stamp + ".tga"));
                fs::create_symlink(theirs.string() + "-shot.tga", shots / ("velm-" + stamp + ".tga"));
            }
        }
        fs::permissions(outside.path + "/" + stamps[5] + (c.plant == STATE_AND_SHOT ? ".crs" : ".tga"),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write);
        const std::vector<std::string> before = folder_state(outside.path);
        ASSERT_TRUE(SmallMount::write_file(run_folder + "/" + ini, "log\r\nnosound\r\nsource_noise\r\nstate_dir=links-states-" +
                                                                      tag + "\\\r\nsnap_dir=links-shots-" + tag + "\\\r\n"));
        // Print Screen, then Ctrl+Alt+Print Screen: a screen snapshot and a state snapshot.
        ASSERT_TRUE(SmallMount::write_file(lock + "/input.txt", "10 key PrintScreen\n14 down Left Ctrl\n14 down Left Alt\n"
                                                                "15 key PrintScreen\n16 up Left Alt\n16 up Left Ctrl\n"));
        const int code = run_velmora_binary({.args = {ini},
                                             .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=30", "VELMORA_STEP_MS=40",
                                                     "VELMORA_INPUT=" + lock + "/input.txt", "XDG_RUNTIME_DIR=" + lock},
                                             .errors = lock + "/stderr.txt", .limit = std::chrono::seconds(120)});
        const std::string log = read_file_bytes(lock + "/stderr.txt");
        EXPECT_EQ(code, 0) << log;
        EXPECT_EQ(folder_state(outside.path), before) << log;
        // Each save under the next number, in its own folder, as a plain file; a state with its picture.
        const struct {
            const char* said;
            fs::path folder;
        } saves[] = {{"> STATE SAVE < ", states}, {"> SNAPSHOT < ", shots}};
        for (const auto& [said, folder] : saves) {
            const size_t at = log.find(said);
            ASSERT_NE(at, std::string::npos) << log;
            std::string name = log.substr(at + std::strlen(said), log.find('\n', at) - at - std::strlen(said));
            EXPECT_EQ(name.substr(name.size() - 7, 3), "001") << name;
            name = name.substr(name.find('\\') + 1);
            const fs::path saved = folder / name;
            EXPECT_EQ(fs::symlink_status(saved).type(), fs::file_type::regular) << saved;
            if (saved.extension() == ".crs") {
                const fs::path picture = fs::path(saved).replace_extension(".tga");
                EXPECT_EQ(fs::symlink_status(picture).type(), fs::file_type::regular) << picture;
                EXPECT_EQ(fs::file_size(picture), 18u + 40u * 40u * 3u);
            }
        }
    }
}

// A run killed in its middle: its AVI sink's earlier file of the same name stays whole, and
// its session record holds what the run played up to the last flush.
TEST(SavesBinaryTest, AKilledRunKeepsItsSessionRecordAndTheEarlierRecording) {
    const std::string tag = std::to_string(getpid());
    const std::string record = "killrun" + tag + ".rec", whole = "wholerun" + tag + ".rec";
    const fs::path dat = fs::path(run_folder) / "dat";
    const std::string lock = fresh_lock();
    const std::string avi = lock + "/old.avi", old_avi = "an earlier recording";
    ASSERT_TRUE(SmallMount::write_file(avi, old_avi));
    const std::vector<std::string> common = {"VELMORA_HEADLESS=1", "VELMORA_STEP_MS=40", "XDG_RUNTIME_DIR=" + lock};

    // The reference: the same run ended normally after 10 s of show time.
    std::vector<std::string> env = common;
    env.push_back("VELMORA_FRAMES=250");
    env.push_back("VELMORA_INI_LINES=record=" + whole);
    ASSERT_EQ(run_velmora_binary({.env = env, .errors = lock + "/whole.stderr"}), 0);
    const std::string reference = read_file_bytes(dat / whole);
    ASSERT_EQ(reference.substr(reference.size() - 5), "\r\nEOF");
    const std::vector<std::string> reference_lines = lines_of(reference.substr(0, reference.size() - 3));
    const std::set<std::string> known(reference_lines.begin(), reference_lines.end());

    // The killed run: no frame limit, SIGKILL once its record on disk holds a line of 3 s of
    // show or later (the run has played its first seconds and flushed them, however slow).
    env = common;
    env.push_back("VELMORA_INI_LINES=record=" + record);
    env.push_back("VELMORA_SINK=" + avi);
    env.push_back("VELMORA_SINK_EVERY=25");
    bool past_three = false;
    const auto played_past_three = [&] {
        for (const std::string& line : lines_of(read_file_bytes(dat / record)))
            if (line.size() > 8 && line.compare(0, 8, "00:00:03") >= 0) past_three = true;
        return past_three;
    };
    EXPECT_EQ(run_velmora_binary({.env = env, .errors = lock + "/killed.stderr", .limit = std::chrono::seconds(300),
                                  .poll = std::chrono::milliseconds(20), .kill_when = played_past_three}),
              -1);
    EXPECT_TRUE(past_three) << "the run was killed at its time limit";
    EXPECT_EQ(read_file_bytes(avi), old_avi);

    const std::string kept = read_file_bytes(dat / record);
    ASSERT_FALSE(kept.empty()) << "no session record after the kill";
    ASSERT_EQ(kept.substr(kept.size() - 2), "\r\n");  // whole lines only
    const std::vector<std::string> kept_lines = lines_of(kept);
    // Every line within the reference's 10 s is one the run plays (a fast machine plays past
    // them before the kill); those of the first 3 s of show (long before the last flush) are
    // all there.
    for (const std::string& line : kept_lines) {
        if (line.compare(0, 8, "00:00:10") < 0) {
            EXPECT_TRUE(known.count(line)) << line;
        }
    }
    const std::set<std::string> have(kept_lines.begin(), kept_lines.end());
    int early = 0;
    for (const std::string& line : reference_lines)
        if (line.compare(0, 8, "00:00:03") < 0) {
            ++early;
            EXPECT_TRUE(have.count(line)) << line;
        }
    EXPECT_GT(early, 0);
    fs::remove(dat / record);
    fs::remove(dat / whole);
    fs::remove_all(lock);
}
// What a killed run's saves left half-written goes at the next start: only the writer's own
// temporary files of processes that are gone, in every folder the saves write to: the working
// folder, below "dat/", the frame sink's folder and the snapshot folder.
TEST(SavesBinaryTest, TheNextStartRemovesAKilledRunsUnfinishedSaveFilesAndNothingElse) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string dead = std::to_string(child);
    const std::string sink_folder = run_folder + "/sweep-sink-" + std::to_string(::getpid());
    const bool made_snap = fs::create_directories(run_folder + "/snap");
    fs::create_directories(sink_folder);
    const std::vector<std::string> stale = {run_folder + "/.velmora.ini." + dead + ".0.tmp",
                                            run_folder + "/dat/state.tesbrak/.velm-old.crs." + dead + ".3.tmp",
                                            sink_folder + "/.show.avi." + dead + ".1.tmp",
                                            run_folder + "/snap/.velm-old.gif." + dead + ".2.tmp"};
    const std::vector<std::string> kept = {run_folder + "/dat/state.tesbrak/velm-notes.tmp",
                                           run_folder + "/dat/.velm-old.crs." + dead + ".tmp",
                                           sink_folder + "/.show.avi.tmp"};
    for (const std::string& file : stale) ASSERT_TRUE(SmallMount::write_file(file, "half a save"));
    for (const std::string& file : kept) ASSERT_TRUE(SmallMount::write_file(file, "someone's own"));
    // A state's picture tied to its state's commit: due where that state took its name, one
    // more unfinished file where it did not.
    const std::string states = run_folder + "/dat/state.tesbrak/";
    ASSERT_TRUE(SmallMount::write_file(states + "velm-killed.crs", "a state"));
    struct stat state {};
    ASSERT_EQ(::stat((states + "velm-killed.crs").c_str(), &state), 0);
    const std::string tie = "." + dead + "." + std::to_string(state.st_ino) + ".crs.new.tie";
    ASSERT_TRUE(SmallMount::write_file(states + ".velm-killed.tga" + tie, "its picture"));
    ASSERT_TRUE(SmallMount::write_file(states + ".velm-lost.tga" + tie, "a picture without its state"));
    const std::string lock = fresh_lock();
    const std::string errors = lock + ".stderr";
    const int code = run_velmora_binary({.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "VELMORA_STEP_MS=40",
                                                 "VELMORA_SINK=" + fs::path(sink_folder).filename().string() + "/show.avi",
                                                 "XDG_RUNTIME_DIR=" + lock},
                                         .errors = errors, .limit = std::chrono::seconds(120)});
    const std::string log = read_file_bytes(errors);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("removed 5 unfinished save files of an earlier run"), std::string::npos) << log;
    EXPECT_NE(log.find("finished 1 state save of an earlier run: its picture took its name"),
              std::string::npos)
        << log;
    for (const std::string& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(read_file_bytes(states + "velm-killed.tga"), "its picture");
    EXPECT_FALSE(fs::exists(states + ".velm-killed.tga" + tie));
    EXPECT_FALSE(fs::exists(states + ".velm-lost.tga" + tie));
    EXPECT_FALSE(fs::exists(states + "velm-lost.tga"));
    fs::remove(states + "velm-killed.crs");
    fs::remove(states + "velm-killed.tga");
    for (const std::string& file : kept) {
        EXPECT_EQ(read_file_bytes(file), "someone's own") << file;
        fs::remove(file);
    }
    fs::remove_all(sink_folder);
    if (made_snap) fs::remove_all(run_folder + "/snap");
    fs::remove(errors);
    fs::remove_all(lock);
}

// A state update killed once its state had taken its name, in a state folder of the
// configuration's that is a plain folder below "dat/" or a link to a folder elsewhere (as one
// kept on another disk): the next start gives the waiting picture its name there, so the pair is
// the new one, and removes the save's temporary file; nothing of the save is left.
TEST(SavesBinaryTest, TheNextStartFinishesAKilledStateSaveInTheStateFolderEvenWhenItIsALink) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string dead = std::to_string(child), tag = std::to_string(::getpid());
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a folder elsewhere" : "a folder below dat/");
        const std::string lock = fresh_lock();
        const fs::path named = fs::path(run_folder) / "dat" / ("killed-states-" + tag);
        const fs::path states = linked ? fs::path(lock) / "states" : named;
        const std::string ini = "killed" + tag + ".ini";
        struct Tidy {
            std::vector<fs::path> paths;
            ~Tidy() {
                for (const fs::path& p : paths) fs::remove_all(p);
            }
        } tidy{{named, fs::path(run_folder) / ini, lock}};
        fs::create_directories(states);
        if (linked) fs::create_symlink(states, named);
        ASSERT_TRUE(SmallMount::write_file(
            run_folder + "/" + ini,
            "log\r\nnosound\r\nsource_noise\r\nstate_dir=killed-states-" + tag + "\\\r\n"));
        ASSERT_TRUE(SmallMount::write_file((states / "velm-mine.crs").string(), "the new state"));
        ASSERT_TRUE(SmallMount::write_file((states / "velm-mine.tga").string(), "the old picture"));
        struct stat state {};
        ASSERT_EQ(::stat((states / "velm-mine.crs").c_str(), &state), 0);
        const std::string tie =
            ".velm-mine.tga." + dead + "." + std::to_string(state.st_ino) + ".crs.over.tie";
        ASSERT_TRUE(SmallMount::write_file((states / tie).string(), "the new picture"));
        ASSERT_TRUE(
            SmallMount::write_file((states / (".velm-lost.crs." + dead + ".0.tmp")).string(), "half"));
        const int code = run_velmora_binary({.args = {ini},
                                             .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3",
                                                     "VELMORA_STEP_MS=40", "XDG_RUNTIME_DIR=" + lock},
                                             .errors = lock + "/stderr.txt",
                                             .limit = std::chrono::seconds(120)});
        const std::string log = read_file_bytes(lock + "/stderr.txt");
        EXPECT_EQ(code, 0) << log;
        EXPECT_NE(log.find("finished 1 state save of an earlier run: its picture took its name"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("removed 1 unfinished save file of an earlier run"), std::string::npos) << log;
        EXPECT_EQ(read_file_bytes(states / "velm-mine.crs"), "the new state");
        EXPECT_EQ(read_file_bytes(states / "velm-mine.tga"), "the new picture");
        EXPECT_EQ(entries_of(states.string()), (std::set<std::string>{"velm-mine.crs", "velm-mine.tga"}));
    }
}

// A killed run's state update and temporary file that carry the very process number the next
// start has (a container's first process has the same one at every start; an exec keeps it):
// the start, made from that process by an exec once the files stand, finishes the pair and
// removes the temporary file, as it does for any number that is gone.
TEST(SavesBinaryTest, TheNextStartFinishesAKilledSaveThatHadItsOwnProcessNumber) {
    const std::string tag = std::to_string(::getpid()), lock = fresh_lock();
    const fs::path states = fs::path(run_folder) / "dat" / ("same-number-" + tag);
    struct Tidy {
        std::vector<fs::path> paths;
        ~Tidy() {
            for (const fs::path& p : paths) fs::remove_all(p);
        }
    } tidy{{states, lock}};
    fs::create_directories(states);
    const std::string errors = lock + "/stderr.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const char* added : {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "VELMORA_STEP_MS=40"})
        env.emplace_back(added);
    env.push_back("XDG_RUNTIME_DIR=" + lock);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>("./velmora"), const_cast<char*>("win"), nullptr};
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The start waits for the files of its own number to stand.
        ::close(go[1]);
        char said = 0;
        if (::read(go[0], &said, 1) != 1) ::_exit(3);
        const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 2) < 0 || ::chdir(run_folder.c_str()) != 0) ::_exit(4);
        ::execve(argv[0], argv, envp.data());
        ::_exit(5);
    }
    ::close(go[0]);
    const std::string number = std::to_string(child);
    ASSERT_TRUE(SmallMount::write_file((states / "velm-mine.crs").string(), "the new state"));
    ASSERT_TRUE(SmallMount::write_file((states / "velm-mine.tga").string(), "the old picture"));
    struct stat state {};
    ASSERT_EQ(::stat((states / "velm-mine.crs").c_str(), &state), 0);
    const fs::path tie =
        states / (".velm-mine.tga." + number + "." + std::to_string(state.st_ino) + ".crs.over.tie");
    const fs::path temporary = states / (".velm-lost.crs." + number + ".0.tmp");
    ASSERT_TRUE(SmallMount::write_file(tie.string(), "the new picture"));
    ASSERT_TRUE(SmallMount::write_file(temporary.string(), "half"));
    // Files of the same clock tick as the start could be its own: the start comes in a later tick.
    struct stat last {};
    ASSERT_EQ(::stat(temporary.c_str(), &last), 0);
    timespec now{};
    do (void)::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec < last.st_ctim.tv_sec ||
           (now.tv_sec == last.st_ctim.tv_sec && now.tv_nsec <= last.st_ctim.tv_nsec));
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string log = read_file_bytes(errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("finished 1 state save of an earlier run: its picture took its name"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("removed 1 unfinished save file of an earlier run"), std::string::npos) << log;
    EXPECT_EQ(read_file_bytes(states / "velm-mine.tga"), "the new picture");
    EXPECT_EQ(entries_of(states.string()), (std::set<std::string>{"velm-mine.crs", "velm-mine.tga"}));
}

}  // namespace
