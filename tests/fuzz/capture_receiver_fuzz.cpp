// Fuzzes the live capture source's receiver and parameter lines: the first bytes choose the
// device's format, size and options, the bytes up to the first zero byte are delivered as one
// buffer (short, long or whole), the rest goes to MSG_PARSE line by line on a slot state that
// then renders.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/capture.h"
#include "sources/video/capture.h"
#include "tests/fuzz/fuzz_source.h"

namespace {
constexpr int32_t W = 48, H = 32;
struct Format {
    int32_t code, bits;
};
constexpr Format formats[] = {{CAPFMT_YUY2, 16}, {CAPFMT_UYVY, 16}, {CAPFMT_I420, 12},
                              {CAPFMT_RGB, 16},  {CAPFMT_RGB, 24},  {CAPFMT_RGB, 32}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    const Format f = formats[data[0] % 6];
    const int32_t w = 1 + data[1] % 70, h = 1 + data[2] % 50;
    const uint8_t options = data[3];
    ini_clear_for_test();
    ini_add_line(("capture_buffer_size=" + std::to_string(1 + data[4] % 6)).c_str());
    if (options & 1) ini_add_line("capture_flip_vert");
    if (options & 2) ini_add_line("capture_16:9");
    if (options & 4) ini_add_line("capture_wide_full");
    if (options & 8) ini_add_line("capture_no_scale");
    if (options & 16) ini_add_line("capture_deinterlace");
    if (!capture_setup_feed(w, h, f.bits, f.code)) return 0;
    ModuleCall defaults;
    capture_source(MSG_DEFAULTS, &defaults);
    CaptureState state = capture_defaults;
    const uint8_t* body = data + 5;
    const size_t rest = size - 5;
    const size_t cut = size_t(std::find(body, body + rest, 0) - body);
    // The buffer exactly as long as the input gives, so that a short one is read past its end
    // only if the receiver ignores the length.
    const std::vector<uint8_t> buffer(body, body + cut);
    capture_frame_receiver(buffer.data(), buffer.size());
    const std::vector<uint8_t> whole(capture_frame_bytes() + 1, uint8_t(cut));
    capture_frame_receiver(whole.data(), whole.size());
    const std::string text(reinterpret_cast<const char*>(body) + std::min(cut + 1, rest), rest - std::min(cut + 1, rest));
    fuzz_parse_lines(capture_source, &state, text);
    state.pan_crop = options >> 5 & 1;
    state.step_back = options >> 6 & 1;
    state.random_frame = options >> 7 & 1;
    InputEvent input{};
    input.pointer_x = int32_t(size * 37) - 500;
    input.pointer_y = int32_t(size * 11) - 200;
    time_now.store(int32_t(size));
    ModuleCall render;
    render.state = &state;
    render.input = &input;
    uint32_t* target = frame.data();
    render.frame = &target;
    capture_source(MSG_RENDER, &render);
    capture_release_for_test();
    return 0;
}
