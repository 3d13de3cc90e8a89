// The frame budget: every source and tool row of the module registry and every posteffect
// row of the posteffects table, each at its heaviest setting, at 1280x720 and 1920x1080 on the
// core thread with no render threads, in CPU milliseconds a frame against one slot's share of
// a frame (10 ms at 1280x720, 20 ms at 1920x1080). The engine runs headless in the run folder
// with the shipped pack and every row of the shipped live sets loaded; a source row renders slot 0 (its tick, render and overlay, no
// posteffects), a tool row the tool slot, a posteffect row channel 0's set with that effect
// alone on a picture-source frame. Rows that no live set loads (a device or the GL output path) or whose
// load fails are listed as skipped with the reason. The table is printed after the run; a row
// over its budget is credited with the reason README.md gives it and with nothing else.
//
// The program keeps itself on one core (the first it may run on; taskset picks another). Short
// run for CI: VELMORA_BUDGET_ITERATIONS=3 (each row that many frames after two warm-up frames).
// VELMORA_BUDGET_SETTINGS=1 prints each setting's figure as the heaviest is picked.
//
// A row over its budget on one core is then timed again with the engine's four render threads
// on every core the process was given, at the same setting, in wall milliseconds a frame (the
// median frame: other threads' work counts, other programs' load shows as spread), so that the
// table tells within / within with the render threads / over. The last lines name the machine
// and its load, for scripts/budget_readme.py, which writes the README's figures from them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/render_workers.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "posteffects/module.h"
#include "platform/gl_context.h"
#include "posteffects/params.h"
#include "show/show.h"
#include "tests/app/headless_engine_fixture.h"

