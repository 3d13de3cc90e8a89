// "mtadist": see mtadist.h.
#include "sources/picture/mtadist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "sources/page_builder.h"

// Redraws a picture column by column: for each screen column the render picks one picture column
// and a fixed-point start and step down its rows, then fills the frame row by row from those
// tables. The spectrum acts twice, through its sum, which sets the bin divisors, and through
// single bins, which move the height wave and the sideways offset. Post-load fills the picture
// list, which must be there before a saved choice can be matched to an index. The pages edit the
// default block, while rendering reads the state that came with the call.
MtadistState mtadist_block;
PictureList mtadist_pictures;
GuiWindow mtadist_pages[2];

namespace {
struct Field {
    const char* key;
    int32_t MtadistState::*field;
    int32_t low, high;
};
// One table drives both save and parse, so a new setting needs one row here. The ranges are
// repeated in build_pages and have to be changed in both places. The low limit of 1 on the two
// periods and the scroll speed keeps zero out of values used as divisors.
constexpr Field fields[] = {
    {"div1_add", &MtadistState::div1_add, 0, 64},          {"div1_mul", &MtadistState::div1_mul, 0, 4096},
    {"div2_add", &MtadistState::div2_add, 0, 64},          {"div2_mul", &MtadistState::div2_mul, 0, 4096},
    {"time1", &MtadistState::time1, 1, 60000},             {"time1_mul", &MtadistState::time1_mul, 0, 64},
    {"time1_amp", &MtadistState::time1_amp, 0, 2048},      {"time2", &MtadistState::time2, 1, 60000},
    {"time2_amp", &MtadistState::time2_amp, 0, 2048},      {"time2_fft_mul", &MtadistState::time2_fft_mul, 1, 30000},
    {"hor_shift_speed", &MtadistState::hor_shift_speed, 1, 128},
    {"hor_fft_mul", &MtadistState::hor_fft_mul, 0, 60000},
};
static_assert(std::size(fields) == 12);

// Spectrum values are outside data: a huge or undefined product saturates.
int64_t trunc64(double v) {
    // Only NaN differs from itself. It has to go first, because clamp would pass it on and casting
    // it to an integer is undefined.
    if (!(v == v)) return 0;
    // The limit leaves ample room in 64 bits for the time, scroll and column that callers add
    // afterwards.
    return static_cast<int64_t>(std::clamp(std::trunc(v), -1.0e15, 1.0e15));
}

bool takes(const Picture& p) {
    return p.kind == PICTURE_COLOR && p.width >= screen_width && p.height >= screen_height;
}

// The values are positional and follow the member order of MtadistState, so a member inserted
// there shifts the ones after it.
void defaults(MtadistState& s) { s = MtadistState{10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5, 0}; }

void save(const MtadistState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    call.save_line(call.save_context, picture_choice_line("pic", s.pic, mtadist_pictures).c_str());
    for (const Field& f : fields)
        call.save_line(call.save_context, (std::string(f.key) + "," + std::to_string(s.*f.field)).c_str());
}

void parse(MtadistState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "pic") {
        // A cache name first, then a number in range; neither leaves the choice (no log line).
        if (const Picture* p = img_cache_find(value.c_str())) {
            // A picture that is cached but not in this source's list has a negative index and
            // leaves the choice alone.
            if (const int32_t i = mtadist_pictures.index_of(p); i >= 0) s.pic = i;
            return;
        }
        const int32_t v = decimal_value(value);
        if (v >= -4 && v < mtadist_pictures.size()) s.pic = v;
        return;
    }
    for (const Field& f : fields)
        if (key == f.key) s.*f.field = atoi_clamped(value, f.low, f.high);
}

void input(MtadistState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t count = mtadist_pictures.size();
    // The choice is a ring from -4 to count - 1: with three pictures, Q on -4 gives 2 and W on 2
    // gives -4.
    if (e.key == 'Q') s.pic = s.pic - 1 < -4 ? count - 1 : s.pic - 1;
    if (e.key == 'W') s.pic = s.pic + 1 == count ? -4 : s.pic + 1;
}

// The gain is in 1/256 steps: add 10, mul 256 and a sum of 6.5 give 16.5, cut to 16. Zero,
// negative and NaN results become 1, so bin can divide by it, and the cap comes before the
// narrowing cast.
int32_t divisor(int32_t add, int32_t mul, float sum) {
    const float d = static_cast<float>(add) + static_cast<float>(mul) * 0.00390625f * sum;
    const int64_t v = trunc64(d);
    return v <= 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

// The bin of column x: bins past the spectrum's end read its last one.
float bin(const float* spectrum, int32_t x, int32_t d) { return spectrum[std::min(x / d, SPECTRUM_SIZE - 1)]; }
}  // namespace

void mtadist_divisors(const MtadistState& s, float sum, int32_t& d1, int32_t& d2) {
    d1 = divisor(s.div1_add, s.div1_mul, sum);
    d2 = divisor(s.div2_add, s.div2_mul, sum);
}

