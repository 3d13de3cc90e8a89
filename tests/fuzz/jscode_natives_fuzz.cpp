// Runs arbitrary script text with the drawing natives on a small frame for two frames, under
// a step budget, with four source pictures to map and a guard row past the frame that no
// native may touch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "script/script.h"
#include "sources/jscode/jscode_natives.h"
#include "tests/sources/jscode/jscode_ground.h"

namespace {
constexpr int32_t W = 96, H = 64;
constexpr uint64_t fuzz_step_budget = 20000;
constexpr uint32_t GUARD = 0x5A5A5A5Au;
const uint8_t COL1[3] = {250, 120, 8}, COL2[3] = {8, 120, 250};

std::vector<uint32_t> sprite(20 * 20);

bool set_up() {
    jscode_ground::set_up_screen(W, H);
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
    jscode_ground::set_up_context(ctx, 2);
    ScriptInterpreter* interp = script_create();
    script_set_output(interp, jscode_script_output, &ctx);
    script_set_step_budget(interp, fuzz_step_budget);
    jscode_ground::register_natives(interp, &ctx);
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