namespace {

struct Size {
    int32_t width, height;
    double budget_ms;
};
constexpr Size SIZES[] = {{1280, 720, 10.0}, {1920, 1080, 20.0}};

// The heaviest setting of a source or tool row that is not its default: parameter lines as a
// state script gives them (the largest counts, sizes and scenes the parsers take).
struct HeavySetting {
    const char* name;
    std::vector<const char*> lines;
    int32_t play_ms = 0;  // scene time played before the frames are timed, for a scene that builds up
    bool ticked = false;  // the played time is ticked in 20 ms frames (a scene whose cost is what moves)
};
const HeavySetting HEAVY_MODULES[] = {
    {"picliner", {"v1,100000", "hor,1", "ver,1"}},     // the parser's top line count, both ways
    {"picslicer", {"v1,1", "v9,100000", "shade,1"}},    // one-pixel strips, the widest shade edges
    {"extra3d", {"type,5"}},                            // the heaviest of its eight scenes
    {"nadrel", {"scene,4"}, 12000},                     // the heaviest of its five scenes, built up
    {"gridconnect", {"type,1"}},
    // Every particle born and flying, none landed (landings happen in the render): the tick a
    // live set pays at 50 fps, where each frame moves them by 20 steps. A scene timed from its
    // start moves a few hundred. The live frame itself, with the render threads sharing the
    // tick and the canvas passes and the GUI, is bench/live_set_bench's.
    {"particles", {}, 8000, true},
};

// Each posteffect switched on at the top of its ranges (the largest sizes and levels).
using PeOn = void (*)(PosteffectParams&);
const std::pair<const char*, PeOn> HEAVY_EFFECTS[] = {
    {"rotate_90", [](PosteffectParams& s) { s.rotate_90 = 1, s.rotate_90_zoom = 1; }},
    {"screenshot", [](PosteffectParams& s) { s.screenshot_request = 1; }},
    {"merge_in", [](PosteffectParams& s) { s.merge = 1, s.merge_level = 128; }},
    {"median", [](PosteffectParams& s) { s.median = 1, s.median_level = 27, s.median_type = 1; }},  // the histogram form's first, its heaviest level
    {"feedback_out", [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 128; }},
    {"raster", [](PosteffectParams& s) { s.raster = 1, s.raster_type = 7; }},
    {"lens_twirl", [](PosteffectParams& s) { s.lens_twirl = 1, s.twirl = 1; }},
    {"flip", [](PosteffectParams& s) { s.flip_hor = s.flip_ver = 1; }},
    {"mirror", [](PosteffectParams& s) { s.mirror_hor = s.mirror_ver = 1; }},
    {"mirror_smooth", [](PosteffectParams& s) { s.mirror_hor_cross = s.mirror_ver_cross = 1; }},
    {"zoom2x", [](PosteffectParams& s) { s.zoom2x = s.zoom2x_target = 1, s.zoom2x_step = 8, s.zoom2x_mouse = 0; }},
    {"zoom", [](PosteffectParams& s) { s.zoom = 1, s.zoom_size = 640, s.zoom_aa = 1; }},
    {"mosaic", [](PosteffectParams& s) { s.mosaic = 1, s.mosaic_size = 255; }},
    {"mosaic_8/16", [](PosteffectParams& s) { s.mosaic816 = 1, s.mosaic816_type = 5; }},
    {"vectorize", [](PosteffectParams& s) { s.vectorize = 1, s.vectorize_level = 1000; }},
    {"blur", [](PosteffectParams& s) { s.blur = 1, s.blur_size = 6; }},
    {"gausian", [](PosteffectParams& s) { s.gausian = 1, s.gausian_size = 255, s.gausian_type = 2; }},
    {"gray", [](PosteffectParams& s) { s.gray = 1; }},
    {"emboss", [](PosteffectParams& s) { s.emboss = 1, s.emboss_type = 1, s.emboss_level = 127, s.emboss_x = 32; }},
    {"nega", [](PosteffectParams& s) { s.nega = 1; }},
    {"strobo", [](PosteffectParams& s) { s.strobo = 1, s.strobo_xfd = 1, s.strobo_fade_dir = 1; }},
    {"merge_swap", [](PosteffectParams& s) { s.merge_swap = 1; }},
    {"threshold", [](PosteffectParams& s) { s.trashhold = 1, s.trashhold_mix = 1, s.trashhold_level = 128; }},
    {"posterize", [](PosteffectParams& s) { s.posterize = 1, s.posterize_level = 255; }},
    {"dither", [](PosteffectParams& s) { s.dither = 1, s.dither_type = 4, s.dither_level = 127; }},
    {"font", [](PosteffectParams& s) { s.font = 1, s.font_mix = 1; }},
    {"modulo", [](PosteffectParams& s) { s.modulo = 1, s.modulo_type = 2; }},
    {"vertical3d", [](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 255, s.vertical3d_type = 4; }},
    {"luma_pixel", [](PosteffectParams& s) { s.luma_pixel = 1, s.luma_pixel_size = 255, s.luma_pixel_type = 2; }},
    {"luma_blur", [](PosteffectParams& s) { s.luma_blur = 1, s.luma_blur_size = 255, s.luma_blur_type = 2; }},
    {"emboss_blur", [](PosteffectParams& s) { s.emboss_blur = 1, s.emboss_blur_size = 255; }},
    {"pixelate_interpol", [](PosteffectParams& s) { s.pixelate_interpol = 1, s.pixelate_interpol_size = 255; }},
    {"offset", [](PosteffectParams& s) { s.offset = 1, s.offset_level = 255, s.offset_antialias = 1; }},
    {"tile", [](PosteffectParams& s) { s.tile = 1, s.tile_size = 255; }},
    {"shift", [](PosteffectParams& s) { s.pos_x = 100, s.pos_y = 50, s.pos_gen = 0; }},
    {"difference", [](PosteffectParams& s) { s.difference = 1, s.difference_type = 1; }},
    {"hue", [](PosteffectParams& s) { s.hue = 1, s.hue_level = 200; }},
    {"saturation", [](PosteffectParams& s) { s.saturation = 1, s.saturation_level = 127; }},
    {"levels", [](PosteffectParams& s) { s.red_level = 200, s.green_level = 128, s.blue_level = 64; }},
    {"3dsphere", [](PosteffectParams& s) { s.sphere3d = 1, s.sphere3d_size = 255; }},
    {"3dplane", [](PosteffectParams& s) { s.plane3d = 1, s.plane3d_angle_x = 40, s.plane3d_angle_z = 30; }},
    {"stretch", [](PosteffectParams& s) { s.stretch = 1, s.stretch_level = 255, s.stretch_type = 2; }},
    {"countour", [](PosteffectParams& s) { s.countour = 1, s.countour_step = 16, s.countour_type = 3; }},
    {"histo_dist", [](PosteffectParams& s) { s.histodistort = 1, s.histodistort_level = 320; }},
    {"feedback_in", [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 128; }},
    {"gapper", [](PosteffectParams& s) { s.gapper = 1, s.gapper_xfd = 1; }},
    {"anaglyph", [](PosteffectParams& s) { s.anaglyph = 1, s.anaglyph_level = 320; }},
    {"gamma", [](PosteffectParams& s) { s.gamma = 1, s.gamma_level = 60; }},
    {"kaleido", [](PosteffectParams& s) { s.kaleido = 1, s.kaleido_type = 1; }},
    {"copper", [](PosteffectParams& s) { s.copper = 1, s.copper_level = 255, s.copper_type = 4, s.copper_shade = 1; }},
    {"crt", [](PosteffectParams& s) { s.crt = 1, s.crt_type = 2; }},
    {"rgb_split",
     [](PosteffectParams& s) { s.rgb_split = 1, s.rgb_split_level_type = 2, s.rgb_split_rx = 30, s.rgb_split_by = 20; }},
    {"block_swap", [](PosteffectParams& s) { s.block_swap = 1, s.block_swap_rand = 512, s.block_swap_size = 16; }},
    {"pixel_sort", [](PosteffectParams& s) { s.pixel_sort = 1, s.pixel_sort_type = 2; }},
    {"merge_out", [](PosteffectParams& s) { s.merge = 1, s.merge_level = 128; }},
    {"fader_snap", [](PosteffectParams& s) { s.fader_snap = 1; }},
    {"sharpen", [](PosteffectParams& s) { s.sharpen = 1; }},
    {"grad_map", [](PosteffectParams& s) { s.grad_map = 1, s.grad_map_level = 200, s.grad_interval_type = 2; }},
    {"overlay", [](PosteffectParams& s) { s.overlay = 1, s.overlay_level = 200; }},
    {"hologram", [](PosteffectParams& s) { s.hologram = 1; }},
};

// The reasons README.md gives for rows over their budget on one core, between its
// "<!-- budget reasons begin -->" and "<!-- budget reasons end -->" lines: one item a row,
// "- `source orvek`: what it draws", wrapped onto indented lines. A row over is credited with
// its item there and with nothing else.
std::map<std::string, std::string> readme_reasons;

// False, with the reason in `why`, when the README cannot be read or holds no such item.
bool read_readme_reasons(const std::filesystem::path& readme, std::string& why) {
    std::ifstream in(readme);
    if (!in) {
        why = "can't read " + readme.string();
        return false;
    }
    constexpr const char* BEGIN = "<!-- budget reasons begin -->";
    constexpr const char* END = "<!-- budget reasons end -->";
    bool inside = false, ended = false;
    std::string* reason = nullptr;  // the item a wrapped line continues
    for (std::string line; !ended && std::getline(in, line);) {
        const size_t text = line.find_first_not_of(' ');
        const std::string body = text == std::string::npos ? "" : line.substr(text);
        if (!inside) {
            inside = body == BEGIN;
            continue;
        }
        ended = body == END;
        const size_t close = body.rfind("- `", 0) == 0 ? body.find("`: ", 3) : std::string::npos;
        if (close != std::string::npos) {
            reason = &readme_reasons[body.substr(3, close - 3)];
            *reason = body.substr(close + 3);
        } else if (reason && !body.empty() && !ended) {
            *reason += " " + body;
        } else {
            reason = nullptr;
        }
    }
    if (!ended) why = readme.string() + " has no \"" + BEGIN + "\" ... \"" + END + "\" lines";
    else if (readme_reasons.empty()) why = readme.string() + " gives no reason between its budget reasons lines";
    return ended && !readme_reasons.empty();
}

const char* readme_reason(const std::string& row) {
    const auto found = readme_reasons.find(row);
    return found == readme_reasons.end() ? nullptr : found->second.c_str();
}

// The source whose frame the posteffect rows work on.
constexpr const char* PE_PICTURE_SOURCE = "picplasma";

struct Result {
    std::string row;
    Size size;
    double ms;  // < 0: skipped
    std::string note;
    int table_row = -1;        // module_registry row, or pe_table row when `effect`
    bool effect = false;
    size_t setting = 0;        // index into settings_of() of the module row's timed setting
    double threads_ms = -1;    // wall ms a frame with the render threads; < 0: not timed
};
std::vector<Result> results;

// The render threads of the second pass (the shipped live sets' count).
constexpr int32_t RENDER_THREADS = 4;
int32_t workers_seen = -1;  // render workers running in the second pass; -1: it timed nothing

// The engine at one size and thread count, started when a row first needs them.
int32_t engine_width = 0, engine_height = 0, engine_threads = 0;
int32_t threads_wanted = 0;  // the count engine_at starts the engine with
bool engine_ok = false;
std::vector<uint32_t> pe_picture;  // the posteffect rows' frame at the engine's size

void engine_stop() {
    if (engine_width) headless_engine_stop();
    engine_width = engine_height = 0;
    engine_ok = false;
}

// The "source_<name>" and "tool_<name>" lines of the run folder's shipped live sets, each once.
std::vector<std::string> live_lines() {
    std::vector<std::string> lines;
    for (const char* set : {"live.ini", "live_3d.ini", "live_code.ini"}) {
        std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/run/" + set);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if ((line.rfind("source_", 0) == 0 || line.rfind("tool_", 0) == 0) &&
                std::find(lines.begin(), lines.end(), line) == lines.end())
                lines.push_back(line);
        }
    }
    return lines;
}

