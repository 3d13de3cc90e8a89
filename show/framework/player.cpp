// The show player: clock, cursor, the scene's start and one frame step.
#include <chrono>
#include <cstdio>

#include "core/input.h"
#include "platform/gl_context.h"
#include "show/scene/scene.h"
#include "show/show.h"

namespace {
uint64_t show_timer_last_count = 0;  // clock ticks (ns) at the previous reading
double show_timer_total = 0;         // seconds of all readings so far
double show_step_time = 0;           // reading at the end of the previous step's timing

uint64_t clock_count() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
}  // namespace

ShowPlayer show_player = [] {
    ShowPlayer player;
    show_player_reset(player);
    return player;
}();

double show_timer_seconds() {
    const uint64_t count = clock_count();
    const int64_t difference = static_cast<int64_t>(count - show_timer_last_count);
    const double result = show_timer_total + static_cast<double>(difference) / 1e9;
    show_timer_last_count = count;
    show_timer_total = result;
    return result;
}

ShowPlayer& show_player_reset(ShowPlayer& player) {
    for (int i = 0; i < 256; ++i) player.keys[i] = player.keys2[i] = 0;
    player.frame_count = 0;
    show_step_time = show_timer_seconds();
    return player;
}

void show_player_set_size(ShowPlayer& player, int32_t width, int32_t height) {
    player.width = width;
    player.height = height;
}

bool show_player_start(ShowPlayer& player) {
    // The platform loaded the GL entry points with the context; the displays' renderers may
    // have made a context of their own current on this thread since.
    gl_make_current();
    player.elapsed = 0;
    if (player.scene) {
        player.scene->init(player);
        return true;
    }
    std::fputs("PROTOTYPE NOT SET!!\n", stdout);
    std::fflush(stdout);
    return false;
}

void show_player_frame(ShowPlayer& player, int32_t part, float show_time, float engine_time, float value1,
                       float value2, float value3, float value4) {
    if (player.frame_count == 0) player.window = gl_published_window();
    int x = 0, y = 0;
    // The window of the first step stays the one the cursor is measured in.
    if (gl_window_cursor_in(player.window, x, y)) {
        player.cursor_x = static_cast<float>(x);
        player.cursor_y = static_cast<float>(y);
    }
    player.mouse_x = player.cursor_x * 7.0f / 400.0f;
    player.mouse_y = 7.0f * (player.cursor_y - 300.0f) / 300.0f;
    if (player.keys[27]) {
        // Escape ends the run in the engine's own shutdown order, not mid-frame.
        app_state = 2;
        return;
    }
    player.frame_count += 1;
    const double d = show_timer_seconds() - show_step_time;
    show_step_time = show_timer_seconds();
    player.elapsed = static_cast<float>(static_cast<double>(player.elapsed) + d);
    if (!player.scene) return;
    gl_make_current();
    player.scene->render_at(part, show_time, engine_time, value1, value2, value3, value4);
    gl_swap_buffers();
}
