// The stripe and box transitions: pieces of B copied over A, chosen anew every frame by the
// core thread's random numbers ("movebox" by the mouse), framed by outline lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "mixer/transitions_local.h"
#include "platform/crt_rand.h"

namespace {

// Each fader passes its op and a drawing function to fader_ab_kernel; the function copies B's
// pixels to the same place in A, more of them as v grows, and adds outlines if they are switched
// on. No positions are kept between calls, so the random pieces jump about. The helpers copy whole
// rows or columns and draw the lines, and bands shares out a total among several pieces. Only
// fader_stripe also handles keys and a text parameter.
bool outline_on() { return mixer_state.fader_outline != 0; }
const uint8_t* outline_rgb() { return mixer_frame.outline_rgb[0]; }

// Nothing is clipped here: the caller keeps first + count within the screen height.
void copy_rows(uint32_t* a, const uint32_t* b, int64_t first, int64_t count) {
    if (count <= 0) return;
    const int64_t offset = first * screen_width;
    std::memcpy(a + offset, b + offset, size_t(count) * size_t(screen_width) * 4);
}

void copy_columns(uint32_t* a, const uint32_t* b, int32_t first, int32_t count) {
    if (count <= 0) return;
    for (int64_t y = 0; y < screen_height; ++y) {
        const int64_t offset = y * screen_width + first;
        std::memcpy(a + offset, b + offset, size_t(count) * 4);
    }
}

// Rows off the screen are dropped because callers ask for y - 1 at the top row and y + h below the
// last one; 64 bits hold whatever height the parameter text gives.
void row_line(uint32_t* a, int64_t y) {
    if (y >= 0 && y < screen_height) draw_line(a, 0, int32_t(y), screen_width - 1, int32_t(y), outline_rgb());
}
void column_line(uint32_t* a, int32_t x) { draw_line(a, x, 0, x, screen_height - 1, outline_rgb()); }

// The stripe height of a parameter text: its number, 1 for an empty text or one that reads
// as 0 or less (logged once per such text).
int64_t stripe_height(const char* text) {
    const long long h = std::atoll(text);
    if (h > 0) return h;
    static char logged[MIXER_NAME_SIZE] = "";
    // Zero, which atoll also gives for a text without a number, falls back silently. The last
    // logged text is remembered, so rendering the same parameter frame after frame logs it once.
    if (h < 0 && std::strcmp(logged, text) != 0) {
        log_printf("> faders < stripe height \"%s\" is not positive, 1 used", text);
        mixer_copy_text(logged, sizeof logged, text);
    }
    return 1;
}

// Ctrl + a letter sets the stripe height.
void stripe_input(FaderState* state) {
    static constexpr struct {
        uint8_t key;
        const char* text;
    } heights[] = {{'Z', "1"}, {'X', "2"}, {'C', "4"}, {'V', "8"}, {'B', "16"}, {'N', "32"}, {'M', "48"}};
    const uint8_t key = fader_ctrl_key(state->input);
    for (const auto& row : heights)
        if (row.key == key) fader_set_param(state, row.text);
    if (key == 'L') {
        // Ctrl + L raises the current height by one, "8" to "9", up to one below the screen
        // height. An empty text counts as 0 and becomes "1".
        long long h = std::atoll(state->param) + 1;
        if (h > screen_height - 1) h = screen_height - 1;
        char text[MIXER_NAME_SIZE];
        std::snprintf(text, sizeof text, "%lld", h);
        fader_set_param(state, text);
    }
}

// Bands of rows (or columns) whose sizes add up to `total`: the size first, then the place.
template <class Band>
void bands(int32_t total, int32_t side, Band band) {
    // Each pass takes a + 1 off the total, so the loop ends. With side 480 and total 240, an a of
    // 99 gives a band of 100 rows, leaves 140 and has room 379.
    while (total > 0) {
        const int32_t a = crt_rand() % total;
        total -= a + 1;
        const int32_t room = side - 2 - a;
        // This guards the modulo below and ends the whole run, not just this band. Otherwise a
        // band ends at side - 3 at the latest, so the line after it is still on the screen.
        if (room <= 0) return;
        band(crt_rand() % room, a);
    }
}
}  // namespace

