// "rotozoom": see rotozoom.h.
#include "sources/picture/rotozoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/image_cache.h"
#include "gfx/pixel_ops.h"
#include "kernels/kernels.h"
#include "mixer/mixer.h"
#include "sources/page_builder.h"

// Draws two pictures, each turned, zoomed and tiled over the screen, and mixes them by a level
// that may swing with time. On MSG_RENDER, render takes the level from rotozoom_level, has draw
// put picture 1 into the scratch frame and picture 2 into the slot frame, and leaves joining them
// to mix. draw gets its angle and zoom from rotozoom_angle_zoom. The result can end up in the
// scratch frame, so frames are passed as pointers to pointers and exchanged.
RotozoomState rotozoom_block;
PictureList rotozoom_pictures;
GuiWindow rotozoom_pages[2];

namespace {
constexpr double PI = 3.141592653;
// Must agree with cases 0..9 of mix and with the downward wrap of the Z key, which adds 9.
constexpr int32_t BLEND_MODES = 10;

// field is null for a setting that is not an int32_t; save and parse handle adir1 and adir2
// separately.
struct Field {
    const char* key;
    int32_t RotozoomState::*field;
};
// Save order.
constexpr Field saved_head[] = {{"blend", &RotozoomState::blend},
                                {"alfa", &RotozoomState::alfa},
                                {"alfa_t", &RotozoomState::alfa_t},
                                {"alfa_a", &RotozoomState::alfa_a}};
// Kept apart from saved_head so that save can write p1 and p2 between the two tables.
constexpr Field saved_tail[] = {
    {"ans1", &RotozoomState::ans1}, {"adir1", nullptr},           {"anp1", &RotozoomState::anp1},
    {"ant1", &RotozoomState::ant1}, {"ana1", &RotozoomState::ana1}, {"ans2", &RotozoomState::ans2},
    {"adir2", nullptr},             {"anp2", &RotozoomState::anp2}, {"ant2", &RotozoomState::ant2},
    {"ana2", &RotozoomState::ana2}, {"zms1", &RotozoomState::zms1}, {"zmt1", &RotozoomState::zmt1},
    {"zma1", &RotozoomState::zma1}, {"zms2", &RotozoomState::zms2}, {"zmt2", &RotozoomState::zmt2},
    {"zma2", &RotozoomState::zma2}, {"x1", &RotozoomState::x1},     {"y1", &RotozoomState::y1},
    {"x2", &RotozoomState::x2},     {"y2", &RotozoomState::y2}};
static_assert(std::size(saved_head) == 4 && std::size(saved_tail) == 20);

// Applied to cache pictures, the same test that accept makes on those of the list file.
bool color(const Picture& p) { return p.kind == PICTURE_COLOR; }

// The turning needs 32-bit pixels: a list picture of another kind is dropped like a failed load.
bool accept(Picture& picture, const char* path) {
    if (picture.kind == PICTURE_COLOR) return true;
    log_printf("error loading rotozoom picture %s", path);
    return false;
}

const PictureListFile list_file = {"rotozoom", nullptr, "rotozoom", nullptr, "error loading rotozoom picture %s", false};

void defaults(RotozoomState& s) {
    s = RotozoomState{};
    // For the zooms 128 means a factor of 1.0 (128 * 0.0078125); for alfa it is about the middle
    // of 0..255.
    s.alfa = s.zms1 = s.zms2 = 128;
}

std::string name_of(int32_t index) {
    const Picture* p = rotozoom_pictures.at(index);
    return p ? img_cache_name_of(p) : "unknown";
}

void save(const RotozoomState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    for (const Field& f : saved_head) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    put("p1," + name_of(s.p1));
    put("p2," + name_of(s.p2));
    for (const Field& f : saved_tail) {
        // The fifth character tells the two rows without a field apart: it is '1' in "adir1" and
        // '2' in "adir2".
        const int32_t v = f.field ? s.*f.field : (f.key[4] == '1' ? s.adir1 : s.adir2);
        put(std::string(f.key) + "," + std::to_string(v));
    }
}

// Takes a cache name first; a picture that is cached but not in this list keeps the old choice. A
// name not in the cache is logged and then tried as a list index, so "3" with five pictures and no
// picture of that name logs the line and still selects index 3. An index outside the list keeps
// the old choice.
int32_t parse_picture(const std::string& value, int32_t old, const char* not_found_line) {
    if (const Picture* p = img_cache_find(value.c_str())) {
        const int32_t i = rotozoom_pictures.index_of(p);
        return i >= 0 ? i : old;
    }
    log_printf(not_found_line, value.c_str());
    const int32_t v = decimal_value(value);
    return v >= 0 && v < rotozoom_pictures.size() ? v : old;
}

void parse(RotozoomState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "p1") s.p1 = parse_picture(value, s.p1, "Rotozoom: image1 %s not found");
    if (key == "p2") s.p2 = parse_picture(value, s.p2, "Rotozoom: image2 %s not found");
    // Stored as a byte, so only the low eight bits count; any nonzero result reverses the turn.
    if (key == "adir1") s.adir1 = static_cast<uint8_t>(decimal_value(value));
    if (key == "adir2") s.adir2 = static_cast<uint8_t>(decimal_value(value));
    for (const Field& f : saved_head)
        if (key == f.key) s.*f.field = decimal_value(value);
    // The null check skips the adir rows, as access through a null member pointer is undefined.
    for (const Field& f : saved_tail)
        if (f.field && key == f.key) s.*f.field = decimal_value(value);
}

