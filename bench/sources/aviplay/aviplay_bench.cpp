// The clip player's costs: frames a second read from 1280 x 720 clips (uncompressed rows and
// MJPEG; in sequence and at random, where every frame is a seek), and the render's remap
// through the scale map at 1280 x 720 and 1920 x 1080; the painted render with and without a
// vector recording, and one refresh of the clip panel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/avi_clip.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "sources/aviplay/aviplay.h"
#include "sources/aviplay/aviplay_panel.h"
#include "tools-host/aviclipwriter.h"

namespace {

// Passed only to the clip writer; the read loop takes its frame count from the opened clip, so
// changing this value needs no change there.
constexpr uint32_t CLIP_FRAMES = 60;

// The two clips, written once into a folder of this process.
const std::string& clip_path(bool mjpeg) {
    // The folder name carries the process id, so two runs at the same time don't write over each
    // other's clips. As a function-local static it is made on the first call and kept for the life
    // of the process.
    static const std::string dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("aviplay_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    static const std::string rows = dir + "/rows.avi";
    static const std::string jpeg = dir + "/mjpeg.avi";
    // This static exists for its initializer, which writes both clips on the first call, whichever
    // one is asked for. That cost falls in the set-up of the first benchmark to run, outside its
    // timed loop.
    static const bool written = aviclip_write_numbered(rows, 1280, 720, CLIP_FRAMES, false) &&
                                aviclip_write_numbered(jpeg, 1280, 720, CLIP_FRAMES, true);
    (void)written;
    return mjpeg ? jpeg : rows;
}

// Opens the clip outside the timed loop and fetches one frame per iteration, so iterations and
// frames are the same count and the rate below is frames a second.
void read_frames(benchmark::State& state, bool mjpeg, bool random_order) {
    AviClip clip;
    if (avi_clip_open(clip_path(mjpeg).c_str(), &clip) != 0) {
        state.SkipWithError("the clip did not open");
        return;
    }
    // The fixed seed gives the same order of frames in every run, which keeps the results of
    // random access comparable.
    std::mt19937 random(7);
    uint32_t next = 0;
    for (auto _ : state) {
        // Both orders give an index from 0 to length - 1, which is then offset by the clip's first
        // frame number. With 60 frames, index 59 is followed by 60 % 60 = 0, so reading in
        // sequence still has one jump back per pass.
        const uint32_t i = random_order ? random() % clip.length : next++ % clip.length;
        const uint8_t* bitmap = avi_clip_get_frame(&clip, clip.start + i);
        // SkipWithError doesn't leave a range-based loop by itself, so the break is needed;
        // control then still reaches the close below.
        if (!bitmap) {
            state.SkipWithError("a frame did not decode");
            break;
        }
        // One byte is read from the bitmap and kept alive, so the time measured is that of
        // fetching the frame and not of walking its pixels.
        benchmark::DoNotOptimize(bitmap[40]);
    }
    // A rate counter is divided by the elapsed time: 100 iterations in half a second show as 200.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    avi_clip_close(&clip);
}

void BM_AviRead1280x720RowsInSequence(benchmark::State& s) { read_frames(s, false, false); }
void BM_AviRead1280x720RowsAtRandom(benchmark::State& s) { read_frames(s, false, true); }
void BM_AviRead1280x720MjpegInSequence(benchmark::State& s) { read_frames(s, true, false); }
void BM_AviRead1280x720MjpegAtRandom(benchmark::State& s) { read_frames(s, true, true); }

}  // namespace

// Real time is used so that waiting for the file, or work done on other threads, counts in the
// result; CPU time of the calling thread would leave it out.
BENCHMARK(BM_AviRead1280x720RowsInSequence)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviRead1280x720RowsAtRandom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviRead1280x720MjpegInSequence)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviRead1280x720MjpegAtRandom)->Unit(benchmark::kMillisecond)->UseRealTime();

