// Every kernel at the show's screen sizes, on frames exactly one row taller than the picture,
// so that a read or write past them shows under the address checker.
#include <gtest/gtest.h>

#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class Kernels1Sizes : public KernelScreen {};

TEST_F(Kernels1Sizes, EveryKernelStaysInItsFrames) {
    Kernels1Shared shared;
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1366, 768}, std::pair{1920, 1080}}) {
        use(w, h);
        fill_noise(frame, pixels(), uint32_t(w));
        Kernels1Channel channel(pixels());
        uint32_t* f = frame;
        kernels1_pipeline(&f, 2, channel);
        EXPECT_TRUE(f == work.data() || f == scratch[2].data()) << w;
    }
}
}  // namespace
