// The clip player on a small screen, in a working folder of its own whose dat/aviplay/ holds
// clips written for the test and links to the generated ones.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/aviplay/aviplay.h"
#include "tests/data/datapack_fixture.h"
#include "tests/sources/picture_fixture.h"

class AviplayTest : public PictureSourceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A numbered uncompressed clip in dat/aviplay/ (frames show their number).
    void write_clip(const std::string& name, int32_t width, int32_t height, uint32_t frames);
    // dat/aviplay/<name> linked to the generated file of that name.
    void link_generated(const std::string& name);
    void write_list(const std::string& text, const std::string& name = "list.txt");
    // One list line through the parser (with the bank keys).
    void parse_line(const std::string& line, const char* file_override = nullptr);
    // A slot state as a reset slot gets it.
    AviplayState fresh_state();
    void send(int message, int slot, AviplayState& state, const char* line = nullptr, uint8_t steps = 0);
    // MSG_RENDER into the slot's frame (made on first use); the frame pointer afterwards.
    uint32_t* render(int slot, AviplayState& state);
    // The number the bars of a rendered frame show (read from its top-left quarter... the
    // whole width), -1 when unclear.
    int32_t shown_number(const uint32_t* frame) const;
    int32_t clip_index(const std::string& name) const;

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<WorkingFolder> working;
    uint32_t* slot_frames[6] = {};
};
