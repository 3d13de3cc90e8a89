// Fuzzes the poem visualiser's and the layered paintings' outside data: the first byte picks
// what the rest is. 0: the poem list, 1: a poem text file (read plainly and with "unicode"),
// 2: UTF-16 units straight into the word splitter, anything else: parameter lines into MSG_PARSE
// of the poem visualiser (even) or the paintings (odd), each line followed by a key, a tick and
// a render.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/datavis/oltrena.h"
#include "sources/datavis/poemviz.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/fuzz_source.h"

namespace {
bool started = false;
uint32_t* slot_frame = nullptr;

struct InScratch {
    std::filesystem::path previous = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(fuzz_scratch_dir()); }
    ~InScratch() { std::filesystem::current_path(previous); }
};

// The poems come from the data pack only: a pack of the list and one text.
void poem_pack(std::string_view list, std::string_view text) {
    std::vector<DatapackInput> inputs = {{"poemviz\\list.txt", {list.begin(), list.end()}, false},
                                         {"poemviz\\t.txt", {text.begin(), text.end()}, false}};
    std::vector<uint8_t> pack;
    datapack_close();
    if (!datapack_build(inputs, pack, nullptr)) return;
    std::ofstream("poem.dat", std::ios::binary).write(reinterpret_cast<const char*>(pack.data()),
                                                     static_cast<std::streamsize>(pack.size()));
    datapack_open_paths(nullptr, "poem.dat");
}

void start() {
    std::filesystem::create_directories("dat/fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "dat/fonts/default.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    screen_width = 64;
    screen_height = 48;
    frame_buffers_alloc();
    frame_buffer_alloc(&slot_frame);
    freetype_init();
    // The word pictures and layers are the engine's counted blocks, freed by MSG_UNLOAD in the
    // program: here before the tables' destructors run at exit.
    std::atexit([] {
        poemviz_reset();
        oltrena_unload();
    });
    started = true;
}

const std::string hi = std::string("\xFF\xFEH\0i\0,\0 \0y\0o\0u\0.\0", 18);

template <typename State>
void lines(int (*proc)(int, ModuleCall*), State& state, std::string_view text) {
    ModuleCall call;
    call.state = &state;
    call.frame = &slot_frame;
    call.slot = 2;
    call.tick_steps = 40;
    InputEvent key{};
    key.event_type = INPUT_KEY_DOWN;
    call.input = &key;
    int32_t now = 0;
    fuzz_each_line(text, [&](const std::string& line) {
        call.param_line = line.c_str();
        proc(MSG_PARSE, &call);
        key.key = static_cast<uint8_t>(line.empty() ? '1' : line[0]);
        proc(MSG_INPUT, &call);
        time_now.store(now += 333);
        proc(MSG_TICK, &call);
        proc(MSG_RENDER, &call);
    });
    fuzz_saved_lines(proc, &state);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch scratch;
    if (!started) start();
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    ModuleCall load;
    poemviz_reset();
    switch (data[0]) {
        case 0:
            poem_pack(rest, hi);
            poemviz_source(MSG_LOAD, &load);
            break;
        case 1:
            poem_pack("a t.txt font=default.ttf size=12\nb t.txt font=default.ttf size=9 unicode\n", rest);
            poemviz_source(MSG_LOAD, &load);
            break;
        case 2: {
            std::vector<uint16_t> units(rest.size() / 2);
            for (size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<uint16_t>(uint8_t(rest[2 * i]) | uint8_t(rest[2 * i + 1]) << 8);
            poemviz_split_words(units.data(), units.size());
            break;
        }
        default:
            poem_pack("a t.txt font=default.ttf size=12 name=x\nb t.txt\n", hi);
            poemviz_source(MSG_LOAD, &load);
            if (data[0] % 2 == 0) {
                poemviz_source(MSG_DEFAULTS, &load);
                PoemvizState s = poemviz_state;
                s.poem = 0;
                lines(poemviz_source, s, rest);
            } else {
                oltrena_source(MSG_LOAD, &load);
                oltrena_source(MSG_DEFAULTS, &load);
                OltrenaState s = oltrena_state;
                lines(oltrena_source, s, rest);
            }
            break;
    }
    return 0;
}
