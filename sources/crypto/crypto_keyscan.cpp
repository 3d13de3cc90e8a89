// The key scan page: bands of the coin picture slide sideways while the scan line passes
// them, black bars push in from the right, two logos fade with the scan position, a message
// is revealed character by character and two addresses flash up. Rows are laid out from the
// screen height (as designed at 1080 rows), so the addresses stay on smaller screens.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "data/files.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_seq.h"

// Turns the scan_ lines of the settings file into five checked texts and paints the page for one
// scan position. key_scan_settings links the two: loading fills it, drawing only reads it. Nothing
// else is kept between draws, so the movement comes from the scan argument alone. With empty texts
// the bands and bars are simply absent. Paint order matters, because later layers cover earlier
// ones.
KeyScanSettings key_scan_settings{};

namespace {
const uint8_t PINK[3] = {253, 82, 191}, BLACK[3] = {0, 0, 0};

bool base58_text(std::string_view t) {
    for (char c : t)
        if (!std::memchr(base58_chars, c, 58)) return false;
    return true;
}
// Both letter cases pass, but the drawing uses the character code and tells them apart: at full
// bump 'a' (97) pushes its bar in by 194 pixels, 'A' (65) by 130.
bool hex_text(std::string_view t) {
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}
bool printable_text(std::string_view t) {
    for (char c : t)
        if (c < 32 || c > 126) return false;
    return true;
}

// The bump of a band whose top row is c: 1 on the row, 0 from 64 rows away.
float bump(int32_t scan, int32_t c) {
    const float d = std::fabs(float(scan) - float(c));
    if (d > 64.0f) return 0.0f;
    // The factor is pi / 128, so the angle falls from a quarter turn on the row to 0 at 64 rows;
    // 32 rows away gives sin(pi / 4), about 0.71.
    return std::sin(float((64.0 - double(d)) * 0.0245436926015625));
}

// A row of the 1080-row design on this screen.
int32_t design_row(int32_t row) {
    return int32_t(int64_t(row) * screen_height / 1080);
}
}  // namespace

void key_scan_settings_parse(std::string_view text, KeyScanSettings& out) {
    out = KeyScanSettings{};
    crypto_text_lines(text, [&out](std::string_view line, int32_t number_of_line) {
        if (line.substr(0, 5) != "scan_") return;
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            log_printf("crypto\\settings.txt line %d: a key scan setting without a value", number_of_line);
            return;
        }
        const std::string_view key = line.substr(0, comma);
        std::string_view value = line.substr(comma + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        char* field = nullptr;
        size_t room = 0;
        bool ok = printable_text(value);
        if (key == "scan_key_base58")
            field = out.scan_key_base58, room = sizeof out.scan_key_base58, ok = ok && base58_text(value);
        else if (key == "scan_key_hex")
            field = out.scan_key_hex, room = sizeof out.scan_key_hex, ok = ok && hex_text(value);
        else if (key == "scan_message")
            field = out.scan_message, room = sizeof out.scan_message;
        else if (key == "scan_address")
            field = out.scan_address, room = sizeof out.scan_address, ok = ok && base58_text(value);
        else if (key == "scan_contract")
            field = out.scan_contract, room = sizeof out.scan_contract;
        // A value exactly as long as its field is refused too, since the closing NUL needs a byte.
        // Nothing has been written yet, so a refused line leaves the field as it was.
        if (!field || !ok || value.size() >= room) {
            log_printf("crypto\\settings.txt line %d: key scan setting does not read, left empty", number_of_line);
            return;
        }
        std::memcpy(field, value.data(), value.size());
        field[value.size()] = 0;
    });
}

void key_scan_settings_load() {
    crypto_pack_text("crypto\\settings.txt", "key scan: no crypto\\settings.txt, every text empty",
                     [](std::string_view text) { key_scan_settings_parse(text, key_scan_settings); });
}

