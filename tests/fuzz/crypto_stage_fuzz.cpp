// Fuzzes the crypto stage's settings, Morse texts and stage state: the first byte picks the
// use. 0: the input is read as "crypto\stage.txt" and a setup's enemies and a route layout
// use what it gave; 1: the input becomes the Morse message of a route layout (up to the
// buffer's room); 2: the input's bytes become a stage state that is stepped and drawn, so
// positions, steps, route rows and times of any value must stay inside their tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/crypto/crypto_shooter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t W = 96, H = 64;
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    ++data, --size;
    if (mode == 0) {
        stage_settings_parse(std::string_view(reinterpret_cast<const char*>(data), size), stage_settings);
        StageState s{};
        for (int i = 0; i < STAGE_ENEMIES; ++i) s.stage_enemies[i].fire_pattern = stage_settings.stage_fire_patterns[i];
        s.scene_start = stage_settings.scene_start;
        time_now = 1000;
        for (StageEnemy& e : s.stage_enemies) e.appeared = 1;
        for (int f = 0; f < 4; ++f) shooter_scene_step(s, 500);
    } else if (mode == 1) {
        const size_t n = size < MORSE_MESSAGE_SIZE - 1 ? size : MORSE_MESSAGE_SIZE - 1;
        std::memcpy(morse_message, data, n);
        morse_message[n] = 0;
        morse_layout_build();
        if (morse_layout.morse_group_count < 0 || morse_layout.morse_group_count > GRID_ROUTE_STEPS) __builtin_trap();
    } else {
        StageState s;
        std::memset(&s, 0, sizeof s);
        std::memcpy(&s, data, size < sizeof s ? size : sizeof s);
        int32_t t = 0;
        if (size >= sizeof s + 4) std::memcpy(&t, data + sizeof s, 4);
        time_now = t;
        shooter_scene_step(s, int32_t(t & 1023));
        shooter_scene_draw(frame.data(), s);
    }
    return 0;
}
