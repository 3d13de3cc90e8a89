// Data pack reader against packs written by the pack writer: placement, contents, damage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/datapack_format.h"
#include "data/files.h"
#include "tests/data/datapack_fixture.h"

namespace {

// Writes packs with the pack writer, places them behind a fake executable or in "velmora.dat", and
// checks what the reader makes of them, whole, cut or changed by a single byte. Opening fills the
// global datapack_tables, which the look-ups, load_file and the checks then read, so each test
// opens a pack first and the fixture closes it afterwards. Results follow one pattern: 0 for a
// pack opened or none found, -1 for a pack that is present but refused.
std::vector<uint8_t> noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated. The bytes
        // hardly compress, which keeps the stored blocks long.
        seed = seed * 214013u + 2531011u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// A pack of every kind of entry: text and binary blocks (one longer than the key, so the key
// wraps several times), an empty block, raw entries, a name written with capitals.
std::vector<DatapackInput> sample_entries() {
    // Tests refer to these entries by row: row 0 is the block that gets damaged, row 1 the one
    // loaded by a capitalised name. Keep the order when adding entries.
    std::vector<DatapackInput> e;
    e.push_back({"velmora\\coltab.dat", noise(70000, 7), false});
    e.push_back({"state\\intro.crs", bytes_of("s1,picwave\r\nmst,fader,128\r\n"), false});
    e.push_back({"empty.txt", {}, false});
    e.push_back({"pictures\\Photo.JPG", noise(3001, 3), true});
    e.push_back({"fonts\\empty.ttf", {}, true});
    e.push_back({"odd.bin", noise(161 * 3 + 1, 11), false});
    return e;
}

class Datapack : public ::testing::Test {
protected:
    void SetUp() override {
        datapack_close();
        entries = sample_entries();
        pack = build_pack(entries);
        // Stands in for the program's own code, so an appended pack starts at byte 5000 and not at
        // 0.
        exe_prefix = noise(5000, 99);
    }
    void TearDown() override { datapack_close(); }

    // Writes `bytes` as an executable with the pack appended and returns its path.
    std::string write_exe(const std::vector<uint8_t>& pack_bytes) {
        // The file name is the same on each call, so a second call replaces the earlier
        // executable.
        std::vector<uint8_t> exe = exe_prefix;
        exe.insert(exe.end(), pack_bytes.begin(), pack_bytes.end());
        write_bytes(folder.file("velmora-test-exe"), exe);
        return folder.file("velmora-test-exe");
    }
    std::string write_dat(const std::vector<uint8_t>& pack_bytes) {
        write_bytes(folder.file("velmora.dat"), pack_bytes);
        return folder.file("velmora.dat");
    }

    // The bytes of entry `row` as the pack stores them.
    std::vector<uint8_t> stored_bytes(int row) {
        // Goes past the reader's own functions and uses only its tables, so raw entries are
        // checked against the file itself.
        const int fd = open(datapack_tables.pack_name.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        std::vector<uint8_t> out(static_cast<size_t>(datapack_tables.entry_sizes[row]));
        // Entry offsets count back from the end of the file. With a pack_size of 1000 and an
        // offset of 300, the entry starts at byte 700.
        const off_t at = static_cast<off_t>(datapack_tables.pack_size - datapack_tables.entry_offsets[row]);
        EXPECT_EQ(pread(fd, out.data(), out.size(), at), static_cast<ssize_t>(out.size()));
        close(fd);
        return out;
    }

    // Every entry of the open pack equals its input, byte for byte.
    void expect_all_entries() {
        ASSERT_EQ(datapack_tables.entry_count, static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].name);
            const int row = static_cast<int>(i);
            EXPECT_EQ(std::string(datapack_tables.entry_names[row]), path_lower(entries[i].name));
            EXPECT_GT(datapack_tables.entry_offsets[row], 0);
            // Raw entries are stored unchanged, so their stored bytes are compared directly and
            // load_file is left out.
            if (entries[i].raw) {
                EXPECT_EQ(stored_bytes(row), entries[i].bytes);
                continue;
            }
            uint8_t* data = nullptr;
            const int32_t size = load_file(datapack_tables.entry_names[row], &data, false);
            ASSERT_EQ(size, static_cast<int32_t>(entries[i].bytes.size()));
            EXPECT_EQ(std::vector<uint8_t>(data, data + size), entries[i].bytes);
            // A zero byte follows the contents and is not counted in the size, so text can be used
            // as a C string.
            EXPECT_EQ(data[size], 0);
            free_file(data, size);
        }
    }

