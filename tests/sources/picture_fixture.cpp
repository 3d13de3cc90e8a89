// The picture sources on a small screen.
#include "tests/sources/picture_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/gfxlib_init.h"
#include "gfx/image_cache.h"
#include "gfx/resample.h"
#include "gfx/tables.h"
#include "platform/crt_rand.h"
#include "tests/gfx/blend_stand_in.h"

// Sets up the global state that a picture source runs on, makes pictures and packs for it, and
// sends it messages. reset() prepares the screen, frames, blend table and generator, and
// TearDown() undoes them; in between, call(), key() and save_lines() fill a ModuleCall and hand it
// to a handler. picture() keeps pixels and records in the fixture object, so its pointers outlive
// a TearDown() made in mid-test. tga_bytes() writes an 18-byte header and then the rows, each
// pixel's lowest byte first.
std::vector<uint8_t> tga_bytes(int32_t width, int32_t height, uint8_t kind,
                               const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    const int bpp = kind == PICTURE_GREY ? 8 : 32;
    std::vector<uint8_t> out(18, 0);
    out[2] = kind == PICTURE_GREY ? 3 : 2;
    out[12] = static_cast<uint8_t>(width), out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height), out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(bpp);
    out[17] = static_cast<uint8_t>(0x20 | (bpp == 32 ? 8 : 0));  // rows top-down
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            if (bpp == 8) {
                out.push_back(static_cast<uint8_t>(v));
            } else {
                for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
            }
        }
    return out;
}

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The size is stored before the buffers are made, since neither allocation call is given one. A
// failed ASSERT returns from here and marks the test as failed.
void PictureSourceTest::reset(int32_t width, int32_t height) {
    core_reset_for_test();
    img_cache_reset_for_test();
    screen_width = width;
    screen_height = height;
    ASSERT_TRUE(frame_buffers_alloc());
    for (int k = 0; k < CHANNEL_BUFFER_COUNT; ++k) ASSERT_TRUE(frame_buffer_alloc(&channel_buffers[k]));
    blend_rows = blend_table_stand_in();
    // The table is a bare pointer into blend_rows, so that vector must not be resized while a
    // blend can run.
    blend_table = blend_rows.data();
    gfx_bilinear_weights_build();
    resample_weights_init();
    crt_srand(7);
}

// Can run more than once per test: removing a pack file that is already gone just returns false.
// The cache is emptied while the pictures entered into it still exist, and the pack is closed
// before its file is deleted.
void PictureSourceTest::TearDown() {
    img_cache_reset_for_test();
    blend_table = nullptr;
    datapack_close();
    if (!pack_path.empty()) std::filesystem::remove(pack_path);
    core_reset_for_test();
}

Picture* PictureSourceTest::picture(int32_t width, int32_t height, uint8_t kind,
                                    const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    const int bytes = kind == PICTURE_GREY ? 1 : 4;
    // Growing pixel_stores moves the inner vectors but not their heap blocks, so the pixel
    // pointers of earlier pictures stay valid. A 64 x 96 colour picture takes 64 * 96 * 4 + 16 =
    // 24592 bytes.
    pixel_stores.emplace_back(static_cast<size_t>(width) * height * bytes + 16, 0);
    uint8_t* p = pixel_stores.back().data();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            for (int k = 0; k < bytes; ++k) p[(static_cast<size_t>(y) * width + x) * bytes + k] = static_cast<uint8_t>(v >> (8 * k));
        }
    auto pic = std::make_unique<Picture>();
    pic->kind = kind;
    pic->width = width;
    pic->height = height;
    pic->pixels = p;
    pictures.push_back(std::move(pic));
    return pictures.back().get();
}

Picture* PictureSourceTest::cached(const char* name, const char* owner, int32_t width, int32_t height, uint8_t kind,
                                   const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    Picture* p = picture(width, height, kind, pixel);
    EXPECT_EQ(img_cache_add(p, name, owner), 1);
    return p;
}

void PictureSourceTest::open_pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<DatapackInput> inputs;
    for (const auto& [name, bytes] : entries) inputs.push_back(DatapackInput{name, bytes, false});
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(datapack_build(inputs, pack, &error)) << error;
    // Process id and fixture address keep the names of tests running side by side apart. The path
    // is stored before the file is written, so TearDown() removes it even when opening fails.
    pack_path = (std::filesystem::temp_directory_path() /
                 ("velmora_sources_" + std::to_string(getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".dat"))
                    .string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // pack is opened.
    std::ofstream(pack_path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    ASSERT_EQ(datapack_open_paths(nullptr, pack_path.c_str()), 0);
}

int PictureSourceTest::call(ModuleProc proc, int message, int slot, void* state, uint32_t* frame, const char* line,
                            uint8_t steps, InputEvent* input) {
    ModuleCall c;
    c.slot = static_cast<uint8_t>(slot);
    c.state = state;
    // The handler gets the address of this local copy, so a frame pointer it swaps does not reach
    // the caller; pixels it writes do.
    uint32_t* frame_pointer = frame;
    c.frame = &frame_pointer;
    c.param_line = line;
    c.tick_steps = steps;
    c.input = input;
    return proc(message, &c);
}

std::vector<std::string> PictureSourceTest::save_lines(ModuleProc proc, void* state) {
    std::vector<std::string> lines;
    ModuleCall c;
    c.state = state;
    c.save_context = &lines;
    // A lambda without captures converts to a plain function pointer; the vector travels through
    // save_context instead.
    c.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    proc(MSG_SAVE, &c);
    return lines;
}

void PictureSourceTest::key(ModuleProc proc, int slot, void* state, uint8_t code, bool ctrl) {
    InputEvent e{};
    e.event_type = INPUT_KEY_DOWN;
    e.key = code;
    e.ctrl = ctrl ? 1 : 0;
    call(proc, MSG_INPUT, slot, state, nullptr, nullptr, 0, &e);
}

void PictureSourceTest::fill_channel(int channel, uint32_t colour) {
    // Channel 0 is buffer 4, channel 1 is buffer 5, and so on.
    std::fill(channel_buffers[4 + channel], channel_buffers[4 + channel] + size_t(screen_width) * screen_height, colour);
}

bool PictureSourceTest::log_has(const std::string& text) const {
    for (const std::string& line : log_recent_text(64))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

size_t PictureSourceTest::log_size() const { return log_recent_text(4096).size(); }
