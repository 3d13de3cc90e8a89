// Runs arbitrary script text as a slot's running text (and as its script slot's text, which
// the editor loads) through the source's whole frame run on a small frame: prelude, script
// switch, the script under the source's step budget, and the editor display when the first
// byte asks for it. A guard row past the frame must stay untouched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "sources/jscode/jscode.h"
#include "tests/sources/jscode/jscode_ground.h"

namespace {
constexpr int32_t W = 96, H = 64;
constexpr uint32_t GUARD = 0x5A5A5A5Au;

bool set_up() {
    jscode_ground::set_up_slots(W, H);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size < 1) return 0;
    const int c = data[0] & 3;
    JscodeState s{};
    jscode_defaults(s, c);
    s.slot = (data[0] >> 2) % JSCODE_SCRIPT_COUNT;
    s.tfx = (data[0] >> 7) & 1;
    s.editor_on = s.tfx;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    std::memset(run_text[c], 0, JSCODE_RUN_BYTES);
    std::memcpy(run_text[c], text, n < JSCODE_RUN_BYTES ? n : JSCODE_RUN_BYTES - 1);
    {
        std::lock_guard<std::mutex> hold(jscode_texts_lock);
        std::memset(script_texts[s.slot], 0, JSCODE_TEXT_BYTES);
        std::memcpy(script_texts[s.slot], text, n < JSCODE_TEXT_BYTES ? n : JSCODE_TEXT_BYTES - 1);
    }
    std::vector<uint32_t> frame(size_t(W) * (H + 1), 0);
    for (int32_t x = 0; x < W; ++x) frame[size_t(W) * H + x] = GUARD;
    uint32_t* target = frame.data();
    ModuleCall call{};
    call.slot = static_cast<uint8_t>(c);
    call.state = &s;
    call.frame = &target;
    jscode_frame_prelude(call);
    // The next frame writes the grid back into the text it came from.
    s.slot = (s.slot + 1) % JSCODE_SCRIPT_COUNT;
    jscode_frame_prelude(call);
    for (int32_t x = 0; x < W; ++x)
        if (frame[size_t(W) * H + x] != GUARD) std::abort();
    if (std::strlen(s.error_text) >= JSCODE_ERROR_BYTES) std::abort();
    return 0;
}
