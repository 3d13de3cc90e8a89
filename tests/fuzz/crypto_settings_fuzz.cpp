// Fuzzes the crypto source's settings file: the input is read as "crypto\settings.txt", then
// the defaults (key build, factor pairs), the walk graph and a render run on what it gave, so
// that every accepted value is used; a stride the reader let through must stay in range.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "sources/crypto/crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t W = 160, H = 96;
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * H);
    static const std::unique_ptr<CryptoState> block = std::make_unique<CryptoState>();
    crypto_settings_parse(std::string_view(reinterpret_cast<const char*>(data), size), crypto_settings);
    if (crypto_settings.draw_stride < 0 || crypto_settings.draw_stride > CRYPTO_STRIDE_MAX) __builtin_trap();
    // A long stride is legal but slow; the fuzzer looks for faults, not for slow keys.
    if (crypto_settings.draw_stride > 64) crypto_settings.draw_stride = 64;
    crypto_set_defaults();
    walk_graph_build(crypto_state);
    *block = crypto_state;
    crypto_render(*block, frame.data());
    return 0;
}
