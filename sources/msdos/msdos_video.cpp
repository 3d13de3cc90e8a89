// The emulated PC's text screen, its native teletype and the key hand-over into its keyboard
// buffer.
#include <mutex>

#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "sources/msdos/msdos.h"
#include "sources/msdos/msdos_machine.h"

// Turns character cells in the emulated memory into pixels and passes keys from one thread to
// another. The video hook takes its arguments from the register file and updates cells and cursor;
// msdos_draw_screen later reads the same cells, so text written straight to that memory shows as
// well. Keys take a separate path: msdos_key_input packs each into a word and the ring keeps it
// until msdos_key_take. Handing over a key never takes msdos_lock, so it need not wait for a
// render to end.
uint8_t msdos_cursor_col, msdos_cursor_row;

namespace {
// The keyboard buffer, a ring under its own lock: the shell fills it on the core thread while
// a render worker may be taking from it.
struct KeyBuffer {
    std::mutex lock;
    uint32_t keys[MSDOS_KEY_BUFFER] = {};
    // The oldest key sits at first; count tells a full ring from an empty one.
    uint32_t first = 0, count = 0, dropped = 0;
    bool full_logged = false;
} key_buffer;

constexpr uint8_t msdos_text_cols = 80, msdos_text_rows = 25;
constexpr uint32_t msdos_fg_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr uint8_t msdos_bg_palette[8][3] = {{0, 0, 0},     {0, 0, 170},   {0, 170, 0},   {0, 170, 170},
                                            {170, 0, 0},   {170, 0, 170}, {170, 85, 0},  {170, 170, 170}};
constexpr uint8_t cursor_colour[3] = {0xC0, 0xC0, 0xC0};

// Cell offsets stay inside the B800 segment whatever the cursor holds.
inline uint32_t cell(uint32_t row, uint32_t col) { return MSDOS_SCREEN + 2 * (row * msdos_text_cols + col); }
}  // namespace

// AH picks the service by its INT 10h number: 0 is only logged, 2 places the cursor from DL and
// DH, 0x0E prints AL. Other values do nothing.
void msdos_video_hook() {
    const uint8_t ah = msdos_reg8(1), al = msdos_reg8(0);
    uint8_t& col = msdos_cursor_col;
    uint8_t& row = msdos_cursor_row;
    if (ah == 0x00) {
        log_printf("mode: %x", al);
    } else if (ah == 0x02) {
        col = msdos_reg8(4), row = msdos_reg8(5);
    } else if (ah == 0x0E) {
        if (al == 13) col = 0;
        if (al == 10) ++row;
        if (al == 8) {
            if (col > 0) --col;
            msdos_mem[cell(row, col)] = 0x20;
        }
        if (al == 9) col = static_cast<uint8_t>(col + 4);
        if (al > 30) {
            msdos_mem[cell(row, col)] = al;
            // A character put in column 79 moves the cursor to column 0 of the next row. Only the
            // character byte was written, so the cell keeps its old attribute.
            col = static_cast<uint8_t>((col + 1) % msdos_text_cols);
            if (col == 0) ++row;
        }
        if (row == msdos_text_rows) {
            // Source and target overlap, hence memmove: 24 rows of 160 bytes move up by one, then
            // the last row becomes spaces with attribute 7.
            std::memmove(msdos_mem + cell(0, 0), msdos_mem + cell(1, 0), 2u * msdos_text_cols * (msdos_text_rows - 1));
            for (uint32_t x = 0; x < msdos_text_cols; ++x)
                msdos_mem[cell(24, x)] = 0x20, msdos_mem[cell(24, x) + 1] = 0x07;
            row = 24;
        }
    }
}

void msdos_draw_screen(uint32_t* frame) {
    const BitmapFont& font = bitmap_fonts[5];
    for (int r = 0; r < msdos_text_rows; ++r)
        for (int col = 0; col < msdos_text_cols; ++col) {
            const uint8_t ch = msdos_mem[cell(r, col)], attr = msdos_mem[cell(r, col) + 1];
            // Attribute 0x1F gives background 1, blue, and foreground 15, white. Bit 7 is masked
            // off and has no effect.
            gfx_box(frame, 16 * col, 28 * r, 16 * col + 16, 28 * r + 28, msdos_bg_palette[(attr >> 4) & 7]);
            if (ch >= font.first && ch <= font.last)
                font_glyph2x(frame, static_cast<uint16_t>(16 * col), static_cast<uint16_t>(28 * r), 5,
                             static_cast<uint8_t>(ch - font.first), msdos_fg_palette[attr & 15]);
        }
    gfx_box(frame, 16 * msdos_cursor_col + 2, 28 * msdos_cursor_row + 26, 16 * msdos_cursor_col + 14,
            28 * msdos_cursor_row + 28, cursor_colour);
}

uint8_t msdos_key_input(uint8_t character, uint8_t scan, uint8_t ctrl, uint8_t alt) {
    // Alt's keyboard flag bytes travel with the key: the machine's memory belongs to the
    // thread that runs it.
    if (!alt && ctrl) {
        // Both letter cases give the same control code: 0x63 - 0x60 and 0x43 - 0x40 are both 3.
        character = static_cast<uint8_t>(character >= 0x61 ? character - 0x60 : character - 0x40);
        scan = 0;
    }
    // Alt with scan code 0x10 and character 0 becomes 0x21000.
    msdos_key_push((alt ? 0x20000u : 0u) | uint32_t(scan) << 8 | character);
    return character;
}

bool msdos_key_push(uint32_t key) {
    KeyBuffer& b = key_buffer;
    std::lock_guard<std::mutex> hold(b.lock);
    if (b.count == MSDOS_KEY_BUFFER) {
        ++b.dropped;
        // Once each time the buffer fills: a program that stops reading keys would flood the log.
        if (!b.full_logged)
            log_printf("ms-dos: keyboard buffer full (%u keys), key dropped (%u dropped so far)", MSDOS_KEY_BUFFER,
                       b.dropped);
        b.full_logged = true;
        return false;
    }
    // With first at 14 and count at 3, the key goes to index 17 % 16 = 1.
    b.keys[(b.first + b.count++) % MSDOS_KEY_BUFFER] = key;
    return true;
}

bool msdos_key_take(uint32_t& key) {
    KeyBuffer& b = key_buffer;
    std::lock_guard<std::mutex> hold(b.lock);
    if (b.count == 0) return false;
    key = b.keys[b.first];
    b.first = (b.first + 1) % MSDOS_KEY_BUFFER, --b.count;
    // There is room again, so the next overflow is logged anew.
    b.full_logged = false;
    return true;
}

uint32_t msdos_keys_waiting() {
    std::lock_guard<std::mutex> hold(key_buffer.lock);
    return key_buffer.count;
}

uint32_t msdos_keys_dropped() {
    std::lock_guard<std::mutex> hold(key_buffer.lock);
    return key_buffer.dropped;
}

void msdos_key_clear() {
    std::lock_guard<std::mutex> hold(key_buffer.lock);
    key_buffer.first = key_buffer.count = key_buffer.dropped = 0;
    key_buffer.full_logged = false;
}

// The relaxed load makes the read atomic but orders no other memory, so the flag cannot announce
// that other data is ready.
bool msdos_capturing() { return msdos_capture.load(std::memory_order_relaxed) != 0; }
