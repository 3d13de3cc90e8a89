// Fuzzes the plain sources' outside data: the first byte picks what the rest is. 0: the
// slider's main list, 1: a slider bank list, 2: the banner list, 3: a banner text file (read
// one byte a character and as UTF-16), anything else: parameter lines into MSG_PARSE of the
// copper, slider, banner or solid colour source, each line followed by a tick and a render.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "data/tga.h"
#include "gfx/fonts/truetype.h"
#include "sources/plain/banner.h"
#include "sources/plain/black.h"
#include "sources/plain/copper.h"
#include "sources/plain/slider.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
// Each input runs inside the scratch directory, where lists, pictures, font and pack are real
// files, so the sources are reached through their own loaders. The setup runs once and its screen
// size, pictures and slot_frame serve later inputs; each input then rewrites the list files and
// the pack its case needs. For parameter lines, both sources' data is loaded first, a state is
// prepared, and lines() sends that one state through the source's message procedure until
// MSG_CLOSE.
bool started = false;
uint32_t* slot_frame = nullptr;

struct InScratch {
    // Initialised before the constructor body changes directory, so it holds the caller's
    // directory, which the destructor restores on every return path.
    std::filesystem::path previous = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(fuzz_scratch_dir()); }
    ~InScratch() { std::filesystem::current_path(previous); }
};

// The temporary stream closes at the end of the statement, so the bytes are on file before a
// loader opens it.
void write(const char* path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// The banner reads its list and texts from the data pack only: a pack of these entries.
void banner_pack(std::string_view list, std::string_view text) {
    std::vector<DatapackInput> inputs = {{"banner\\list.txt", {list.begin(), list.end()}, false},
                                         {"banner\\t.txt", {text.begin(), text.end()}, false}};
    std::vector<uint8_t> pack;
    // Closed before plain.dat is rewritten; when the build fails, the function returns without
    // opening a pack.
    datapack_close();
    if (!datapack_build(inputs, pack, nullptr)) return;
    write("plain.dat", std::string_view(reinterpret_cast<const char*>(pack.data()), pack.size()));
    datapack_open_paths(nullptr, "plain.dat");
}

void start() {
    std::filesystem::create_directories("dat/slider/a");
    std::filesystem::create_directories("dat/banner");
    std::filesystem::create_directories("dat/fonts");
    // Throws if the system font is missing, which ends the run; overwriting lets a reused scratch
    // directory pass.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "dat/fonts/default.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    uint32_t pixels[16 * 40];
    // The product wraps modulo 2^32 and the factor is odd, so all 640 pixels differ: pixel 2 is
    // 1013904226.
    for (uint32_t i = 0; i < 16 * 40; ++i) pixels[i] = i * 2654435761u;
    // The same 640 pixels make one tall and one wide picture, under the names the default case
    // lists.
    tga_save("slider\\a\\p.tga", pixels, 16, 40, 2, 1);
    tga_save("slider\\a\\q.tga", pixels, 40, 16, 2, 1);
    screen_width = 64;
    screen_height = 48;
    frame_buffers_alloc();
    frame_buffer_alloc(&slot_frame);
    freetype_init();
    started = true;
}

template <typename State>
void lines(int (*proc)(int, ModuleCall*), State& state, std::string_view text, bool ticks) {
    ModuleCall call;
    call.state = &state;
    call.frame = &slot_frame;
    call.slot = 1;
    call.tick_steps = 40;
    int32_t now = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a newline, end is npos and the whole rest is taken. "a\n\nb" gives "a", "" and
        // "b"; a final newline adds no empty line.
        const std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        call.param_line = line.c_str();
        proc(MSG_PARSE, &call);
        // The clock restarts with each input and reads 333, 666, 999 on successive lines.
        time_now.store(now += 333);
        if (ticks) proc(MSG_TICK, &call);
        proc(MSG_RENDER, &call);
    }
    proc(MSG_CLOSE, &call);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Must come before start(), whose relative paths would otherwise land in the caller's
    // directory.
    InScratch scratch;
    if (!started) start();
    // Guards both data[0] and size - 1, which would wrap for an empty input.
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    ModuleCall load;
    switch (data[0]) {
        case 0:
            write("dat/slider/list.txt", rest);
            slider_load_lists();
            break;
        case 1:
            write("dat/slider/list.txt", "1 a 100 100\n2 a 0 0 rand\n");
            write("dat/slider/a/list.txt", rest);
            slider_load_lists();
            break;
        case 2:
            banner_pack(rest, "Hello");
            banner_source(MSG_LOAD, &load);
            break;
        case 3:
            // The list is empty here, so the two direct calls below name the text, reading the
            // same bytes both ways.
            banner_pack("", rest);
            banner_reset_for_test();
            banner_load_text("a t.txt font=default.ttf size=12");
            banner_load_text("b t.txt font=default.ttf size=9 unicode");
            break;
        default: {
            write("dat/slider/list.txt", "1 a 100 100\n2 a 50 0 rand\n");
            write("dat/slider/a/list.txt", "p.tga\nq.tga\n");
            slider_load_lists();
            banner_pack("a t.txt font=default.ttf size=12 name=x\n", "Hello\nthere");
            banner_source(MSG_LOAD, &load);
            // Values here start at 4, so 4 picks copper, 5 slider, 6 banner and 7 black.
            switch (data[0] % 4) {
                case 0: {
                    CopperState s{};
                    copper_source(MSG_DEFAULTS, &load);
                    // The defaults are taken from the global into a copy, which the lines then
                    // change.
                    s = copper_state;
                    lines(copper_source, s, rest, false);
                    break;
                }
                case 1: {
                    slider_source(MSG_DEFAULTS, &load);
                    SliderState s = slider_state;
                    // Only the slider is sent MSG_TICK.
                    lines(slider_source, s, rest, true);
                    break;
                }
                case 2: {
                    banner_source(MSG_DEFAULTS, &load);
                    BannerState s = banner_state;
                    lines(banner_source, s, rest, false);
                    break;
                }
                default: {
                    // Starts zeroed, without MSG_DEFAULTS.
                    BlackState s{};
                    lines(black_source, s, rest, false);
                    break;
                }
            }
        }
    }
    return 0;
}
