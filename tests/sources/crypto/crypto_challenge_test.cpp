// The crypto source's challenge picture: the four raw files of the export, its refusals, and
// the view that inverts dark pixels, triples rows and pans by the pointer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "sources/crypto/crypto_plates.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/png_pixels.h"

namespace fs = std::filesystem;

namespace {

// Checks the export that unpacks a packed picture into four raw files, and the view that draws the
// picture's altered copy. The export tests pack a generated PNG, run the export in a scratch
// working folder, then read the files and the log back. The view tests skip the export, put small
// pictures straight into the two global records and look at both the frame and the rewritten copy.
// This reader returns an empty result for a file it cannot open, so a test that must tell an empty
// file from an absent one has to ask for its existence too.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An RGBA PNG (or grey with `grey`) whose pixel (x, y) is `value`(x, y) as 0xAARRGGBB.
std::vector<uint8_t> png(int w, int h, const std::function<uint32_t(int, int)>& value, bool grey = false) {
    return png_of_pixels(w, h, grey ? 1 : 4, value);
}

// The order matters: the tests use these positions as indexes, 0 for the stored row, 1 for the
// square block, 2 for the alpha stream and 3 for the red stream.
const std::vector<std::string> raw_files = {"challenge_310.raw", "challenge_qr.raw", "310-alfa.raw", "310-red.raw"};

// Runs in a fresh working folder, so "dat/crypto/" starts missing.
class CryptoChallengeTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        old_dir = fs::current_path();
        // The process number keeps test programs that run at the same time out of each other's
        // folder; a leftover from an earlier process with that number is removed first.
        work = fs::temp_directory_path() / ("velmora_challenge_" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        // The export writes to a path relative to the working folder, so this change decides where
        // its files land.
        fs::current_path(work);
    }
    void TearDown() override {
        free_picture(challenge_picture);
        free_picture(challenge_copy_picture);
        // The old working folder is restored before the scratch one is deleted, so the process is
        // never left standing in a folder that is gone.
        fs::current_path(old_dir);
        fs::remove_all(work);
        CryptoTest::TearDown();
    }
    fs::path out(const std::string& name) const { return work / "dat" / "crypto" / name; }
    void export_png(const std::vector<uint8_t>& bytes) {
        open_pack({{"crypto\\challenge.png", bytes}});
        crypto_challenge_export();
    }
    // A 1514 x 1000 picture, alpha 254 everywhere but `alpha`(k) along the scan.
    static std::vector<uint8_t> scan_picture(int w, const std::function<uint32_t(int)>& scan_pixel) {
        return png(w, 1000, [&](int x, int y) -> uint32_t {
            // The scan begins at (1428, 912), runs to the right edge and goes on from the left
            // edge of row 913 up to column 1427. At width 1514 that is 86 pixels and then 1428, so
            // k = 86 is at (0, 913) and the scan is as long as the picture is wide.
            const int k = y == 912 && x >= 1428 ? x - 1428 : y == 913 && x < 1428 ? w - 1428 + x : -1;
            return k >= 0 ? scan_pixel(k) : 0xFE808080u;
        });
    }

    fs::path old_dir, work;
};

