// The crypto stage's test fixture; see crypto_stage_fixture.h.
#include "tests/sources/crypto/crypto_stage_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "data/picture.h"
#include "gfx/fonts/truetype.h"

namespace {
// Gives the stage tests a known start and the shipped content. SetUp resets the global stage
// state, settings and Morse text, open_shipped_pack builds a datapack from files on disk and opens
// it, and setup_stage then loads the pictures from it, so the pack must be open first. TearDown
// undoes this and uses stage_pictures_loaded to decide whether the pictures need freeing. The draw
// helper sets the global clock and returns a frame without alpha, ready for count.
std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Lists the global pictures so they can be emptied in one loop.
Picture* stage_pictures[] = {
    &stage_ship_frames[0],       &stage_ship_frames[1],       &stage_ship_frames[2],       &stage_shot_picture,
    &stage_enemy_frames[0],      &stage_enemy_frames[1],      &stage_enemy_shot_frames[0], &stage_enemy_shot_frames[1],
    &stage_terrain,              &stage_explosion_frames[0],  &stage_explosion_frames[1],  &stage_explosion_frames[2],
    &stage_explosion_frames[3],  &stage_explosion_frames[4],  &stage_explosion_frames[5],  &stage_explosion_frames[6],
    &stage_explosion_frames[7],  &stage_explosion_frames[8],  &stage_explosion_frames[9],  &stage_explosion_frames[10],
    &stage_explosion_frames[11], &stage_explosion_frames[12], &stage_explosion_frames[13], &stage_explosion_frames[14],
    &stage_explosion_frames[15], &stage_blast_frames[0],      &stage_blast_frames[1],      &stage_blast_frames[2],
    &stage_blast_frames[3],      &stage_blast_frames[4],      &stage_blast_frames[5],      &stage_blast_frames[6],
    &stage_end_picture};
// A picture added to the stage but not to the list stops the build here, instead of leaking from
// one test into the next.
static_assert(std::size(stage_pictures) == STAGE_PICTURES);
}  // namespace

void CryptoStageTest::SetUp() {
    CryptoTest::SetUp();
    freetype_init();
    crypto_stage = StageState{};
    stage_settings = StageSettings{};
    morse_layout = MorseLayout{};
    std::strcpy(morse_message, morse_message_builtin);
}

void CryptoStageTest::TearDown() {
    // Fixture pictures belong to the fixture; only loaded ones are freed.
    if (stage_pictures_loaded) crypto_stage_free();
    // Must follow the freeing: it overwrites the picture structs, and with them the pointers that
    // crypto_stage_free needs.
    forget_stage_pictures();
    morse_layout_free();
    free_picture(dot_picture);
    free_picture(minus_picture);
    free_picture(signs_picture);
    crypto_stage = StageState{};
    stage_settings = StageSettings{};
    std::strcpy(morse_message, morse_message_builtin);
    // draw and the tests leave the clock wherever they last set it.
    time_now = 0;
    CryptoTest::TearDown();
}

void CryptoStageTest::setup_stage(StageState& s) {
    crypto_stage_setup(s);
    stage_pictures_loaded = true;
}

void CryptoStageTest::forget_stage_pictures() {
    // Nothing is freed here, the structs are just cleared.
    for (Picture* p : stage_pictures) *p = Picture{};
}

void CryptoStageTest::open_shipped_pack() {
    const std::string generated = std::string(VELMORA_BINARY_DIR) + "/generated/pack/";
    std::vector<DatapackInput> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(generated + "crypto")) {
        const std::string name = entry.path().filename().string();
        inputs.push_back({"crypto\\" + name, read_bytes(entry.path().string()), false});
    }
    inputs.push_back({"fonts\\arial.ttf", read_bytes(generated + "fonts/arial.ttf"), true});
    // The settings come from the source tree, unlike the generated pictures and font.
    inputs.push_back(
        {"crypto\\stage.txt", read_bytes(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/stage.txt"), false});
    std::vector<uint8_t> pack;
    std::string error;
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded.
    ASSERT_TRUE(datapack_build(inputs, pack, &error)) << error;
    // The process id keeps test processes running side by side from overwriting each other's pack.
    pack_path = (std::filesystem::temp_directory_path() /
                 ("velmora_crypto_stage_" + std::to_string(getpid()) + ".dat"))
                    .string();
    // The stream is a temporary, so the file is flushed and closed before the pack is opened
    // below.
    std::ofstream(pack_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    ASSERT_EQ(datapack_open_paths(nullptr, pack_path.c_str()), 0);
    ASSERT_EQ(load_picture("crypto\\dot.png", dot_picture, -1, -1), 0);
    ASSERT_EQ(load_picture("crypto\\minus.png", minus_picture, -1, -1), 0);
}

std::vector<uint32_t> CryptoStageTest::draw(const StageState& s, int32_t t) {
    time_now = t;
    // The drawing gets one row more than the screen has; the resize below cuts it off again.
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1), 0);
    shooter_scene_draw(frame.data(), s);
    frame.resize(size_t(screen_width) * screen_height);
    for (uint32_t& p : frame) p &= 0xFFFFFF;
    return frame;
}

int64_t CryptoStageTest::count(const std::vector<uint32_t>& frame, uint32_t rgb) {
    int64_t n = 0;
    for (uint32_t p : frame) n += p == rgb;
    return n;
}
