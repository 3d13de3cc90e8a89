// Processor identification: whether cpuid runs, the processor's name from its cpuid vendor
// and signature, and its clock measured against the monotonic clock. Nothing in the program
// calls them; they keep no state and any thread may call them.
#pragma once
#include <cstdint>

// 1 when cpuid leaf 0 executes (every x86-64 processor), 0 elsewhere.
int32_t cpuid_supported();
// The processor's name, "unknown" (logged with vendor, family and model) when the table has
// none or the processor is not x86. The text is a constant of the program.
const char* cpu_identify();
// The time-stamp counter's ticks over one second of the monotonic clock, in units of 2^20 Hz.
// Blocks the calling thread for one second (busy).
uint32_t cpu_clock_estimate();

// Seams for tests: the cpuid source (leaf 0 vendor registers, leaf 1 signature) and the two
// counters of the clock estimate. Null: the processor and the clocks.
struct CpuSource {
    bool (*read)(char vendor[13], uint32_t* signature);
};
struct CpuCounters {
    uint64_t (*frequency)();   // ticks per second of the reference counter
    uint64_t (*reference)();   // the reference counter
    uint64_t (*timestamp)();   // the time-stamp counter
};
void cpu_set_source(const CpuSource* source);
void cpu_set_counters(const CpuCounters* counters);
// The name for a vendor text and signature (what cpu_identify does after reading cpuid).
const char* cpu_name_for(const char* vendor, uint32_t signature);