void input(RotozoomState& s, const InputEvent& e) {
    const int32_t count = rotozoom_pictures.size();
    // With an empty list the blend keys do nothing either; the check also keeps % count from
    // dividing by 0.
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl || count == 0) return;
    // Stepping below 0 wraps to the last entry: with n = 5, 0 becomes 4.
    const auto down = [](int32_t v, int32_t n) { return v - 1 < 0 ? v + n - 1 : v - 1; };
    switch (e.key) {
        case 'Q': s.p1 = down(s.p1, count); break;
        case 'W': s.p1 = (s.p1 + 1) % count; break;
        case 'A': s.p2 = down(s.p2, count); break;
        case 'S': s.p2 = (s.p2 + 1) % count; break;
        case 'Z': s.blend = s.blend - 1 < 0 ? s.blend + 9 : s.blend - 1; break;
        case 'X': s.blend = (s.blend + 1) % BLEND_MODES; break;
        default: break;
    }
}

// Fills the frame with one picture: `which` selects the set of settings, `index` the list entry.
// An index outside the list leaves the frame untouched.
void draw(const RotozoomState& s, int which, int32_t t, int32_t index, uint32_t* frame) {
    const Picture* p = rotozoom_pictures.at(index);
    if (!p) return;
    float angle = 0, zoom = 0;
    rotozoom_angle_zoom(s, which, t, angle, zoom);
    const int32_t x = which == 1 ? s.x1 : s.x2, y = which == 1 ? s.y1 : s.y2;
    const int32_t W = screen_width, H = screen_height;
    // Rows are independent, so bands of them go to the idle render workers.
    mixer_slice_range(int64_t{W} * H, W, [&](int64_t first, int64_t end) {
        // The range counts pixels in steps of W, so the division gives whole rows: with W = 1920,
        // a start of 3840 is row 2. Note that y is passed before x.
        pic_rotozoom_tiled_rows(frame, W, H, *p, y, x, angle, zoom, static_cast<int32_t>(first / W),
                                static_cast<int32_t>(end / W));
    });
}

