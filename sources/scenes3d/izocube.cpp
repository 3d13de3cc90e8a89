// "izocube": the module procedure, its parameter lines and page, and the render.
#include "sources/scenes3d/izocube.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/scenes3d/isobox.h"
#include "sources/param_rows.h"

// Draws a field of isometric cubes whose sizes and positions are computed afresh from the time on
// every frame, with no motion kept between frames. Defaults, parameter lines and page controls
// write the global state, while a render reads the state passed with its call. The render first
// places all cubes in order on one thread, because they share one random sequence. It then paints
// them either directly or in bands of rows through the mixer's slices, each band going through the
// cubes in the same order.
IzocubeState izocube_state;

namespace {

struct WaveKey {
    const char* saved;  // as written; parsed lower-cased
    const char* parsed;
    IzocubeWave IzocubeState::*wave;
};
// Table order is the order of the saved lines. Parsing compares with the lower-case name, so the
// two spellings of an entry must stay in step.
const WaveKey wave_keys[] = {
    {"sizeA", "sizea", &IzocubeState::sizeA}, {"sizeX", "sizex", &IzocubeState::sizeX},
    {"sizeY", "sizey", &IzocubeState::sizeY}, {"sizeZ", "sizez", &IzocubeState::sizeZ},
    {"moveX", "movex", &IzocubeState::moveX}, {"moveY", "movey", &IzocubeState::moveY},
};
struct ColourKey {
    const char* name;
    int32_t (IzocubeState::*colour)[3];
};
const ColourKey colour_keys[] = {{"col1", &IzocubeState::col1},
                                 {"col2", &IzocubeState::col2},
                                 {"col3", &IzocubeState::col3},
                                 {"col4", &IzocubeState::col4}};

void defaults(IzocubeState& s) {
    // Clears every field first, so the colours start black and a field added later starts at zero.
    // With these values the three extents of a cube are equal and swing between 16 and 144.
    s = IzocubeState{};
    s.num = 999;
    s.size = 16;
    s.sizeA = {2000, 32, 1, 128};
    s.sizeX = s.sizeY = s.sizeZ = {2000, 32, 1, 0};
    s.moveX = s.moveY = {2000, 0, 1, 0};
    s.mov_x = 4;
    s.mov_y = 0;
}

void parse_line(IzocubeState& s, const char* line) {
    if (!line) return;
    const std::string key = csv_first_field(line);
    const std::string v[4] = {csv_second_field(line), csv_third_field(line), csv_fourth_field(line),
                              csv_fifth_field(line)};
    if (key == "num") {
        // Only the upper end is cut: 5000 becomes 1024, while zero or a negative count is stored
        // and draws no cubes.
        s.num = decimal_value(v[0]);
        // Every cube is a frame's worth of work at most: a count from a state file beyond the
        // page's own top would hold the frame for minutes, so it is cut there.
        if (s.num > IZOCUBE_NUM_MAX) {
            log_printf("izocube: num %d is over %d cubes; %d are drawn", s.num, IZOCUBE_NUM_MAX, IZOCUBE_NUM_MAX);
            s.num = IZOCUBE_NUM_MAX;
        }
    } else if (key == "size") {
        s.size = decimal_value(v[0]);
    } else if (key == "mov") {
        s.mov_x = decimal_value(v[0]);
        s.mov_y = decimal_value(v[1]);
    } else {
        for (const ColourKey& k : colour_keys)
            if (key == k.name) {
                for (int c = 0; c < 3; ++c) (s.*k.colour)[c] = atoi_clamped(v[c], 0, 255);
                return;
            }
        for (const WaveKey& k : wave_keys)
            if (key == k.parsed) {
                IzocubeWave& w = s.*k.wave;
                // Wave numbers are stored without limits, unlike the colours above; wave() is
                // written to take any of them, including a zero period.
                w = {decimal_value(v[0]), decimal_value(v[1]), decimal_value(v[2]), decimal_value(v[3])};
                return;
            }
    }
}

void save_lines(const IzocubeState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    char line[160];
    // All lines share one buffer, so each must be handed over before the next is formatted.
    const auto put = [&] { call.save_line(call.save_context, line); };
    std::snprintf(line, sizeof line, "num,%d", s.num);
    put();
    std::snprintf(line, sizeof line, "size,%d", s.size);
    put();
    std::snprintf(line, sizeof line, "mov,%d,%d", s.mov_x, s.mov_y);
    put();
    for (const ColourKey& k : colour_keys) {
        const int32_t(&c)[3] = s.*k.colour;
        std::snprintf(line, sizeof line, "%s,%d,%d,%d", k.name, c[0], c[1], c[2]);
        put();
    }
    for (const WaveKey& k : wave_keys) {
        const IzocubeWave& w = s.*k.wave;
        std::snprintf(line, sizeof line, "%s,%d,%d,%d,%d", k.saved, w.period, w.mul, w.offset, w.amplitude);
        put();
    }
}

// The wave's value for cube i; `forward` adds the cube's time offset, else subtracts it.
// Products and sums wrap as 32-bit values, so any parameter line is safe.
double wave(const IzocubeWave& w, int32_t i, int32_t t, bool forward) {
    const int32_t period = w.period == 0 ? 1 : w.period;
    const uint32_t shift = static_cast<uint32_t>(w.offset) * static_cast<uint32_t>(i);
    const int32_t u = static_cast<int32_t>(forward ? static_cast<uint32_t>(t) + shift : static_cast<uint32_t>(t) - shift);
    // INT32_MIN % -1 is the one remainder that traps.
    const int32_t r = period == -1 ? 0 : u % period;
    const int32_t phase = static_cast<int32_t>(static_cast<uint32_t>(w.mul) * static_cast<uint32_t>(i));
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(phase));
    const double angle = static_cast<float>(sum) * 6.283185306 / period + phase;
    return std::sin(angle);
}