TEST_F(CryptoChallengeTest, TheShippedPictureGivesItsFourFilesTwiceAlike) {
    const std::vector<uint8_t> shipped =
        read_file(fs::path(VELMORA_BINARY_DIR) / "generated/pack/crypto/challenge.png");
    ASSERT_FALSE(shipped.empty());
    mark_log();
    export_png(shipped);
    // The message after << is evaluated only when the expectation fails, and then the list has a
    // first entry.
    EXPECT_TRUE(log_since_mark().empty()) << log_since_mark()[0];
    ASSERT_EQ(challenge_picture.kind, PICTURE_COLOR);
    EXPECT_EQ(challenge_picture.width, 1600);
    EXPECT_EQ(challenge_picture.height, 1000);
    EXPECT_EQ(challenge_copy_picture.width, 1600);
    EXPECT_EQ(challenge_copy_picture.height, 1000);

    std::vector<std::vector<uint8_t>> first;
    for (const std::string& name : raw_files) first.push_back(read_file(out(name)));
    EXPECT_EQ(first[0].size(), 1600u * 4);
    // 30272 bytes are 7568 pixels of four bytes, or 86 x 88.
    EXPECT_EQ(first[1].size(), 30272u);
    EXPECT_EQ(std::string(first[2].begin(), first[2].end()), "velmora demo");
    // One bit for each of the 1600 scanned pixels gives 200 bytes.
    EXPECT_EQ(first[3].size(), 200u);
    EXPECT_EQ(std::string(first[3].begin(), first[3].begin() + 28), "challenge: not a real secret");
    // Row 310 and the QR block as stored: blue, green, red, alpha.
    const uint8_t* row = challenge_picture.pixels + 310 * 1600 * 4;
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6400), first[0]);
    // The block's last pixel, at column 1513 of row 999, has to match the last four bytes of its
    // file.
    const uint8_t* qr = challenge_picture.pixels + (999 * 1600 + 1513) * 4;
    EXPECT_EQ(std::vector<uint8_t>(qr, qr + 4), std::vector<uint8_t>(first[1].end() - 4, first[1].end()));

    // A second export into the same folder must replace the files: appended or left-over bytes
    // would make them differ from the first set.
    export_png(shipped);
    for (size_t i = 0; i < raw_files.size(); ++i) EXPECT_EQ(read_file(out(raw_files[i])), first[i]) << raw_files[i];
}

TEST_F(CryptoChallengeTest, TheStreamsStopAtAlpha255AndPackMostSignificantFirst) {
    struct Case {
        const char* what;
        int width;
        std::function<uint32_t(int)> scan;
        size_t alpha_bytes, red_bytes;
        const char* remainder;  // log text, or null for none
    };
    // Only whole bytes are written. Thirteen alpha bits give one byte with 5 bits left over, and
    // 1517 bits give 189 bytes, again with 5 left. The first case logs nothing, although its 1514
    // red bits leave 2 over, so the remainder line belongs to the alpha stream.
    const std::vector<Case> cases = {
        {"alpha 255 first", 1514, [](int) { return 0xFF000000u; }, 0, 189, nullptr},
        {"alpha 255 after 13", 1514, [](int k) { return k == 13 ? 0xFF000000u : (k % 2 ? 0xFD000000u : 0xFE000000u); },
         1, 189, "remainder div8: 5"},
        {"never 255, 1517 wide", 1517, [](int) { return 0xFE000000u; }, 189, 189, "remainder div8: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mark_log();
        export_png(scan_picture(c.width, c.scan));
        const std::vector<std::string> lines = log_since_mark();
        if (c.remainder) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.remainder), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Existence is asked for separately, because a missing file would also read as size 0 and
        // pass the first case.
        EXPECT_TRUE(fs::exists(out("310-alfa.raw")));
        EXPECT_EQ(read_file(out("310-alfa.raw")).size(), c.alpha_bytes);
        EXPECT_EQ(read_file(out("310-red.raw")).size(), c.red_bytes);
    }
    // After 13 with alpha 254, 253 alternating: bits 0 1 0 1 0 1 0 1.
    export_png(scan_picture(1514, [](int k) { return k == 13 ? 0xFF000000u : (k % 2 ? 0xFD000000u : 0xFE000000u); }));
    // Alpha 254 counts as 0 and 253 as 1, with the first pixel in the highest bit: 01010101 is
    // 0x55. The five bits after it are dropped.
    EXPECT_EQ(read_file(out("310-alfa.raw")), std::vector<uint8_t>{0x55});

    // Red 0x03 with alpha 0xFE gives 0, red 0x02 with alpha 0xFE gives 1: the scan's first
    // eight pixels 03, 02, 02, 03, ... give 0b01100000 = 0x60 when the rest are red 0x03.
    export_png(scan_picture(1514, [](int k) { return k == 1 || k == 2 ? 0xFE020000u : 0xFE030000u; }));
    const std::vector<uint8_t> red = read_file(out("310-red.raw"));
    ASSERT_EQ(red.size(), 189u);
    EXPECT_EQ(red[0], 0x60);
    EXPECT_EQ(red[1], 0x00);
}

