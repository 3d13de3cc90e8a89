// Fuzzes the script source's code editor with key sequences: typed characters, Enter,
// Backspace, Esc, Ctrl commands, right clicks, the keyboard hook, text loads, and write-backs
// into a 2048-byte script text. A write-back must be at most 2025 bytes and 25 lines, never
// touch the text beyond it, and load back to the same text; the hidden rows stay empty; a
// draw at any cursor stays inside the frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "sources/jscode/jscode_editor.h"

namespace {
constexpr int32_t W = 160, H = 96;
constexpr size_t SCRIPT_BYTES = 2048;
constexpr uint8_t GUARD = 0xA5;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void write_back(int slot) {
    static uint8_t script[SCRIPT_BYTES];
    std::memset(script, GUARD, sizeof script);
    char* text = reinterpret_cast<char*>(script);
    const size_t n = jscode_editor_get_text(slot, text, JSCODE_EDITOR_TEXT_MAX);
    check(n <= size_t(JSCODE_EDITOR_TEXT_MAX - 1) && text[n] == 0 && std::strlen(text) == n);
    for (size_t i = JSCODE_EDITOR_TEXT_MAX; i < SCRIPT_BYTES; ++i) check(script[i] == GUARD);
    size_t lines = 0;
    for (size_t i = 0; i < n; ++i) lines += text[i] == '\n';
    check(lines == JSCODE_EDITOR_ROWS && n > 0 && text[n - 1] == '\n');
    // The text the grid writes loads back to the same grid text.
    const JscodeEditor before = jscode_editors[slot];
    jscode_editor_set_text(slot, text);
    char again[JSCODE_EDITOR_TEXT_MAX];
    check(jscode_editor_get_text(slot, again, sizeof again) == n && std::memcmp(again, text, n + 1) == 0);
    check(jscode_editors[slot].cursor_col == before.cursor_col && jscode_editors[slot].cursor_row == before.cursor_row);
}

void hidden_rows_empty(int slot) {
    const JscodeEditor& e = jscode_editors[slot];
    for (int c = 0; c < JSCODE_EDITOR_COLS; ++c)
        for (int r = JSCODE_EDITOR_ROWS; r < JSCODE_EDITOR_STORED_ROWS; ++r)
            check(e.cells[c * JSCODE_EDITOR_STORED_ROWS + r] == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * H);
    std::memset(jscode_editors, 0, sizeof jscode_editors);
    if (size < 1) return 0;
    const int slot = data[0] & 3;
    selected_row = slot;
    size_t i = 1;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    static const char commands[] = "ADWSIYCRQ";
    while (i < size) {
        const uint8_t b = next();
        switch (b & 15) {
            case 8: jscode_editor_key(slot, 13); break;
            case 9: jscode_editor_key(slot, 8); break;
            case 10: jscode_editor_key(slot, 27); break;
            case 11: jscode_editor_ctrl_key(slot, uint8_t(commands[next() % (sizeof commands - 1)])); break;
            case 12: {
                const int32_t x = next() * 8, y = next() * 4;
                jscode_editor_place(slot, x, y);
                break;
            }
            case 13: write_back(slot); break;
            case 14: {
                const size_t n = next() * 9u;
                const size_t take = n < size - i ? n : size - i;
                jscode_editor_set_text(slot, std::string_view(reinterpret_cast<const char*>(data + i), take));
                i += take;
                break;
            }
            case 15: {
                const uint8_t character = next(), scan = next();
                selected_row = (b >> 4) & 1 ? slot : (b >> 5);
                jscode_editor_text_hook(character, scan, slot);
                selected_row = slot;
                break;
            }
            default: jscode_editor_key(slot, 32 + next() % 96); break;
        }
        hidden_rows_empty(slot);
    }
    write_back(slot);
    time_now = 0;  // cursor shown
    const int32_t ox = int32_t(int8_t(data[0])) * 4, oy = int32_t(int8_t(size > 1 ? data[1] : 0)) * 2;
    jscode_editor_draw(slot, frame.data(), ox, oy, 0xFFFFFF, (data[0] & 4) != 0);
    return 0;
}
