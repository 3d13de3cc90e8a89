// "noise": see noise.h.
#include "sources/picture/noise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Scrolls through a picture and blends it, row by row, into a history frame kept per slot, which
// is then copied to the output. The tick moves the stored scroll position; the render starts from
// that position and applies the sideways shear to a local copy, so the shear does not build up
// between frames. Loading fills the picture list through an acceptance rule that may enlarge a
// picture, and later messages add pictures from the cache. Keys and pages change the same fields
// that the parameter lines set, and the render does its own range checks because those lines are
// not limited.
NoiseState noise_block;
PictureList noise_pictures;
GuiWindow noise_pages[2];

namespace {
constexpr PictureListFile list_file = {"noise", "noise_list", "noise", "noise error access %s",
                                       "noise error load %s", true};

// Plain integer fields: key and member, in save order.
struct IntField {
    const char* key;
    int32_t NoiseState::*field;
};
// The order here is the save order. parse stores these numbers without limits, so tick and render
// have to cope with any int.
constexpr IntField int_fields[] = {
    {"attr_add", &NoiseState::attr_add},
    {"attr_addw", &NoiseState::attr_addw},
    {"attr_hadd", &NoiseState::attr_hadd},
    {"attr_hadd_freq", &NoiseState::attr_hadd_freq},
    {"attr_hadd_amp", &NoiseState::attr_hadd_amp},
    {"attr_hadd_rand", &NoiseState::attr_hadd_rand},
    {"attr_hadd_rand_line", &NoiseState::attr_hadd_rand_line},
    {"attr_hadd_line", &NoiseState::attr_hadd_line},
    {"attr_blur", &NoiseState::attr_blur},
    {"attr_blur_rand", &NoiseState::attr_blur_rand},
};
static_assert(std::size(int_fields) == 10);
struct ByteField {
    const char* key;
    uint8_t NoiseState::*field;
};
constexpr ByteField byte_fields[] = {
    {"attr_blur_type", &NoiseState::attr_blur_type},
    {"attr_static", &NoiseState::attr_static},
    {"attr_solid", &NoiseState::attr_solid},
};
static_assert(std::size(byte_fields) == 3);

// A random value in about -r/2 .. r/2 - 1 (nothing for r 0).
int64_t random_offset(int32_t r) {
    // Zero means no randomness, and it would also be a division by zero in the remainder below.
    if (r == 0) return 0;
    // For r = 64 the result is -32..31. An odd range leans to the negative side: r = 5 gives 0..4
    // plus floor(-2.5), so -3..1.
    return crt_rand() % r + static_cast<int64_t>(std::floor(-static_cast<double>(r) / 2.0));
}

int64_t to_int64(double v) {
    if (!(v == v)) return 0;
    // The limits lie just inside the 64-bit range, so the cast is defined for infinities too.
    return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

// The two scroll factors come from the screen size, which must be set before this runs. At 1920 x
// 1080 they are 1070 and 1920, and tick then moves 1070 * 1920 / 19, about 108126 pixels or 56
// screen rows, per step.
void defaults(NoiseState& s) {
    s = NoiseState{};
    s.attr_add = screen_height - 10;
    s.attr_addw = screen_width;
    s.attr_hadd_freq = 1;
    s.attr_blur = 63;
    s.attr_solid = 1;
}

void save(const NoiseState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    char line[96];
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    put(picture_choice_line("pic", s.pic, noise_pictures));
    put("pic_rand," + std::to_string(s.pic_rand));
    put("pic_seq," + std::to_string(s.pic_seq));
    // Each sequence entry gets its own line with the entry number before the value, for example
    // "seq,2,5", which is why parse takes the value from the third field.
    for (int k = 0; k < 8; ++k) put("seq," + std::to_string(k) + "," + std::to_string(s.seq[k]));
    std::snprintf(line, sizeof line, "attr_pos,%f", s.attr_pos);
    put(line);
    for (const IntField& f : int_fields) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    for (const ByteField& f : byte_fields) put(std::string(f.key) + "," + std::to_string(s.*f.field));
}

void parse(NoiseState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "pic") {
        s.pic = parse_picture_choice(value, noise_pictures, s.pic, "Noise: image %s not found");
    } else if (key == "pic_rand") {
        // The number is read as a float, cut to an integer and reduced to its low byte, so 0.5
        // turns the option off.
        s.pic_rand = static_cast<uint8_t>(to_int64(std::atof(value.c_str())));
    } else if (key == "pic_seq") {
        s.pic_seq = static_cast<uint8_t>(std::atoi(value.c_str()));
    } else if (key == "seq") {
        // The clamp keeps the write inside the eight entries: "seq,9,2" sets entry 7.
        const int entry = std::clamp(std::atoi(value.c_str()), 0, 7);
        s.seq[entry] = std::atoi(csv_third_field(line).c_str());
    } else if (key == "attr_pos") {
        // The text can give a negative, huge or non-finite position. tick folds it back into its
        // range, and render limits its own copy.
        s.attr_pos = std::atof(value.c_str());
    } else {
        for (const IntField& f : int_fields)
            if (key == f.key) s.*f.field = std::atoi(value.c_str());
        for (const ByteField& f : byte_fields)
            if (key == f.key) s.*f.field = static_cast<uint8_t>(std::atoi(value.c_str()));
    }
}

// tick uses this to size the scroll range. A mixer channel, or an index with no picture, counts as
// one screen high.
int32_t picture_height(const NoiseState& s) {
    if (s.pic < 0) return screen_height;
    const Picture* p = noise_pictures.at(s.pic);
    return p ? p->height : screen_height;
}

void tick(NoiseState& s, int steps) {
    if (noise_pictures.size() == 0) return;
    // A picture of eight rows or fewer has no room to scroll.
    const double span = (static_cast<double>(picture_height(s)) - 8) * screen_width;
    if (span > 0) {
        // The factors are multiplied in 64 bits because parsed values could overflow 32. A
        // negative attr_addw makes the picture scroll backwards.
        const int64_t product = int64_t{s.attr_add} * s.attr_addw;
        double pos = s.attr_pos + steps * (static_cast<double>(product) / 19.0);
        if (!std::isfinite(pos)) pos = 0;
        // fmod keeps the sign of its first argument, so a backward scroll can end below zero;
        // adding the span then brings it in from the other end, for example -100 to span - 100.
        pos = std::fmod(pos, span);
        if (pos < 0) pos += span;
        s.attr_pos = pos;
    }
    // The sequence moves one entry per tick message, however many steps that message carries.
    if (s.pic_seq) s.seq_play_pos = static_cast<uint8_t>((s.seq_play_pos + 1) % 8);
}

void input(NoiseState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t count = noise_pictures.size();
    const uint8_t key = e.key;
    if (key >= '0' && key <= '9') {
        // Keys 1 to 9 choose indexes 0 to 8, and 0 chooses the tenth picture.
        const int32_t index = key == '0' ? 9 : key - '1';
        if (index < count) {
            s.pic = index;
            // The choice is recorded whether or not the sequence is playing, and after eight
            // digits the oldest entry is overwritten.
            s.seq[s.seq_record_pos & 7] = index;
            s.seq_record_pos = static_cast<uint8_t>((s.seq_record_pos + 1) % 8);
        }
        return;
    }
    switch (key) {
        case 'A': s.attr_add += 2; break;
        case 'S': if (s.attr_add > 2) s.attr_add -= 2; break;
        case 'D': s.attr_add = 2; break;
        case 'F': s.attr_add = screen_height > 0 ? crt_rand() % screen_height : 0; break;
        case 'N': s.attr_addw += 1; break;
        case 'B': s.attr_addw -= 1; break;
        case 'M': s.attr_addw = screen_width; break;
        case 'X': s.attr_hadd += 1; break;
        case 'Z': s.attr_hadd -= 1; break;
        case 'C': s.attr_hadd = 0; break;
        // XOR switches between 0 and 64 only from those two values; a range of 100 set on the page
        // becomes 36 and then 100 again. H does the same to the blur range.
        case 'V': s.attr_hadd_rand ^= 64; break;
        case 'J': s.attr_blur = 63; break;
        case 'K': if (s.attr_blur > 0) s.attr_blur -= 1; break;
        case 'L': if (s.attr_blur < 127) s.attr_blur += 1; break;
        case 'H': s.attr_blur_rand ^= 64; break;
        case 'G': s.attr_blur_type ^= 1; break;
        case 'O': s.pic_seq ^= 1; break;
        case 'P': s.pic_rand ^= 1; break;
        case 'Q':
            if (count > 0) s.pic = s.pic - 1 < 0 ? count - 1 : s.pic - 1;
            break;
        case 'W':
            if (count > 0) s.pic = s.pic + 1 >= count ? 0 : s.pic + 1;
            break;
        default: break;
    }
}

void render(NoiseState& s, int slot, uint32_t* frame) {
    uint32_t* history = slot >= 0 && slot < FRAME_SCRATCH_COUNT ? frame_scratch[slot] : nullptr;
    if (!frame || !history || !blend_table) return;
    const int32_t count = noise_pictures.size();
    // With an empty list the choice falls to -1, the first mixer channel, whatever the state
    // holds.
    int32_t choice = -1;
    if (count > 0) {
        // The sequence takes precedence over random pictures.
        if (s.pic_seq) {
            choice = s.seq[s.seq_play_pos & 7];
        } else {
            choice = s.pic;
            // Two draws are made: the first lets three frames in four go random, the second picks
            // the picture. The rest show the chosen one.
            if (s.pic_rand && crt_rand() % 4 != 3) choice = crt_rand() % count;
        }
    }
    Picture pic;
    if (!picture_choice_resolve(slot, choice, noise_pictures, &pic) || !pic.pixels) return;
    const int32_t W = screen_width, H = screen_height;
    // A row copy reads W pixels in one go, so a narrower picture cannot be used; the frame then
    // stays as it was.
    if (pic.width < W || pic.height < 1) return;

    // Blend rows, held inside the table whatever a parameter line set.
    int64_t b = s.attr_blur;
    const int32_t r = s.attr_blur_rand;
    int old_row, new_row;
    // In trail mode the two row numbers add up to 127, so a higher row for the old pixels means a
    // lower one for the new: 63 goes with 64. Burn mode uses one row for both and lets it go up to
    // 255.
    if (s.attr_blur_type == 0) {
        if (r != 0) b = std::min<int64_t>(b + crt_rand() % r, 127);
        b = std::clamp<int64_t>(b, 0, 127);
        old_row = static_cast<int>(b);
        new_row = 127 - old_row;
    } else {
        // Doubling the range in 64 bits keeps a large parsed value from overflowing.
        if (r != 0) b = std::min<int64_t>(b + crt_rand() % (int64_t{r} * 2), 255);
        b = std::clamp<int64_t>(b, 0, 255);
        old_row = new_row = static_cast<int>(b);
    }
    const uint8_t* row_old = blend_row(old_row);
    const uint8_t* row_new = blend_row(new_row);

    const int64_t c = int64_t{s.attr_hadd} + random_offset(s.attr_hadd_rand);
    const bool grey = pic.kind != PICTURE_COLOR;
    // The last allowed start of a row, in pixels. From there W more pixels end at pic.height * W,
    // which is inside the picture because its width is at least W.
    const int64_t end = int64_t{pic.height - 1} * W;
    const int64_t wrap = end;  // (ph - 1) x W
    int64_t pos = s.attr_static ? 0 : to_int64(s.attr_pos);
    const double wave = s.attr_hadd_amp * picture_time_sine(time_now.load(), s.attr_hadd_freq);
    // f carries the part of the shear below one pixel from row to row, and a is the shift that
    // grows by attr_hadd_line per row.
    int64_t f = 0, a = 0;
    for (int32_t y = 0; y < H; ++y) {
        // A negative shear can carry the position before the first pixel.
        if (pos < 0) pos = 0;
        // The position is checked before the row is read, since the previous row's advance may
        // have passed the end. A picture one row high has a wrap of 0, and the test keeps that out
        // of the remainder.
        if (pos > end) pos = s.attr_solid && wrap > 0 ? (pos - end) % wrap : 0;
        int64_t d = to_int64(std::trunc(wave + static_cast<double>(c)));
        d += random_offset(s.attr_hadd_rand_line);
        uint8_t* out = reinterpret_cast<uint8_t*>(history + int64_t{y} * W);
        // A grey picture has one byte per pixel, used for the three colour bytes alike. In both
        // branches the fourth byte of the history pixel is left alone.
        if (grey) {
            const uint8_t* in = pic.pixels + pos;
            for (int32_t x = 0; x < W; ++x) {
                const uint8_t v = in[x];
                for (int k = 0; k < 3; ++k) out[4 * x + k] = static_cast<uint8_t>(row_old[out[4 * x + k]] + row_new[v]);
            }
        } else {
            const uint8_t* in = pic.pixels + pos * 4;
            for (int32_t x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k)
                    out[4 * x + k] = static_cast<uint8_t>(row_old[out[4 * x + k]] + row_new[in[4 * x + k]]);
        }
        a += s.attr_hadd_line;
        // The sum moves one picture row down plus the whole pixels of the shear. With d = 128 and
        // a = 0 the first row adds 0 and keeps 128 in f, the second adds 1 and keeps 0: half a
        // pixel per row.
        pos += W + ((f + d + a) >> 8) + (pic.width - W);
        f = (f + d) & 255;
    }
    std::memcpy(frame, history, size_t{4} * W * H);
}
}  // namespace

