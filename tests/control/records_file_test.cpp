// Record files: every line form on reading, the exact bytes written, numbered names, and
// reading back what was written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "core/atomic_file.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "tests/control/records_fixture.h"
#include "tests/core/folder_swap.h"
#include "tests/data/datapack_fixture.h"
#include "tests/small_mount.h"

namespace {

using List = std::vector<Ev>;

// One text with every line form, capitals and blanks included.
const char* const every_form =
    "# a comment\r\n"
    "; another\r\n"
    "\r\n"
    "Alpha,Beta C\r\n"                 // plain, before any time: 0
    "00:00:02.000,stamped,1,2\r\n"     // time-stamped
    "+1000,a\r\n"                      // relative: 3000
    "+1000,b\n"                        // 4000, LF alone
    "plain after relative\r\n"         // 4000, no argument text
    "  $DEFINE , Gap , -500  \r\n"     // trimmed and lowercased: command "$define " keeps its inner blank
    "$define,gap,-500\r\n"             // a define, stored played
    "+$gap,back\r\n"                   // 3500
    "$define\r\n"                      // no comma: an ordinary event
    "00:00:05.000\r\n"                 // a stamp without a comma at 12 is a plain line
    "00:00:01.000,word\r\n"            // times going backwards keep the file order
    "00:00:01.000,word,\r\n"           // empty argument text
    "00:00:01.000,\r\n"                // empty command word
    "+250\r\n"                         // a relative line without a command is skipped
    "0a:00:00.000,odd\r\n"             // a stamp with a letter for a digit is no time: skipped
    "EoF\r\n"
    "00:00:07.000,never read\r\n";

TEST_F(Records, EveryLineFormReadsAsItsEvents) {
    log_reset_for_test();
    ASSERT_EQ(records_load_text(every_form), 1);
    const List expected = {
        {0, "alpha", "beta c", 0},
        {2000, "stamped", "1,2", 0},
        {3000, "a", {}, 0},
        {4000, "b", {}, 0},
        {4000, "plain after relative", {}, 0},
        {4000, "$define ", " gap , -500", 0},
        {4000, "$define", "gap,-500", 1},
        {3500, "back", {}, 0},
        {3500, "$define", {}, 0},
        {3500, "00:00:05.000", {}, 0},
        {1000, "word", {}, 0},
        {1000, "word", "", 0},
        {1000, "", {}, 0},
    };
    EXPECT_EQ(record_snapshot(), expected);
    EXPECT_EQ(records_define_lookup("$gap"), -500);
    EXPECT_TRUE(log_contains("Record line without a command skipped: +250"));
    EXPECT_TRUE(log_contains("Record line with a bad time (a field that is not digits) skipped: 0a:00:00.000,odd"));
}

TEST_F(Records, ReadingEdgeCases) {
    struct Case {
        const char* what;
        std::string text;
        List expected;
    };
    const std::string long_line(300, 'q');
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"comments only", "#x\n;y\n", {}},
        {"EOF first", "eof\n00:00:01.000,a\n", {}},
        {"a 300-character line is three plain lines", long_line + "\n",
         {{0, std::string(127, 'q'), {}, 0}, {0, std::string(127, 'q'), {}, 0}, {0, std::string(46, 'q'), {}, 0}}},
        {"byte 15 ends the text", "a\n\x0f" "b\n", {{0, "a", {}, 0}}},
        {"a text in memory ends at its zero", std::string("ab\0cd\nx\n", 8), {{0, "ab", {}, 0}}},
        {"the second define of a name is shadowed", "$define,v,1\n$define,v,2\n+$v,go\n",
         {{0, "$define", "v,1", 1}, {0, "$define", "v,2", 1}, {1, "go", {}, 0}}},
    };
    for (const Case& c : cases) {
        records_reset_for_test();
        EXPECT_EQ(records_load_text(c.text.c_str()), 1) << c.what;
        EXPECT_EQ(record_snapshot(), c.expected) << c.what;
    }
    // Loading replaces what the record held; the loader keeps the defines of earlier texts.
    records_reset_for_test();
    records_append(1, "old", nullptr, 0);
    records_define_add("kept", 9);
    ASSERT_EQ(records_load_text("+$kept,new\n"), 1);
    EXPECT_EQ(record_snapshot(), (List{{9, "new", {}, 0}}));
}

