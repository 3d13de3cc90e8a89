// Runs arbitrary script text with the drawing natives on a small frame for two frames, under
// a step budget, with four source pictures to map and a guard row past the frame that no
// native may touch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "gfx/raster.h"
#include "gfx/tables.h"
#include "script/script.h"
#include "sources/jscode/jscode_natives.h"

namespace {
constexpr int32_t W = 96, H = 64;
constexpr uint64_t fuzz_step_budget = 20000;
constexpr uint32_t GUARD = 0x5A5A5A5Au;
const uint8_t COL1[3] = {250, 120, 8}, COL2[3] = {8, 120, 250};

std::vector<uint32_t> sources[JSCODE_SLOTS];
std::vector<uint8_t> blend(BLEND_TABLE_BYTES);
std::vector<uint32_t> sprite(20 * 20);

void source_picture(int32_t k, Picture* out) {
    out->kind = PICTURE_COLOR;
    out->width = screen_width;
    out->height = screen_height;
    out->pixels = reinterpret_cast<uint8_t*>(sources[k].data());
}

bool set_up() {
    screen_width = W;
    screen_height = H;
    raster_row_table_init();
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) {
            const int scaled = k < 128 ? x * k / 127 : x;
            blend[size_t(k) * 256 + x] = uint8_t(scaled > 255 ? 255 : scaled);
            blend[size_t(256 + (k & 127)) * 256 + x] = blend[size_t(127 - (k & 127)) * 256 + x];
        }
    blend_table = blend.data();
    for (int k = 0; k < JSCODE_SLOTS; ++k) {
        sources[k].resize(size_t(W) * H);
        for (size_t i = 0; i < sources[k].size(); ++i) sources[k][i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    // One real-size sprite (colour 1, size 4: side 20), so blob reaches the blitter.
    for (size_t i = 0; i < sprite.size(); ++i) sprite[i] = uint32_t(i * 7 & 0xFF) << 24 | 0x00FFFFFFu;
    Picture& p = dot_sprites[1][4];
    p.kind = PICTURE_COLOR;
    p.width = p.height = 20;
    p.pixels = reinterpret_cast<uint8_t*>(sprite.data());
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint32_t> frame(size_t(W) * (H + 1), 0);
    std::fill(frame.begin() + size_t(W) * H, frame.end(), GUARD);
    JscodeDrawContext ctx;
    ctx.slot = 2;
    ctx.source_picture = source_picture;
    jscode_pen_defaults(&ctx);
    ScriptInterpreter* interp = script_create();
    script_set_output(interp, jscode_script_output, &ctx);
    script_set_step_budget(interp, fuzz_step_budget);
    script_register_builtins(interp);
    jscode_register_natives(interp, &ctx);
    script_register_math(interp);
    for (int f = 0; f < 2; ++f) {
        jscode_natives_frame(&ctx, frame.data(), W, H, COL1, COL2, f == 0);
        std::string error;
        script_execute(interp, text, &error);
    }
    jscode_log_flush(&ctx);
    script_destroy(interp);
    for (size_t i = size_t(W) * H; i < frame.size(); ++i)
        if (frame[i] != GUARD) std::abort();
    return 0;
}