int find_row(const char* name, uint8_t kind) {
    for (int i = 0; i < MODULE_COUNT; ++i)
        if (std::strcmp(module_registry[i].name, name) == 0 && (module_registry[i].kind & kind)) return i;
    return -1;
}

void frame_tick(int slot, int32_t& now) {
    time_now.store(now += 20);
    ModuleCall tick;
    tick.tick_steps = 20;
    slot_dispatch(slot, MSG_TICK, &tick);
}

bool engine_at(const Size& size) {
    if (engine_width == size.width && engine_height == size.height && engine_threads == threads_wanted)
        return engine_ok;
    engine_stop();
    engine_width = size.width, engine_height = size.height, engine_threads = threads_wanted;
    engine_ok = headless_engine_start(size.width, size.height, false, threads_wanted, live_lines());
    if (!engine_ok) return false;
    // Without sound the spectrum stays silent: music's stand-in, a little energy in every band,
    // for the rows that move with it.
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = 0.01f + 0.0002f * float(i);
    // The posteffect rows' picture: a few frames of the picture source, kept.
    const int row = find_row(PE_PICTURE_SOURCE, MODULE_SOURCE);
    slot_assign(0, row);
    pe_reset_channel(0);
    int32_t now = 5000;
    for (int i = 0; i < 5; ++i) {
        frame_tick(0, now);
        slot_render(0, nullptr);
    }
    pe_picture.assign(frame_current, frame_current + size_t(size.width) * size_t(size.height));
    slot_assign(0, -1);
    return true;
}