    static std::string path_lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    TempFolder folder;
    std::vector<DatapackInput> entries;
    std::vector<uint8_t> pack;
    std::vector<uint8_t> exe_prefix;
};

TEST_F(Datapack, OpensAppendedAndAsDataFileWithEveryEntryIntact) {
    const std::string exe = write_exe(pack);
    // The second path does not exist, which shows that the pack was found in the executable.
    ASSERT_EQ(datapack_open_paths(exe.c_str(), folder.file("missing.dat").c_str()), 0);
    EXPECT_EQ(datapack_tables.pack_name, exe);
    // pack_size is the length of the whole file, prefix included; the offsets are measured back
    // from that end.
    EXPECT_EQ(datapack_tables.pack_size, static_cast<int64_t>(exe_prefix.size() + pack.size()));
    expect_all_entries();

    // An executable without a pack falls back to "velmora.dat" in the working folder.
    write_dat(pack);
    // Overwrites the executable with its prefix alone, so only the data file still has a pack.
    write_bytes(exe, exe_prefix);
    // datapack_open looks for "velmora.dat" by a relative name, so the working folder must be the
    // one that holds it.
    WorkingFolder here(folder.path());
    ASSERT_EQ(datapack_open(exe.c_str()), 0);
    EXPECT_EQ(datapack_tables.pack_name, "velmora.dat");
    expect_all_entries();
}

TEST_F(Datapack, QuotedPathEndsAtTheClosingQuote) {
    const std::string exe = write_exe(pack);
    // The path is followed by arguments, as on a command line; only the part between the quotes
    // may be opened.
    const std::string command = "\"" + exe + "\" win fgpu";
    ASSERT_EQ(datapack_open_paths(command.c_str(), nullptr), 0);
    EXPECT_EQ(datapack_tables.pack_name, exe);
}

TEST_F(Datapack, NoPackAnywhereRunsFromDiskAndSaysSo) {
    // A program without a pack, and one whose appended pack lost the end of its banner.
    std::vector<uint8_t> damaged = pack;
    // The last byte of the file belongs to the trailer's banner. The length stays the same, so
    // only the banner can give the damage away.
    damaged.back() ^= 0xff;
    for (const auto& appended : {std::vector<uint8_t>{}, damaged}) {
        SCOPED_TRACE(appended.size());
        const std::string exe = write_exe(appended);
        const std::string dat = folder.file("velmora.dat");
        log_reset_for_test();
        // Finding no pack is not an error: the result is 0 with empty tables.
        EXPECT_EQ(datapack_open_paths(exe.c_str(), dat.c_str()), 0);
        EXPECT_EQ(datapack_tables.entry_count, 0);
        EXPECT_TRUE(datapack_tables.pack_name.empty());
        // A miss is offset 0 but size -1, because 0 is a valid size for an empty entry.
        EXPECT_EQ(datapack_entry_offset("empty.txt"), 0);
        EXPECT_EQ(datapack_entry_size("empty.txt"), -1);
        // Compares the whole log, so one extra message also fails the test.
        EXPECT_EQ(log_recent_text(10), std::vector<std::string>{"datapack: no readable pack in the program and no " +
                                                                 dat + ": the program runs without its pack"});
    }
}

TEST_F(Datapack, EmptyPackOpensAndEveryLookUpMisses) {
    const std::vector<uint8_t> empty = build_pack({});
    ASSERT_EQ(datapack_open_paths(write_dat(empty).c_str(), nullptr), 0);
    EXPECT_EQ(datapack_tables.entry_count, 0);
    EXPECT_EQ(datapack_tables.pack_checksum, 0u);
    EXPECT_EQ(datapack_entry_offset("velmora\\coltab.dat"), 0);
}