// On success the caller's picture may have been replaced by a scaled one and its old pixels freed,
// so pointers taken before the call must not be used. On failure it is left unchanged.
bool noise_accept(Picture& picture, const char* path) {
    const int32_t W = screen_width, H = screen_height;
    if (picture.width >= W && picture.height >= H) return true;
    // Height after scaling to the screen's width: on a 1920-wide screen 960 x 2000 becomes 4000
    // rows and passes, while 3840 x 800 becomes 400 and is dropped at 1080 lines.
    const int64_t scaled_h = picture.width > 0 ? int64_t{W} * picture.height / picture.width : 0;
    if (scaled_h >= H && picture.kind == PICTURE_COLOR && scaled_h < (1 << 20)) {
        const size_t bytes = size_t{4} * W * static_cast<size_t>(scaled_h);
        auto* pixels = static_cast<uint8_t*>(std::calloc(bytes + 4 * size_t(W), 1));  // one spare row for the scaler
        if (pixels) {
            // The count takes the picture's own bytes and leaves out the spare row.
            mem_counter.fetch_add(static_cast<int64_t>(bytes));
            gfx_scale_bilinear(reinterpret_cast<uint32_t*>(pixels), W, static_cast<int32_t>(scaled_h),
                               reinterpret_cast<const uint32_t*>(picture.pixels), picture.width, picture.height, 0, 0);
            Picture scaled = picture;
            scaled.pixels = pixels;
            scaled.width = W;
            scaled.height = static_cast<int32_t>(scaled_h);
            // The copied palette pointers belong to the old picture, which is freed next.
            scaled.palette_planes = scaled.palette_rgb = nullptr;
            // The old picture can go only now, as the scaler has been reading its pixels.
            free_picture(picture);
            picture = scaled;
            return true;
        }
    }
    log_printf("can't load %s to noise source", path);
    return false;
}

