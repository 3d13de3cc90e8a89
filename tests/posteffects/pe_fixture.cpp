// The posteffects module started over core.
#include "tests/posteffects/pe_fixture.h"

#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"

// Tests start the module here, then drive one channel at a time with messages carried by a
// ModuleCall. Starting sets the screen size before the frames are allocated, and a failed
// allocation returns before hooks are installed. Ramp frames take their size from it, so start
// first.
bool pe_test_start(int width, int height, bool gui) {
    posteffects_reset_for_test();
    core_reset_for_test();
    screen_width = width;
    screen_height = height;
    engine_options.gui_present = gui ? 1 : 0;
    if (!frame_buffers_alloc()) return false;
    posteffects_install_hooks();
    return posteffects_init();
}

PosteffectParams& pe_test_set(int channel) { return posteffect_set(channel); }

std::vector<uint32_t> pe_ramp_frame() {
    // One row more than the screen: 64 x 48 gives 64 * 49 = 3136 pixels.
    std::vector<uint32_t> f(size_t(screen_width) * size_t(screen_height + 1));
    for (size_t i = 0; i < f.size(); ++i) {
        // Each byte wraps at 256: pixel 37 has blue 259 & 255 = 3, green 225, red 49.
        const uint32_t b = i * 7 & 255, g = i * 13 & 255, r = i * 29 & 255;
        f[i] = 0xff000000u | r << 16 | g << 8 | b;
    }
    return f;
}

int32_t pe_test_render(int channel, std::vector<uint32_t>& frame, int32_t next_channel) {
    uint32_t* p = frame.data();
    ModuleCall call;
    call.frame = &p;
    call.next_channel = next_channel;
    pe_send(channel, MSG_RENDER, &call);
    // An effect may have exchanged the frame with a scratch frame: the picture comes back.
    if (p != frame.data()) std::copy(p, p + frame.size(), frame.begin());
    return call.next_channel;
}

void pe_test_parse(int channel, const std::string& line) {
    ModuleCall call;
    call.param_line = line.c_str();
    pe_send(channel, MSG_PARSE, &call);
}

std::vector<std::string> pe_test_save(int channel) {
    std::vector<std::string> lines;
    ModuleCall call;
    call.save_context = &lines;
    // Captures nothing: the vector comes back through the context pointer, and push_back copies
    // the text.
    call.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    pe_send(channel, MSG_SAVE, &call);
    return lines;
}

bool pe_log_has(const std::string& line) {
    // Only a whole line counts as a match, not a part of one.
    for (const std::string& text : log_recent_text(256))
        if (text == line) return true;
    return false;
}
