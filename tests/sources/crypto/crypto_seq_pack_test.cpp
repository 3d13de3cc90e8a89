// The colour-sequence drawings, the bit-grid pictures and the key scan page at 1280 x 720 with
// the shipped pictures and settings file, against golden frame checksums. With
// VELMORA_CRYPTO_FRAMES set to a folder the frames are also written there as PPM pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "sources/crypto/crypto_outline.h"
#include "sources/crypto/crypto_seq.h"
#include "tests/sources/crypto/crypto_fixture.h"

namespace {
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CryptoSeqPackTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(1280, 720);
        const std::string generated = std::string(VELMORA_BINARY_DIR) + "/generated/pack/crypto/";
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        for (const char* name : {"pinkcoin.png", "black.png", "pinklogo.png", "pinklogo_shine.png", "metallogo.png",
                                 "fontterminal12.tga"})
            entries.push_back({std::string("crypto\\") + name, file_bytes(generated + name)});
        entries.push_back({"crypto\\settings.txt", file_bytes(std::string(VELMORA_SOURCE_DIR) +
                                                              "/content/pack/crypto/settings.txt")});
        open_pack(entries);
        for (auto [picture, name] : {std::pair{&pinkcoin_picture, "crypto\\pinkcoin.png"},
                                     {&black_picture, "crypto\\black.png"},
                                     {&pinklogo_picture, "crypto\\pinklogo.png"},
                                     {&pinklogo_shine_picture, "crypto\\pinklogo_shine.png"},
                                     {&metallogo_picture, "crypto\\metallogo.png"},
                                     {&terminal_font_picture, "crypto\\fontterminal12.tga"}}) {
            ASSERT_EQ(load_picture(name, *picture, -1, -1), 0) << name;
            loaded.push_back(picture);
        }
        key_scan_settings_load();
    }
    void TearDown() override {
        for (Picture* p : loaded) free_picture(*p);
        key_scan_settings = KeyScanSettings{};
        CryptoTest::TearDown();
    }
    // FNV-1a over the frame's colour bytes; the frame is written out when asked.
    static uint64_t checksum(const std::vector<uint32_t>& frame, const char* name) {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t p : frame)
            for (int k = 0; k < 3; ++k) h = (h ^ ((p >> (8 * k)) & 255)) * 1099511628211ull;
        if (const char* folder = std::getenv("VELMORA_CRYPTO_FRAMES")) {
            std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
            out << "P6\n1280 720\n255\n";
            for (uint32_t p : frame) {
                const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
                out.write(rgb, 3);
            }
        }
        return h;
    }
    std::vector<Picture*> loaded;
};

TEST_F(CryptoSeqPackTest, ShippedSettingsReachTheKeyScanPage) {
    EXPECT_EQ(std::strlen(key_scan_settings.scan_key_base58), 44u);
    EXPECT_EQ(std::strlen(key_scan_settings.scan_contract), 42u);
    EXPECT_GT(pinkcoin_picture.width, 0);
}

TEST_F(CryptoSeqPackTest, GoldenFrames) {
    std::vector<uint32_t> frame(size_t(1280) * 720);
    auto blank = [&] { frame.assign(frame.size(), 0xFF808080u); };
    std::vector<std::pair<const char*, uint64_t>> sums;

    blank();
    puzzle_sequence_join();
    puzzle_board_draw(frame.data(), 150);
    const int32_t count = 40;
    random_sequence_draw(frame.data(), 400, 500, &count);
    sums.push_back({"board", checksum(frame, "board")});

    auto grid = std::make_unique<BitGrid>();
    grid->word_count = 160;
    for (int32_t w = 0; w < BIT_WORDS; ++w) grid->bit_words[w] = uint32_t(w) * 2654435761u >> 7, grid->word_marks[w] = w % 9 == 4;
    for (int32_t i = 0; i < BEAD_COLUMNS; ++i) grid->columns[i] = {2 + i % 6, i % 5, 0};
    auto state = block();
    state->dump_request = 1;
    frame.assign(frame.size(), 0);
    puzzle_picture_svg(frame.data(), *state, *grid);
    sums.push_back({"bitgrid_triangle", checksum(frame, "bitgrid_triangle")});
    frame.assign(frame.size(), 0);
    puzzle_picture_m(frame.data(), *grid);
    sums.push_back({"bitgrid_m", checksum(frame, "bitgrid_m")});

    for (int32_t scan : {-100, 200, 360, 533}) {
        blank();
        key_scan_draw(frame.data(), scan);
        static char names[4][32];
        char* name = names[sums.size() - 3];
        std::snprintf(name, 32, "keyscan_%d", scan);
        sums.push_back({name, checksum(frame, name)});
    }
    // Board, triangle picture, M picture, key scan at -100, 200, 360 and 533.
    const uint64_t golden[] = {0xa4fe86f0c87d732cull, 0x639be5ba00044349ull, 0x41812fb2b296b78full, 0xb156f23918c248ccull,
                               0xb3c235256c660dbcull, 0xfa4d6fbccc8cd880ull, 0xeb05e80ce5b709e0ull};
    ASSERT_EQ(sums.size(), std::size(golden));
    for (size_t k = 0; k < sums.size(); ++k)
        EXPECT_EQ(sums[k].second, golden[k]) << sums[k].first << " 0x" << std::hex << sums[k].second << "ull";
}
}  // namespace