// The C++ remainder takes the sign of v, so negative results are moved up: -5 with n = 1152 gives
// 1147. n must be positive, and the result is then 0 to n - 1.
int32_t wrap(int64_t v, int64_t n) {
    const int64_t r = v % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Positions far off screen stay integers.
int32_t to_pixel(double v) {
    // Without this test, fmin would pass over a NaN and return its other argument, putting the
    // cube at the far limit.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::fmax(-1.0e9, std::fmin(1.0e9, v)));
}

GuiWindow izocube_page;
PageBuilder izocube_builder;

void build_page(ModuleCall& call) {
    IzocubeState& s = izocube_state;
    // The entries hold pointers into the global state, which outlives the page, so the controls
    // edit that state directly.
    std::vector<PageWidget> rows = {
        PageFader{1, 0, 1, "##", &s.num, 1, IZOCUBE_NUM_MAX, 8, ""},
        PageFader{3, 0, 1, "S", &s.size, 16, 512, 8, ""},
    };
    // Each wave's four faders from its first column, every second one.
    const struct {
        int32_t x, y;
        IzocubeWave& wave;
    } waves[6] = {{5, 0, s.sizeA},  {15, 0, s.sizeX}, {24, 0, s.sizeY},
                  {33, 0, s.sizeZ}, {15, 6, s.moveX}, {24, 6, s.moveY}};
    for (const auto& w : waves) {
        // The fader starts at 1, so a zero period can come only from a parameter line.
        rows.push_back(PageFader{w.x, w.y, 2, "Pr", &w.wave.period, 1, 40000, 4, ""});
        rows.push_back(PageFader{w.x + 2, w.y, 2, "Ml", &w.wave.mul, 0, 1000, 4, ""});
        rows.push_back(PageFader{w.x + 4, w.y, 2, "Of", &w.wave.offset, 0, 512, 4, ""});
        rows.push_back(PageFader{w.x + 6, w.y, 2, "Am", &w.wave.amplitude, 0, 1024, 4, ""});
    }
    rows.push_back(PageColour{1, 12, &s.col1[0], &s.col1[1], &s.col1[2], "^HELP^"});
    rows.push_back(PageColour{7, 12, &s.col2[0], &s.col2[1], &s.col2[2], "^HELP^"});
    rows.push_back(PageColour{13, 12, &s.col3[0], &s.col3[1], &s.col3[2], "^HELP^"});
    rows.push_back(PageColour{20, 12, &s.col4[0], &s.col4[1], &s.col4[2], "^HELP^"});
    // Drift is divided by 64 when a cube is placed, so the ends of the pad mean one pixel per
    // millisecond.
    rows.push_back(PageXyPad{27, 12, 65, 65, &s.mov_x, &s.mov_y, -64, 64, -64, 64, 0, 0, "^HELP^"});
    izocube_builder.build(izocube_page, "BLACK", rows, false);
    call.gui_page = &izocube_page;
}

const SourceStateTail<IzocubeState> tail{&izocube_state, save_lines, parse_line, build_page};
}  // namespace

