// The build's pack writer program, and the packs it put into the run folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/datapack.h"
#include "data/datapack_format.h"
#include "data/files.h"
#include "tests/data/datapack_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the pack writer as a separate process and checks its packs through the datapack reader. The
// first test builds small source trees, compares the resulting entry count, flags and contents
// with a table of expected entries, then gives the writer two inputs that must make it fail. The
// second opens the run folder's pack from the data file and then from the program, and expects the
// same count and checksum. Both tests go through the global tables, which describe the pack opened
// last.
const std::string writer = std::string(VELMORA_BINARY_DIR) + "/tools-host/velmora_packwriter";

int run_writer(const std::string& arguments) {
    const std::string command = "'" + writer + "' " + arguments + " >/dev/null 2>&1";
    // This is a wait status, not an exit code: on Linux an exit code of 1 comes back as 256.
    // Callers may only compare it with 0.
    return std::system(command.c_str());
}

TEST(PackWriterProgram, StoresRawWhatIsReadThroughAHandleAndFailsOnWhatDoesNotFit) {
    ASSERT_TRUE(fs::exists(writer)) << writer;
    TempFolder folder;
    const std::string a = folder.file("a"), b = folder.file("b");
    std::vector<uint8_t> model = {0x4d, 0x4d, 10, 0, 0, 0, 1, 2, 3, 4};  // chunk length = file length
    std::vector<uint8_t> trailing = {0x4d, 0x4d, 6, 0, 0, 0, 1, 2, 3, 4};  // bytes after the main chunk
    // Has the same two leading bytes as the models but a length of 99 in a 10-byte file. It is
    // stored as a .tif below and must not become raw for those two bytes.
    std::vector<uint8_t> not_model = {0x4d, 0x4d, 99, 0, 0, 0, 1, 2, 3, 4};
    struct Entry {
        // The path is where the file is written on disk; the name is what the pack must list, in
        // lower case with backslashes.
        std::string tree, path, name;
        std::vector<uint8_t> bytes;
        bool raw;
    };
    const std::vector<Entry> files = {
        {a, "Pictures/Photo.JPG", "pictures\\photo.jpg", {0xff, 0xd8, 0xff, 0xe0, 0, 16}, true},
        {a, "fonts/sans.ttf", "fonts\\sans.ttf", {0, 1, 0, 0, 0, 12}, true},
        {a, "fonts/mac.ttf", "fonts\\mac.ttf", bytes_of("true...."), true},
        {a, "fonts/open.otf", "fonts\\open.otf", bytes_of("OTTO...."), true},
        {a, "models/ship.3ds", "models\\ship.3ds", model, true},
        {a, "models/trailing.3ds", "models\\trailing.3ds", trailing, true},  // the reader reads every .3ds in place
        {a, "pictures/scan.tif", "pictures\\scan.tif", not_model, false},
        {a, "launcher/list.txt", "launcher\\list.txt", bytes_of("bank 1\n"), true},  // by the raw list
        {b, "state/intro.crs", "state\\intro.crs", bytes_of("s1,picwave\r\n"), false},
        {b, "empty.txt", "empty.txt", {}, false},
    };
    for (const Entry& f : files) write_bytes(f.tree + "/" + f.path, f.bytes);
    // Neither dot file is in the table above, so packing either one would break the entry count
    // check.
    write_bytes(a + "/.gitkeep", {});
    write_bytes(a + "/.hidden/skipped.txt", bytes_of("no"));
    write_bytes(folder.file("raw.txt"), bytes_of("# handle readers\r\nlauncher\\*.txt\r\n"));
    write_bytes(folder.file("program"), bytes_of("#!/bin/sh\nexit 0\n"));
    fs::permissions(folder.file("program"), fs::perms::owner_all);

    // The last tree doesn't exist, and the runs below must still succeed with it.
    const std::string common = " --raw-list '" + folder.file("raw.txt") + "' '" + a + "' '" + b + "' '" +
                               folder.file("no-such-tree") + "'";
    ASSERT_EQ(run_writer("--exe '" + folder.file("program") + "' --out-exe '" + folder.file("packed") +
                         "' --out-dat '" + folder.file("velmora.dat") + "'" + common),
              0);
    // Written twice: the program gets one pack, not two.
    ASSERT_EQ(run_writer("--exe '" + folder.file("program") + "' --out-exe '" + folder.file("packed") +
                         "' --out-dat '" + folder.file("velmora.dat") + "'" + common),
              0);
    const std::vector<uint8_t> pack = read_bytes(folder.file("velmora.dat"));
    std::vector<uint8_t> expected_program = bytes_of("#!/bin/sh\nexit 0\n");
    expected_program.insert(expected_program.end(), pack.begin(), pack.end());
    EXPECT_EQ(read_bytes(folder.file("packed")), expected_program);
    EXPECT_TRUE((fs::status(folder.file("packed")).permissions() & fs::perms::owner_exec) != fs::perms::none);

    ASSERT_EQ(datapack_open_paths(folder.file("packed").c_str(), nullptr), 0);
    ASSERT_EQ(datapack_tables.entry_count, static_cast<int32_t>(files.size()));
    for (const Entry& f : files) {
        SCOPED_TRACE(f.name);
        const int32_t row = datapack_find(f.name.c_str());
        ASSERT_GE(row, 0);
        EXPECT_EQ(datapack_tables.entry_flags[row], f.raw ? DATAPACK_FLAG_RAW : DATAPACK_FLAG_BLOCK);
        // Raw entries are read through a handle and load_file refuses them, so only block entries
        // are loaded back here.
        if (!f.raw) {
            uint8_t* data = nullptr;
            const int32_t size = load_file(f.name.c_str(), &data, false);
            ASSERT_EQ(size, static_cast<int32_t>(f.bytes.size()));
            EXPECT_TRUE(std::equal(data, data + size, f.bytes.begin()));
            free_file(data, size);
        }
    }
    datapack_close();

    // The same name in two trees, and more entries than the tables hold, fail the build.
    write_bytes(b + "/fonts/sans.ttf", {0, 1, 0, 0});
    EXPECT_NE(run_writer("--out-dat '" + folder.file("x.dat") + "' '" + a + "' '" + b + "'"), 0);
    const std::string many = folder.file("many");
    // The <= makes one file more than the tables hold.
    for (int i = 0; i <= DATAPACK_MAX_ENTRIES; ++i) write_bytes(many + "/f" + std::to_string(i), {});
    EXPECT_NE(run_writer("--out-dat '" + folder.file("x.dat") + "' '" + many + "'"), 0);
    // Both failing runs were given this output path, so one check shows that neither left a pack
    // behind.
    EXPECT_FALSE(fs::exists(folder.file("x.dat")));
}

