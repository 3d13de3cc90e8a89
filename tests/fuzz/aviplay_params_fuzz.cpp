// Fuzzes the clip player's parameter lines: each input line goes to MSG_PARSE of one slot
// state over a small clip table (a clip drawn through the scale map, a deinterlaced one, a
// one-frame one), followed by a tick and a render on a small screen; at the end the state is
// closed and nothing may stay open.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/timing.h"
#include "platform/video_file.h"
#include "sources/aviplay/aviplay.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools-host/aviclipwriter.h"

namespace {
bool started = false;
uint32_t* slot_frame = nullptr;

// The player reads dat/ of the working folder: the scratch folder while an input runs, and
// the fuzzer's own folder again afterwards (it reads its corpus by relative paths).
struct InScratch {
    std::filesystem::path previous = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(fuzz_scratch_dir()); }
    ~InScratch() { std::filesystem::current_path(previous); }
};

void start() {
    std::filesystem::create_directories("dat/aviplay");
    aviclip_write_numbered("dat/aviplay/odd.avi", 24, 10, 12, false);
    aviclip_write_numbered("dat/aviplay/full.avi", 64, 48, 6, false);
    aviclip_write_numbered("dat/aviplay/one.avi", 8, 6, 1, false);
    std::ofstream("dat/aviplay/list.txt") << "1 q odd.avi\n1 w full.avi deinterlace name=f next=odd\n"
                                             "1 e one.avi\n1 r odd.avi pingpong prev=f preload\n";
    screen_width = 64;
    screen_height = 48;
    frame_buffers_alloc();
    frame_buffer_alloc(&slot_frame);
    started = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch scratch;
    if (!started) start();
    ModuleCall load;
    aviplay_source(MSG_LOAD, &load);
    aviplay_source(MSG_DEFAULTS, &load);
    AviplayState state = aviplay_defaults;
    ModuleCall call;
    call.slot = static_cast<uint8_t>(size % 4);
    call.state = &state;
    call.frame = &slot_frame;
    call.tick_steps = 40;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int32_t now = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string line(text.substr(0, end));
        call.param_line = line.c_str();
        aviplay_source(MSG_PARSE, &call);
        time_now = now += 40;
        aviplay_source(MSG_TICK, &call);
        aviplay_source(MSG_RENDER, &call);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    aviplay_source(MSG_CLOSE, &call);
    aviplay_clear_clips();
    if (video_open_handles() != 0) __builtin_trap();
    return 0;
}
