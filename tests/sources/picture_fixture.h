// The picture sources on a small screen: engine tables reset, frame buffers and the mixer's
// channel frames made, a hand-built blend table, a seeded generator, pictures put into the
// image cache directly, and list files served from a pack built in a temporary file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture.h"
#include "core/registry.h"

// Bytes of an uncompressed TGA (kind 2: 32-bit; kind 1: 8-bit grey) whose pixel (x, y) is
// `pixel`(x, y) (grey: the low byte).
std::vector<uint8_t> tga_bytes(int32_t width, int32_t height, uint8_t kind,
                               const std::function<uint32_t(int32_t, int32_t)>& pixel);

std::vector<uint8_t> text_bytes(const std::string& text);

class PictureSourceTest : public ::testing::Test {
protected:
    static constexpr int32_t WIDTH = 64;
    static constexpr int32_t HEIGHT = 48;
    void SetUp() override { reset(WIDTH, HEIGHT); }
    void TearDown() override;
    // Everything back to start with a screen of this size.
    void reset(int32_t width, int32_t height);

    // A picture that lives as long as the test; pixels from `pixel`(x, y).
    Picture* picture(int32_t width, int32_t height, uint8_t kind,
                     const std::function<uint32_t(int32_t, int32_t)>& pixel);
    // The same, entered into the image cache under `name` for `owner`.
    Picture* cached(const char* name, const char* owner, int32_t width, int32_t height, uint8_t kind,
                    const std::function<uint32_t(int32_t, int32_t)>& pixel);
    // Opens a pack of these entries (pack name, bytes) as the data pack.
    void open_pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

    // One call of `proc` for `slot` on `state`.
    int call(ModuleProc proc, int message, int slot, void* state, uint32_t* frame = nullptr,
             const char* line = nullptr, uint8_t steps = 0, InputEvent* input = nullptr);
    std::vector<std::string> save_lines(ModuleProc proc, void* state);
    // A key press (no Ctrl) into `state`.
    void key(ModuleProc proc, int slot, void* state, uint8_t code, bool ctrl = false);
    // The channel frame that choice -(channel + 1) shows, filled with `colour`.
    void fill_channel(int channel, uint32_t colour);
    bool log_has(const std::string& text) const;
    size_t log_size() const;

    std::vector<uint8_t> blend_rows;
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::vector<uint8_t>> pixel_stores;
    std::string pack_path;
};