TEST_F(Datapack, LookUpsCompareLowerCaseNamesExactly) {
    ASSERT_EQ(datapack_open_paths(write_dat(pack).c_str(), nullptr), 0);
    EXPECT_GT(datapack_entry_offset("pictures\\photo.jpg"), 0);
    EXPECT_EQ(datapack_entry_size("pictures\\photo.jpg"), 3001);
    EXPECT_EQ(datapack_entry_offset("pictures\\Photo.JPG"), 0);
    EXPECT_EQ(datapack_entry_size("pictures\\Photo.JPG"), -1);
    // Slashes are not converted either: a forward slash does not match the stored backslash.
    EXPECT_EQ(datapack_entry_offset("pictures/photo.jpg"), 0);
    // The file readers lower-case the asked name themselves.
    uint8_t* data = nullptr;
    const int32_t size = load_file("STATE\\Intro.CRS", &data, false);
    EXPECT_EQ(size, static_cast<int32_t>(entries[1].bytes.size()));
    free_file(data, size);
}

TEST_F(Datapack, TruncatedPacksAreRefusedWithoutCrashing) {
    struct Cut {
        const char* what;
        size_t keep_front;  // bytes kept from the start (the end is cut off)
        size_t drop_front;  // bytes dropped from the start
    };
    // The cuts work from both ends. "trailer cut" loses just the last byte, and "head banner gone"
    // loses just the first, leaving the table and trailer whole.
    const Cut cuts[] = {
        {"nothing left", 0, 0},
        {"shorter than a trailer", 50, 0},
        {"trailer cut", pack.size() - 1, 0},
        {"half the pack", pack.size() / 2, 0},
        {"head banner gone", pack.size(), 1},
        {"only the trailer", pack.size(), pack.size() - DATAPACK_TRAILER_SIZE},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        std::vector<uint8_t> bytes(pack.begin() + static_cast<std::ptrdiff_t>(cut.drop_front),
                                   pack.begin() + static_cast<std::ptrdiff_t>(cut.keep_front));
        if (cut.keep_front == 0) bytes.clear();
        const std::string dat = write_dat(bytes);
        // As "velmora.dat" a damaged pack is fatal, unless nothing of a trailer is left.
        const int result = datapack_open_paths(nullptr, dat.c_str());
        // Even the empty file gives -1, unlike a file that is absent, which gives 0.
        EXPECT_EQ(result, -1);
        EXPECT_EQ(datapack_tables.entry_count, 0);
        EXPECT_TRUE(datapack_tables.pack_name.empty());
        // Appended, it is passed over for a sound "velmora.dat".
        const std::string exe = write_exe(bytes);
        // Puts the sound pack at the same path, so the second open has a damaged executable and a
        // good data file to choose from.
        write_dat(pack);
        EXPECT_EQ(datapack_open_paths(exe.c_str(), dat.c_str()), 0);
        EXPECT_EQ(datapack_tables.pack_name, dat);
    }
}

