// Engine memory: counted, zero-filled allocations and the engine's error byte.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Bytes held by buffers and pictures that asked to be counted. Informational; any thread.
extern std::atomic<int64_t> mem_counter;

// The engine's error byte: set by alloc_mem on a failed allocation and set and cleared by
// the file and picture loaders. Per thread, so that a load on one thread never fails or
// passes another thread's load; each caller reads its own result. Declared constinit: with
// the lazy-initialisation wrapper, UBSan's null check misreads the relaxed TLS address.
extern thread_local constinit uint8_t file_error_flag;

// Allocates `size` zero-filled bytes into *destination. On failure logs
// "ALLOC_MEM ERROR [size:%d]", sets file_error_flag, stores null and returns 0. With
// `count` the size is added to mem_counter. Release with free_mem.
int alloc_mem(void** destination, size_t size, bool count);

template <typename T>
int alloc_mem(T** destination, size_t size, bool count) {
    void* p = nullptr;
    const int ok = alloc_mem(&p, size, count);
    *destination = static_cast<T*>(p);
    return ok;
}

// Frees a block from alloc_mem (null is fine); with `count` the size is taken off mem_counter.
void free_mem(void* block, size_t size, bool count);

// Test hook: the next `n` allocations fail as if memory were exhausted.
void alloc_mem_fail_next(int n);
// Test hook: the next `n - 1` allocations succeed and the n-th fails (0 cancels), so that a
// test reaches the failure of every allocation of a multi-step build.
void alloc_mem_fail_nth(int n);