TEST_F(Records, ALoaderThatRunsOutOfMemoryLeavesAnEmptyRecordAndSaysSo) {
    log_reset_for_test();
    alloc_mem_fail_next(1);
    EXPECT_EQ(records_load_text("a\nb\n"), 0);
    EXPECT_EQ(record_snapshot(), List{});
    EXPECT_TRUE(log_contains("Record ALLOC ERROR - record file not read"));
}

// A working folder with "dat/" and a data pack that holds "pack.txt" and "state\intro.crs".
class RecordFiles : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        write_bytes(folder.file("velmora.dat"),
                    build_pack({{"pack.txt", bytes_of("x"), false},
                                {"state\\intro.crs", bytes_of(every_form), false},
                                {"zero.crs", bytes_of(std::string("ab\0cd\nx\n", 8)), false}}));
        std::filesystem::create_directories(folder.path() / "dat");
        ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
    }
    void TearDown() override {
        datapack_close();
        Records::TearDown();
    }
    std::string read_dat(const std::string& name) {
        const std::vector<uint8_t> bytes = read_bytes(folder.file("dat/" + name));
        return std::string(bytes.begin(), bytes.end());
    }
    TempFolder folder;
    WorkingFolder here{folder.path()};
};

TEST_F(RecordFiles, LoadsFromThePackOnly) {
    ASSERT_EQ(records_load("State\\Intro.crs"), 1);
    EXPECT_EQ(record_snapshot().size(), 13u);  // every line but the one with a letter in its stamp
    ASSERT_EQ(records_load("zero.crs"), 1);  // a zero byte ends its line's text, not the file
    EXPECT_EQ(record_snapshot(), (List{{0, "ab", {}, 0}, {0, "x", {}, 0}}));
    write_bytes(folder.file("dat/loose.crs"), bytes_of("a\n"));
    log_reset_for_test();
    EXPECT_EQ(records_load("loose.crs"), 0);
    EXPECT_EQ(record_snapshot(), List{});
    EXPECT_TRUE(log_contains("Datapack file not found: loose.crs"));
}

