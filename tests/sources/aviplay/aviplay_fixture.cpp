// The clip player's test fixture.
#include "tests/sources/aviplay/aviplay_fixture.h"

#include <filesystem>
#include <fstream>

#include "core/engine.h"
#include "core/ini.h"
#include "core/timing.h"
#include "platform/video_file.h"
#include "tools-host/aviclipwriter.h"

// Gives each clip player test a temporary folder to work in, with short calls for filling it and
// for driving aviplay_source. Clips, links and lists go into dat/aviplay below that folder, so the
// writing helpers need SetUp to have run. The test owns the slot state it sends, while the clip
// table and the defaults are shared, so aviplay_reset_for_test runs before and after each test.
void AviplayTest::SetUp() {
    PictureSourceTest::SetUp();
    aviplay_reset_for_test();
    folder = std::make_unique<TempFolder>();
    std::filesystem::create_directories(folder->path() / "dat" / "aviplay");
    working = std::make_unique<WorkingFolder>(folder->path());
    time_now = 0;
}

void AviplayTest::TearDown() {
    aviplay_reset_for_test();
    EXPECT_EQ(video_open_handles(), 0) << "a stream was left open";
    // Undoes SetUp backwards: the working folder is given up before the temporary directory it was
    // set to.
    working.reset();
    folder.reset();
    PictureSourceTest::TearDown();
}

void AviplayTest::write_clip(const std::string& name, int32_t width, int32_t height, uint32_t frames) {
    // A failed ASSERT leaves only this helper, so the calling test runs on without the clip.
    ASSERT_TRUE(aviclip_write_numbered((folder->path() / "dat" / "aviplay" / name).string(), width, height, frames,
                                       false));
}

void AviplayTest::link_generated(const std::string& name) {
    std::filesystem::create_symlink(std::string(VELMORA_BINARY_DIR) + "/generated/dat/aviplay/" + name,
                                    folder->path() / "dat" / "aviplay" / name);
}

void AviplayTest::write_list(const std::string& text, const std::string& name) {
    std::ofstream out(folder->path() / "dat" / "aviplay" / name, std::ios::binary | std::ios::trunc);
    out << text;
}

void AviplayTest::parse_line(const std::string& line, const char* file_override) {
    aviplay_parse_list_line(line, file_override, aviplay_bank_keys);
}

AviplayState AviplayTest::fresh_state() {
    ModuleCall c;
    // Asks for the defaults anew each time, so the copy returned follows settings loaded since the
    // last call.
    aviplay_source(MSG_DEFAULTS, &c);
    return aviplay_defaults;
}

void AviplayTest::send(int message, int slot, AviplayState& state, const char* line, uint8_t steps) {
    call(aviplay_source, message, slot, &state, nullptr, line, steps);
}

uint32_t* AviplayTest::render(int slot, AviplayState& state) {
    if (!slot_frames[slot]) frame_buffer_alloc(&slot_frames[slot]);
    ModuleCall c;
    c.slot = static_cast<uint8_t>(slot);
    c.state = &state;
    c.frame = &slot_frames[slot];
    aviplay_source(MSG_RENDER, &c);
    return slot_frames[slot];
}

int32_t AviplayTest::shown_number(const uint32_t* frame) const {
    return aviclip_read_number(reinterpret_cast<const uint8_t*>(frame), screen_width, screen_height,
                               screen_width * 4);
}

int32_t AviplayTest::clip_index(const std::string& name) const {
    for (int32_t i = 0; i < aviplay_clip_count; ++i)
        if (aviplay_clips[i].name == name) return i;
    // No clip has the name. Where several share it, the loop has already returned the first in
    // table order.
    return -1;
}
