// Renders of the model viewer in slots 1-3 on one sequence, and of the spectrum source in two
// slots, at the same time: each render matches the same render made alone.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "sources/model3d/spectrum.h"
#include "tests/sources/model3d/mk3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

// Builds its state anew, so a lone run and a threaded run start alike. Adding f to each checksum
// keeps equal frames from cancelling under XOR: with the clock held, the plain sums of two equal
// frames would give 0.
uint64_t render_mk3d(int slot, std::vector<uint32_t>& frame, int32_t frames) {
    Mk3dState s = mk3d_fresh();
    mk3d_apply(s, {"model,1", "pos_z,25000", "hor_e,5000", "rot_yadd,3000", "model_flat,1", "model_dots,1",
                   "model2,2", "pos_z2,30000", "hor_e2,5000", "merge_on,1", "obj_morph,1", "fft_distort,1"},
               slot);
    uint64_t sum = 0;
    for (int32_t f = 0; f < frames; ++f) {
        mk3d_call(MSG_RENDER, slot, s, frame.data());
        sum ^= frame_checksum(frame.data(), 640 * 480) + uint64_t(f);
    }
    return sum;
}

uint64_t render_spectrum(int slot, std::vector<uint32_t>& frame, int32_t frames) {
    SpectrumState s;
    spectrum_defaults(s);
    s.mode = 4;
    s.clear = 1;
    s.shift = 800;
    uint64_t sum = 0;
    for (int32_t f = 0; f < frames; ++f) {
        ModuleCall call;
        call.slot = static_cast<uint8_t>(slot);
        call.state = &s;
        uint32_t* target = frame.data();
        call.frame = &target;
        spectrum_source(MSG_RENDER, &call);
        sum ^= frame_checksum(frame.data(), 640 * 480) + uint64_t(f);
    }
    return sum;
}

// The lone renders come first and give the expected sums; the clock, the spectrum and the sequence
// start are set before them and are not set again until the last join.
TEST(Mk3dThreads, SlotsRenderAtOnceAsAlone) {
    std::vector<DatapackInput> entries = mk3d_pack("cube.3d\ntorus.3d\nsphere.3d,is,700\nblob1.3d,if,300\n",
                                                   mk3d_generated_models());
    entries.push_back({"spectrum\\sphere.3d", model3d_file_bytes({model_sphere(8, 16, 24)}), false});
    Mk3dWorld world(entries);
    spectrum_load();
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = i < 256 ? 0.01f * float(i % 7) : 0.0f;
    time_now.store(5000);
    // A start other than -1 is not replaced by the first render, so each run sees the sequence
    // 1000 ms in.
    mk3d_sequences[0].start.store(4000);
    constexpr int32_t FRAMES = 3;
    // One buffer for each render, so no two threads draw into the same pixels; the checksum reads
    // 480 of the 481 rows.
    std::vector<std::vector<uint32_t>> frames(5, std::vector<uint32_t>(640 * 481, 0));
    uint64_t alone[5];
    for (int k = 1; k <= 3; ++k) alone[k - 1] = render_mk3d(k, frames[k - 1], FRAMES);
    alone[3] = render_spectrum(0, frames[3], FRAMES);
    alone[4] = render_spectrum(2, frames[4], FRAMES);

    // A render context belongs to one slot: the viewer in slots 1-3 with the spectrum in slot
    // 0, then the spectrum in two slots.
    uint64_t together[5] = {};
    std::vector<std::thread> threads;
    // k is captured by value because the loop variable moves on while the thread runs; the arrays
    // outlive the joins.
    for (int k = 1; k <= 3; ++k)
        threads.emplace_back([&, k] { together[k - 1] = render_mk3d(k, frames[k - 1], FRAMES); });
    threads.emplace_back([&] { together[3] = render_spectrum(0, frames[3], FRAMES); });
    for (std::thread& t : threads) t.join();
    // The joined threads have to go, or the second join loop would join them again and throw.
    threads.clear();
    // Slot 0 runs in both rounds but has one result. With A as the lone sum, two matching rounds
    // give A ^ A ^ A = A, while a mismatch in just one round leaves another value.
    threads.emplace_back([&] { together[3] ^= render_spectrum(0, frames[3], FRAMES) ^ alone[3]; });
    threads.emplace_back([&] { together[4] = render_spectrum(2, frames[4], FRAMES); });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(together[i], alone[i]) << i;
    std::memset(spectrum_data, 0, sizeof spectrum_data);
    spectrum_unload();
    time_now.store(0);
}

}  // namespace