void mtadist_render(const MtadistState& s, const Picture& picture, int32_t t, const float* spectrum, uint32_t* frame) {
    const int64_t pw = picture.width, ph = picture.height;
    if (!picture.pixels || picture.kind != PICTURE_COLOR || pw <= 0 || ph <= 0) return;
    // The column tables below have a fixed size, so the width is capped to them; the row stride
    // further down is still screen_width.
    const int32_t W = std::min(screen_width, MTADIST_COLUMNS), H = screen_height;
    if (W <= 0 || H <= 0) return;
    float sum = 0.0f;
    for (int i = 0; i < SPECTRUM_SIZE; ++i) sum += spectrum[i];
    int32_t d1 = 1, d2 = 1;
    mtadist_divisors(s, sum, d1, d2);
    // At 25 ms per pixel, t = 5000 gives a scroll of 200 pixels, wrapped at the picture's width.
    const int64_t h = (t / std::max(1, s.hor_shift_speed)) % pw;
    int64_t start[MTADIST_COLUMNS], step[MTADIST_COLUMNS];
    const uint32_t* column[MTADIST_COLUMNS];
    const auto* pixels = reinterpret_cast<const uint32_t*>(picture.pixels);
    for (int32_t x = 0; x < W; ++x) {
        // The time is shifted by time1_mul per column, which lays the wave across the screen: 3 ms
        // per column and a 4000 ms period make one wave about 1333 columns long.
        const double a1 = picture_time_sine(int64_t{s.time1_mul} * x + t, s.time1);
        const int64_t phase = trunc64(bin(spectrum, x, d1) * static_cast<float>(s.time2_fft_mul));
        const double a2 = picture_time_sine(phase + t, s.time2);
        // hx is the number of picture rows squeezed or stretched into the screen height. With ph
        // 1440, H 1080, a1 0.5, a2 0 and amplitude 360 it is 180 + 360 = 540.
        int64_t hx = trunc64(a1 * s.time1_amp + static_cast<double>(ph - H) + a2 * s.time2_amp);
        if (hx < 32) hx = 32;
        // This limit comes last so that it wins over the minimum of 32 in a very low picture; it
        // keeps the window inside the picture's rows.
        if (hx >= ph - 1) hx = ph - 1;
        int64_t c = std::llabs(trunc64(bin(spectrum, x, d2) * static_cast<float>(s.hor_fft_mul)) + h + x);
        // A column past the right edge is mirrored: with pw 1920, 2000 becomes 1839. One beyond
        // two widths turns negative here and is wrapped by the next line, so 4000 becomes -161 and
        // then 1759.
        if (c >= pw) c = 2 * pw - 1 - c;
        if (c < 0) c = (c % pw + pw) % pw;
        column[x] = pixels + c;
        // Rows are 16.16 fixed point. A window of 540 rows on 1080 lines steps 32768, half a row
        // per line, and the start centres it: (1440 - 540) / 2 = row 450.
        step[x] = (hx * 65536) / H;
        start[x] = ((ph - hx) / 2) * 65536;
    }
    for (int32_t j = 0; j < H; ++j) {
        uint32_t* out = frame + int64_t{j} * screen_width;
        for (int32_t x = 0; x < W; ++x) out[x] = column[x][((start[x] + j * step[x]) >> 16) * pw];
    }
}

namespace {
constexpr PictureSourceCommon<MtadistState> common = {&mtadist_block, input, save, parse};
}  // namespace

namespace {
PageBuilder mtadist_builders[2];

// The faders point into mtadist_block and not into call.state, so the pages edit the default
// block.
void build_pages(ModuleCall& call) {
    MtadistState& s = mtadist_block;
    const PageWidget rows[] = {
        PageFader{1, 0, 3, "d1a", &s.div1_add, 0, 64},
        PageFader{5, 0, 3, "d1m", &s.div1_mul, 0, 4096},
        PageFader{9, 0, 3, "d2a", &s.div2_add, 0, 64},
        PageFader{13, 0, 3, "d2m", &s.div2_mul, 0, 4096},
        PageFader{17, 0, 3, "t_1", &s.time1, 1, 60000},
        PageFader{21, 0, 3, "t1m", &s.time1_mul, 0, 64},
        PageFader{25, 0, 3, "t1a", &s.time1_amp, 0, 2048},
        PageFader{29, 0, 3, "t_2", &s.time2, 1, 60000},
        PageFader{33, 0, 3, "t2a", &s.time2_amp, 0, 2048},
        PageFader{37, 0, 3, "t2m", &s.time2_fft_mul, 1, 30000},
        PageFader{1, 10, 3, "h_s", &s.hor_shift_speed, 1, 128},
        PageFader{5, 10, 3, "hfm", &s.hor_fft_mul, 0, 60000},
        PageValue{20, 10, "", &s.pic, -4, mtadist_pictures.size()},
    };
    for (int p = 0; p < 2; ++p) mtadist_builders[p].build(mtadist_pages[p], "BLACK", rows, true);
    call.gui_page = &mtadist_pages[0];
    call.gui_page2 = &mtadist_pages[1];
}
}  // namespace

int mtadist_source(int message, ModuleCall* call) {
    auto* state = static_cast<MtadistState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(mtadist_block); break;
        case MSG_POSTLOAD:
            scan_cache_pictures("mtadist", [](const Picture& p) { return takes(p); }, mtadist_pictures,
                                MTADIST_PICTURES_MAX);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) {
                Picture picture;
                // An empty list clears the frame even when the choice is a mixer channel.
                if (mtadist_pictures.size() > 0 &&
                    picture_choice_resolve(call->slot, state->pic, mtadist_pictures, &picture))
                    mtadist_render(*state, picture, time_now.load(), get_spectrum(), *call->frame);
                else
                    gfx_frame_clear(*call->frame);
            }
            break;
        default: break;
    }
    // The shared handler runs after the switch for every message, so it sees the block, list and
    // pages already updated.
    return picture_source_common(message, call, common);
}
