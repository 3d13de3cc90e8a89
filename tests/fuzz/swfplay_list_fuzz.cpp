// Fuzzes the Flash movie source's list: the input is the movie list of a small pack, read
// into the movie table and turned into addresses, then each row's key pressed with the fake
// player loaded and the tick run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "data/flash_host.h"
#include "sources/video/swfplay.h"
#include "tests/data/flash_fake_player.h"
#include "tests/fuzz/fuzz_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screen_width = 32, screen_height = 24;
    working_dir = "/show";
    if (!fuzz_open_pack({{"swfplay\\list.txt", std::vector<uint8_t>(data, data + size), false}})) return 0;
    fake_flash_install();
    ModuleCall load;
    swfplay_source(MSG_LOAD, &load);
    ModuleCall defaults;
    swfplay_source(MSG_DEFAULTS, &defaults);
    SwfplayState state = swfplay_defaults;
    for (int32_t i = 0; i < swfplay_movie_count; ++i) {
        const SwfMovie& m = swfplay_movies[i];
        if (m.file.size() >= SWFPLAY_FILE_MAX || m.bank > 9) __builtin_trap();
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = static_cast<uint8_t>('0' + m.bank);
        ModuleCall call;
        call.slot = static_cast<uint8_t>(i & 3);
        call.state = &state;
        call.input = &e;
        swfplay_source(MSG_INPUT, &call);
        e.key = static_cast<uint8_t>(m.key);
        swfplay_source(MSG_INPUT, &call);
        call.tick_steps = 1;
        swfplay_source(MSG_TICK, &call);
    }
    flash_shutdown();
    flash_player_install(nullptr);
    return 0;
}
