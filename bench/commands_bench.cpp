// Command interpreter: a cue's state script loaded from the data pack, scheduled and applied
// in one record pass (what the program does inside one frame at each cue), in lines a second;
// and record events dispatched, in events a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/control.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/mixer_state.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "mixer/mixer.h"

namespace {

// A cue's state: the lines a snapshot writes for the mixer side of a show.
std::string cue_script(int& lines) {
    // Appended directly instead of through line(), so this remark is in the script but not in the
    // count that the rate is worked out from.
    std::string text = "# a cue\r\n";
    lines = 0;
    // Every counted line goes through here, so text and count cannot drift apart. As written the
    // script has 28: two fader lines, eight fader_seq, one blur, fourteen value, one engine and
    // two that start with a time.
    auto line = [&](const std::string& l) {
        text += l + "\r\n";
        ++lines;
    };
    line("fader,cross");
    line("fader_param,0");
    for (int i = 0; i < 8; ++i) line("fader_seq," + std::to_string(i) + ",cross");
    line("blur,motion");
    for (const char* v : {"cross_fade,128", "cross_fade2,0", "cross_fade3,0", "blur,20", "contrast,0",
                          "brightness,64", "colorize,0", "key_down,0", "key_up,16", "key_color,170",
                          "fader_rotate,0", "fader_rotate_dir,down", "time_distort_type,norm", "gray,off"})
        line(std::string("value,") + v);
    line("engine,master_last,0");
    line("+500,fx_overlay,500-1000-500,0-100,flash,0");
    line("00:00:10.000,log,later");
    return text;
}

// Built as a local at the start of each benchmark function, so making and opening the pack falls
// outside the timed loop. The destructor undoes the pack only; screen size, hooks and mixer state
// stay as set here.
struct Setup {
    std::string pack_path;
    int lines = 0;
    Setup() {
        screen_width = 64;
        screen_height = 32;
        control_install_hooks();
        mixer_reset();
        std::vector<uint8_t> pack;
        std::string error;
        // Fills the lines member by reference, which BM_InsertCue later multiplies by.
        const std::string script = cue_script(lines);
        // The entry name has a single backslash once compiled and has to stay the same as the one
        // BM_InsertCue inserts.
        std::vector<DatapackInput> entries = {{"state\\cue.crs", {script.begin(), script.end()}, false}};
        datapack_build(entries, pack, &error);
        // The process id keeps two runs at the same time from writing over each other's pack.
        pack_path = "/tmp/velmora-commands-bench-" + std::to_string(getpid()) + ".dat";
        if (FILE* f = std::fopen(pack_path.c_str(), "wb")) {
            std::fwrite(pack.data(), 1, pack.size(), f);
            std::fclose(f);
        }
        datapack_open_paths(nullptr, pack_path.c_str());
    }
    ~Setup() {
        datapack_close();
        std::remove(pack_path.c_str());
    }
};

void BM_InsertCue(benchmark::State& state) {
    Setup setup;
    int32_t now = 0;
    for (auto _ : state) {
        records_append(now, "insert", "state\\cue.crs", 0);
        records_play(now, records_pre_handler, records_execute_event);
        now += 40;
        state.PauseTiming();
        // Each pass starts from reset records, and the reset is kept out of the measured time.
        records_reset_for_test();
        state.ResumeTiming();
    }
    // 1000 passes count as 28000 lines, which the library divides by the measured time.
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * setup.lines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertCue);

void BM_DispatchEvents(benchmark::State& state) {
    Setup setup;
    const char* const lines[][2] = {
        {"value", "cross_fade,128"}, {"mixer", "key_color,170"}, {"fader", "cross"},
        {"blur", "motion"},          {"engine", "master_last,0"}, {"nop", nullptr},
        {"state", "down,zoom,4"},    {"fader_seq", "3,cross"},   {"unknown", "x"},
    };
    std::vector<RecordEvent> events;
    std::vector<std::string> texts;
    texts.reserve(2 * std::size(lines));
    for (const auto& l : lines) {
        texts.emplace_back(l[0]);
        // A null argument still takes a slot, so row i stays at 2 * i and 2 * i + 1; "fader" in
        // row 2 is at 4 and 5.
        texts.emplace_back(l[1] ? l[1] : "");
    }
    for (size_t i = 0; i < std::size(lines); ++i) {
        RecordEvent e{};
        // Pointers are taken only once texts is complete, because growth could move the strings
        // and leave them dangling. texts must also outlive events.
        e.command = texts[2 * i].data();
        e.args = lines[i][1] ? texts[2 * i + 1].data() : nullptr;
        events.push_back(e);
    }
    for (auto _ : state)
        for (RecordEvent& e : events)
            if (!records_pre_handler(e)) records_execute(e);
    state.counters["events_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * events.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchEvents);

}  // namespace
