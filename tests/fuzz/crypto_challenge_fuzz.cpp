// Fuzzes the crypto source's challenge export on arbitrary pictures: the input is either a
// picture file that the export loads as "crypto\challenge.png" (from "dat/" in a scratch
// working folder, where its raw files go too), or a picture record of a size and kind read
// from its first bytes and pixels from the rest; the view then draws what the export left.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "core/picture.h"
#include "sources/crypto/crypto_plates.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
// The export reads and writes under "dat/" of the working folder: each input runs in the
// scratch folder, and the fuzzer gets its own folder back for its corpus paths.
struct InScratch {
    std::filesystem::path home = std::filesystem::current_path();
    bool entered = false;
    InScratch() {
        std::error_code failed;
        std::filesystem::create_directories(fuzz_scratch_dir() + "/dat/crypto", failed);
        entered = chdir(fuzz_scratch_dir().c_str()) == 0;
    }
    ~InScratch() {
        if (entered && chdir(home.c_str()) != 0) std::abort();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t W = 160, H = 96;
    const InScratch scratch;
    if (!scratch.entered || size < 5) return 0;
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * H);
    static const std::unique_ptr<CryptoState> state = std::make_unique<CryptoState>();
    state->pointer_x = int8_t(data[1]) * 16, state->pointer_y = int8_t(data[2]) * 16;
    if (data[0] & 1) {
        fuzz_write_input("dat/crypto/challenge.png", data + 1, size - 1);
        crypto_challenge_export();
        crypto_draw_challenge_view(frame.data(), *state);
        return 0;
    }
    Picture p;
    p.kind = data[4] & 1 ? PICTURE_COLOR : PICTURE_GREY;
    p.width = 1400 + int32_t((data[1] << 8 | data[2]) % 1700);
    p.height = 990 + data[3] % 20;
    std::vector<uint8_t> pixels(size_t(picture_bytes(p)));
    // The rest of the input, repeated over the pixels.
    if (size > 5) {
        const size_t n = std::min(size - 5, pixels.size());
        std::memcpy(pixels.data(), data + 5, n);
        for (size_t done = n; done < pixels.size(); done *= 2)
            std::memcpy(pixels.data() + done, pixels.data(), std::min(done, pixels.size() - done));
    }
    p.pixels = pixels.data();
    crypto_challenge_write(p);
    return 0;
}
