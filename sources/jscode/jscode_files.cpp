// "jscode": the script texts from the pack, their files under the data folder, and the page's
// callbacks; see jscode.h.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/files.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"
#include "sources/page_builder.h"

// The whole buffer is zeroed first, so whatever is copied or printed into it ends in a zero byte
// and the unused tail holds nothing of an earlier text. A file that can't be loaded gives a
// one-line script comment naming the slot instead of an empty text.
void jscode_load_text(int n, char* out) {
    std::memset(out, 0, JSCODE_TEXT_BYTES);
    char name[32];
    std::snprintf(name, sizeof name, "js\\code%02d.js", n);
    char* file = nullptr;
    const int32_t size = load_file(name, &file, false);
    if (size < 0 || !file) {
        std::snprintf(out, JSCODE_TEXT_BYTES, "// empty slot %d", n);
        return;
    }
    // The file's bytes need not hold a zero, so the search is bounded by its size; a zero inside
    // the file ends the text there.
    const size_t length = strnlen(file, static_cast<size_t>(size));
    if (length >= JSCODE_TEXT_BYTES) log_printf("jscode: %s cut to %zu bytes", name, JSCODE_TEXT_BYTES - 1);
    // At most JSCODE_TEXT_BYTES - 1 bytes are copied, which leaves the last zero from the memset
    // as terminator.
    std::memcpy(out, file, length < JSCODE_TEXT_BYTES ? length : JSCODE_TEXT_BYTES - 1);
    free_file(file, size);
}

namespace {
// Per source slot: the grid's text as it stood after its last load.
char loaded_grid[JSCODE_SLOTS][JSCODE_EDITOR_TEXT_MAX];
}  // namespace

// Both callers' data, script_texts and loaded_grid, is touched here, so jscode_texts_lock must
// already be held. The snapshot is read back from the grid rather than copied from the script,
// because the grid cuts at 25 rows, splits long rows and trims blanks; only texts in that same
// form can be compared later.
void jscode_grid_load_locked(int c, int n) {
    if (c < 0 || c >= JSCODE_SLOTS || n < 0 || n >= JSCODE_SCRIPT_COUNT) return;
    jscode_editor_set_text(c, script_texts[n]);
    jscode_editor_get_text(c, loaded_grid[c], sizeof loaded_grid[c]);
}

void jscode_write_back_locked(int c, int n) {
    if (c < 0 || c >= JSCODE_SLOTS || n < 0 || n >= JSCODE_SCRIPT_COUNT) return;
    static_assert(JSCODE_TEXT_BYTES >= JSCODE_EDITOR_TEXT_MAX, "a grid's text fits a script text");
    char grid[JSCODE_EDITOR_TEXT_MAX];
    jscode_editor_get_text(c, grid, sizeof grid);
    // Without this test, merely saving a 40-line script would replace it by the 25 rows the grid
    // can hold.
    if (std::strcmp(grid, loaded_grid[c]) == 0) return;  // not edited: the text stays as it came
    std::memcpy(script_texts[n], grid, sizeof grid);
    std::memset(script_texts[n] + sizeof grid, 0, JSCODE_TEXT_BYTES - sizeof grid);
}

// A negative n saves every script, otherwise just script n. The caller must not hold
// jscode_texts_lock: it is taken again below and a std::mutex can't be locked twice by one thread.
// One script's failure is logged and noted, and the loop goes on with the next.
void jscode_scripts_save(int n) {
    const int first = n < 0 ? 0 : n, last = n < 0 ? JSCODE_SCRIPT_COUNT - 1 : n;
    if (first >= JSCODE_SCRIPT_COUNT) return;
    for (int i = first; i <= last; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "js\\code%02d.js", i);
        AtomicFile out;  // the earlier script stays until the new one is whole
        if (!data_save_open(out, name, true)) {
            log_printf("jscode: cannot create dat\\%s: %s", name, atomic_reason(out).c_str());
            note_save_failure();
            continue;
        }
        bool written;
        {
            // The lock covers one script's write only, not the opening or the commit, so other
            // users of the texts wait no longer than that.
            std::lock_guard<std::mutex> hold(jscode_texts_lock);
            written = atomic_write(out, script_texts[i], strnlen(script_texts[i], JSCODE_TEXT_BYTES));
        }
        if (written && atomic_commit(out)) continue;
        atomic_abort(out);
        log_printf("jscode: cannot write dat\\%s: %s", name, atomic_reason(out).c_str());
        note_save_failure();
    }
}