int64_t iterations_asked() {
    const char* text = std::getenv("VELMORA_BUDGET_ITERATIONS");
    return text ? std::max<int64_t>(1, std::atoll(text)) : 0;
}

// A row's figure; the library may run a row more than once while it picks the iteration count,
// and the last run is the one it reports.
Result& keep(const std::string& row, const Size& size, double ms, const std::string& note) {
    for (Result& r : results)
        if (r.row == row && r.size.width == size.width) {
            r.ms = ms, r.note = note;
            return r;
        }
    results.push_back({row, size, ms, note});
    return results.back();
}

Result& report(benchmark::State& state, const std::string& row, const Size& size, double ms,
               const std::string& setting = "") {
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = size.budget_ms;
    state.counters["over"] = ms > size.budget_ms ? 1 : 0;
    return keep(row, size, ms, setting);
}

void skip(benchmark::State& state, const std::string& row, const Size& size, const std::string& reason) {
    state.SkipWithError(("skipped: " + reason).c_str());
    keep(row, size, -1, reason);
}

// The process's CPU time in ms: on a shared machine the time the core gave to others stays out.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU ms of the loop body per frame after two warm-up frames.
template <typename Frame>
double time_frames(benchmark::State& state, Frame&& frame) {
    frame();
    frame();
    const double start = cpu_ms();
    for (auto _ : state) frame();
    return (cpu_ms() - start) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// Wall ms of the median of `frames` frames after two warm-up frames.
template <typename Frame>
double time_frames_wall(int64_t frames, Frame&& frame) {
    frame();
    frame();
    std::vector<double> ms;
    for (int64_t i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ptrdiff_t(ms.size() / 2), ms.end());
    return ms[ms.size() / 2];
}

// The cores the process was given, and the one it keeps to for the first pass (once set).
cpu_set_t given_cores, first_pass_core;
bool on_one_core = false;

// Every thread of the process onto the cores `cores`, not only this one: the threads made so
// far (the GL driver's, the show scene's drawing threads) keep their own otherwise.
void set_every_thread(const cpu_set_t& cores) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const long tid = std::strtol(task.path().filename().c_str(), nullptr, 10);
        if (tid > 0) sched_setaffinity(static_cast<pid_t>(tid), sizeof cores, &cores);
    }
    sched_setaffinity(0, sizeof cores, &cores);
}