TEST_F(RecordFiles, SavesEveryEventByteForByteUnderTheFirstFreeName) {
    records_save("empty.txt");
    EXPECT_EQ(read_dat("empty.txt"), "EOF");

    records_append(0, "alpha", "beta c", 1);
    records_append(45296789, "insert", "", 0);
    records_append(1000, "word", nullptr, 0);
    records_append(-1500, "neg", "{rnd,1,3}", 0);
    records_append(360000000, "late", "x", 1);
    const std::string expected =
        "00:00:-1.-500,neg,{rnd,1,3}\r\n"
        "00:00:00.000,alpha,beta c\r\n"
        "00:00:01.000,word\r\n"
        "12:34:56.789,insert,\r\n"
        "100:00:00.000,late,x\r\n"
        "EOF";
    records_save("rec.txt");
    EXPECT_EQ(read_dat("rec.txt"), expected);

    // The second save takes a numbered name, and the mode is set on the file it wrote.
    ASSERT_EQ(chmod(folder.file("dat/rec.txt").c_str(), 0600), 0);
    records_save("rec.txt");
    EXPECT_EQ(read_dat("rec001.txt"), expected);
    EXPECT_EQ(read_dat("rec.txt"), expected);
    struct stat info{};
    ASSERT_EQ(stat(folder.file("dat/rec.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.file("dat/rec001.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    records_save("rec.txt");
    EXPECT_EQ(read_dat("rec002.txt"), expected);

    records_save("pack.txt");  // taken by the data pack
    EXPECT_EQ(read_dat("pack001.txt"), expected);
    EXPECT_FALSE(std::filesystem::exists(folder.file("dat/pack.txt")));

    log_reset_for_test();
    records_save("../outside.txt");
    EXPECT_TRUE(log_contains("error saving records to ../outside.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("outside.txt")));
}

// The commit held by the test: right after the finished file takes its name, its mode is noted
// and a link to a file outside is put in its place, as a racer could.
struct Swap {
    std::string outside;
    mode_t mode_at_commit = 0;
    int swaps = 0;
};
Swap held;
void swap_in(int dir, const char* to) {
    struct stat info {};
    if (::fstatat(dir, to, &info, AT_SYMLINK_NOFOLLOW) == 0) held.mode_at_commit = info.st_mode & 07777;
    if (::unlinkat(dir, to, 0) == 0 && ::symlinkat(held.outside.c_str(), dir, to) == 0) ++held.swaps;
}
int swapping_rename(int from_dir, const char* from, int to_dir, const char* to) {
    const int result = atomic_file_real_calls.renameat(from_dir, from, to_dir, to);
    if (result == 0) swap_in(to_dir, to);
    return result;
}
int swapping_rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    const int result = atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
    if (result == 0) swap_in(to_dir, to);
    return result;
}

TEST_F(RecordFiles, TheModeIsTheFilesBeforeItHasItsNameSoALinkSwappedInAfterGetsNone) {
    const std::string outside = folder.file("outside.txt");
    write_bytes(outside, bytes_of("their bytes"));
    const struct {
        const char* road;
        void (*save)();
    } roads[] = {
        {"the save at the end", [] { records_save("rec.txt"); }},
        {"the session's file while the run goes on", [] {
             ini_clear_for_test();
             ini_add_line("record=rec.txt");
             records_session_reset_for_test();
             records_session_flush(1000);
             records_session_flush(1000 + RECORD_FLUSH_MS);
         }},
    };
    // A umask that would leave the file without the mode, had it only the created file's.
    struct Umask {
        mode_t before = ::umask(077);
        ~Umask() { ::umask(before); }
    } umask_held;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_EQ(::chmod(outside.c_str(), 0640), 0);
        std::filesystem::remove(folder.file("dat/rec.txt"));
        records_reset_for_test();
        records_append(0, "alpha", "x", 1);
        held = Swap{outside};
        atomic_file_calls.renameat = swapping_rename;
        atomic_file_calls.rename_new = swapping_rename_new;
        road.save();
        atomic_file_calls = atomic_file_real_calls;
        EXPECT_EQ(held.swaps, 1);
        EXPECT_EQ(held.mode_at_commit, 0644u);
        struct stat info {};
        ASSERT_EQ(::stat(outside.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "the file outside got the record's mode";
        EXPECT_EQ(read_bytes(outside), bytes_of("their bytes"));
        ini_clear_for_test();
        records_session_reset_for_test();
    }
}

// The session's first write with its folder swapped for a link to an outside folder before any
// one step: the file takes its name in the one folder it opened, whole, and nothing of it (an
// empty file holding the name) stands in the other.
TEST_F(RecordFiles, TheSessionRecordsFolderSwappedForALinkDuringItsFirstWriteGetsOneWholeFileInOneFolder) {
    namespace fs = std::filesystem;
    const std::string records = "dat/sessions", text = "00:00:00.000,alpha,x\r\n";
    const fs::path outside = folder.path() / "outside";
    for (int at = 1;; ++at) {
        SCOPED_TRACE("the swap before call " + std::to_string(at));
        fs::remove_all(folder.path() / records);
        fs::remove_all(folder.path() / (records + ".aside"));
        fs::remove_all(outside);
        fs::create_directories(folder.path() / records);
        fs::create_directories(outside);
        write_bytes((outside / "run.txt").string(), bytes_of("their bytes"));
        ASSERT_EQ(::chmod((outside / "run.txt").c_str(), 0640), 0);
        const std::vector<FolderEntry> outside_before = folder_entries(outside.string());
        ini_clear_for_test();
        ini_add_line("record=sessions\\run.txt");
        records_session_reset_for_test();
        records_clear();
        records_append(0, "alpha", "x", 1);
        records_session_flush(1000);  // the configuration read
        folder_swap.folder = records;
        folder_swap.aside = records + ".aside";
        folder_swap.outside = outside.string();
        const size_t from = log_count();
        run_with_folder_swap(at, [] { records_session_flush(1000 + RECORD_FLUSH_MS); });
        const std::string landed = folder_swap_checked(folder.path().string(), outside_before, from, "run");
        const std::string own = landed == outside.string() ? "run001.txt" : "run.txt";
        if (logged_since(from, "> RECORD < dat\\sessions\\" + own)) {
            EXPECT_EQ(read_bytes(landed + "/" + own), bytes_of(text));
            const std::vector<std::string> files = landed == outside.string()
                                                       ? std::vector<std::string>{"run.txt", own}
                                                       : std::vector<std::string>{own};
            EXPECT_EQ(folder_swap_files(landed, "run"), files);
        } else {
            EXPECT_TRUE(logged_since(from, "error saving records to sessions\\run.txt: "));
            EXPECT_EQ(folder_swap_files(landed, "run"), landed == outside.string()
                                                            ? std::vector<std::string>{"run.txt"}
                                                            : std::vector<std::string>{});
        }
        records_session_reset_for_test();
        if (!folder_swap.swapped) break;
    }
    ini_clear_for_test();
}

TEST_F(RecordFiles, TheSessionRecordGrowsOnDiskAndEndsAsTheWholeSaveWould) {
    ini_clear_for_test();
    ini_add_line("record=session.txt");
    records_session_reset_for_test();
    const auto on_disk = [&] { return std::filesystem::exists(folder.file("dat/session.txt")); };
    records_session_flush(1000);  // the first pass reads the configuration
    records_append(0, "alpha", "x", 1);
    records_session_flush(1000 + RECORD_FLUSH_MS - 1);
    EXPECT_FALSE(on_disk());  // not yet due
    records_session_flush(1000 + RECORD_FLUSH_MS);
    EXPECT_EQ(read_dat("session.txt"), "00:00:00.000,alpha,x\r\n");
    struct stat first {};
    ASSERT_EQ(stat(folder.file("dat/session.txt").c_str(), &first), 0);
    records_append(2000, "beta", nullptr, 0);
    records_session_flush(1000 + 2 * RECORD_FLUSH_MS);
    EXPECT_EQ(read_dat("session.txt"), "00:00:00.000,alpha,x\r\n00:00:02.000,beta\r\n");
    struct stat appended {};
    ASSERT_EQ(stat(folder.file("dat/session.txt").c_str(), &appended), 0);
    EXPECT_EQ(first.st_ino, appended.st_ino);  // appended, not rewritten
    // An event between earlier ones changes what the file held: it is written whole again.
    records_append(1000, "middle", "m", 0);
    records_session_flush(1000 + 3 * RECORD_FLUSH_MS);
    EXPECT_EQ(read_dat("session.txt"), "00:00:00.000,alpha,x\r\n00:00:01.000,middle,m\r\n00:00:02.000,beta\r\n");
    records_append(3000, "last", "y", 0);
    records_save("session.txt");
    // The same bytes, name and mode as a save of the whole record at the end.
    records_save("whole.txt");
    EXPECT_EQ(read_dat("session.txt"), read_dat("whole.txt"));
    EXPECT_EQ(read_dat("session.txt").substr(read_dat("session.txt").size() - 24), "00:00:03.000,last,y\r\nEOF");
    EXPECT_FALSE(std::filesystem::exists(folder.file("dat/session001.txt")));
    struct stat info {};
    ASSERT_EQ(stat(folder.file("dat/session.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // A taken name moves the session's file to a numbered one, as the save at the end would.
    records_session_flush(100000);
    records_session_flush(100000 + RECORD_FLUSH_MS);
    EXPECT_EQ(read_dat("session001.txt"), read_dat("whole.txt").substr(0, read_dat("whole.txt").size() - 3));
    records_save("session.txt");
    EXPECT_EQ(read_dat("session001.txt"), read_dat("whole.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("dat/session002.txt")));
    ini_clear_for_test();
    records_session_reset_for_test();
}

// The session's file written whole again after something took its name during the run: the
// save is refused with a line naming what stands there, and what a link leads to keeps its bytes.
TEST_F(RecordFiles, ASessionRewriteRefusedSaysWhatTookTheName) {
    const struct {
        const char* what;
        bool fifo;
        const char* said;
    } cases[] = {
        {"a FIFO", true, "error saving records to session.txt: it is a pipe, not a plain file"},
        {"a link to a file", false, "error saving records to session.txt: it is a link to a file, not a plain file"},
    };
    const std::string at = folder.file("dat/session.txt"), theirs = folder.file("theirs.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ini_clear_for_test();
        ini_add_line("record=session.txt");
        records_session_reset_for_test();
        records_clear();
        std::filesystem::remove(at);
        records_session_flush(1000);
        records_append(0, "alpha", "x", 1);
        records_append(2000, "beta", nullptr, 0);
        records_session_flush(1000 + RECORD_FLUSH_MS);
        ASSERT_EQ(read_dat("session.txt"), "00:00:00.000,alpha,x\r\n00:00:02.000,beta\r\n");
        std::filesystem::remove(at);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        } else {
            { std::ofstream(theirs, std::ios::binary) << "their bytes"; }
            std::filesystem::create_symlink(theirs, at);
        }
        log_reset_for_test();
        records_append(1000, "middle", "m", 0);  // between the others: the file is written whole
        records_session_flush(1000 + 2 * RECORD_FLUSH_MS);
        EXPECT_TRUE(log_contains(c.said));
        EXPECT_FALSE(log_contains("Invalid argument"));
        if (!c.fifo) {
            EXPECT_EQ(read_bytes(theirs), bytes_of("their bytes"));
        }
        std::filesystem::remove(at);
    }
    ini_clear_for_test();
    records_session_reset_for_test();
}

// The session's appends go on through the descriptor the file was written with: one that meets a
// full disk partway is cut back to the last whole text, and the next goes on at the file's end,
// with no gap where the cut bytes stood.
TEST_F(RecordFiles, AnAppendCutByAFullDiskLeavesTheLastWholeTextAndTheNextGoesOnAtTheEnd) {
    SmallMount full(folder.file("dat/full"));
    if (!full.ok) GTEST_SKIP() << full.why;
    ini_clear_for_test();
    ini_add_line("record=full\\rec.txt");
    records_session_reset_for_test();
    records_session_flush(1000);
    records_append(0, "alpha", "x", 1);
    records_session_flush(1000 + RECORD_FLUSH_MS);
    const std::string first = "00:00:00.000,alpha,x\r\n";
    ASSERT_EQ(read_dat("full/rec.txt"), first);
    ASSERT_TRUE(full.fill());
    // More than the file's first block holds: the append is taken in part, then refused.
    for (int i = 0; i < 60; ++i) records_append(1000 + i, "line", std::string(100, 'b').c_str(), 0);
    log_reset_for_test();
    records_session_flush(1000 + 2 * RECORD_FLUSH_MS);
    EXPECT_TRUE(log_contains("error saving records to full\\rec.txt"));
    EXPECT_EQ(read_dat("full/rec.txt"), first);
    std::filesystem::remove(full.path + "/filler");
    records_save("full\\rec.txt");
    records_save("whole.txt");
    EXPECT_EQ(read_dat("full/rec.txt"), read_dat("whole.txt"));
    ini_clear_for_test();
    records_session_reset_for_test();
}

// Texts that a record file keeps: lower case, no line ends or byte 15, no blank at a line's end,
// a command word without a comma.
std::string random_text(std::mt19937& rng, size_t max_length, bool command) {
    static const char alphabet[] = "abcxyz019 {}$;+-#:.,";
    std::string text(rng() % (max_length + 1), 'a');
    for (char& c : text) {
        c = alphabet[rng() % (sizeof alphabet - 1)];
        if (command && c == ',') c = '_';
    }
    while (!text.empty() && text.back() == ' ') text.back() = '_';
    return text;
}

TEST_F(RecordFiles, WhatIsSavedLoadsBackAsTheSameEvents) {
    std::mt19937 rng(1414);
    for (int round = 0; round < 40; ++round) {
        records_reset_for_test();
        List appended;
        const int count = static_cast<int>(rng() % 30);
        for (int i = 0; i < count; ++i) {
            const int32_t time = static_cast<int32_t>(rng() % 360000000u);
            const std::string command = random_text(rng, 20, true);
            const bool has_args = rng() % 4 != 0;
            const std::string args = random_text(rng, 120, false);
            const bool define = !command.empty() && rng() % 8 == 0;
            const std::string word = define ? "$define" : command;
            const int before = static_cast<int>(record_snapshot().size());
            records_append(time, word.c_str(), has_args ? args.c_str() : nullptr, 0);
            const bool kept = static_cast<int>(record_snapshot().size()) > before;
            EXPECT_EQ(kept, records_line_fits(time, word.c_str(), has_args ? args.c_str() : nullptr) == 1);
        }
        List original = record_snapshot();
        // Flags do not survive; "$define" events with a comma come back played.
        for (Ev& e : original) e.played = e.command == "$define" && e.args ? 1 : 0;
        const std::string name = "round" + std::to_string(round) + ".txt";
        records_save(name.c_str());
        const std::string saved = read_dat(name);
        ASSERT_EQ(records_load_text(saved.c_str()), 1);
        EXPECT_EQ(record_snapshot(), original) << saved;
    }
}

}  // namespace
