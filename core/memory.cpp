// Counted allocations.
#include "core/memory.h"

#include <cstdlib>

#include "core/log.h"

// Hands out zero-filled blocks from calloc and keeps a running byte total, which balances only
// when free_mem gets the same size and count flag as the allocation. Two atomic counters set by
// the test hooks can force a failure, which then takes the same path as a real one: error byte,
// log line, null pointer, 0.
std::atomic<int64_t> mem_counter{0};
constinit thread_local uint8_t file_error_flag = 0;

namespace {
std::atomic<int> fail_next{0};
std::atomic<int> fail_countdown{0};  // allocations until the one that fails, 0 = none

// A successful exchange leaves the old value in `left`. From 3, two calls see 3 and 2 and pass,
// the third sees 1 and fails; at 0 nothing is counted.
bool countdown_fails() {
    int left = fail_countdown.load();
    while (left > 0 && !fail_countdown.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}
}

int alloc_mem(void** destination, size_t size, bool count) {
    void* block = nullptr;
    int pending = fail_next.load();
    const bool forced_failure =
        (pending > 0 && fail_next.compare_exchange_strong(pending, pending - 1)) || countdown_fails();
    if (!forced_failure) block = std::calloc(size ? size : 1, 1);
    if (!block) {
        file_error_flag = 1;
        log_printf("ALLOC_MEM ERROR [size:%zu]", size);
        *destination = nullptr;
        return 0;
    }
    if (count) mem_counter.fetch_add(static_cast<int64_t>(size));
    *destination = block;
    return 1;
}

void free_mem(void* block, size_t size, bool count) {
    if (!block) return;
    std::free(block);
    if (count) mem_counter.fetch_sub(static_cast<int64_t>(size));
}

void alloc_mem_fail_next(int n) { fail_next.store(n); }

void alloc_mem_fail_nth(int n) { fail_countdown.store(n > 0 ? n : 0); }