namespace {
constexpr PictureSourceCommon<NoiseState> common = {&noise_block, input, save, parse};

PageBuilder noise_builders[2];

void reset_buttons(int32_t index) {
    // With attr_addw at 0 the product in tick is 0, so the scroll stops where it is. Clearing
    // attr_hadd removes the constant shear and leaves the swing and the random parts.
    if (index == 0) noise_block.attr_addw = 0;
    if (index == 1) noise_block.attr_hadd = 0;
}

// The same page twice, bound to the default block; the scroll ranges follow the screen
// height and the picture range the list, both as they are now.
void build_pages(ModuleCall& call) {
    NoiseState& s = noise_block;
    const int32_t h4 = 4 * screen_height;
    const PageWidget rows[] = {
        PageFader{1, 0, 3, "add ", &s.attr_add, 1, h4},
        PageFader{5, 0, 3, "addw", &s.attr_addw, -h4, h4},
        PageFader{9, 0, 3, "hadd", &s.attr_hadd, -1024, 1024},
        PageFader{13, 0, 3, "hfrq", &s.attr_hadd_freq, 1, 10000},
        PageFader{17, 0, 3, "hamp", &s.attr_hadd_amp, 0, 1024},
        PageFader{21, 0, 3, "hrnd", &s.attr_hadd_rand, 0, 16384},
        PageFader{25, 0, 3, "lrnd", &s.attr_hadd_rand_line, 0, 16384},
        PageFader{29, 0, 3, "ladd", &s.attr_hadd_line, 0, 255},
        PageFader{33, 0, 3, "blur", &s.attr_blur, 0, 127},
        PageFader{37, 0, 3, "brnd", &s.attr_blur_rand, 0, 127},
        PageToggle{1, 10, "static", &s.attr_static},
        PageToggle{1, 12, "solid", &s.attr_solid},
        PageToggle{1, 14, "burn", &s.attr_blur_type},
        PageValue{20, 11, "-PIC", &s.pic, -4, noise_pictures.size() - 1},
        PagePair{20, 13, ">r<", ">r<", reset_buttons},
    };
    for (int p = 0; p < 2; ++p) noise_builders[p].build(noise_pages[p], "NOISE", rows, true);
    call.gui_page = &noise_pages[0];
    call.gui_page2 = &noise_pages[1];
}
}  // namespace

int noise_source(int message, ModuleCall* call) {
    auto* state = static_cast<NoiseState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        // Files pass through noise_accept, which can enlarge them; the two cache messages below
        // use a plain test instead.
        case MSG_LOAD: load_picture_list(list_file, noise_accept, noise_pictures); break;
        case MSG_DEFAULTS: defaults(noise_block); break;
        case MSG_TICK:
            if (state) tick(*state, call->tick_steps);
            break;
        case MSG_RENDER:
            if (state && call->frame) render(*state, call->slot, *call->frame);
            break;
        case MSG_POSTLOAD: scan_cache_pictures("noise", picture_is_screen_wide, noise_pictures); break;
        case MSG_PICTURE_ADDED: take_added_picture(*call, picture_is_screen_wide, noise_pictures); break;
        case MSG_GUI: build_pages(*call); break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
