// Hot loops built twice, for AVX2 and for the baseline, with the one to run picked once at
// load time from the processor: the default build targets plain x86-64 (SSE2), where 8-lane
// float divides, 32-bit lane multiplies and wider lanes are missing. Elsewhere (other
// processors, or builds whose checkers don't follow indirect functions) a plain function.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PE_NO_WIDE_CLONES 1
#endif
#endif
#ifndef PE_NO_WIDE_CLONES
#define PE_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef PE_WIDE_CLONES
#define PE_WIDE_CLONES
#endif