TEST(PackWriterProgram, TheRunFolderProgramCarriesTheSamePackAsVelmoraDat) {
    const std::string run = std::string(VELMORA_BINARY_DIR) + "/run/";
    ASSERT_EQ(datapack_open_paths(nullptr, (run + "velmora.dat").c_str()), 0);
    // Copied out now because the second open overwrites the tables.
    const int32_t count = datapack_tables.entry_count;
    const uint32_t checksum = datapack_tables.pack_checksum;
    ASSERT_EQ(datapack_open_paths((run + "velmora").c_str(), nullptr), 0);
    // Shows that the tables now come from the program; leftovers of the first open would match the
    // count and checksum too.
    EXPECT_EQ(datapack_tables.pack_name, run + "velmora");
    EXPECT_EQ(datapack_tables.entry_count, count);
    EXPECT_EQ(datapack_tables.pack_checksum, checksum);
    for (int32_t row = 0; row < count; ++row) {
        SCOPED_TRACE(datapack_tables.entry_names[row]);
        if (datapack_tables.entry_flags[row] != DATAPACK_FLAG_BLOCK) continue;
        uint8_t* data = nullptr;
        const int32_t size = load_file(datapack_tables.entry_names[row], &data, false);
        EXPECT_GE(size, 0);
        free_file(data, size);
    }
    datapack_close();
}

}  // namespace
