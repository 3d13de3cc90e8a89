// Hot loops built twice, for AVX2 and for the baseline, with the one to run picked once at
// load time from the processor: the default build targets plain x86-64 (SSE2), where 8-lane
// float divides, 32-bit lane multiplies and wider lanes are missing. Elsewhere a plain
// function: other processors; sanitizer builds, which then check the baseline form; and clang,
// whose releases before 16 give the picked function a name that callers in other files miss.
// A few such functions have a `_plain` twin from the same inlined body, built for the baseline
// alone, so that benchmarks time the two forms side by side.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define PE_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#define PE_WIDE_CLONES_BUILT 1
#endif
#ifndef PE_WIDE_CLONES
#define PE_WIDE_CLONES
#endif

// A benchmark's label for the form it ran: "plain" for a `_plain` twin, else the form picked
// at load, "picked: avx2" or "picked: plain".
inline const char* wide_clones_label(bool plain_twin) {
    if (plain_twin) return "plain";
#ifdef PE_WIDE_CLONES_BUILT
    if (__builtin_cpu_supports("avx2")) return "picked: avx2";
#endif
    return "picked: plain";
}
