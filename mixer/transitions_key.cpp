// The keyed transitions: "colorkey" (B except where B has a picked colour), "lumacut" and
// "lumacutinv" (hard cuts by brightness or per colour byte), "lumakey" and "lumashade"
// (soft keys through the fader's key ramp block).
#include <cstring>

#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "gfx/pixel_ops.h"
#include "gfx/tables.h"
#include "mixer/transitions_local.h"

namespace {
inline bool text_is(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

// ---- "colorkey" ----

inline uint32_t colour_index(uint32_t p) {
    // Six bits per colour make an index of 0..262143, and the fourth byte is ignored. For 0xFF8040
    // the parts are 16, 32 << 6 and 63 << 12, together 260112. One mark therefore covers a cell of
    // 4 x 4 x 4 neighbouring colours.
    return ((p & 255) >> 2) | (((p >> 8) & 255) >> 2) << 6 | (((p >> 16) & 255) >> 2) << 12;
}
inline bool shows(uint32_t p) { return colorkey_set[colour_index(p)] == 0; }

// A pending pick marks the colour of B's pixel under it; a pick outside the frame marks none.
void take_pick(const uint32_t* b) {
    const int32_t x = colorkey_pick_x, y = colorkey_pick_y;
    if (x == -1 && y == -1) return;
    // Cleared before the range test, so a pick is used up once even when it is rejected; otherwise
    // the log line would repeat on every render.
    colorkey_pick_x = colorkey_pick_y = -1;
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) {
        log_printf("> faders < colour pick at %d,%d is outside the frame, nothing picked", x, y);
        return;
    }
    // Widening y first keeps the product in 64 bits.
    colorkey_set[colour_index(b[int64_t{y} * screen_width + x])] = 1;
}

// Input only stores the position, because B's pixels are at hand only in the render op. Further
// mouse events with the button down overwrite a pick that is still waiting, so the last one before
// a render counts.
void colorkey_input(const InputEvent* event) {
    switch (fader_ctrl_key(event)) {
    case 'C': std::memset(colorkey_set, 0, sizeof colorkey_set); break;
    case 'X': colorkey_pick_mode = 1, pointer_marker = 1; break;
    case 'Z': colorkey_pick_mode = 0, pointer_marker = 0; break;
    default: break;
    }
    if (event && colorkey_pick_mode == 1 && event->event_type == INPUT_MOUSE && event->button0) {
        colorkey_pick_x = event->pointer_x;
        colorkey_pick_y = event->pointer_y;
    }
}

// The fader value plays no part here: the marked colours alone decide where B shows. B is fetched
// apart because both pictures are needed whole.
void colorkey_render() {
    uint32_t* a = fader_fetch_a ? fader_fetch_a() : nullptr;
    const uint32_t* b = fader_fetch_b_apart();
    if (!a || !b) return;
    // Taken before the mask is built, so a newly picked colour drops out in this same frame, and
    // before the a == b exit, so the pick is consumed there too.
    take_pick(b);
    if (a == b) return;
    uint8_t* mask = fader_mask();
    const size_t n = frame_pixels();
    for (size_t i = 0; i < n; ++i) mask[i] = shows(b[i]);
    if (mixer_state.fader_outline) {
        const uint32_t k = fader_outline_pixel();
        outline_by_mask(a, mask, [k](uint32_t d, uint8_t bits) { return bits ? k : d; });
    }
    // This has to follow the outline, which also paints inside B's region. Copying B over it
    // leaves the outline only on A's pixels beside that region.
    for (size_t i = 0; i < n; ++i) a[i] = mask[i] ? b[i] : a[i];
}

// ---- "lumacut", "lumacutinv" ----

// Per colour byte: the outline over the inner range, then B's bytes that pass.
template <class Pass>
void cut_channels(uint32_t* a, const uint32_t* b, bool outline, Pass pass) {
    uint8_t* d = reinterpret_cast<uint8_t*>(a);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(b);
    const size_t n = frame_pixels();
    if (outline) {
        // Bit c of a mask byte: colour byte c passes.
        uint8_t* mask = fader_mask();
        // The mask is filled from B before A changes, and each test gives 0 or 1, so the shifts
        // keep the three answers apart.
        for (size_t i = 0; i < n; ++i)
            mask[i] = uint8_t(pass(s[4 * i]) | pass(s[4 * i + 1]) << 1 | pass(s[4 * i + 2]) << 2);
        const uint32_t k = fader_outline_pixel();
        outline_by_mask(a, mask, [k](uint32_t x, uint8_t bits) {
            // Widens each bit to its whole byte: bits = 5 gives 0xFF00FF, so blue and red come
            // from the outline colour while green and the fourth byte stay A's.
            const uint32_t m = (bits & 1 ? 0xFFu : 0u) | (bits & 2 ? 0xFF00u : 0u) | (bits & 4 ? 0xFF0000u : 0u);
            return (x & ~m) | (k & m);
        });
    }
    // Runs last so that B's passing bytes replace any outline drawn over them. Byte 3 of each
    // pixel keeps A's value.
    for (size_t i = 0; i < n * 4; i += 4)
        for (size_t c = 0; c < 3; ++c) d[i + c] = pass(s[i + c]) ? s[i + c] : d[i + c];
}

// One pass of a cut with its own fetches and shortcuts; `cut` works on A and B otherwise.
template <class Cut>
void cut_pass(int32_t v, Cut cut) {
    if (v <= 0) {
        if (fader_fetch_a) fader_fetch_a();
        return;
    }
    if (v >= 255) {
        if (fader_fetch_b) fader_fetch_b();
        return;
    }
    uint32_t* a = fader_fetch_a ? fader_fetch_a() : nullptr;
    const uint32_t* b = fader_fetch_b ? fader_fetch_b() : nullptr;
    if (a && b && a != b) cut(a, b, mixer_state.fader_outline != 0);
}

// The brightness and channel tests are not exclusive. With fader_mix 0 and the text "rgb" both
// passes run, brightness first, and each fetches its frames anew. When neither test holds, nothing
// is fetched.
int32_t cut_kernel(int32_t op, FaderState* state, bool inverse) {
    if (op == FADER_OP_SELECT) fader_set_param(state, "luma");
    if (op == FADER_OP_INPUT) {
        const uint8_t key = fader_ctrl_key(state->input);
        if (key == 'Z') fader_set_param(state, "luma");
        if (key == 'X') fader_set_param(state, "rgb");
    }
    if (op != FADER_OP_RENDER) return 0;
    const int32_t v = state->value, m = mixer_state.fader_mix;
    const char* text = state->param;
    const bool by_brightness =
        m == 0 || text[0] == 0 || text_is(text, "luma") || (!inverse && text_is(text, "lumacut"));
    const bool by_channel = m == 1 || text_is(text, "rgb");
    if (by_brightness) {
        cut_pass(v, [v, inverse](uint32_t* a, const uint32_t* b, bool outline) {
            // Dark keeps s < 765 - 3t, so t = 255 - v gives the threshold 3v.
            if (inverse) {
                // For v = 100, t is 155 and the limit is 765 - 465 = 300. The outline goes first
                // here as well, so the key pass can cover its inner part.
                if (outline) frame_outline_dark(a, b, 255 - v, fader_outline_pixel());
                frame_key_dark(a, b, 255 - v);
            } else {
                if (outline) frame_outline_bright(a, b, v, fader_outline_pixel());
                frame_key_bright(a, b, v);
            }
        });
    }
    if (by_channel) {
        cut_pass(v, [v, inverse](uint32_t* a, const uint32_t* b, bool outline) {
            // Both directions let v byte values through: at v = 100 the inverse cut passes 0..99
            // and the plain one 156..255.
            if (inverse)
                cut_channels(a, b, outline, [v](int x) { return x < v; });
            else
                cut_channels(a, b, outline, [c = 255 - v](int x) { return x > c; });
        });
    }
    return 0;
}

// ---- "lumakey", "lumashade" ----

constexpr int32_t KEY_LEVELS[9] = {0, 16, 32, 48, 64, 80, 96, 112, 127};
// Keys pair with KEY_LEVELS by position, so the two must keep the same order and length: 'G' is at
// index 4 and sets level 64.
constexpr char KEY_LEVEL_KEYS[] = "ASDFGHJKL";
static_assert(sizeof KEY_LEVEL_KEYS - 1 == sizeof KEY_LEVELS / sizeof KEY_LEVELS[0]);

void key_input(FaderState* state) {
    const uint8_t key = fader_ctrl_key(state->input);
    // This return is needed for the lookup below: strchr given 0 finds the string's terminator,
    // whose index 9 lies past the end of KEY_LEVELS.
    if (!key) return;
    // The level lives in mixer_state, not in the fader's parameter, so a change here reaches every
    // fader that uses these keys and is not recorded as a parameter change.
    if (const char* at = std::strchr(KEY_LEVEL_KEYS, key)) mixer_state.fader_key_level = KEY_LEVELS[at - KEY_LEVEL_KEYS];
    if (key == 'X') fader_set_param(state, "rgb");
    if (key == 'Z') fader_set_param(state, "luma");
}

// The fader's own ramp block, rebuilt with its key level; null for a scratch index the
// faders do not use.
const KeyRampBlock* fader_ramp(const FaderState* state) {
    // Scratch index 1 uses block 5 and index 2 block 6. fader_lumashade computes the same number
    // itself, so the offset must change in both places.
    const int32_t block = state->fader + 4;
    if (block >= KEY_RAMP_BLOCKS) return nullptr;
    fader_build_key_ramp(block, mixer_state.fader_key_level);
    return &key_ramps[block];
}

// A keyed pass: A alone at 0, B alone at 255, else the ramp rebuilt and pass(ramp, A, B).
template <class Pass>
void key_pass(const FaderState* state, Pass pass) {
    // The ramp is built only for values strictly between the ends, so a pass receives v in 1..254.
    const int32_t v = state->value;
    if (v <= 0) {
        if (fader_fetch_a) fader_fetch_a();
        return;
    }
    if (v >= 255) {
        if (fader_fetch_b) fader_fetch_b();
        return;
    }
    const KeyRampBlock* ramp = fader_ramp(state);
    uint32_t* a = fader_fetch_a ? fader_fetch_a() : nullptr;
    const uint32_t* b = fader_fetch_b ? fader_fetch_b() : nullptr;
    if (ramp && a && b && a != b && blend_table) pass(*ramp, a, b, v);
}

// Each colour byte by the channel row k at 2v + (B's byte): `mix(k row offset, a, b)`.
template <class Mix>
void key_channels(const KeyRampBlock& ramp, uint32_t* a, const uint32_t* b, int32_t v, Mix mix) {
    uint8_t* d = reinterpret_cast<uint8_t*>(a);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(b);
    // With v at most 254 and a byte at most 255, the highest entry read is 508 + 255 = 763, so
    // channel_rows must reach that far.
    const uint32_t* rows = ramp.channel_rows + 2 * v;
    const size_t n = frame_pixels() * 4;
    for (size_t i = 0; i < n; i += 4)
        for (size_t c = 0; c < 3; ++c) d[i + c] = mix(rows[s[i + c]], d[i + c], s[i + c]);
}
}  // namespace