// One byte changed in a written pack, appended and as "velmora.dat".
TEST_F(Datapack, DamagedBytesAreCaughtWhereTheFormatCanCatchThem) {
    static_assert(DATAPACK_CHECKSUM_STEP > 255, "a size's low byte must always change the checksum");
    const size_t n = entries.size();
    // The rows sit directly before the trailer at the end of the pack, so the table is found by
    // counting back: six entries put it six rows ahead of the trailer.
    const size_t table = pack.size() - DATAPACK_TRAILER_SIZE - DATAPACK_ROW_SIZE * n;
    auto row_at = [&](size_t row) { return table + DATAPACK_ROW_SIZE * row; };
    // Entry 1's first stored byte: entries lie back to back after the head banner.
    auto entry_at = [&](size_t row) {
        // Adds up the stored sizes of the rows before. entry_at(0) is the end of the head banner,
        // and entry_at(1) lies one stored block further, so entry_at(1) - 1 is the last byte of
        // entry 0.
        size_t at = DATAPACK_BANNER_SIZE;
        for (size_t k = 0; k < row; ++k) {
            uint32_t word;
            // The size follows the name in a row and is stored XORed with a mask that depends on
            // the row, so the same mask must be applied to get it back. memcpy avoids reading an
            // unaligned word.
            std::memcpy(&word, &pack[row_at(k) + DATAPACK_NAME_SIZE], 4);
            at += word ^ datapack_size_mask(static_cast<int>(k));
        }
        return at;
    };

    // Three ways to be caught: crc refuses the pack wherever it is, version refuses it as a data
    // file but passes over it when appended, and read_fails lets the pack open and shows up only
    // when the block is unpacked.
    enum class Expect { crc, version, read_fails };
    struct Flip {
        const char* what;
        size_t at;
        uint8_t mask;
        Expect expect;
    };
    // In a row the size starts at byte 256 and the flag follows at 260. The last four flips all
    // fall inside entry 0, whose 70000 bytes of noise stay long enough when packed for byte 30000
    // to lie within it.
    const Flip flips[] = {
        {"flag byte of row 0", row_at(0) + 260, 0x01, Expect::crc},
        {"flag byte of the last row", row_at(n - 1) + 260, 0x80, Expect::crc},
        {"low byte of row 2's size", row_at(2) + 256, 0x01, Expect::crc},
        {"low byte of the last row's size", row_at(n - 1) + 256, 0x40, Expect::crc},
        {"entry count", pack.size() - DATAPACK_TRAILER_SIZE + 4, 0x01, Expect::crc},
        {"trailer banner", pack.size() - 30, 0x20, Expect::version},
        {"version", pack.size() - DATAPACK_BANNER_SIZE - 1, 0x03, Expect::version},
        {"payload byte of a block", entry_at(0) + 30000, 0x10, Expect::read_fails},
        {"last payload byte of a block", entry_at(1) - 1, 0x01, Expect::read_fails},
        {"unpacked size word", entry_at(0), 0x01, Expect::read_fails},
        {"unpacked size word beyond what deflate gives", entry_at(0) + 3, 0x40, Expect::read_fails},
    };
    for (const Flip& flip : flips) {
        for (const bool appended : {false, true}) {
            SCOPED_TRACE(std::string(flip.what) + (appended ? ", appended" : ", velmora.dat"));
            std::vector<uint8_t> damaged = pack;
            damaged[flip.at] ^= flip.mask;
            const std::string good_dat = folder.file("good.dat");
            write_bytes(good_dat, pack);
            // In the data file case the executable holds only its prefix, so the reader has to go
            // on to the damaged file.
            const std::string exe = appended ? write_exe(damaged) : write_exe({});
            // In the appended case the other path holds a sound pack, so the result shows whether
            // the reader fell back to it or stopped.
            const std::string dat = appended ? good_dat : write_dat(damaged);
            log_reset_for_test();
            const int result = datapack_open_paths(exe.c_str(), dat.c_str());
            switch (flip.expect) {
                case Expect::crc:
                    // This holds for the appended pack too: a wrong checksum ends the search
                    // although good.dat would have opened.
                    EXPECT_EQ(result, -1);
                    EXPECT_TRUE(log_contains("datapack crc"));
                    EXPECT_EQ(datapack_tables.entry_count, 0);
                    break;
                case Expect::version:
                    if (appended) {
                        EXPECT_EQ(result, 0);
                        // The damaged trailer does not count as a pack here, so the good file is
                        // taken.
                        EXPECT_EQ(datapack_tables.pack_name, good_dat);
                    } else {
                        EXPECT_EQ(result, -1);
                        EXPECT_TRUE(log_contains("datapack version"));
                    }
                    break;
                case Expect::read_fails: {
                    ASSERT_EQ(result, 0);
                    uint8_t* data = nullptr;
                    // Taken before the load so that the check below can show that a failed read
                    // gives back all the memory it counted.
                    const int64_t before = mem_counter.load();
                    EXPECT_EQ(load_file("velmora\\coltab.dat", &data, false), -1);
                    EXPECT_TRUE(log_contains("FILEREAD ERROR: velmora\\coltab.dat"));
                    EXPECT_EQ(mem_counter.load(), before);
                    // The flag stays 0 because the file itself could be opened; a missing file
                    // sets it to 1, as the block test shows.
                    EXPECT_EQ(file_error_flag, 0);
                    break;
                }
            }
        }
    }
}