// The show's scene on a GL window of its own (Mesa's software renderer without a GPU), made
// once for the process as the shell makes it after the displays; false without GL. Its
// shader build logs stay out of the table.
bool show_scene_ready() {
    static const bool ready = [] {
        // Made on every core given: the GL driver sizes its thread pool by the cores it may
        // use then, and the threads' pass gives them all back.
        if (on_one_core) set_every_thread(given_cores);
        static GlWindow window;
        const bool made = gl_window_create(window, SHOW_WIDTH, SHOW_HEIGHT);
        if (on_one_core) set_every_thread(first_pass_core);
        if (!made) return false;
        gl_publish_window(&window);
        std::fflush(stdout);
        const int kept = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        engine_hooks.show.create_show_scene();
        std::fflush(stdout);
        dup2(kept, 1);
        close(null);
        close(kept);
        return show_scene_frame_pixels() != nullptr;
    }();
    return ready;
}

// A setting a source row may take: its name and the parameter lines that make it.
struct Setting {
    std::string name;
    std::vector<std::string> lines;
    int32_t play_ms = 0;
    bool ticked = false;
};

// The shipped state scripts' settings of every source: the "state,<slot>,<line>" lines each
// script gives the slot that it fills with a source ("source,<slot>,<name>").
std::vector<std::pair<std::string, Setting>> shipped_settings() {
    std::vector<std::pair<std::string, Setting>> out;
    const std::filesystem::path folder = std::filesystem::path(VELMORA_SOURCE_DIR) / "content/pack/state.tesbrak";
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".crs") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    for (const auto& path : scripts) {
        std::ifstream in(path);
        std::map<std::string, size_t> slot_setting;  // slot word -> index in out
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string command = csv_first_field(line);
            const std::string slot = csv_field(line, 1, ',', true);
            if (command == "source") {
                slot_setting[slot] = out.size();
                out.push_back({csv_field(line, 2, ',', true), Setting{path.stem().string(), {}}});
            } else if (command == "state" && slot_setting.count(slot)) {
                const size_t second = line.find(',', line.find(',') + 1);
                if (second != std::string::npos) out[slot_setting[slot]].second.lines.push_back(line.substr(second + 1));
            }
        }
    }
    return out;
}

// Default, the heaviest setting the parsers allow and every shipped script's setting of the row.
std::vector<Setting> settings_of(const char* name) {
    static const std::vector<std::pair<std::string, Setting>> shipped = shipped_settings();
    std::vector<Setting> out{{"defaults", {}}};
    for (const HeavySetting& heavy : HEAVY_MODULES)
        if (std::strcmp(heavy.name, name) == 0) out.push_back({"top of its ranges", {heavy.lines.begin(), heavy.lines.end()}, heavy.play_ms, heavy.ticked});
    for (const auto& [source, setting] : shipped)
        if (source == name) out.push_back(setting);
    return out;
}

void module_frame(int slot, int32_t& now) {
    frame_tick(slot, now);
    slot_render(slot, nullptr);
    benchmark::DoNotOptimize(frame_current[0]);
}