int32_t fader_colorkey(int32_t op, FaderState* state) {
    switch (op) {
    case FADER_OP_SELECT: state->param[0] = 0; break;
    // Leaving ends pick mode but keeps the marked colours, so they still apply when the transition
    // is selected again.
    case FADER_OP_LEAVE: colorkey_pick_mode = 0, pointer_marker = 0; break;
    case FADER_OP_INPUT: colorkey_input(state->input); break;
    case FADER_OP_RENDER: colorkey_render(); break;
    default: break;
    }
    return 0;
}

int32_t fader_lumacut(int32_t op, FaderState* state) { return cut_kernel(op, state, false); }
int32_t fader_lumacutinv(int32_t op, FaderState* state) { return cut_kernel(op, state, true); }

// Unlike fader_lumashade, this kernel ignores fader_mix and runs at most one pass. A parameter
// other than empty, "luma" or "rgb" fetches and draws nothing.
int32_t fader_lumakey(int32_t op, FaderState* state) {
    if (op == FADER_OP_SELECT) fader_set_param(state, "luma");
    if (op == FADER_OP_INPUT) key_input(state);
    if (op != FADER_OP_RENDER) return 0;
    const char* text = state->param;
    if (text[0] == 0 || text_is(text, "luma")) {
        key_pass(state, [](const KeyRampBlock& ramp, uint32_t* a, const uint32_t* b, int32_t v) {
            gfx_frame_blend_lumakey(ramp.weights, a, b, v, -1);
        });
    } else if (text_is(text, "rgb")) {
        key_pass(state, [](const KeyRampBlock& ramp, uint32_t* a, const uint32_t* b, int32_t v) {
            const uint8_t* table = blend_table;
            key_channels(ramp, a, b, v, [table](uint32_t row, uint8_t x, uint8_t y) {
                // The offset is k * 256, so the two lookups use rows that add up to 127. For k =
                // 32 it is 8192, and A is read from 32512 - 8192 = 24320, which is row 95.
                return static_cast<uint8_t>(table[127 * 256 - row + x] + table[row + y]);
            });
        });
    }
    return 0;
}