// D (picture 2, the slot frame) and P (picture 1, the scratch frame) mixed into the slot frame.
void mix(int32_t mode, int slot, uint32_t** frame, uint32_t** scratch, int32_t a) {
    uint32_t* D = *frame;
    // D and P are read before any exchange, so after the swap in mode 7 they no longer tell which
    // buffer is the slot's.
    uint32_t* P = *scratch;
    const int32_t block = slot;  // the channel's own key ramp
    // Both modes use the key ramp of the slot's channel; a slot past the channels has none, and
    // picture 2 stays unmixed.
    if ((mode == 1 || mode == 2) && slot >= FRAME_CHANNEL_COUNT) return;
    switch (mode) {
        case 0: gfx_frame_blend(D, P, a, -1); break;
        case 1:
            // The ramp has to be built before the blend below reads its weights.
            fader_build_key_ramp(block, 0);
            gfx_frame_blend_lumakey(key_ramps[block].weights, D, P, a, -1);
            break;
        case 2: frame_lumashade(block, D, P, a); break;
        case 3: gfx_frame_xfade_mul(D, P, a); break;
        case 4: gfx_frame_xfade_add(D, P, a, -1); break;
        case 5: gfx_frame_xfade_add2(D, P, a, -1); break;
        case 6: gfx_frame_xfade_sub(D, P, a); break;
        case 7:
            // Picture 2 displaced by picture 1's colours, built over picture 1 (each pixel reads
            // its own displacement before it is written), then exchanged into the slot frame.
            if (a < 127) {
                gfx_frame_displace(P, D, P, static_cast<uint8_t>(a));
            } else {
                // From here on the displacement shrinks again while a blend takes over: a = 200
                // displaces by 55 and blends with 144.
                gfx_frame_displace(P, D, P, static_cast<uint8_t>(255 - a));
                gfx_frame_blend(P, D, 2 * a - 256, -1);
            }
            swap_frame_buffers(frame, scratch);
            break;
        case 8: frame_key_bright(D, P, a); break;
        // Takes the complement of the level, unlike mode 8: a = 200 passes 55.
        case 9: frame_key_dark(D, P, 255 - a); break;
        default: break;
    }
}

void render(const RotozoomState& s, int slot, uint32_t** frame) {
    // Picture 1 and the exchanges need the scratch frame, so without one the slot's frame stays as
    // it came.
    if (slot >= FRAME_SCRATCH_COUNT || !frame_scratch[slot]) return;
    uint32_t** scratch = &frame_scratch[slot];
    const int32_t t = time_now.load(), a = rotozoom_level(s, t), count = rotozoom_pictures.size();
    // At level 0 the function returns before mix, so picture 1 need not be drawn.
    if (a > 0 && s.p1 >= 0 && s.p1 < count) draw(s, 1, t, s.p1, *scratch);
    // At full level picture 1 is the whole result, so exchanging the frames replaces the mix and
    // picture 2 is not drawn.
    if (a == 255) {
        swap_frame_buffers(frame, scratch);
        return;
    }
    // Without a valid picture 2, the exchange brings picture 1 into the slot frame, and mix then
    // gets the incoming frame as its P.
    if (s.p2 >= 0 && s.p2 < count)
        draw(s, 2, t, s.p2, *frame);
    else
        swap_frame_buffers(frame, scratch);
    if (a == 0) return;
    mix(s.blend, slot, frame, scratch, a);
}
}  // namespace

// alfa_t = 0 holds the level at alfa; the test is needed because picture_time_sine treats a period
// of 0 as 1. Otherwise the level swings by alfa_a to either side: 128 with 100 runs from 28 to
// 228. The clamp matters to render, which compares with exactly 0 and 255.
int32_t rotozoom_level(const RotozoomState& s, int32_t t) {
    double a = s.alfa;
    if (s.alfa_t != 0) a = std::trunc(s.alfa + s.alfa_a * picture_time_sine(t, s.alfa_t));
    return static_cast<int32_t>(std::clamp(a, 0.0, 255.0));
}

void rotozoom_angle_zoom(const RotozoomState& s, int which, int32_t t, float& angle, float& zoom) {
    const bool one = which == 1;
    const int32_t ans = one ? s.ans1 : s.ans2, anp = one ? s.anp1 : s.anp2, ant = one ? s.ant1 : s.ant2;
    const int32_t ana = one ? s.ana1 : s.ana2, zms = one ? s.zms1 : s.zms2, zmt = one ? s.zmt1 : s.zmt2;
    const int32_t zma = one ? s.zma1 : s.zma2;
    const uint8_t adir = one ? s.adir1 : s.adir2;
    // ans counts 256 steps to a full turn: 64 gives about 1.571 radians, a quarter turn.
    angle = static_cast<float>(ans * 2 * 0.01227184630078125);
    // Adds one full turn every anp ms. With anp = 4000, t = 9000 leaves a remainder of 1000, a
    // quarter turn. The test for 0 also prevents a division by zero.
    if (anp != 0) angle = static_cast<float>(angle + 2.0 * static_cast<double>(int64_t{t} % anp) * PI / anp);
    // Reverses the fixed and the running part together, before the swing is added, so the swing
    // keeps its own sign.
    if (adir != 0) angle = -angle;
    // ana is in 1/128 radian, so 128 swings the picture by one radian to either side.
    if (ant != 0) angle = static_cast<float>(angle + ana * 0.0078125 * picture_time_sine(t, ant));
    zoom = static_cast<float>(zms * 0.0078125);
    // zma weighs half as much per unit as zms: zms = 128 with zma = 64 swings the zoom between
    // 0.75 and 1.25.
    if (zmt != 0) zoom = static_cast<float>(zoom + zma * 0.00390625 * picture_time_sine(t, zmt));
}

