// The crypto source's shooter stage and Morse route on the shipped content: a pack of the
// generated stage pictures, dot and dash, the label font and the stage settings file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sources/crypto/crypto_shooter.h"
#include "tests/sources/crypto/crypto_fixture.h"

class CryptoStageTest : public CryptoTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // crypto_stage_setup, whose pictures TearDown then frees.
    void setup_stage(StageState& s = crypto_stage);
    // Opens the pack of shipped content and loads dot_picture and minus_picture from it.
    void open_shipped_pack();
    // The scene drawn at time t into a black frame.
    std::vector<uint32_t> draw(const StageState& s, int32_t t);
    static int64_t count(const std::vector<uint32_t>& frame, uint32_t rgb);
    // A stage of no pictures at all: everything below the screen stays as drawn.
    static void forget_stage_pictures();

    bool stage_pictures_loaded = false;
};