namespace {
// Falls back to slot 0, so the result can index the per-slot arrays without a further check.
int32_t gui_slot() {
    const int32_t slot = page_shown_slot();
    return slot >= 0 && slot < JSCODE_SLOTS ? slot : 0;
}
}  // namespace

void jscode_page_buttons(int32_t index) {
    JscodeState& s = jscode_block;
    const int c = gui_slot();
    const int n = s.slot < 0 ? 0 : s.slot > 25 ? 25 : s.slot;
    switch (index) {
        case 0:
        case 1: {
            {
                // The inner block ends the lock before jscode_scripts_save, which takes the same
                // mutex itself.
                std::lock_guard<std::mutex> hold(jscode_texts_lock);
                jscode_write_back_locked(c, n);
            }
            jscode_scripts_save(index == 0 ? n : -1);
            break;
        }
        case 2: {
            char text[JSCODE_TEXT_BYTES];
            // The file is read into a local buffer before the lock is taken, so disk access
            // doesn't hold up other users of the texts.
            jscode_load_text(n, text);
            std::lock_guard<std::mutex> hold(jscode_texts_lock);
            std::memcpy(script_texts[n], text, JSCODE_TEXT_BYTES);
            jscode_grid_load_locked(c, n);
            break;
        }
        case 3:
            s.mouse_x = screen_width / 2;
            s.mouse_y = screen_height / 2;
            break;
        default: break;
    }
}

// The returned pointer is to one static buffer that the next call overwrites. Up to 20 characters
// of the script's first line land at indexes 4 to 23, behind the fixed prefix, and the terminator
// at index 30 is never touched.
const char* jscode_script_label(int32_t, uint8_t*) {
    static char label[31];
    std::memcpy(label, "#0f#                          ", 31);
    const int n = jscode_block.slot < 0 ? 0 : jscode_block.slot > 25 ? 25 : jscode_block.slot;
    std::lock_guard<std::mutex> hold(jscode_texts_lock);
    const char* text = script_texts[n];
    for (int i = 0; i < 20 && text[i] && text[i] != '\n'; ++i) label[4 + i] = text[i];
    return label;
}

void jscode_fft_graph(int32_t) {
    const int c = gui_slot();
    GuiPictureDesc* widget = jscode_fft_widgets[source_page_panel == 1 ? 1 : 0];
    Picture& p = fft_pictures[c];
    if (widget) {
        widget->picture = &p;
        widget->countdown = gui_redraw_count;
    }
    if (!p.pixels || p.width != JSCODE_FFT_W || p.height != JSCODE_FFT_H) return;
    std::memset(p.pixels, 0, JSCODE_FFT_W * JSCODE_FFT_H);
    const float* smooth = fft_smooth[c];
    const JscodeState& s = jscode_block;
    for (int col = 0; col < JSCODE_FFT_W; ++col) {
        float sum = smooth[4 * col];
        sum += smooth[4 * col + 1];
        sum += smooth[4 * col + 2];
        sum += smooth[4 * col + 3];
        // Four neighbouring values are averaged per column and counted down from row 63: a sum of
        // 80 averages 20, giving level 43, so the bar runs from row 43 to the bottom.
        const float level = 63.0f - sum * 0.25f;
        // Range and NaN are settled before the cast, since converting an out-of-range float to int
        // is undefined. NaN gives 0, a bar of full height.
        int32_t v = level != level ? 0 : level < 0 ? 0 : level > 1000 ? 1000 : static_cast<int32_t>(level);
        if (v > 63) continue;
        const uint8_t shade = col >= s.fft_start && col <= s.fft_end ? 255 : 128;
        for (int row = v; row < JSCODE_FFT_H; ++row) p.pixels[row * JSCODE_FFT_W + col] = shade;
    }
}

// The two ends are set independently and not ordered; with the start right of the end,
// jscode_fft_graph shades no column brightly.
void jscode_fft_pick(GuiPictureDesc*) {
    if (!gui_mouse_in_rect(0, 0, JSCODE_FFT_W - 1, JSCODE_FFT_H - 1)) return;
    if (gui_mouse_left) jscode_block.fft_start = gui_mouse_x;
    if (gui_mouse_right) jscode_block.fft_end = gui_mouse_x;
}

int32_t jscode_replay_get() { return jscode_block.replay; }

// Switching on, even when already on, restarts from index 0 with the present time as origin;
// switching off leaves both as they are.
void jscode_replay_set(int32_t value) {
    jscode_block.replay = value ? 1 : 0;
    if (value) {
        jscode_block.replay_index = 0;
        jscode_block.replay_origin = time_now.load();
    }
}