IzocubePlacement izocube_place(const IzocubeState& s, int32_t i, int32_t t, int32_t r1, int32_t r2, int32_t width,
                               int32_t height) {
    // This wave runs with the cube offset subtracted, the other five with it added, so the common
    // size ripples through the cube order in the opposite direction.
    const double wa = wave(s.sizeA, i, t, false);
    const double wx = wave(s.sizeX, i, t, true), wy = wave(s.sizeY, i, t, true), wz = wave(s.sizeZ, i, t, true);
    const double wmx = wave(s.moveX, i, t, true), wmy = wave(s.moveY, i, t, true);
    const int32_t h = s.sizeA.amplitude / 2;
    // The wave is lifted by half its amplitude, so with a positive amplitude the common size does
    // not fall below s.size. The separate X, Y and Z waves are not lifted and can make an extent
    // smaller, even negative.
    const float base = static_cast<float>(static_cast<double>(s.size) + h + wa * h);
    IzocubePlacement p;
    p.a = base + static_cast<float>(s.sizeX.amplitude * wx);
    p.b = base + static_cast<float>(s.sizeY.amplitude * wy);
    p.c = base + static_cast<float>(s.sizeZ.amplitude * wz);
    // The drift products are 32-bit as the field has always moved; they wrap, never trap.
    const int32_t drift_x = static_cast<int32_t>(static_cast<uint32_t>(s.mov_x) * static_cast<uint32_t>(t)) / 64;
    const int32_t drift_y = static_cast<int32_t>(static_cast<uint32_t>(s.mov_y) * static_cast<uint32_t>(t)) / 64;
    // The wrapped range starts 256 pixels left of the frame. At width 640 it is 1152 wide, so a
    // draw of 1000 with a drift of 200 wraps to 48 and lands at -208. The movement wave is added
    // after wrapping and can carry a cube past that margin.
    p.x = to_pixel((static_cast<float>(s.moveX.amplitude * wmx) - 256) +
                   static_cast<float>(wrap(int64_t(r1) + drift_x, int64_t(width) + 512)));
    p.y = to_pixel((static_cast<float>(s.moveY.amplitude * wmy) - 256) +
                   static_cast<float>(wrap(int64_t(r2) + drift_y, int64_t(height) + 512)));
    return p;
}

void izocube_render(const IzocubeState& s, uint32_t* frame) {
    const int32_t w = screen_width, h = screen_height;
    const uint32_t background = static_cast<uint32_t>((s.col4[0] & 255) << 16 | (s.col4[1] & 255) << 8 | (s.col4[2] & 255));
    const int32_t t = time_now.load();
    // The draws come off the generator in cube order, so the placements are taken here first;
    // then each band of rows draws every cube in order, as the whole frame would.
    crt_srand(4919);
    std::vector<IzocubePlacement> cubes(static_cast<size_t>(std::max(s.num, 0)));
    for (int32_t i = 0; i < s.num; ++i) {
        // Two separate statements fix which draw is which; as arguments of one call their order
        // would be unspecified.
        const int32_t r1 = crt_rand();
        const int32_t r2 = crt_rand();
        cubes[size_t(i)] = izocube_place(s, i, t, r1, r2, w, h);
    }
    // With no slice runner set, the whole frame is painted here on the calling thread.
    if (!mixer_slice_runner) {
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        for (size_t p = 0; p < count; ++p) frame[p] = background;
        for (const IzocubePlacement& c : cubes) izocube_draw_cube(s, frame, c.x, c.y, c.a, c.b, c.c);
        return;
    }
    // Carries the render's data to the bands, since a lambda without captures sees only its
    // arguments. It points at locals and is valid only until izocube_render returns.
    struct Job {
        const IzocubeState* s;
        uint32_t* frame;
        uint32_t background;
        const std::vector<IzocubePlacement>* cubes;
    } job{&s, frame, background, &cubes};
    constexpr int32_t BANDS = 32;
    mixer_slices(BANDS, [](void* ctx, int32_t band, int32_t bands) {
        const Job& j = *static_cast<Job*>(ctx);
        // A band ends at the row where the next one starts, so no row is missed or painted twice.
        // At 1080 rows, band 0 covers 0 to 32 and band 1 covers 33 to 66. Frames of fewer than 32
        // rows leave some bands empty, and those return below.
        const int32_t first = int32_t(int64_t{screen_height} * band / bands);
        const int32_t end = int32_t(int64_t{screen_height} * (band + 1) / bands);
        if (first >= end) return;
        // Each band clears only its own rows and does so before its cubes, so it needs nothing
        // from the other bands.
        std::fill(j.frame + int64_t{first} * screen_width, j.frame + int64_t{end} * screen_width, j.background);
        for (const IzocubePlacement& c : *j.cubes) izocube_draw_cube_rows(*j.s, j.frame, c.x, c.y, c.a, c.b, c.c, first, end);
    }, &job);
}

int izocube_source(int message, ModuleCall* call) {
    if (!call) return 0;
    IzocubeState* state = static_cast<IzocubeState*>(call->state);
    switch (message & 0xff) {
        case MSG_DEFAULTS: defaults(izocube_state); break;
        case MSG_RENDER:
            // A call without a state or a frame draws nothing but still reaches the tail below.
            if (state && call->frame && *call->frame) izocube_render(*state, *call->frame);
            break;
        default: break;
    }
    return source_state_tail(message, *call, tail);
}
