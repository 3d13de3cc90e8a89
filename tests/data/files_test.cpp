// Data file access: pack, "dat/" and working-folder names, refusals and new file names.
#include "data/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/tga.h"
#include "platform/paths.h"
#include "tests/core/folder_swap.h"
#include "tests/data/datapack_fixture.h"
#include "tests/small_mount.h"

namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> intro_text = bytes_of("s1,picwave\r\nmst,fader,128\r\n");
const std::vector<uint8_t> photo_bytes = {0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4, 5, 6, 7, 8};

// A working folder with "velmora.dat" open and a few files in "dat/".
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        write_bytes(folder.file("velmora.dat"), build_pack({
                                                    {"state\\intro.crs", intro_text, false},
                                                    {"pictures\\photo.jpg", photo_bytes, true},
                                                    {"shots\\shot.tga", bytes_of("pack shot"), false},
                                                }));
        write_bytes(folder.file("dat/lists/only_on_disk.txt"), bytes_of("disk line\n"));
        write_bytes(folder.file("dat/shots/shot001.tga"), bytes_of("disk shot"));
        write_bytes(folder.file("dat/empty.txt"), {});
        ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
        ASSERT_EQ(datapack_tables.entry_count, 3);
    }
    void TearDown() override { datapack_close(); }

    static std::string read_handle(int fd) {
        std::string out;
        char buffer[256];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
        close(fd);
        return out;
    }

    TempFolder folder;
    WorkingFolder here{folder.path()};
};

TEST_F(DataFiles, PackModeNeverFallsBackToDiskButTheHandleReaderDoes) {
    uint8_t* data = nullptr;
    log_reset_for_test();
    EXPECT_EQ(load_file("Lists\\Only_On_Disk.txt", &data, false), -1);
    EXPECT_TRUE(log_contains("Datapack file not found: lists\\only_on_disk.txt"));
    EXPECT_EQ(file_error_flag, 0);

    const int fd = open_data_file("Lists\\Only_On_Disk.txt");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_handle(fd), "disk line\n");
    EXPECT_EQ(data_file_exists("lists\\only_on_disk.txt"), 1);
    EXPECT_EQ(data_file_exists("lists\\nowhere.txt"), 0);
    EXPECT_EQ(open_data_file("lists"), -1);  // a folder is not a file
    // A name missing in lower case is found in the letter case it stands in.
    write_bytes(folder.file("dat/lists/Camera.TXT"), bytes_of("camera"));
    const int camera = open_data_file("lists\\camera.txt");
    ASSERT_GE(camera, 0);
    EXPECT_EQ(read_handle(camera), "camera");

    // Disk mode takes the name from the working folder, without "dat\".
    const int32_t size = load_file("DAT\\Lists\\only_on_disk.txt", &data, true);
    ASSERT_EQ(size, 10);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "disk line\n");
    free_file(data, size);
    EXPECT_EQ(load_file("lists\\only_on_disk.txt", &data, true), -1);
}

