// The colour stage's fixed tables: the hue wheel and the brightening and darkening curves.
#include <array>

#include "mixer/mixer_local.h"

namespace {
// The one channel that moves in each run of the wheel.
constexpr uint8_t hue_moving[256] = {
    0, 4, 8, 11, 16, 21, 26, 32, 38, 44, 51, 57, 64, 71, 78, 85,
    93, 101, 109, 116, 124, 132, 139, 147, 155, 163, 170, 177, 185, 192, 199, 205,
    211, 218, 224, 229, 234, 240, 244, 248, 252, 255, 251, 249, 244, 240, 235, 230,
    226, 220, 214, 209, 202, 195, 189, 183, 176, 168, 161, 155, 148, 140, 132, 126,
    118, 111, 104, 96, 89, 82, 75, 68, 62, 55, 49, 44, 38, 32, 27, 21,
    17, 13, 8, 5, 1, 1, 4, 8, 12, 16, 21, 25, 30, 35, 40, 46,
    52, 58, 64, 71, 77, 83, 90, 96, 104, 110, 117, 124, 130, 138, 145, 152,
    158, 165, 171, 178, 184, 191, 198, 203, 209, 215, 219, 225, 230, 235, 239, 243,
    247, 250, 254, 253, 251, 246, 241, 237, 232, 227, 220, 214, 208, 202, 195, 188,
    181, 173, 166, 158, 150, 143, 136, 128, 120, 112, 104, 97, 89, 81, 75, 67,
    60, 54, 47, 40, 35, 29, 24, 18, 14, 9, 6, 1, 2, 5, 8, 12,
    16, 21, 25, 29, 35, 40, 46, 52, 57, 63, 70, 76, 83, 89, 96, 103,
    110, 116, 123, 131, 137, 145, 151, 158, 164, 172, 178, 184, 191, 196, 202, 209,
    215, 220, 225, 229, 234, 238, 242, 246, 250, 253, 254, 250, 245, 241, 236, 230,
    224, 218, 211, 204, 197, 191, 183, 175, 167, 159, 150, 143, 134, 126, 117, 109,
    101, 93, 85, 77, 70, 62, 55, 48, 40, 35, 29, 23, 17, 12, 8, 4,
};

// Runs of the wheel: red to yellow, yellow to green, green to cyan, cyan to blue, blue to
// magenta, magenta back towards red. The moving channel takes hue_moving, the others fixed.
constexpr std::array<std::array<uint8_t, 3>, 256> build_hue() {
    std::array<std::array<uint8_t, 3>, 256> out{};
    for (int i = 0; i < 256; ++i) {
        const uint8_t m = hue_moving[i];
        if (i <= 41) out[i] = {255, m, 0};
        else if (i <= 84) out[i] = {m, 255, 0};
        else if (i <= 130) out[i] = {0, 255, m};
        else if (i <= 171) out[i] = {0, m, 255};
        else if (i <= 217) out[i] = {m, 0, 255};
        else out[i] = {255, 0, m};
    }
    return out;
}
constexpr auto hue_rows = build_hue();
static_assert(hue_rows[0][0] == 255 && hue_rows[0][1] == 0 && hue_rows[0][2] == 0);
static_assert(hue_rows[41][1] == 255 && hue_rows[85][2] == 1 && hue_rows[255][2] == 4);
}  // namespace

const uint8_t palette_hue[256][3] = {
#define ROW(i) {hue_rows[i][0], hue_rows[i][1], hue_rows[i][2]}
#define ROW4(i) ROW(i), ROW(i + 1), ROW(i + 2), ROW(i + 3)
#define ROW16(i) ROW4(i), ROW4(i + 4), ROW4(i + 8), ROW4(i + 12)
    ROW16(0),   ROW16(16),  ROW16(32),  ROW16(48),  ROW16(64),  ROW16(80),  ROW16(96),  ROW16(112),
    ROW16(128), ROW16(144), ROW16(160), ROW16(176), ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW16
#undef ROW4
#undef ROW
};

const uint8_t (&hue_ramp)[256][3] = palette_hue;

uint8_t colour_tables[768];
uint8_t grey_table[768];
uint8_t sat_table[512];