// The render's remap of a 640 x 480 clip frame onto the screen through its scale map.
namespace {

// Times only the remap: the scale map is built once before the loop and reused. The map builder is
// handed just the clip's size, so the screen globals must be set first, to the size the table is
// allocated for.
void remap(benchmark::State& state, int32_t width, int32_t height) {
    const int32_t saved_w = screen_width, saved_h = screen_height;
    screen_width = width;
    screen_height = height;
    // The table and the destination have one entry per screen pixel, 921,600 at 1280 x 720. The
    // cast to size_t makes the multiplication run in the wider type.
    std::vector<uint32_t> table(size_t(width) * height), dst(table.size()), src(640 * 480);
    // The product is cut to 32 bits. As the multiplier is odd, no two of the 307,200 source pixels
    // get the same value.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i * 2654435761u);
    aviplay_build_scale_map(table.data(), 640, 480);
    for (auto _ : state) {
        aviplay_remap(dst.data(), src.data(), 640, 480, table.data(), table.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The benchmarks share one process and these globals, so the old size is put back for whatever
    // runs next.
    screen_width = saved_w;
    screen_height = saved_h;
}

void BM_AviplayRemap1280x720(benchmark::State& s) { remap(s, 1280, 720); }
void BM_AviplayRemap1920x1080(benchmark::State& s) { remap(s, 1920, 1080); }

}  // namespace

BENCHMARK(BM_AviplayRemap1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviplayRemap1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole render of a 1280 x 720 clip with the painter look, with and without the vector
// recorder writing a line video (into a folder of this process).
namespace {

// Drives the source through its messages as a playing slot would be: load, defaults and parse
// once, then a tick and a render per iteration, and a close at the end. The time measured is
// therefore that of tick and render together.
void painted_render(benchmark::State& state, bool recording) {
    const auto previous = std::filesystem::current_path();
    // The recorded and the plain run get folders of their own beside the clips, so files written
    // by the recorder don't turn up in the plain run's folder.
    const auto dir = std::filesystem::path(clip_path(false)).parent_path() / (recording ? "rec" : "plain");
    std::filesystem::create_directories(dir / "dat" / "aviplay");
    // The library may call this function several times while it settles the iteration count.
    // Without the overwrite option the second call would throw, because the copy is already there.
    std::filesystem::copy_file(clip_path(false), dir / "dat" / "aviplay" / "rows.avi",
                               std::filesystem::copy_options::overwrite_existing);
    { std::FILE* f = std::fopen((dir / "dat" / "aviplay" / "list.txt").c_str(), "w");
      if (f) { std::fputs("0 q rows.avi name=rows\n", f); std::fclose(f); } }
    // The clip and its list are in place and the folder is current before the first message is
    // sent, so relative paths used from here on resolve inside this folder.
    std::filesystem::current_path(dir);
    const int32_t saved_w = screen_width, saved_h = screen_height;
    screen_width = 1280;
    screen_height = 720;
    // The allocation takes no size, so it has to follow the setting of the screen globals.
    frame_buffers_alloc();
    uint32_t* frame = nullptr;
    frame_buffer_alloc(&frame);
    ModuleCall load;
    aviplay_source(MSG_LOAD, &load);
    aviplay_source(MSG_DEFAULTS, &load);
    // Copied after the defaults message has run. The changes below then go to this local state and
    // leave the shared defaults alone.
    AviplayState s = aviplay_defaults;
    ModuleCall call;
    call.slot = 1;
    call.state = &s;
    // The address of the pointer is passed, not the pixels, so the loop reads the picture through
    // whatever the pointer holds after the render.
    call.frame = &frame;
    call.tick_steps = 40;
    call.param_line = "file,rows";
    aviplay_source(MSG_PARSE, &call);
    // Both fields are set after the parse, so their values stand whatever the parse wrote into the
    // state.
    s.vector_look = 1;
    s.vector_record = recording ? 1 : 0;
    int32_t now = 0;
    for (auto _ : state) {
        // The clock moves by the same 40 ms that the tick is told have passed: 40, 80, 120 and so
        // on, or 25 frames a second. If one of the two steps is changed, the other must follow.
        time_now = now += 40;
        aviplay_source(MSG_TICK, &call);
        aviplay_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame[0]);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The slot is closed while its clip is still loaded; the clips are dropped after that.
    aviplay_source(MSG_CLOSE, &call);
    aviplay_clear_clips();
    screen_width = saved_w;
    screen_height = saved_h;
    // Without this the next run would save this folder as its previous one and never get back to
    // the starting folder.
    std::filesystem::current_path(previous);
}

void BM_AviplayPaintedRender1280x720(benchmark::State& s) { painted_render(s, false); }
void BM_AviplayPaintedRecordedRender1280x720(benchmark::State& s) { painted_render(s, true); }

}  // namespace

BENCHMARK(BM_AviplayPaintedRender1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviplayPaintedRecordedRender1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

// One refresh of the clip panel while it shows a slot playing a 1280 x 720 clip: the slot's
// tick, then the refresh pass of the page, which renders the slot (no frame pass rendered it)
// into its preview, the live cell, the position bar, the markers and the time display.
namespace {

// Unlike the painted render, this sends no render message itself; the source is hooked into the
// registry and slot 1 so that the refresh can reach it. Much of the set-up borrows global
// pointers, which have to be handed back before the function returns.
void panel_refresh(benchmark::State& state) {
    const auto previous = std::filesystem::current_path();
    const auto dir = std::filesystem::path(clip_path(false)).parent_path() / "panel";
    std::filesystem::create_directories(dir / "dat" / "aviplay");
    std::filesystem::copy_file(clip_path(false), dir / "dat" / "aviplay" / "rows.avi",
                               std::filesystem::copy_options::overwrite_existing);
    { std::FILE* f = std::fopen((dir / "dat" / "aviplay" / "list.txt").c_str(), "w");
      if (f) { std::fputs("0 q rows.avi name=rows\n", f); std::fclose(f); } }
    std::filesystem::current_path(dir);
    const int32_t saved_w = screen_width, saved_h = screen_height;
    screen_width = 1280;
    screen_height = 720;
    frame_buffers_alloc();
    ModuleCall load;
    aviplay_source(MSG_LOAD, &load);
    aviplay_source(MSG_DEFAULTS, &load);
    ModuleCall open;
    open.slot = 1;
    // The slot runs on the shared defaults themselves, not on a copy, because the page works on
    // that same state. The tick below and the slot's state pointer use the same address.
    open.state = &aviplay_defaults;
    open.param_line = "file,rows";
    aviplay_source(MSG_PARSE, &open);

    // The page shows slot 1, which plays through the registry on the panel's state.
    const int32_t gui_w = 800, gui_h = 600;
    std::vector<uint32_t> target(size_t(gui_w) * gui_h);
    gui_core_start(gui_w, gui_h, false);
    tgt_pixels = target.data();
    // The pitch is in bytes: 800 pixels of 4 bytes make 3,200 per row.
    tgt_pitch = gui_w * 4;
    // One entry for each pixel of a 36 x 27 thumbnail: 36 * 27 = 972.
    std::vector<int32_t> thumb_table(972);
    thumb36x27_index_build(thumb_table.data());
    thumb36x27_index = thumb_table.data();
    // The row's handler and the slot's state pointer are kept so that both can be put back after
    // the loop.
    const ModuleProc saved_proc = module_registry[MODULE_ROW_AVIPLAY].proc;
    uint8_t* const saved_state = source_slots[1].state;
    module_registry[MODULE_ROW_AVIPLAY].proc = aviplay_source;
    source_slots[1].module = MODULE_ROW_AVIPLAY;
    source_slots[1].state = reinterpret_cast<uint8_t*>(&aviplay_defaults);
    // Panel 0 is pointed at slot 1 before the page is asked for below.
    source_page_panel = 0;
    source_page_slot[0] = 1;
    ModuleCall gui;
    aviplay_source(MSG_GUI, &gui);
    // The page comes back in the call itself, so it can be read only after the message has been
    // handled.
    GuiWindow* window = gui.gui_page;
    // The show here and each refresh in the loop stand between a load and a save of the window's
    // copies; keep the three calls together and in this order.
    gui_window_load_copies(window);
    gui_window_show(window);
    gui_window_save_copies(window);

    ModuleCall tick;
    tick.slot = 1;
    tick.state = &aviplay_defaults;
    tick.tick_steps = 40;
    int32_t now = 0;
    for (auto _ : state) {
        time_now = now += 40;
        // The tick is inside the timed loop, so its cost is part of the reported refresh.
        aviplay_source(MSG_TICK, &tick);
        gui_window_load_copies(window);
        gui_window_refresh(window);
        gui_window_save_copies(window);
        // Looks at the pixel in column 100 of row 100, index 800 * 100 + 100 = 80,100 of the
        // 480,000 in the target.
        benchmark::DoNotOptimize(target[size_t(gui_w) * 100 + 100]);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    source_slots[1].module = -1;
    source_slots[1].state = saved_state;
    module_registry[MODULE_ROW_AVIPLAY].proc = saved_proc;
    // The thumbnail table and the target are local vectors, freed on return. Clearing both globals
    // keeps them from pointing at freed memory.
    thumb36x27_index = nullptr;
    tgt_pixels = nullptr;
    // The close uses the call that did the parse, which has the same slot and state as the tick.
    // The panel is released next, and the clips go last.
    aviplay_source(MSG_CLOSE, &open);
    aviplay_panel_release_for_test();
    aviplay_panel_pages_reset();
    aviplay_clear_clips();
    screen_width = saved_w;
    screen_height = saved_h;
    std::filesystem::current_path(previous);
}

void BM_AviplayPanelRefresh1280x720(benchmark::State& s) { panel_refresh(s); }

}  // namespace

BENCHMARK(BM_AviplayPanelRefresh1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
