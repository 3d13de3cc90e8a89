// Pack reads from several threads at once: shared read-only tables, per-thread error byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/memory.h"
#include "data/datapack.h"
#include "data/files.h"
#include "tests/data/datapack_fixture.h"

namespace {

// Opens one pack of eight non-raw entries and a raw one, then has eight threads run 40 rounds
// against the tables that open filled. Even threads load their own entry and read the raw one
// through a handle, while odd threads make a read fail, so an error flag shared between threads
// would show up in the even ones. The open must come before the threads start and the close after
// the join.
TEST(DatapackThreads, LoadsOnManyThreadsEachSeeTheirOwnResult) {
    TempFolder folder;
    std::vector<DatapackInput> entries;
    for (int i = 0; i < 8; ++i) {
        // Sizes differ by entry, from 4000 bytes up to 10839 for i = 7, so a load that got another
        // entry's data fails on size alone.
        std::vector<uint8_t> bytes(4000 + 977 * static_cast<size_t>(i));
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * (i + 3) >> 2);
        entries.push_back({"entry" + std::to_string(i) + ".bin", bytes, false});
    }
    entries.push_back({"raw.txt", bytes_of("raw entry\n"), true});
    write_bytes(folder.file("velmora.dat"), build_pack(entries));
    ASSERT_EQ(datapack_open_paths(nullptr, folder.file("velmora.dat").c_str()), 0);
    const int32_t offset = datapack_tables.entry_offsets[0];
    const int32_t stored = datapack_tables.entry_sizes[0];
    const std::string missing = folder.file("missing.dat");

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                if (t % 2 == 0) {
                    // Good loads: the flag stays clear whatever the odd threads do.
                    uint8_t* data = nullptr;
                    const std::string& name = entries[static_cast<size_t>(t)].name;
                    const int32_t size = load_file(name.c_str(), &data, false);
                    // A failed load gives a size of -1, which this first test catches, so the
                    // compare never runs on a null buffer.
                    if (size != static_cast<int32_t>(entries[static_cast<size_t>(t)].bytes.size()) ||
                        !std::equal(data, data + size, entries[static_cast<size_t>(t)].bytes.begin()) ||
                        file_error_flag != 0)
                        ++failures;
                    free_file(data, size);
                    const int fd = open_data_file("raw.txt");
                    char first = 0;
                    if (fd < 0 || read(fd, &first, 1) != 1 || first != 'r' || file_error_flag != 0) ++failures;
                    if (fd >= 0) close(fd);
                } else {
                    // A pack file that can't be opened sets this thread's flag only.
                    int32_t unpacked = 0;
                    // The previous round left this at 1; without the reset, a read that didn't set
                    // it would still pass.
                    file_error_flag = 0;
                    if (datapack_read_block(missing.c_str(), offset, stored, &unpacked) != nullptr ||
                        file_error_flag != 1)
                        ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    datapack_close();
}

}  // namespace