namespace {
constexpr PictureSourceCommon<RotozoomState> common = {&rotozoom_block, input, save, parse};
}  // namespace

namespace {
PageBuilder rotozoom_builders[2];

void build_pages(ModuleCall& call) {
    RotozoomState& s = rotozoom_block;
    // Pointers to the settings of one picture, so that a single widget table serves both; the
    // second set is placed 10 units further down.
    struct Layer {
        int32_t *x, *y, *anp, *ans, *ant, *ana, *zms, *zmt, *zma;
        uint8_t* dir;
        const char* dir_label;
    };
    const Layer layers[2] = {{&s.x1, &s.y1, &s.anp1, &s.ans1, &s.ant1, &s.ana1, &s.zms1, &s.zmt1, &s.zma1, &s.adir1, "dir1"},
                             {&s.x2, &s.y2, &s.anp2, &s.ans2, &s.ant2, &s.ana2, &s.zms2, &s.zmt2, &s.zma2, &s.adir2, "dir2"}};
    std::vector<PageWidget> rows;
    for (int k = 0; k < 2; ++k) {
        const Layer& l = layers[k];
        const int32_t y = 10 * k;
        // Fader labels differ from the saved keys in places: "rot" edits ans and "ans" edits ana.
        const PageWidget layer[] = {
            PagePad{1, y, l.x, l.y, -1024, 1024, -1024, 1024, page_pad_cross},
            PageFader{10, y, 3, "anp", l.anp, 0, 100000},
            PageToggle{10, y + 9, l.dir_label, l.dir},
            PageFader{14, y, 3, "rot", l.ans, 0, 256},
            PageFader{18, y, 3, "ant", l.ant, 0, 50000},
            PageFader{22, y, 3, "ans", l.ana, 0, 256},
            PageFader{26, y, 3, "zms", l.zms, 1, 256},
            PageFader{30, y, 3, "zmt", l.zmt, 0, 50000},
            PageFader{34, y, 3, "zms", l.zma, 0, 256},
        };
        rows.insert(rows.end(), std::begin(layer), std::end(layer));
    }
    const PageWidget alfa[] = {
        PageFader{38, 0, 2, "al", &s.alfa, 0, 255},
        PageFader{41, 0, 2, "aT", &s.alfa_t, 0, 50000},
        PageFader{44, 0, 1, "aA", &s.alfa_a, 0, 255},
    };
    rows.insert(rows.end(), std::begin(alfa), std::end(alfa));
    // Both pages get the same widgets. p1, p2 and blend have none here and are changed by keys or
    // parameter lines.
    for (int p = 0; p < 2; ++p) rotozoom_builders[p].build(rotozoom_pages[p], "BLACK", rows, true);
    call.gui_page = &rotozoom_pages[0];
    call.gui_page2 = &rotozoom_pages[1];
}
}  // namespace

int rotozoom_source(int message, ModuleCall* call) {
    auto* state = static_cast<RotozoomState*>(call->state);
    // Passed to the cache scan, which takes pictures of other owners only, so the source's own are
    // not listed again.
    const char* owner = call->module_name ? call->module_name : "rotozoom";
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load_picture_list(list_file, accept, rotozoom_pictures); break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(rotozoom_block); break;
        case MSG_POSTLOAD: scan_cache_pictures(owner, color, rotozoom_pictures); break;
        case MSG_PICTURE_ADDED: take_added_picture(*call, color, rotozoom_pictures); break;
        case MSG_RENDER:
            // Passes the pointer to the frame pointer, since render may exchange the slot's buffer
            // for the scratch one.
            if (state && call->frame && *call->frame) render(*state, call->slot, call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
