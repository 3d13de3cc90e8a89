// "twister": see twister.h.
#include "sources/picture/twister.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "sources/page_builder.h"

// Draws a textured tube from tables filled at load time and moves it with each tick. MSG_LOAD
// fills the picture list and then the path, depth, ring and angle tables; twister_draw looks all
// of them up for each pixel, so loading has to come before the first picture. MSG_TICK moves
// twister_pos, whose truncated copy is the step the pixel walk adds. Keys, parameter lines and the
// page fader change a TwisterState, which render turns into a texture and a column shift. The
// tables, the list and the position are globals shared by all users of the source.
TwisterState twister_block{0, 255, 0};
PictureList twister_pictures;
GuiWindow twister_page;
float twister_pos = 0.0f;
int32_t twister_pos_int = 0;
int32_t twister_path_x[TWISTER_PATH], twister_path_y[TWISTER_PATH];
int32_t twister_depth_u[TWISTER_PATH], twister_depth_next[TWISTER_PATH];
int32_t* twister_ring = nullptr;
int32_t* twister_angle = nullptr;

namespace {
constexpr int64_t GRID_CELLS = int64_t{TWISTER_GRID} * TWISTER_GRID;
std::vector<int32_t> ring_store, angle_store;

bool is_texture(const Picture& p) {
    return p.pixels && p.kind == PICTURE_COLOR && p.width == TWISTER_TEXTURE && p.height == TWISTER_TEXTURE;
}

// The tube reads the texture as 1024 x 1024 32-bit pixels: any other list picture is dropped.
bool accept(Picture& picture, const char* path) {
    if (is_texture(picture)) return true;
    log_printf("error loading twister picture %s", path);
    return false;
}

const PictureListFile list_file = {"twister", nullptr, "twister", nullptr, "error loading twister picture %s", false};

// The tables are built even when the bump picture fails, so that render finds twister_ring set and
// draws a smooth tube. The bump bytes are added into the ring grid during the build, and the
// tables keep no pointer to the picture that is freed after it.
void load() {
    twister_load_list();
    Picture bump;
    const bool loaded = load_picture("twister\\d.tga", bump, -1, -1) == 0;
    const bool usable = loaded && bump.pixels && bump.kind == PICTURE_GREY && bump.width >= TWISTER_GRID &&
                        bump.height >= TWISTER_GRID;
    if (!usable) log_line("Twister: twister\\d.tga is not an 8-bit picture of 1536 x 1536, the bump is 0");
    twister_build_tables(usable ? bump.pixels : nullptr);
    free_picture(bump);
}

void save(const TwisterState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    const Picture* p = twister_pictures.at(s.pic);
    call.save_line(call.save_context, (std::string("pic,") + (p ? img_cache_name_of(p) : "unknown")).c_str());
}

// A name found in the cache selects a picture if the list holds it; otherwise the old choice stays
// and the text is not tried as a number. A name the cache lacks is read as an index and kept
// inside 0..size-1.
void parse(TwisterState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "fft") s.fft = 1;
    if (key != "pic") return;
    if (const Picture* p = img_cache_find(value.c_str())) {
        if (const int32_t i = twister_pictures.index_of(p); i >= 0) s.pic = i;
        return;
    }
    const int32_t v = decimal_value(value);
    if (v >= 0 && v < twister_pictures.size()) s.pic = v;
}

void input(TwisterState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t count = twister_pictures.size();
    if (e.key == 'F') s.fft = s.fft ? 0 : 1;
    if (count == 0) return;
    if (e.key == 'Q') s.pic = s.pic - 1 < 0 ? count - 1 : s.pic - 1;
    if (e.key == 'W') s.pic = s.pic + 1 >= count ? 0 : s.pic + 1;
}

int32_t spectrum_shift(const TwisterState& s) {
    if (!s.fft) return 0;
    const float* spectrum = get_spectrum();
    float sum = 0.0f;
    for (int i = 0; i < SPECTRUM_SIZE; ++i) sum += spectrum[i];
    const float v = static_cast<float>(s.fft_gain) * sum;
    // The clamp keeps the cast inside the int64 range, and a sum that is not finite gives no
    // shift. The double remainder gives 0..255 for negative values too: -3 becomes 253. With gain
    // 255 and a sum of 2, 510 becomes 254.
    const int64_t whole = std::isfinite(v) ? static_cast<int64_t>(std::clamp(std::trunc(v), -1.0e15f, 1.0e15f)) : 0;
    return static_cast<int32_t>(((whole % 256) + 256) % 256);
}

void render(const TwisterState& s, uint32_t* frame) {
    const Picture* p = twister_pictures.at(s.pic);
    if (twister_pictures.size() == 0 || !p || !twister_ring) {
        gfx_frame_clear(frame);
        return;
    }
    twister_draw(reinterpret_cast<const uint32_t*>(p->pixels), spectrum_shift(s), frame);
}
}  // namespace

void twister_load_list() { load_picture_list(list_file, accept, twister_pictures, TWISTER_PICTURES_MAX); }

