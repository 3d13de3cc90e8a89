// The mixer over mock modules.
#include "tests/mixer/mixer_fixture.h"

#include <string>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/slots.h"
#include "gfx/gfxlib_init.h"
#include "tests/core/module_fixture.h"

namespace {
// Brings the engine and mixer up over mock sources and gives tests a frame's preparation and pixel
// checks. A test resets first, then starts, then for each frame prepares the flags and calls the
// mixer's render itself. ROWS ties each slot to the registry row where its mock is installed, so
// installing and assigning must use the same entry.
constexpr int ROWS[4] = {14, 20, 23, 30};  // registry rows the mocks stand in
}

void mixer_test_reset(int width, int height) {
    engine_test_reset(width, height);
    mixer_reset_for_test();
    mixer_install_hooks();
    gfx_bilinear_weights_build();  // the monoscope's scaler reads them
}

bool mixer_test_start(const uint32_t colours[4]) {
    for (int row : ROWS) mock_install(row);
    mock_install_posteffects();
    // The mocks and source lines must be in place before sources_load reads them.
    for (const char* line : {"source_shifter", "source_picliner", "source_picwave", "source_mtadist"}) ini_add_line(line);
    if (!engine_init() || !sources_load() || !posteffects_init()) return false;
    engine_options.render_thread_count = 0;
    for (int slot = 0; slot < 4; ++slot) {
        if (!colours[slot]) continue;
        slot_assign(slot, ROWS[slot]);
        mock_set_value(slot, static_cast<int>(colours[slot]));
    }
    // Drops the events of the start-up, so a test sees only its own.
    mock_clear_events();
    return true;
}

void mixer_test_begin_frame(bool render_threads) {
    for (auto& done : mixer_frame.slot_done_flags) done.store(0);
    engine_options.render_thread_count = render_threads ? 4 : 0;
    // Without render threads the flags stay 0 and the composition renders the slots itself.
    if (!render_threads) return;
    slot_render(0, &frame_current);
    // Set only after the render, so a raised flag means a finished buffer.
    mixer_frame.slot_done_flags[0].store(1);
    for (int slot = 1; slot < 4; ++slot) {
        slot_render(slot, &channel_buffers[slot]);
        mixer_frame.slot_done_flags[slot].store(1);
    }
}

int32_t mixer_test_renders(int slot) {
    const MockState* s = reinterpret_cast<const MockState*>(source_slots[slot].state);
    return s ? s->renders : 0;
}

bool frame_colour_is(const uint32_t* frame, uint32_t colour) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    for (size_t i = 0; i < n; ++i)
        if ((frame[i] & 0xFFFFFFu) != (colour & 0xFFFFFFu)) return false;
    return true;
}

uint32_t cross_pixel(uint32_t a, uint32_t b, int32_t v) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t x = (a >> shift) & 255, y = (b >> shift) & 255;
        // The shift rounds down: from 1 to 0 at v 128, -128 >> 8 is -1 and gives 0.
        const int32_t r = x + ((y - x) * v >> 8);
        out |= static_cast<uint32_t>(r & 255) << shift;
    }
    return out;
}