// The clock of a row's first frame.
constexpr int32_t START_MS = 5000;

// The row in `slot` from its defaults with the setting's lines, read at the clock of its first
// frame (a scene's own start time is then that frame's); returns that frame's clock.
int32_t module_start(int slot, int row, const Setting& setting) {
    time_now.store(START_MS);
    slot_assign(slot, row);
    for (const std::string& line : setting.lines) {
        ModuleCall call;
        call.param_line = line.c_str();
        slot_send(slot, MSG_PARSE, &call);
    }
    int32_t now = START_MS;
    if (setting.ticked)
        while (now < START_MS + setting.play_ms) frame_tick(slot, now);
    return std::max(now, START_MS + setting.play_ms);
}

void module_row(benchmark::State& state, int row, const Size& size, const std::string& label,
                const std::set<std::string>& live) {
    const ModuleEntry& entry = module_registry[row];
    const bool tool = (entry.kind & MODULE_TOOL) != 0;
    const std::string key = std::string(tool ? "tool_" : "source_") + entry.name;
    if (!live.count(key)) return skip(state, label, size, "no live set loads it (a device or the GL output path)");
    if (!engine_at(size)) return skip(state, label, size, "the engine did not start");
    // Rows always loaded read LOAD_OFF after their load; a failed load leaves no block.
    if (entry.load_state != LOAD_LOADED && !entry.default_block)
        return skip(state, label, size,
                    std::strcmp(entry.name, "shaders") == 0
                        ? "loads only with the GL output path, which the program keeps off (README)"
                        : "its load failed (see the log)");
    if (row == MODULE_ROW_ORVEK && !show_scene_ready())
        return skip(state, label, size, "no GL window for the show's scene");
    const int slot = tool ? SLOT_TOOL : 0;
    pe_reset_channel(0);
    // The heaviest of the row's settings, by a few frames of each.
    const std::vector<Setting> settings = settings_of(entry.name);
    size_t heaviest = 0;
    if (settings.size() > 1) {
        static const bool show = std::getenv("VELMORA_BUDGET_SETTINGS") != nullptr;
        double most = -1;
        for (size_t i = 0; i < settings.size(); ++i) {
            int32_t now = module_start(slot, row, settings[i]);
            for (int frame = 0; frame < 2; ++frame) module_frame(slot, now);
            const double start = cpu_ms();
            for (int frame = 0; frame < 4; ++frame) module_frame(slot, now);
            const double took = cpu_ms() - start;
            if (show) std::fprintf(stderr, "budget: %s %s %.2f ms\n", label.c_str(), settings[i].name.c_str(), took / 4);
            if (took > most) most = took, heaviest = i;
        }
    }
    int32_t now = module_start(slot, row, settings[heaviest]);
    const double ms = time_frames(state, [&] { module_frame(slot, now); });
    slot_assign(slot, -1);
    state.SetLabel(settings[heaviest].name);
    Result& r = report(state, label, size, ms, settings[heaviest].name);
    r.table_row = row, r.setting = heaviest;
}

// The module row again at its timed setting, with the render threads running.
double module_threads(const Result& r, int64_t frames) {
    const ModuleEntry& entry = module_registry[r.table_row];
    const int slot = (entry.kind & MODULE_TOOL) ? SLOT_TOOL : 0;
    if (r.table_row == MODULE_ROW_ORVEK && !show_scene_ready()) return -1;
    pe_reset_channel(0);
    int32_t now = module_start(slot, r.table_row, settings_of(entry.name)[r.setting]);
    const double ms = time_frames_wall(frames, [&] { module_frame(slot, now); });
    slot_assign(slot, -1);
    return ms;
}

// CPU ms of one copy of the posteffect rows' picture into the work frame, measured once a size.
template <typename Copy>
double copy_ms(Copy&& copy) {
    static int32_t measured_width = 0;
    static double ms = 0;
    if (measured_width != screen_width) {
        copy();
        constexpr int COPIES = 50;
        const double start = cpu_ms();
        for (int i = 0; i < COPIES; ++i) {
            copy();
            benchmark::ClobberMemory();
        }
        ms = (cpu_ms() - start) / COPIES;
        measured_width = screen_width;
    }
    return ms;
}