int32_t fader_lumashade(int32_t op, FaderState* state) {
    if (op == FADER_OP_SELECT) fader_set_param(state, "luma");
    if (op == FADER_OP_INPUT) key_input(state);
    if (op != FADER_OP_RENDER) return 0;
    const char* text = state->param;
    const int32_t m = mixer_state.fader_mix;
    const int32_t block = state->fader + 4;
    if (m == 0 || text[0] == 0 || text_is(text, "luma")) {
        key_pass(state, [block](const KeyRampBlock&, uint32_t* a, const uint32_t* b, int32_t v) {
            // Takes the block number rather than the ramp. key_pass has just rebuilt that block
            // and does not get here when the number is out of range.
            frame_lumashade(block, a, b, v);
        });
    }
    // A separate test, not an else: with fader_mix 1 and "luma" this pass follows the brightness
    // pass and fetches both frames again.
    if (m == 1 || text_is(text, "rgb")) {
        key_pass(state, [](const KeyRampBlock& ramp, uint32_t* a, const uint32_t* b, int32_t v) {
            const uint8_t* table = blend_table;
            key_channels(ramp, a, b, v,
                         [table](uint32_t row, uint8_t x, uint8_t) { return table[127 * 256 - row + x]; });
        });
    }
    return 0;
}
