// Millisecond clock over steady_clock, with an injectable fixed-step twin.
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> fixed_mode{false};
std::atomic<uint32_t> fixed_now{0};
std::atomic<uint32_t> fixed_step_ms{0};
}  // namespace

uint32_t clock_ms() {
    if (fixed_mode.load(std::memory_order_acquire)) return fixed_now.load(std::memory_order_acquire);
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps only the low 32 bits, so 4294967301 ms since the clock's epoch comes out as 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void clock_use_fixed(uint32_t start, uint32_t step) {
    fixed_now.store(start, std::memory_order_release);
    fixed_step_ms.store(step, std::memory_order_release);
    // The flag goes up last: a thread whose acquire load sees true here also sees the start and
    // step stored above.
    fixed_mode.store(true, std::memory_order_release);
}

void clock_use_real() {
    fixed_mode.store(false, std::memory_order_release);
    fixed_step_ms.store(0, std::memory_order_release);
}

bool clock_is_fixed() { return fixed_mode.load(std::memory_order_acquire); }

void clock_step() {
    // Does nothing in real mode. In fixed mode a start of 1000 with a step of 40 reads 1040 after
    // one call, and the sum wraps as the real clock does.
    if (fixed_mode.load(std::memory_order_acquire))
        fixed_now.fetch_add(fixed_step_ms.load(std::memory_order_acquire), std::memory_order_acq_rel);
}

uint32_t clock_fixed_step() { return fixed_mode.load() ? fixed_step_ms.load() : 0; }
