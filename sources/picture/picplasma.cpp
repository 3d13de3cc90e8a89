// "picplasma": see picplasma.h.
#include "sources/picture/picplasma.h"

#include <cmath>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "sources/page_builder.h"

// Answers module messages by building the pages, resetting the default block, scanning the cache
// for pictures and drawing frames from the state a render call carries. A render first resolves
// the picture choice to a live channel or a listed picture, then fills the frame row by row, with
// a jump table rebuilt for each row. After the switch, messages also go through
// picture_source_common, which is handed the block and the input, save and parse functions. The
// picture list must be filled before saved picture names can be turned back into indices.
PicplasmaState picplasma_block;
PictureList picplasma_pictures;
GuiWindow picplasma_pages[2];

namespace {
// Paired with keys by index: entry k of one must belong to entry k of the other. The assert below
// checks only the counts, so a swapped order would compile and load values into the wrong fields.
constexpr int32_t PicplasmaState::*fields[] = {&PicplasmaState::v1, &PicplasmaState::v2, &PicplasmaState::v3,
                                               &PicplasmaState::v4, &PicplasmaState::v5, &PicplasmaState::v6,
                                               &PicplasmaState::v7, &PicplasmaState::v8};
constexpr const char* keys[] = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8"};
static_assert(std::size(fields) == 8 && std::size(keys) == 8);

int64_t trunc64(double v) { return static_cast<int64_t>(std::trunc(v)); }

void defaults(PicplasmaState& s) {
    // The values follow the declaration order of PicplasmaState, pic first and then v1 to v8. With
    // an empty picture list the choice falls back to live channel -2.
    s = PicplasmaState{picplasma_pictures.size() ? 0 : -2, 5000, 1024, 4, 3000, 4000, 16, 24, 1024};
}

void save(const PicplasmaState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    // A listed picture is written by name, so the line still finds it when the list order differs
    // at load time; a live channel is written as its negative number.
    call.save_line(call.save_context, picture_choice_line("pic", s.pic, picplasma_pictures).c_str());
    for (size_t k = 0; k < std::size(keys); ++k)
        call.save_line(call.save_context, (std::string(keys[k]) + "," + std::to_string(s.*fields[k])).c_str());
}

void parse(PicplasmaState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "pic") {
        s.pic = parse_picture_choice(value, picplasma_pictures, s.pic, "Picplasma: image %s not found");
        return;
    }
    for (size_t k = 0; k < std::size(keys); ++k)
        if (key == keys[k]) s.*fields[k] = atoi_clamped(value, 0, 100000);
}

void input(PicplasmaState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t count = picplasma_pictures.size();
    // With an empty list count - 1 is -1, so both keys still cycle through -4 .. -1 and never
    // reach a list index.
    if (e.key == 'Q') s.pic = s.pic - 1 < -4 ? count - 1 : s.pic - 1;
    if (e.key == 'W') s.pic = s.pic + 1 >= count ? -4 : s.pic + 1;
}
}  // namespace

void picplasma_draw(const PicplasmaState& s, const Picture& picture, int32_t t, uint32_t* frame) {
    const int64_t pw = picture.width, ph = picture.height, end = pw * ph;
    if (!picture.pixels || picture.kind != PICTURE_COLOR || end <= 0) return;
    const auto* ribbon = reinterpret_cast<const uint32_t*>(picture.pixels);
    const int32_t W = screen_width, H = screen_height;
    // Jumps and walk positions in 64 bits: parsed gains may overflow 32.
    const int64_t h2 = s.v2 / 2;
    // The sine is lifted by its own amplitude, so the shift runs from 0 to 2 * h2 and never turns
    // negative: v2 = 1024 gives 0 .. 1024 pixels.
    const int64_t x0 = trunc64(h2 + h2 * picture_time_sine(t, s.v1));
    int64_t skip[256];
    for (int32_t y = 0; y < H; ++y) {
        // Rows beyond the picture's height start again from its first row. The shift may carry the
        // start past the end of the picture; the test in the pixel loop catches that before the
        // first read.
        int64_t pos = (y % ph) * pw + x0;
        const int64_t h6 = (int64_t{s.v6} * y) / 2;
        // The delay grows down the screen and swings in time: with v6 = 16, row 100 lags by 0 to
        // 1600 ms, which bends the jump wave from row to row.
        const int64_t phase = trunc64(h6 + h6 * picture_time_sine(t, s.v5));
        const int64_t h7 = s.v7 / 2;
        const int64_t a = trunc64(h7 + h7 * picture_time_sine(t - phase, s.v4));
        // With the defaults a runs 0 .. 24 and the gain 1024 is a factor of one, so k runs from 4
        // to 28.
        const int64_t k = s.v3 + ((int64_t{s.v8} * a) >> 10);
        // A triangle over the blue byte: 0 at 0, k at 127 and 128, 0 again at 255. With k = 28 a
        // blue of 64 gives 64 * 28 / 127 = 14, so the walk moves on 15 pixels.
        for (int j = 0; j < 128; ++j) skip[j] = (j * k) / 127;
        for (int j = 128; j < 256; ++j) skip[j] = ((255 - j) * k) / 127;
        uint32_t* out = frame + int64_t{y} * W;
        for (int32_t x = 0; x < W; ++x) {
            // Must come before the read. It restarts at the first pixel instead of taking a
            // remainder, so one test is enough however long the last jump was.
            if (pos >= end) pos = 0;
            const uint32_t p = ribbon[pos];
            out[x] = p;
            pos += 1 + skip[p & 255];
        }
    }
}

namespace {
PageBuilder picplasma_builders[2];

// The keys' wrap: through the live channels -4 .. -1 and the list.
void pic_step(int32_t direction) { picture_step_choice(picplasma_block.pic, picplasma_pictures.size(), direction, -4); }

void build_pages(ModuleCall& call) {
    PicplasmaState& s = picplasma_block;
    const PageWidget rows[] = {
        PageFader{1, 0, 4, "shtt", &s.v1, 1, 10000},
        PageFader{6, 0, 4, "shta", &s.v2, 1, 2048},
        PageFader{11, 0, 4, "add", &s.v3, 0, 64},
        PageFader{16, 0, 4, "sint", &s.v4, 1, 10000},
        PageFader{21, 0, 4, "snt2", &s.v5, 1, 10000},
        PageFader{26, 0, 4, "tmam", &s.v6, 0, 64},
        PageFader{31, 0, 4, "tam2", &s.v7, 0, 64},
        PageFader{36, 0, 4, "smul", &s.v8, 0, 1024},
        PagePair{20, 10, "prev", "next", pic_step},
        PageValue{20, 11, "", &s.pic, -4, picplasma_pictures.size() - 1},
    };
    for (int p = 0; p < 2; ++p) picplasma_builders[p].build(picplasma_pages[p], "PICPLASMA", rows, true);
    call.gui_page = &picplasma_pages[0];
    call.gui_page2 = &picplasma_pages[1];
}
}  // namespace

namespace {
constexpr PictureSourceCommon<PicplasmaState> common = {&picplasma_block, input, save, parse};
}  // namespace

int picplasma_source(int message, ModuleCall* call) {
    auto* state = static_cast<PicplasmaState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(picplasma_block); break;
        case MSG_POSTLOAD: scan_cache_pictures("picplasma", picture_is_color, picplasma_pictures); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) {
                Picture picture;
                if (picture_choice_resolve(call->slot, state->pic, picplasma_pictures, &picture))
                    picplasma_draw(*state, picture, time_now.load(), *call->frame);
            }
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