// States a user drops in a folder: a folder listing's name is read as it stands, so that two
// files that differ only in letter case are each read; a typed name, lower-cased, is found in the
// case it stands in unless two files match it.
TEST_F(DataFiles, ListedNamesAreReadAsTheyStandAndTypedOnesInAnyLetterCase) {
    write_bytes(folder.file("dat/State/Velm-1.CRS"), bytes_of("velm one"));
    write_bytes(folder.file("dat/State/Twin.crs"), bytes_of("twin"));
    write_bytes(folder.file("dat/State/TWIN.crs"), bytes_of("TWIN"));
    const struct {
        const char* name;
        bool listed;      // open_data_file's listed name, else a typed one
        const char* text;  // nullptr: not read
    } cases[] = {
        {"state\\velm-1.crs", false, "velm one"}, {"State\\Velm-1.CRS", true, "velm one"},
        {"state\\Twin.crs", true, "twin"},         {"state\\TWIN.crs", true, "TWIN"},
        {"state\\twin.crs", false, nullptr},      {"state\\TWIN.crs", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = open_data_file(c.name, c.listed);
        EXPECT_EQ(fd >= 0, c.text != nullptr);
        if (fd >= 0) {
            EXPECT_EQ(read_handle(fd), c.text);
        }
        // Disk mode, as the launch pad reads its state folder's listing.
        uint8_t* data = nullptr;
        const std::string disk = std::string("dat\\") + c.name;
        const int32_t size = load_file(disk.c_str(), &data, true);
        if (c.listed || c.text) {
            ASSERT_GE(size, 0);
            EXPECT_STREQ(reinterpret_cast<char*>(data), c.text);
        }
        if (size >= 0) free_file(data, size);
    }
    log_reset_for_test();
    uint8_t* data = nullptr;
    EXPECT_EQ(load_file("dat\\state\\twin.crs", &data, true), -1);
    EXPECT_TRUE(log_contains("FILEREAD ERROR: dat\\state\\twin.crs: 2 names match it but for letter case"));
}

TEST_F(DataFiles, LoadFileResultsAndCounting) {
    struct Case {
        const char* name;
        bool disk;
        int32_t size;           // -1: fails
        const char* log_text;   // expected in the log, or null
    };
    const Case cases[] = {
        {"State\\INTRO.crs", false, static_cast<int32_t>(intro_text.size()), nullptr},
        {"dat\\empty.txt", true, 0, nullptr},
        {"dat\\missing.txt", true, -1, "FILEREAD ERROR: dat\\missing.txt: not found"},
        {"dat\\lists", true, -1, "FILEREAD ERROR: dat\\lists: a folder, not a plain file"},
        {"dat\\camera.txt", true, 6, nullptr},  // on disk as "Camera.TXT"
        {"..\\x.txt", true, -1, "FILEREAD ERROR: ..\\x.txt: the name is refused"},
        {"pictures\\photo.jpg", false, -1, "FILEREAD ERROR: pictures\\photo.jpg: its pack entry is damaged"},  // raw
        {"nowhere.crs", false, -1, "Datapack file not found: nowhere.crs"},
    };
    write_bytes(folder.file("dat/Camera.TXT"), bytes_of("camera"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_reset_for_test();
        const int64_t before = mem_counter.load();
        uint8_t* data = nullptr;
        const int32_t size = load_file(c.name, &data, c.disk);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(file_error_flag, 0);
        if (c.log_text) {
            EXPECT_TRUE(log_contains(c.log_text));
        }
        if (size < 0) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(mem_counter.load(), before);
            continue;
        }
        EXPECT_EQ(mem_counter.load(), before + size + 1);
        EXPECT_EQ(data[size], 0);
        free_file(data, size);
        EXPECT_EQ(mem_counter.load(), before);
    }

    // A buffer that can't be allocated fails the load and is reported once.
    uint8_t* data = nullptr;
    log_reset_for_test();
    alloc_mem_fail_next(1);
    EXPECT_EQ(load_file("dat\\empty.txt", &data, true), -1);
    EXPECT_TRUE(log_contains("ALLOC_MEM ERROR"));
    EXPECT_TRUE(log_contains("FILEREAD ERROR: dat\\empty.txt: out of memory"));
    EXPECT_EQ(file_error_flag, 0);
}

TEST_F(DataFiles, PackEntriesThroughTheHandle) {
    const int fd = open_data_file("Pictures\\Photo.jpg");
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> head(photo_bytes.size());
    ASSERT_EQ(read(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    close(fd);
    EXPECT_EQ(head, photo_bytes);
    EXPECT_EQ(data_file_exists("pictures\\photo.jpg"), 1);  // no such file on disk
    EXPECT_EQ(disk_file_exists("pictures\\photo.jpg", true), 0);

    // A listed entry whose pack file has gone: no handle, and the error byte says why.
    fs::remove(folder.file("velmora.dat"));
    EXPECT_EQ(open_data_file("pictures\\photo.jpg"), -1);
    EXPECT_EQ(file_error_flag, 1);
    EXPECT_EQ(data_file_exists("pictures\\photo.jpg"), 0);
}

TEST_F(DataFiles, NamesThatLeaveTheDataFoldersAreRefused) {
    write_bytes(folder.file("secret.txt"), bytes_of("outside"));
    const std::string absolute = folder.file("secret.txt");
    const std::string too_long(DATA_NAME_MAX + 1, 'a');
    const char* names[] = {absolute.c_str(), "..\\secret.txt", "lists\\..\\..\\secret.txt", "c:\\secret.txt",
                           "dat:secret.txt", "\\secret.txt", "", too_long.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        log_reset_for_test();
        uint8_t* data = nullptr;
        EXPECT_EQ(load_file(name, &data, true), -1);
        EXPECT_EQ(load_file(name, &data, false), -1);
        EXPECT_EQ(open_data_file(name), -1);
        EXPECT_EQ(data_file_exists(name), 0);
        EXPECT_EQ(disk_file_exists(name, false), 0);
        AtomicFile save;
        EXPECT_FALSE(data_save_open(save, name, false));
        EXPECT_FALSE(data_save_new_open(save, name, true));
        EXPECT_EQ(create_data_folders(name), -1);
        EXPECT_EQ(delete_data_file(name, false), -1);
        EXPECT_EQ(set_data_file_mode(name, 0600), -1);
        EXPECT_TRUE(log_contains("refused"));
    }
    EXPECT_EQ(read_bytes(absolute), bytes_of("outside"));
}

// The folders of a name are made below "dat/", the name's last part is not; folders already
// there are fine, a file in the way is not.
TEST_F(DataFiles, FoldersOfANameAreMadeBelowDat) {
    EXPECT_EQ(create_data_folders("Slider\\Pack\\Bank\\a_t.tga"), 0);
    EXPECT_TRUE(fs::is_directory(folder.file("dat/slider/pack/bank")));
    EXPECT_FALSE(fs::exists(folder.file("dat/slider/pack/bank/a_t.tga")));
    EXPECT_EQ(create_data_folders("slider\\pack\\b.tga"), 0);
    EXPECT_EQ(create_data_folders("top.tga"), 0);
    // A folder that cannot be made is named with the reason, the failing call's error given.
    SmallMount locked(folder.file("dat/locked"));
    if (locked.ok) {
        ASSERT_TRUE(locked.read_only());
    }
    const struct {
        const char* name;
        int error;
        const char* said;
    } cases[] = {
        {"empty.txt\\x.tga", ENOTDIR, "can't make the folder dat/empty.txt: a file stands there"},
        {"locked\\maps\\x.tga", EROFS, "can't make the folder dat/locked/maps: Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == EROFS && !locked.ok) {
            std::printf("skipped: %s\n", locked.why.c_str());
            continue;
        }
        log_reset_for_test();
        int error = 0;
        EXPECT_EQ(create_data_folders(c.name, &error), -1);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log_contains(c.said));
    }
}

TEST_F(DataFiles, NamesInLogLinesHaveTheirNonPrintableBytesEscaped) {
    // Terminal control sequences and binary from a record file or a packet stay text.
    const struct {
        std::string name;
        std::string line;
    } cases[] = {
        {"..\\\x1b[2Jred\x07.txt", "file name outside the data folders refused: ..\\\\x1b[2Jred\\x07.txt"},
        {"/tmp/\xff\xfe", "file name outside the data folders refused: /tmp/\\xff\\xfe"},
        {"no\x01such.txt", "FILEREAD ERROR: no\\x01such.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log_reset_for_test();
        uint8_t* data = nullptr;
        EXPECT_EQ(load_file(c.name.c_str(), &data, true), -1);
        EXPECT_TRUE(log_contains(c.line, 2));
        for (const std::string& line : log_recent_text(8))
            for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << line;
    }
}

TEST_F(DataFiles, ANewFileIsNeverMadeThroughALinkPlantedAtItsName) {
    TempFolder outside;
    write_bytes(outside.file("kept"), bytes_of("outside file"));
    struct Case {
        const char* name;
        const char* target;  // in the outside folder; "kept" stands there, "gone" does not
    };
    const Case cases[] = {{"to_nothing.rec", "gone"}, {"to_a_file.rec", "kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(outside.path() / c.target, folder.path() / "dat" / c.name);
        std::string chosen;
        int error = -1;
        ASSERT_TRUE(data_save_new(c.name, true, "new", 3, &chosen, &error)) << error;
        EXPECT_NE(chosen, c.name);
        EXPECT_EQ(read_bytes(folder.file("dat/" + chosen)), bytes_of("new"));
        EXPECT_TRUE(fs::is_symlink(folder.path() / "dat" / c.name));
    }
    EXPECT_FALSE(fs::exists(outside.path() / "gone"));
    EXPECT_EQ(read_bytes(outside.file("kept")), bytes_of("outside file"));
}

// Whatever stands at a new state's name or at its picture's (a link to a file outside, one to
// nothing, a FIFO, a folder) is a taken name: the pair moves on to the next number together, the
// FIFO is never opened (which would hold the save until someone wrote to it) and nothing outside
// changes.
TEST_F(DataFiles, AStateAndItsPictureMovePastAnyPlantedNameTogether) {
    TempFolder outside;
    write_bytes(outside.file("theirs"), bytes_of("outside file"));
    enum Kind { LINK_TO_FILE, LINK_TO_NOTHING, FIFO, FOLDER };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"a link to a file", LINK_TO_FILE},
                 {"a link to nothing", LINK_TO_NOTHING},
                 {"a FIFO", FIFO},
                 {"a folder", FOLDER}};
    fs::create_directories(folder.file("dat/states"));
    int n = 0;
    for (const auto& k : kinds) {
        for (const char* planted : {".crs", ".tga"}) {
            SCOPED_TRACE(std::string(k.name) + " at the " + (planted[1] == 'c' ? "state's" : "picture's") + " name");
            const std::string stem = "states\\s" + std::to_string(n++);
            const fs::path at = folder.file("dat/" + path_to_disk(stem) + planted);
            switch (k.kind) {
                case LINK_TO_FILE: fs::create_symlink(outside.path() / "theirs", at); break;
                case LINK_TO_NOTHING: fs::create_symlink(outside.path() / "made", at); break;
                case FIFO: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
                case FOLDER: fs::create_directory(at); break;
            }
            AtomicFile state, picture;
            ASSERT_TRUE(data_save_new_open(state, (stem + ".crs").c_str(), true));
            ASSERT_TRUE(atomic_write(state, "state", 5));
            // The picture is made beside the state, as a state save makes it.
            ASSERT_TRUE(atomic_open_beside(picture, state, "s" + std::to_string(n - 1) + ".tga", false));
            ASSERT_TRUE(atomic_write(picture, "pic", 3));
            std::string chosen;
            auto commit = std::async(std::launch::async, [&] {
                return data_save_new_commit(state, (stem + ".crs").c_str(), true, &chosen, ".tga");
            });
            if (commit.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ADD_FAILURE() << "the commit waits on the FIFO";
                const int unblock = ::open(at.c_str(), O_RDWR | O_NONBLOCK);
                (void)commit.wait();
                ::close(unblock);
                continue;
            }
            ASSERT_TRUE(commit.get());
            EXPECT_EQ(chosen, stem + "001.crs");
            EXPECT_TRUE(atomic_commit_new(picture, "dat/" + path_to_disk(stem) + "001.tga")) << picture.error;
            EXPECT_EQ(read_bytes(folder.file("dat/" + path_to_disk(stem) + "001.tga")), bytes_of("pic"));
            EXPECT_EQ(fs::symlink_status(at).type(), k.kind == FIFO     ? fs::file_type::fifo
                                                     : k.kind == FOLDER ? fs::file_type::directory
                                                                        : fs::file_type::symlink);
        }
    }
    EXPECT_FALSE(fs::exists(outside.path() / "made"));
    EXPECT_EQ(read_bytes(outside.file("theirs")), bytes_of("outside file"));
}

TEST_F(DataFiles, ANewFileIsWrittenWholeUnderAFreeNameOrLeavesNothing) {
    SmallMount full(folder.file("dat/full"));
    if (!full.ok) GTEST_SKIP() << full.why;
    ASSERT_TRUE(full.fill());
    SmallMount locked(folder.file("dat/locked"));
    ASSERT_TRUE(locked.ok);
    ASSERT_TRUE(locked.read_only());
    write_bytes(folder.file("loose.txt"), bytes_of("keep me"));
    struct Case {
        const char* name;
        bool dat_prefix;
        const char* chosen;     // "" when the save fails
        const char* disk_path;  // the file written, relative to the working folder
        int error;
    };
    const Case cases[] = {
        {"new.txt", true, "new.txt", "dat/new.txt", 0},
        {"take", true, "take001.", "dat/take001.", 0},  // a name without an extension
        {"Shots\\Shot.tga", true, "Shots\\Shot002.tga", "dat/shots/shot002.tga", 0},  // pack, then disk
        {"full\\a.txt", true, "", "dat/full/a.txt", ENOSPC},
        {"locked\\a.txt", true, "", "dat/locked/a.txt", EROFS},
        // Outside "dat/" a name is not numbered: a file with bytes there stays its owner's.
        {"loose.txt", false, "", "", EEXIST},
    };
    write_bytes(folder.file("dat/take"), bytes_of("x"));
    const std::string text(5000, 'x');  // more than the full mount's last partial block
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string chosen = "unset";
        int error = -1;
        const bool ok = data_save_new(c.name, c.dat_prefix, text.data(), text.size(), &chosen, &error);
        EXPECT_EQ(ok, c.error == 0);
        EXPECT_EQ(error, c.error);
        if (ok) {
            EXPECT_EQ(chosen, c.chosen);
            EXPECT_EQ(read_bytes(folder.file(c.disk_path)), bytes_of(text));
        } else {
            EXPECT_EQ(chosen, "unset");
            if (*c.disk_path) {
                EXPECT_FALSE(fs::exists(folder.file(c.disk_path)));
            }
        }
    }
    EXPECT_EQ(read_bytes(folder.file("loose.txt")), bytes_of("keep me"));
    // Nothing but the filler on the full mount: no cut file, no empty one, no temporary one.
    for (const auto& entry : fs::directory_iterator(full.path)) EXPECT_EQ(entry.path().filename(), "filler");
    EXPECT_TRUE(fs::is_empty(locked.path));

    // A streamed file takes its name only at the commit: until then the name is free.
    AtomicFile stream;
    ASSERT_TRUE(data_save_new_open(stream, "stream.raw", true));
    ASSERT_TRUE(atomic_write(stream, "abc", 3));
    EXPECT_FALSE(fs::exists(folder.file("dat/stream.raw")));
    write_bytes(folder.file("dat/stream.raw"), bytes_of("taken meanwhile"));
    std::string chosen;
    ASSERT_TRUE(data_save_new_commit(stream, "stream.raw", true, &chosen));
    EXPECT_EQ(chosen, "stream001.raw");
    EXPECT_EQ(read_bytes(folder.file("dat/stream001.raw")), bytes_of("abc"));
    EXPECT_EQ(read_bytes(folder.file("dat/stream.raw")), bytes_of("taken meanwhile"));
}

namespace {
// Another save taking the chosen name between the choice and the rename: the writer's own
// rename call creates that file first, as a second process would.
std::string raced_name;
int racing_rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    if (raced_name.empty()) {
        raced_name = to;
        const int other = ::openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (other >= 0) {
            (void)!::write(other, "the other save", 14);
            ::close(other);
        }
    }
    return atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
}
}  // namespace