// Every frame starts from the picture, as a source's fresh frame does (an effect fed its own
// output smooths or empties its picture frame by frame); the copy's own time is taken off.
void effect_fresh() { std::copy(pe_picture.begin(), pe_picture.end(), frame_current); }

void effect_frame() {
    effect_fresh();
    ModuleCall call;
    call.frame = &frame_current;
    pe_send(0, MSG_RENDER, &call);
    benchmark::DoNotOptimize(frame_current[0]);
}

// Channel 0's set with the row's effect alone switched on; false (and reset) when that setting
// does not switch it on.
bool effect_on(int row, PeOn on) {
    pe_reset_channel(0);
    PosteffectParams& set = posteffect_set(0);
    on(set);
    if (pe_table[row].active(set)) return true;
    pe_reset_channel(0);
    return false;
}

void effect_row(benchmark::State& state, int row, const Size& size, const std::string& label) {
    PeOn on = nullptr;
    for (const auto& [key, fn] : HEAVY_EFFECTS)
        if (std::strcmp(key, pe_table[row].key) == 0) on = fn;
    if (!on) return skip(state, label, size, "no setting in HEAVY_EFFECTS");
    if (!engine_at(size)) return skip(state, label, size, "the engine did not start");
    if (!effect_on(row, on)) return skip(state, label, size, "its setting does not switch it on");
    const double ms = time_frames(state, effect_frame);
    pe_reset_channel(0);
    Result& r = report(state, label, size, std::max(0.0, ms - copy_ms(effect_fresh)));
    r.table_row = row, r.effect = true;
}

// The posteffect row again with the render threads running.
double effect_threads(const Result& r, int64_t frames) {
    PeOn on = nullptr;
    for (const auto& [key, fn] : HEAVY_EFFECTS)
        if (std::strcmp(key, pe_table[r.table_row].key) == 0) on = fn;
    if (!on || !effect_on(r.table_row, on)) return -1;
    const double ms = time_frames_wall(frames, effect_frame);
    pe_reset_channel(0);
    return std::max(0.0, ms - copy_ms(effect_fresh));
}

// The rows over their budget on one core, timed again with the render threads on every core
// `all` allows, one engine start a size.
void threads_pass(const cpu_set_t& all, int64_t frames) {
    set_every_thread(all);
    threads_wanted = RENDER_THREADS;
    for (const Size& size : SIZES)
        for (Result& r : results) {
            if (r.size.width != size.width || r.ms <= r.size.budget_ms || r.table_row < 0) continue;
            if (!engine_at(size)) break;
            workers_seen = render_workers_running();
            r.threads_ms = r.effect ? effect_threads(r, frames) : module_threads(r, frames);
        }
    engine_stop();
}

std::string first_line_of(const char* path, const char* prefix) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

// The one-minute load average.
std::string load_now() {
    std::string line = first_line_of("/proc/loadavg", "");
    return line.substr(0, line.find(' '));
}