TEST_F(CryptoChallengeTest, PicturesOutsideTheLimitsAreRefusedBeforeAnyFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Alpha and colour are the same everywhere, so the sized cases differ from an accepted picture
    // in their size or kind alone.
    const auto plain = [](int, int) { return 0xFE808080u; };
    // The limits are tested one step outside: column 1513 needs a width of at least 1514, row 999
    // needs 1000 rows, and 3000 is the widest picture taken.
    const std::vector<Case> cases = {
        {"missing", {}},
        {"1513 wide", png(1513, 1000, plain)},
        {"3001 wide", png(3001, 1000, plain)},
        {"999 rows", png(1600, 999, plain)},
        {"grey", png(1600, 1000, plain, true)},
        {"not a picture", {'n', 'o', 'p', 'e'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mark_log();
        // Empty bytes stand for the missing case: the pack then holds only an entry of another
        // name, and the export finds no picture under its own.
        if (c.bytes.empty()) open_pack({{"crypto\\other.png", png(4, 4, plain)}}), crypto_challenge_export();
        else export_png(c.bytes);
        bool refused = false;
        for (const std::string& l : log_since_mark()) refused = refused || l.find("no file written") != std::string::npos;
        EXPECT_TRUE(refused);
        // Not even the folder may appear. This can be asked after each case only because the
        // accepted picture is exported after the loop.
        EXPECT_FALSE(fs::exists(work / "dat")) << "nothing written";
        EXPECT_EQ(challenge_picture.pixels, nullptr);
        EXPECT_EQ(challenge_copy_picture.pixels, nullptr);
    }
    // The widest and lowest pictures taken.
    export_png(png(3000, 1000, plain));
    for (const std::string& name : raw_files) EXPECT_TRUE(fs::exists(out(name))) << name;
    EXPECT_EQ(read_file(out("310-red.raw")).size(), 375u);
}

TEST_F(CryptoChallengeTest, AFileThatCannotBeCreatedIsSkippedAndTheOthersWritten) {
    fs::create_directories(out("310-alfa.raw"));  // a folder where the file should go
    mark_log();
    export_png(scan_picture(1514, [](int) { return 0xFE000000u; }));
    int skipped = 0;
    for (const std::string& l : log_since_mark()) skipped += l.find("cannot create crypto\\310-alfa.raw") != std::string::npos;
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(fs::is_directory(out("310-alfa.raw")));
    // These files must come out at full size, so a failure on one name does not end the export.
    EXPECT_EQ(read_file(out("310-red.raw")).size(), 189u);
    EXPECT_EQ(read_file(out("challenge_qr.raw")).size(), 30272u);
}

// ---- the view --------------------------------------------------------------------------

class CryptoChallengeViewTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        state = block();
    }
    void TearDown() override {
        // The records are emptied, not freed as in the export tests, because here they were filled
        // from fixture pictures and not by the export.
        challenge_picture = Picture{};
        challenge_copy_picture = Picture{};
        CryptoTest::TearDown();
    }
    // Both records on fixture pictures of one size (the copy's pixels are scribbled on).
    void pictures(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
        challenge_picture = *picture(w, h, PICTURE_COLOR, pixel);
        // The copy starts with a value that no source pixel has, so a correct copy shows that the
        // view wrote it.
        challenge_copy_picture = *picture(w, h, PICTURE_COLOR, [](int32_t, int32_t) { return 0x77777777u; });
    }
    std::vector<uint32_t> view() {
        // The frame starts non-zero, which tells a frame the view cleared to 0 from one it left
        // alone.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x123456u);
        crypto_draw_challenge_view(frame.data(), *state);
        return frame;
    }
    uint32_t copy_at(int32_t x, int32_t y) const {
        return reinterpret_cast<const uint32_t*>(challenge_copy_picture.pixels)[y * challenge_copy_picture.width + x];
    }
    std::unique_ptr<CryptoState> state;
};

