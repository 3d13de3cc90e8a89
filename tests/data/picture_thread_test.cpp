// Pictures loaded on several threads at once: every decoder, good and failing names mixed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "data/datapack.h"
#include "data/picture.h"
#include "core/log.h"
#include "tests/data/datapack_fixture.h"
#include "tests/data/png_fixture.h"

// Four threads run the picture loaders side by side, and each outcome is compared with what that
// one input must give. The first test calls load_picture and load_picture_header with a datapack
// open; the second hands PNGs built in memory to stb_picture_decode and reads the reasons back
// from the log. Workers only count or log, and the gtest checks wait until they are joined.
TEST(PictureThreads, LoadsOnSeveralThreadsKeepTheirOwnResults) {
    WorkingFolder here(std::string(VELMORA_BINARY_DIR) + "/run");
    ASSERT_EQ(datapack_open_paths("velmora.dat", nullptr), 0);
    const struct {
        const char* name;
        bool good;
    } names[] = {
        {"velmora\\test\\grey.tga", true},    {"velmora\\test\\colour.jpg", true}, {"velmora\\test\\colour.png", true},
        {"velmora\\test\\indexed.tga", true}, {"velmora\\test\\disk.png", true},   {"velmora\\test\\missing.png", false},
        {"velmora\\test\\grey.tif", false},
    };
    // Taken after the pack is opened and compared before it is closed, so the pack's own memory
    // does not count as a leak.
    const int64_t before = mem_counter.load();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < std::size(names); ++i) {
                    // Thread t starts t names in, mixing failures with successes: at i = 5, thread
                    // 0 asks for missing.png while thread 3 asks for colour.jpg (8 % 7 = 1).
                    const auto& n = names[(i + t) % std::size(names)];
                    Picture p;
                    const int result = load_picture(n.name, p, -1, -1);
                    // Each thread's result and error byte are its own.
                    if ((result == 0) != n.good || file_error_flag != 0) ++wrong;
                    Picture header;
                    if ((load_picture_header(n.name, header) == 0) != n.good) ++wrong;
                    // Reached after refused loads too, so free_picture has to accept a Picture
                    // that load_picture failed to fill.
                    free_picture(p);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(mem_counter.load(), before);
    datapack_close();
}

TEST(PictureThreads, RefusalsOnSeveralThreadsNameTheirOwnReason) {
    // Unknown critical chunks of different names refused at once on four threads: each
    // refusal names its own chunk.
    std::vector<std::vector<uint8_t>> files;
    // The upper-case first letter is what marks a PNG chunk as critical.
    for (char letter : {'A', 'B', 'C', 'D'}) {
        const char type[5] = {letter, 'b', 'c', 'd', 0};
        files.push_back(PngFile().header(2, 2, 8, 0).chunk(type, {1}).rows({{1, 2}, {3, 4}}).end());
    }
    log_reset_for_test();
    std::vector<std::thread> threads;
    for (size_t t = 0; t < files.size(); ++t) {
        threads.emplace_back([&, t] {
            const std::string name = "thread" + std::to_string(t) + ".png";
            for (int round = 0; round < 20; ++round) {
                Picture p;
                stb_picture_decode(files[t].data(), files[t].size(), p, name.c_str());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    const std::vector<std::string> lines = log_recent_text(80);
    // Four files times 20 rounds, one line per refusal.
    ASSERT_EQ(lines.size(), 80u);
    for (const std::string& line : lines) {
        // The digit after "thread" picks the letter: "Picture thread2.png: ..." gives 'C'. This
        // needs single-digit thread numbers.
        const char letter = "ABCD"[line[std::string("Picture thread").size()] - '0'];
        EXPECT_EQ(line.substr(line.find(':')), std::string(": PNG chunk ") + letter + "bcd not known") << line;
    }
}
