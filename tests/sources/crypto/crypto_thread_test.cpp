// The crypto source in three slots rendering on three threads at once, frame after frame,
// while the core thread steps the walk of its own block: each render seeds and draws only its
// own thread's generator, so every slot's frames equal the ones it draws alone.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "platform/crt_rand.h"
#include "tests/sources/crypto/crypto_fixture.h"

namespace {
std::vector<uint32_t> render_alone(CryptoState& s, int32_t w, int32_t h) {
    std::vector<uint32_t> f(size_t(w) * h);
    crypto_render(s, f.data());
    return f;
}

TEST_F(CryptoTest, SlotsRenderingOnThreeThreadsDrawWhatEachDrawsAlone) {
    reset(320, 240);
    fixture_glyphs();
    crypto_settings_parse(shipped_settings(), crypto_settings);
    crypto_set_defaults();
    std::unique_ptr<CryptoState> slots[3] = {block(), block(), block()};
    std::vector<uint32_t> alone[3];
    for (int k = 0; k < 3; ++k) {
        *slots[k] = crypto_state;
        slots[k]->reveal_step = 5 * k;
        alone[k] = render_alone(*slots[k], screen_width, screen_height);
    }
    auto walk = block();
    *walk = crypto_state;
    walk_graph_build(*walk);
    std::vector<uint32_t> frames[3];
    int mismatches[3] = {};
    std::vector<std::thread> workers;
    for (int k = 0; k < 3; ++k)
        workers.emplace_back([&, k] {
            crt_srand(uint32_t(1000 + k));  // each thread's generator starts elsewhere
            for (int frame = 0; frame < 12; ++frame) {
                frames[k] = render_alone(*slots[k], screen_width, screen_height);
                mismatches[k] += frames[k] != alone[k];
            }
        });
    InputEvent space{};
    space.event_type = INPUT_KEY_DOWN;
    space.key = ' ';
    for (int press = 0; press < 40; ++press) {
        ModuleCall call;
        call.input = &space;
        call.state = walk.get();
        crypto_source(MSG_INPUT, &call);
    }
    for (std::thread& t : workers) t.join();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mismatches[k], 0) << "slot " << k;
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_GE(walk->walk_pos, 7);
}
}  // namespace
