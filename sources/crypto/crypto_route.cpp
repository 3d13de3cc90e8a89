// The crypto source's Morse route layout; see crypto_shooter.h.
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/log.h"
#include "data/picture.h"
#include "gfx/fonts/truetype.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_morse.h"
#include "sources/crypto/crypto_shooter.h"

// Cuts the Morse message into groups of four characters, scrambles them by a seeded generator and
// gives each a width and a place on the screen, along with rendered labels for the route. The
// route table is a walk over a 5 x 5 grid whose first 25 steps visit each cell once; up to the
// step labelled "|", each label names the direction to the next cell. Building edits the message
// and fills the label pictures, which are released separately.
GridRouteStep grid_route[GRID_ROUTE_STEPS] = {
    {2, 2, "SE", {}}, {3, 3, "SW", {}}, {2, 4, "NW", {}}, {1, 3, "NW", {}}, {0, 2, "NE", {}}, {1, 1, "NE", {}},
    {2, 0, "SE", {}}, {3, 1, "SE", {}}, {4, 2, "S", {}},  {4, 3, "S", {}},  {4, 4, "W", {}},  {3, 4, "NW", {}},
    {2, 3, "SW", {}}, {1, 4, "W", {}},  {0, 4, "N", {}},  {0, 3, "NE", {}}, {1, 2, "NW", {}}, {0, 1, "N", {}},
    {0, 0, "E", {}},  {1, 0, "SE", {}}, {2, 1, "NE", {}}, {3, 0, "E", {}},  {4, 0, "S", {}},  {4, 1, "SW", {}},
    {3, 2, "SW", {}}, {2, 3, "NW", {}}, {1, 2, "NE", {}}, {2, 1, "SE", {}}, {3, 2, "|", {}},  {4, 3, "", {}},
};

// Keeps the text unedited, since the build swaps letters inside morse_message itself.
const char* const morse_message_builtin =
    "A SMALL BODY OF DETERMINED SPIRITS FIRED BY AN UNQUENCHABLE FAITH IN THEIR MISSION CAN ALTER THE COURSE OF "
    "HISTORY .";
char morse_message[MORSE_MESSAGE_SIZE] =
    "A SMALL BODY OF DETERMINED SPIRITS FIRED BY AN UNQUENCHABLE FAITH IN THEIR MISSION CAN ALTER THE COURSE OF "
    "HISTORY .";
Picture morse_star_picture;
MorseLayout morse_layout;

namespace {
// A fresh rendering into `out`: the renderer allocates a new block each time, so the old one
// goes first.
void render(const char* text, uint8_t size, Picture& out) {
    free_picture(out);
    out = Picture{};
    freetype_render_text(reinterpret_cast<const uint8_t*>(text), 0, -1, MORSE_LABEL_FONT, size, 1.0f, 1.3f, out, 0, 0,
                         0);
}

// Advance of one character's Morse symbols and the gap after them.
int32_t character_width(char c) {
    const int32_t dot = dot_picture.width, dash = minus_picture.width;
    const char* pattern = morse_table_find(c);
    if (!pattern) {
        log_line("ERROR");
        return dash;
    }
    int32_t w = 0;
    // With a dot 10 wide and a dash 30 wide, the pattern "01" takes 10 + 30, plus a closing gap of
    // one dash, 70 in all.
    for (const char* p = pattern; *p; ++p) w += *p == '0' ? dot : *p == '1' ? dash : *p == '-' ? 7 * dot : 0;
    return w + dash;
}
}  // namespace

void morse_layout_build(MorseLayout& layout) {
    stage_settings_load();
    const int32_t length = int32_t(strnlen(morse_message, MORSE_MESSAGE_SIZE - 1));
    // Up to three characters left over at the end belong to no group. The 116 characters of the
    // starting text make 29 groups, within the route's 30 steps.
    const int32_t count = length / 4;
    if (count > GRID_ROUTE_STEPS) {
        log_printf("crypto: a Morse message of %d groups is refused, the route has %d", count, GRID_ROUTE_STEPS);
        layout.morse_group_count = 0;
        return;
    }
    layout.morse_group_count = count;
    crt_srand(stage_settings.morse_seed);
    for (int32_t i = 0; i < count; ++i) {
        // Exchanges the outer letters of the group, so "A SM" becomes "M SA". A second build over
        // the same message swaps them back.
        std::swap(morse_message[4 * i], morse_message[4 * i + 3]);
        render(grid_route[i].label, 20, grid_route[i].label_picture);
        layout.morse_group_order[i] = i;
    }
    // Without a group, the remainders below would divide by zero.
    if (count >= 1) {
        for (int k = 0; k < 40; ++k) {
            const int32_t a = crt_rand(), b = crt_rand();
            std::swap(layout.morse_group_order[a % count], layout.morse_group_order[b % count]);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = i == 0 ? 128 : 96;
        for (int32_t c = 0; c < 4; ++c) w += character_width(morse_message[4 * i + c]);
        layout.morse_group_width[i] = w + 64;
        const int32_t r = crt_rand();
        layout.morse_group_x[i] = screen_width > 0 ? r % screen_width : 0;
        // Spreads the groups down the screen in message order, not shuffled order. With height
        // 1080 and 29 groups, the first lies at 9 and the last at 1051.
        layout.morse_group_y[i] = (i * screen_height - 50) / count + 10;
    }
    render("*", 50, morse_star_picture);
}

void morse_layout_free() {
    // Resetting each picture after the free leaves no stale block for the free that starts the
    // next rendering.
    for (GridRouteStep& step : grid_route) free_picture(step.label_picture), step.label_picture = Picture{};
    free_picture(morse_star_picture);
    morse_star_picture = Picture{};
}