int32_t fader_stripe(int32_t op, FaderState* state) {
    if (op == FADER_OP_INPUT) stripe_input(state);
    // Other ops get 1 without reading the text, so they never log a bad one.
    const int64_t h = op == FADER_OP_RENDER ? stripe_height(state->param) : 1;
    return fader_ab_kernel(op, state, [h](uint32_t* a, const uint32_t* b, int32_t v) {
        const int64_t H = screen_height;
        // At height 1 a line would cover the whole neighbouring stripe.
        const bool lines = outline_on() && h > 1;
        bool previous = false;
        // y gets past 0 only when h is below H, so y + h can't overflow even with a huge
        // parameter.
        for (int64_t y = 0; y < H; y += h) {
            // At v 255 every stripe is taken; at 0 about one in 256 still is.
            const bool taken = crt_rand() % 256 <= v;
            if (taken) {
                // The last stripe is cut at the bottom: with 480 rows and height 100, the one at
                // 400 copies 80.
                copy_rows(a, b, y, h < H - y ? h : H - y);
                if (lines) {
                    // After a taken stripe this line would fall on B's rows. That stripe's own
                    // lower line is on row y, which the copy above has just covered, so adjacent
                    // taken stripes share one frame.
                    if (!previous) row_line(a, y - 1);
                    row_line(a, y + h);
                }
            }
            previous = taken;
        }
    });
}

int32_t fader_fatstripe(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        // Only whole groups of 8 rows are drawn for; up to 7 rows left at the bottom keep A.
        for (int32_t k = 0; k < screen_height / 8; ++k)
            if (crt_rand() % 256 <= v) copy_rows(a, b, 8 * k, 8);
    });
}

int32_t fader_1hstripe(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        const int32_t h = v * (screen_height - 1) / 255, room = screen_height - 1 - h;
        // At v 255 h is H - 1 and room is 0, which can't be a modulo. With 480 rows and v 128, h
        // is 240 and y runs from 0 to 238.
        if (room <= 0) return;
        const int32_t y = crt_rand() % room;
        copy_rows(a, b, y, h);
        if (outline_on()) {
            row_line(a, y - 1);
            row_line(a, y + h);
        }
    });
}

int32_t fader_1vstripe(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        const int32_t w = v * (screen_width - 1) / 255, room = screen_width - 1 - w;
        if (room <= 0) return;
        const int32_t x = crt_rand() % room;
        copy_columns(a, b, x, w);
        if (outline_on()) {
            column_line(a, x - 1);
            column_line(a, x + w);
        }
    });
}

int32_t fader_hstripes(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        // A band's size is one less than its row count, hence the size + 1. Bands may overlap, and
        // a later one then covers an earlier one's lines.
        bands(v * (screen_height - 1) / 255, screen_height, [a, b](int32_t y, int32_t size) {
            copy_rows(a, b, y, size + 1);
            if (outline_on()) {
                row_line(a, y - 1);
                row_line(a, y + size + 1);
            }
        });
    });
}

int32_t fader_vstripes(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        bands(v * (screen_width - 1) / 255, screen_width, [a, b](int32_t x, int32_t size) {
            copy_columns(a, b, x, size + 1);
            if (outline_on()) {
                column_line(a, x - 1);
                column_line(a, x + size + 1);
            }
        });
    });
}

int32_t fader_movebox(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        const int64_t W = screen_width, H = screen_height;
        // These are half sizes around the pointer, so at v 255 the box covers the screen from any
        // pointer place on it. With W 640, v 128 and the pointer at 100, hw is 320 and the box
        // spans columns 0 to 420.
        const int64_t hw = v * (W - 1) / 255, hh = v * (H - 1) / 255;
        const int64_t mx = input_event.pointer_x, my = input_event.pointer_y;
        const int64_t x0 = std::max<int64_t>(mx - hw, 0), x1 = std::min(mx + hw, W - 1);
        const int64_t y0 = std::max<int64_t>(my - hh, 0), y1 = std::min(my + hh, H - 1);
        // Without this test a box beside the screen would give a negative width, which turns into
        // a huge size_t.
        if (x0 <= x1)
            for (int64_t y = y0; y <= y1; ++y) std::memcpy(a + y * W + x0, b + y * W + x0, size_t(x1 - x0 + 1) * 4);
        // Off the screen the box is empty and its outline clipped; its corners fit 32 bits.
        if (outline_on())
            gfx_rect(a, int32_t(x0 - 1), int32_t(y0 - 1), int32_t(x1 + 1), int32_t(y1 + 1), outline_rgb());
    });
}