TEST_F(Datapack, HeadBannerAwayFromItsPlace) {
    // The trailer's distance now lands one byte before the head banner.
    std::vector<uint8_t> moved = pack;
    // The file grows by one byte near its start while table and trailer stay as they were, so
    // counting back from the end misses the pack's first byte by one.
    moved.insert(moved.begin() + 10, 0x00);
    log_reset_for_test();
    EXPECT_EQ(datapack_open_paths(nullptr, write_dat(moved).c_str()), -1);
    EXPECT_TRUE(log_contains("datapack header"));
}

TEST_F(Datapack, ReadBlockRefusesNumbersThatDoNotFitTheFile) {
    ASSERT_EQ(datapack_open_paths(write_dat(pack).c_str(), nullptr), 0);
    const std::string path = datapack_tables.pack_name;
    const int32_t offset = datapack_tables.entry_offsets[0];
    const int32_t stored = datapack_tables.entry_sizes[0];
    struct Case {
        const char* what;
        int32_t offset, stored;
    };
    // Since offsets count back from the end, pack.size() + 1 would start at byte -1, and a block
    // at `offset` has exactly `offset` bytes left before the end, so one more is too many. A size
    // of 3 cannot hold the four-byte size word. The last case fits the file but cuts the packed
    // data short.
    const Case cases[] = {
        {"offset 0", 0, stored},
        {"negative offset", -5, stored},
        {"offset past the file's start", static_cast<int32_t>(pack.size()) + 1, 4},
        {"stored size below the size word", offset, 3},
        {"stored size past the end", offset, offset + 1},
        {"stored size one short", offset, stored - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no refused call should leave behind, which proves that the count is
        // set to 0.
        int32_t unpacked = 99;
        EXPECT_EQ(datapack_read_block(path.c_str(), c.offset, c.stored, &unpacked), nullptr);
        EXPECT_EQ(unpacked, 0);
    }
    int32_t unpacked = 0;
    EXPECT_EQ(datapack_read_block(folder.file("gone.dat").c_str(), offset, stored, &unpacked), nullptr);
    EXPECT_EQ(file_error_flag, 1);
    uint8_t* block = datapack_read_block(path.c_str(), offset, stored, &unpacked);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block, block + unpacked), entries[0].bytes);
    // The block belongs to the caller and is given back with its unpacked size, not its stored
    // one.
    free_mem(block, static_cast<size_t>(unpacked), false);
}

TEST(DatapackWriter, RefusesWhatTheReaderCannotHold) {
    struct Case {
        const char* what;
        std::vector<DatapackInput> entries;
        const char* error;
    };
    std::vector<DatapackInput> too_many;
    // The loop includes the limit itself, so it makes 1025 entries, "e0" to "e1024".
    for (int i = 0; i <= DATAPACK_MAX_ENTRIES; ++i) too_many.push_back({"e" + std::to_string(i), {}, true});
    // Dropping the last entry leaves exactly 1024, the largest pack that is allowed.
    std::vector<DatapackInput> full(too_many.begin(), too_many.end() - 1);
    // The name field is 256 bytes, so a name of 256 characters leaves no room for the ending zero.
    // The two "b.txt" names differ only in case and would become the same row name.
    const Case cases[] = {
        {"1025 entries", too_many, "more than 1024"},
        {"empty name", {{"", {}, false}}, "name"},
        {"256-character name", {{std::string(256, 'a'), {}, false}}, "name"},
        {"names equal in lower case", {{"A\\b.txt", {}, false}, {"a\\B.TXT", {}, false}}, "two entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pack;
        std::string error;
        EXPECT_FALSE(datapack_build(c.entries, pack, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // 1024 entries fit, and the reader takes them all.
    TempFolder folder;
    write_bytes(folder.file("full.dat"), build_pack(full));
    ASSERT_EQ(datapack_open_paths(nullptr, folder.file("full.dat").c_str()), 0);
    EXPECT_EQ(datapack_tables.entry_count, DATAPACK_MAX_ENTRIES);
    // The last row is found and empty: 0, where a miss would give -1.
    EXPECT_EQ(datapack_entry_size("e1023"), 0);
    // This test has no fixture to close the pack for it, and the tables would otherwise stay
    // filled for the next test.
    datapack_close();
}

}  // namespace