void twister_build_tables(const uint8_t* bump) {
    constexpr double STEP = 0.006135923150390625, HALF_STEP = 0.0030679615751953125;
    for (int32_t i = 0; i < TWISTER_PATH; ++i) {
        // STEP is a 1024th of a turn, so the table holds two turns. twister_depth_next ends at
        // 1023 and the start point at 1023, so their sum of at most 2046 is a valid index without
        // wrapping. The radius of 128 keeps x centres in 512..768 and y centres in 232..488.
        twister_path_y[i] = 360 + static_cast<int32_t>(static_cast<float>(std::sin(i * STEP + 1.5707963265)) * 128);
        twister_path_x[i] = 640 + static_cast<int32_t>(static_cast<float>(std::sin(i * STEP)) * 128);
    }
    for (int32_t r = 0; r < TWISTER_PATH; ++r)
        twister_depth_u[r] = 1023 - static_cast<int32_t>(std::sqrt(static_cast<double>(static_cast<float>(r >> 2)) * 1023.0));
    for (int32_t r = 0; r < TWISTER_PATH; ++r)
        twister_depth_next[r] = (r >> 1) + static_cast<int32_t>(static_cast<float>(std::sin(r * HALF_STEP)) * 128);
    ring_store.assign(GRID_CELLS, 0);
    angle_store.assign(GRID_CELLS, 0);
    for (int32_t row = 0; row < TWISTER_GRID; ++row)
        for (int32_t column = 0; column < TWISTER_GRID; ++column) {
            const int64_t i = int64_t{row} * TWISTER_GRID + column;
            angle_store[i] = ((angle1024(768, 768, column, row) % 1024) + 1024) % 1024;
            const float d2 = static_cast<float>(column * column + row * row);
            // The sum has to stay below 2048, the size of the depth tables. The far corner gives
            // 2170 / 2 = 1085, and a bump of 255 makes it 1340.
            ring_store[i] = static_cast<int32_t>(std::sqrt(static_cast<double>(d2))) / 2 + (bump ? bump[i] : 0);
        }
    twister_ring = ring_store.data();
    twister_angle = angle_store.data();
}

void twister_advance(uint8_t steps) {
    twister_pos = static_cast<float>(static_cast<double>(twister_pos) + static_cast<double>(steps) * 0.2);
    // One subtraction is enough, since 255 steps add just 51: 1000 becomes 1051 and then 28.
    if (twister_pos > 1023.0f) twister_pos -= 1023.0f;
    twister_pos_int = static_cast<int32_t>(twister_pos);
}

void twister_draw(const uint32_t* texture, int32_t shift, uint32_t* frame) {
    const int32_t W = screen_width, H = std::min(screen_height, TWISTER_AREA_H);
    const int32_t pos = twister_pos_int;
    int32_t k = 0;
    // The walk runs over the whole area row by row (a pixel's centre depends on the one
    // before it); only pixels inside the screen are written.
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* out = frame + int64_t{y} * W;
        for (int32_t x = 0; x < TWISTER_AREA_W; ++x) {
            k += pos;
            // With centres in 512..768, dx stays in -768..767. The ring grid holds one quarter of
            // the plane, hence the absolute values; the angle grid has its centre at 768, 768, so
            // signed offsets plus 768 give columns 0..1535.
            const int32_t dx = x - twister_path_x[k], dy = y - twister_path_y[k];
            const int32_t r = twister_ring[std::abs(dy) * TWISTER_GRID + std::abs(dx)];
            const int32_t u = (shift + twister_depth_u[r]) & 1023;
            const int32_t v = twister_angle[(dy + 768) * TWISTER_GRID + dx + 768];
            if (x < W) out[x] = texture[v * TWISTER_TEXTURE + u];
            k = twister_depth_next[r];
        }
    }
}

void twister_reset_for_test() {
    twister_pictures.reset_for_test();
    twister_pos = 0.0f;
    twister_pos_int = 0;
    twister_block = TwisterState{0, 255, 0};
}

namespace {
constexpr PictureSourceCommon<TwisterState> common = {&twister_block, input, save, parse};
}  // namespace

namespace {
PageBuilder twister_builder;

// One page, prepared and not bound: the fader edits the default block itself.
void build_pages(ModuleCall& call) {
    const PageWidget rows[] = {PageFader{38, 0, 4, "hi", &twister_block.fft_gain, 0, 255}};
    twister_builder.build(twister_page, "BLACK", rows, false);
    call.gui_page = &twister_page;
}
}  // namespace

// The low byte of the message picks the case, and call must not be null. Rendering uses the state
// passed in the call, while MSG_DEFAULTS and the page work on twister_block. Messages handled in
// the switch still go on to picture_source_common afterwards.
int twister_source(int message, ModuleCall* call) {
    auto* state = static_cast<TwisterState*>(call->state);
    const char* owner = call->module_name ? call->module_name : "twister";
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(); break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS:
            twister_block.fft_gain = 255;
            twister_block.fft = 0;
            break;
        case MSG_POSTLOAD:
            scan_cache_pictures(owner, [](const Picture& p) { return is_texture(p); }, twister_pictures,
                                TWISTER_PICTURES_MAX);
            break;
        case MSG_TICK: twister_advance(call->tick_steps); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