void key_scan_draw(uint32_t* frame, int32_t scan) {
    const int32_t W = screen_width, H = screen_height, P = pinkcoin_picture.width;
    const KeyScanSettings& k = key_scan_settings;

    const int32_t n = int32_t(std::strlen(k.scan_key_base58));
    for (int32_t j = 0; j < n; ++j) {
        // Tops are rounded down, so two of them can lie one row further apart than H / n; the
        // extra row of height closes that gap. With H 1080 and n 50 the tops are 0, 21, 43 and h
        // is 22.
        const int32_t c = int32_t(int64_t(j) * H / n), h = H / n + 1;
        // The unshifted band goes first, so the columns that the shifted copy uncovers on the left
        // still show the picture.
        gfx_blit(frame, 0, c, -1, h, pinkcoin_picture, 0, c);
        const int32_t dx = int32_t(float(int32_t(uint8_t(k.scan_key_base58[j])) - 48) * 2.0f * bump(scan, c));
        gfx_blit(frame, dx, c, -1, h, pinkcoin_picture, 0, c);
    }

    int32_t shifts[64] = {};
    const int32_t m = int32_t(std::strlen(k.scan_key_hex));
    for (int32_t j = 0; j < m; ++j) {
        const int32_t c = int32_t(int64_t(j) * H / m), h = H / m + 1;
        const float e = float(uint8_t(k.scan_key_hex[j])) * 2.0f * bump(scan, c);
        if (j < 64) shifts[j] = int32_t(e);
        gfx_blit(frame, int32_t(float(P) - e), c, 256, h, black_picture, 0, 0);
    }

    // 128 with the scan at mid-screen, 0 from 64 rows away. Without the lower bound the cast to
    // uint8_t would wrap.
    const int64_t shine = std::max<int64_t>(0, 128 - 2 * std::abs(int64_t(scan) - H / 2));
    gfx_blit_alpha(frame, 0, 0, -1, -1, pinklogo_shine_picture, 0, 0, 1, 0, uint8_t(shine));
    gfx_blit_alpha(frame, 28, 24, -1, -1, pinklogo_picture, 0, 0, 1, 0, 255);
    // Hides what the shifted bands and the bars left to the right of the picture, so it has to
    // follow them. The metal logo is drawn later and may lie on top.
    gfx_box(frame, P, 0, W - 1, H - 1, BLACK);

    // Both curves join without a jump: the rise starts from 0 at H - 128 and reaches 384 at H, and
    // the opacity falls from 128 at H - 32 to 0 at H.
    const int64_t rise = scan > H - 128 ? 3 * (int64_t(scan) - H) + 384 : 0;
    const int64_t level = scan <= H - 32 ? 128 : std::max<int64_t>(0, 4 * (int64_t(H) - scan));
    for (int32_t t = 0; t < 8; ++t) {
        // Strip t hangs from the bar of hex character m - 18 + t, which is 46 to 53 for a key of
        // 64. An index outside the table gives no shift.
        const int32_t index = m - 18 + t;
        const int32_t y = int32_t(std::clamp<int64_t>((index >= 0 && index < 64 ? shifts[index] : 0) + 24 - rise, INT32_MIN / 2, INT32_MAX / 2));
        gfx_blit_alpha(frame, H / 4 + 580 - scan / 4 + 32 * t, y, 32, -1, metallogo_picture, 32 * t, 0, 1, 0,
                       uint8_t(std::min<int64_t>(level, 255)));
    }

    char line[sizeof k.scan_message];
    const size_t length = std::strlen(k.scan_message);
    for (size_t i = 0; i < length; ++i)
        line[i] = std::abs(int64_t(scan) - 16 * int64_t(i)) < 16 ? k.scan_message[i] : ' ';
    line[length] = 0;
    gfx_text_picfont(frame, terminal_font_picture, 300, 40, line, PINK);
    const int32_t address_row = design_row(1040);
    if (std::abs(int64_t(scan) - design_row(800)) < 8)
        gfx_text_picfont(frame, terminal_font_picture, 300, address_row, k.scan_address, PINK);
    if (std::abs(int64_t(scan) - design_row(900)) < 8)
        gfx_text_picfont(frame, terminal_font_picture, 300, address_row, k.scan_contract, BLACK);
}