TEST_F(CryptoChallengeViewTest, DarkBluePixelsInvertAndKeepTheirFourthByte) {
    struct Case {
        uint32_t in, out;
    };
    // Blue decides: below 128 all three colour bytes are inverted and the top byte is kept. In
    // 0x34FF007F, FF becomes 00, 00 becomes FF and 7F becomes 80, while 34 stays.
    const Case cases[] = {
        {0xFF000000u, 0xFFFFFFFFu},  // black becomes white
        {0x12FFFF80u, 0x12FFFF80u},  // blue 128 keeps its colour
        {0x34FF007Fu, 0x3400FF80u},  // blue below 128 with red 255 loses its red
        {0x00000000u, 0x00FFFFFFu},
    };
    pictures(4, 1, [&](int32_t x, int32_t) { return cases[x].in; });
    view();
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(copy_at(x, 0), cases[x].out) << x;
}

TEST_F(CryptoChallengeViewTest, EveryThirdRowIsRepeatedIntoTheTwoBelow) {
    const auto rows = [](int32_t, int32_t y) { return 0xFF808000u | uint32_t(200 + y); };  // blue 200+
    pictures(3, 10, rows);
    view();
    for (int32_t y = 0; y < 10; ++y) {
        // Rows go in groups of three that repeat their first: rows 3, 4 and 5 all show row 3. Row
        // 9 starts a group with nothing below it and must stay itself, without a write past the
        // end.
        const int32_t from = y == 9 ? 9 : y / 3 * 3;
        EXPECT_EQ(copy_at(1, y), rows(1, from)) << "row " << y;
    }
    for (int32_t h : {1, 2}) {
        pictures(3, h, rows);
        view();
        for (int32_t y = 0; y < h; ++y) EXPECT_EQ(copy_at(0, y), rows(0, y)) << h << " rows";
    }
}

TEST_F(CryptoChallengeViewTest, ThePointerPansTheCopyAndTheFrameIsClearedAround) {
    const auto pixel = [](int32_t x, int32_t y) { return 0xFF000080u | uint32_t(x) << 16 | uint32_t(y) << 8; };
    pictures(120, 60, pixel);
    std::vector<uint32_t> f = view();
    EXPECT_EQ(f[0] & 0xFFFFFF, pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(f[size_t(5) * WIDTH + 7] & 0xFFFFFF, pixel(7, 3) & 0xFFFFFF) << "row 5 repeats row 3";
    // The pointer's position becomes the frame's top left corner. Row 50 lies in the group that
    // starts at 50 / 3 * 3 = 48, and from column 100 of 120 only 20 columns are left, so frame
    // column 20 is empty.
    state->pointer_x = 100, state->pointer_y = 50;
    f = view();
    EXPECT_EQ(f[0] & 0xFFFFFF, pixel(100, 48) & 0xFFFFFF);
    EXPECT_EQ(f[19] & 0xFFFFFF, pixel(119, 48) & 0xFFFFFF);
    EXPECT_EQ(f[20], 0u) << "cleared where the copy ends";
    EXPECT_EQ(f[size_t(10) * WIDTH], 0u);
}

TEST_F(CryptoChallengeViewTest, PicturesOfTwoSizesDrawNothingAndNoPicturesOnlyClear) {
    challenge_picture = *picture(8, 8, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF000000u; });
    challenge_copy_picture = *picture(8, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 0x77777777u; });
    // With unequal sizes neither frame nor copy may be touched; two empty records agree in size,
    // and then the frame is cleared.
    for (uint32_t p : view()) ASSERT_EQ(p, 0x123456u);
    EXPECT_EQ(copy_at(7, 3), 0x77777777u);
    challenge_picture = Picture{};
    challenge_copy_picture = Picture{};
    for (uint32_t p : view()) ASSERT_EQ(p, 0u);
}

}  // namespace