// The finished file takes its name in one step that never replaces a file: a name taken at the
// last moment is passed over, and the other save's file stays whole.
TEST_F(DataFiles, ANewFileNeverReplacesOneThatTookItsNameAtTheLastMoment) {
    raced_name.clear();
    atomic_file_calls.rename_new = racing_rename_new;
    std::string chosen;
    int error = -1;
    const bool ok = data_save_new("race.crs", true, "mine", 4, &chosen, &error);
    atomic_file_calls = atomic_file_real_calls;
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(raced_name, "race.crs");
    EXPECT_EQ(chosen, "race001.crs");
    EXPECT_EQ(read_bytes(folder.file("dat/race.crs")), bytes_of("the other save"));
    EXPECT_EQ(read_bytes(folder.file("dat/race001.crs")), bytes_of("mine"));
    for (const auto& entry : fs::directory_iterator(folder.file("dat")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(DataFiles, DeleteAndModeChanges) {
    write_bytes(folder.file("dat/locked.txt"), bytes_of("x"));
    ASSERT_EQ(set_data_file_mode("locked.txt", 0400), 0);
    struct stat info {};
    ASSERT_EQ(stat("dat/locked.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0400u);
    EXPECT_EQ(disk_file_exists("Locked.txt", true), 1);
    EXPECT_EQ(delete_data_file("LOCKED.txt", true), 0);
    EXPECT_EQ(disk_file_exists("locked.txt", true), 0);
    EXPECT_EQ(delete_data_file("locked.txt", true), -1);
    EXPECT_EQ(set_data_file_mode("locked.txt", 0600), -1);
}

// A mode is set only on the name's own plain file, never on what a link or a second name at it
// leads to; and what stands at a name reads in words, as the record's log line gives it.
TEST_F(DataFiles, AModeReachesOnlyTheNamesOwnFileAndWhatStandsThereIsSaid) {
    const std::string outside = folder.file("outside.txt");
    write_bytes(outside, bytes_of("their bytes"));
    ASSERT_EQ(chmod(outside.c_str(), 0640), 0);
    write_bytes(folder.file("dat/own.txt"), bytes_of("own"));
    fs::create_symlink(outside, folder.file("dat/link.txt"));
    fs::create_symlink(folder.file("none.txt"), folder.file("dat/nowhere.txt"));
    fs::create_hard_link(outside, folder.file("dat/second.txt"));
    fs::create_directories(folder.file("dat/folder.txt"));
    fs::create_directory_symlink(folder.file("dat/folder.txt"), folder.file("dat/folderlink.txt"));
    ASSERT_EQ(::mkfifo(folder.file("dat/pipe.txt").c_str(), 0644), 0);
    const struct {
        const char* name;
        int mode_result;
        const char* standing;
    } cases[] = {
        {"own.txt", 0, "a file"},
        {"link.txt", -1, "a link to a file"},
        {"nowhere.txt", -1, "a link to nothing"},
        {"second.txt", -1, "a file with other names (hard links)"},
        {"folder.txt", -1, "a folder"},
        {"folderlink.txt", -1, "a link to a folder"},
        {"pipe.txt", -1, "a pipe"},
        {"free.txt", -1, ""},
        {"state\\intro.crs", -1, "a data pack entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set_data_file_mode(c.name, 0604), c.mode_result);
        EXPECT_EQ(data_file_standing(c.name), c.standing);
        struct stat info {};
        ASSERT_EQ(stat(outside.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(read_bytes(outside), bytes_of("their bytes"));
    }
    struct stat info {};
    ASSERT_EQ(stat(folder.file("dat/own.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

}  // namespace

namespace {
// The painter's map save: its folder made when missing, then its own file replaced.
TEST_F(DataFiles, AFolderSwappedForALinkDuringAMapSaveReachesNothingOutsideTheFolderItChecked) {
    const std::string maps = "dat/velmora/fadermaps";
    const fs::path outside = fs::absolute(folder.path() / "outside");
    const int32_t w = 4, h = 3;
    const std::vector<uint8_t> grey(size_t(w) * h, 0x80);
    // An 8-bit grey TGA as the format has it: an 18-byte header, then the rows.
    std::vector<uint8_t> map_file(18 + grey.size(), 0x80);
    const uint8_t header[18] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 8, 0};
    std::copy(std::begin(header), std::end(header), map_file.begin());
    for (int at = 1;; ++at) {
        SCOPED_TRACE("the swap before call " + std::to_string(at));
        fs::remove_all(folder.path() / "dat" / "velmora");
        fs::remove_all(outside);
        write_bytes(folder.file(maps + "/wipe.tga"), bytes_of("the map before"));
        write_bytes((outside / "wipe.tga").string(), bytes_of("their own"));
        ASSERT_EQ(::chmod(folder.file(maps + "/wipe.tga").c_str(), 0644), 0);
        ASSERT_EQ(::chmod((outside / "wipe.tga").c_str(), 0640), 0);
        const std::vector<FolderEntry> outside_before = folder_entries(outside.string());
        folder_swap.folder = maps;
        folder_swap.aside = maps + ".aside";
        folder_swap.outside = outside.string();
        const size_t from = log_count();
        int saved = -1;
        run_with_folder_swap(at, [&] {
            if (create_data_folders("velmora\\fadermaps\\wipe.tga") == 0)
                saved = tga_save("velmora\\fadermaps\\wipe.tga", grey.data(), w, h, 1, 1);
        });
        EXPECT_TRUE(folder_swap.failed.empty());
        // A save that opened the folder after the swap took the link, and says where it leads.
        EXPECT_EQ(logged_since(from, "the folder " + maps + " leads to " + outside.string()), folder_swap.opened_after);
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        const std::string landed = !folder_swap.swapped       ? folder.file(maps)
                                   : folder_swap.opened_after ? outside.string()
                                                              : folder.file(folder_swap.aside);
        if (!folder_swap.opened_after) {
            EXPECT_EQ(folder_entries(outside.string()), outside_before);
        }
        if (saved == 0) {
            EXPECT_EQ(read_bytes(landed + "/wipe.tga"), map_file);
            struct stat info {};
            ASSERT_EQ(::stat((landed + "/wipe.tga").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, landed == outside.string() ? 0640u : 0644u) << "the file keeps its mode";
        } else {
            EXPECT_TRUE(logged_since(from, "error saving") || logged_since(from, "can't make the folder"));
        }
        if (!folder_swap.swapped) break;
    }
}
}  // namespace