void print_table(const std::string& load_start) {
    std::printf("\n%-26s %-10s %10s %10s %10s  %-7s  %s\n", "row", "size", "ms", "threads", "budget", "", "setting");
    int within = 0, with_threads = 0, over = 0, unexplained = 0, skipped = 0;
    const auto figure = [](double ms) {
        char text[32];
        if (ms < 0) return std::string("-");
        std::snprintf(text, sizeof text, "%.2f", ms);
        return std::string(text);
    };
    for (const Result& r : results) {
        const std::string size = std::to_string(r.size.width) + "x" + std::to_string(r.size.height);
        if (r.ms < 0) {
            ++skipped;
            std::printf("%-26s %-10s %10s %10s %10.1f  skipped: %s\n", r.row.c_str(), size.c_str(), "-", "-",
                        r.size.budget_ms, r.note.c_str());
            continue;
        }
        const bool is_over = r.ms > r.size.budget_ms;
        const bool threads_within = is_over && r.threads_ms >= 0 && r.threads_ms <= r.size.budget_ms;
        const char* reason = is_over ? readme_reason(r.row) : nullptr;
        within += !is_over;
        with_threads += threads_within;
        over += is_over && !threads_within;
        unexplained += is_over && !reason;
        const char* verdict = !is_over ? "ok" : threads_within ? "THREADS" : "OVER";
        std::string text = r.note;
        if (is_over) text += std::string(text.empty() ? "" : "; ") + (reason ? "README: " : "no README reason") + (reason ? reason : "");
        std::printf("%-26s %-10s %10.2f %10s %10.1f  %-7s  %s\n", r.row.c_str(), size.c_str(), r.ms,
                    figure(r.threads_ms).c_str(), r.size.budget_ms, verdict, text.c_str());
    }
    std::printf("%zu rows: %d within their budget on one core, %d within it only with the %d render threads, "
                "%d over with them too, %d skipped; %d over on one core without a README reason\n",
                results.size(), within, with_threads, RENDER_THREADS, over, skipped, unexplained);
    std::string model = first_line_of("/proc/cpuinfo", "model name");
    model = model.substr(std::min(model.size(), model.find(':') + 2));
    if (workers_seen >= 0) std::printf("render workers beside the core thread in the second pass: %d\n", workers_seen);
    std::printf("machine: %s, %u cores\n", model.empty() ? "unknown processor" : model.c_str(),
                std::thread::hardware_concurrency());
    std::printf("load: %s at the start, %s at the end (one-minute averages)\n", load_start.c_str(), load_now().c_str());
    char date[32];
    const std::time_t t = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    std::printf("taken: %s\n", date);
}

}  // namespace

// The first core the process may run on becomes the only one of its every thread; `allowed`
// keeps what it was.
void one_core(cpu_set_t& allowed) {
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        set_every_thread(one);
        given_cores = allowed;
        first_pass_core = one;
        on_one_core = true;
        return;
    }
}

int main(int argc, char** argv) {
    const std::string load_start = load_now();
    // The README of the tree the bench was built from, wherever the build was started.
    std::string why;
    if (!read_readme_reasons(std::filesystem::path(VELMORA_SOURCE_DIR) / "README.md", why)) {
        std::fprintf(stderr, "budget: %s: no row over its budget could be credited\n", why.c_str());
        return 1;
    }
    cpu_set_t allowed;
    one_core(allowed);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const int64_t iterations = iterations_asked();
    std::set<std::string> live;
    for (const std::string& line : live_lines()) live.insert(line);
    // An always-loaded row (the about screen) is in every set without a line of its own.
    for (int row = 0; row < MODULE_COUNT; ++row)
        if (module_registry[row].load_state == LOAD_HIDDEN) live.insert(std::string("source_") + module_registry[row].name);
    // The rows in size order, so the engine starts once per size.
    std::set<std::string> labels;
    for (const Size& size : SIZES) {
        const std::string at = "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
        std::vector<benchmark::internal::Benchmark*> rows;
        for (int row = 0; row < MODULE_COUNT; ++row) {
            const ModuleEntry& entry = module_registry[row];
            const std::string label = std::string((entry.kind & MODULE_TOOL) ? "tool " : "source ") + entry.name;
            labels.insert(label);
            rows.push_back(benchmark::RegisterBenchmark(
                ("BM_Budget/" + label + at).c_str(),
                [row, size, label, live](benchmark::State& state) { module_row(state, row, size, label, live); }));
        }
        for (int row = 0; row < PE_EFFECTS; ++row) {
            const std::string label = std::string("pe ") + pe_table[row].key;
            labels.insert(label);
            rows.push_back(benchmark::RegisterBenchmark(
                ("BM_Budget/" + label + at).c_str(),
                [row, size, label](benchmark::State& state) { effect_row(state, row, size, label); }));
        }
        for (benchmark::internal::Benchmark* b : rows) {
            b->Unit(benchmark::kMillisecond);
            if (iterations) b->Iterations(iterations);
        }
    }
    // A reason under a name no row has would credit nothing: a misspelt or renamed row.
    for (const auto& [row, reason] : readme_reasons)
        if (!labels.count(row)) {
            std::fprintf(stderr, "budget: README.md gives a reason for \"%s\", which is no row of the table\n", row.c_str());
            return 1;
        }
    benchmark::RunSpecifiedBenchmarks();
    engine_stop();
    threads_pass(allowed, iterations ? iterations : 20);
    print_table(load_start);
    benchmark::Shutdown();
    return 0;
}
