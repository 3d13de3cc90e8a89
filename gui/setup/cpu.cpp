// Processor identification and clock estimate.
#include "gui/setup/cpu.h"

#include <cstring>
#include <ctime>

#include "core/log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Set on 32- and 64-bit x86 alike. The functions below test this one macro, so other processors
// still get a build, with stubs that report failure or zero.
#define VELMORA_CPU_X86 1
#endif

namespace {
// Both pointers are kept as given and the structs are not copied, so a struct passed in must live
// until another pointer or null replaces it.
const CpuSource* injected_source = nullptr;
const CpuCounters* injected_counters = nullptr;

// Fills vendor with 12 characters and a closing zero. On false the outputs may be partly written:
// if only leaf 1 fails, vendor is already set while signature is untouched, so callers must go by
// the result.
bool read_cpuid(char vendor[13], uint32_t* signature) {
#ifdef VELMORA_CPU_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
    // Leaf 0 spreads the vendor text over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel".
    // Copying in register order a, b, c, d would scramble it and no vendor comparison would match.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    *signature = a;
    return true;
#else
    (void)vendor;
    (void)signature;
    return false;
#endif
}

uint64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The seconds are widened before the multiplication so that it runs in 64 bits: 5 s and 7 ns
    // give 5000000007.
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}
uint64_t monotonic_frequency() { return 1000000000u; }
uint64_t timestamp_counter() {
#ifdef VELMORA_CPU_X86
    return __rdtsc();
#else
    // With a counter that stays at 0, the clock estimate comes out as 0 after its full second.
    return 0;
#endif
}

// f and m must be 0..15, as the masks in cpu_name_for ensure, since m indexes the 16-entry tables
// unchecked. Table slots without a name are null; families 4 to 6 replace them with a general
// text, so those never reach the "unknown cpu" log.
const char* intel_name(int f, int m, int fx, int mx) {
    static const char* const f4[16] = {"INTEL 486 DX-25/33", "INTEL 486 DX-50", "INTEL 486 SX", "INTEL 486 DX2",
                                       "INTEL 486 SL", "INTEL 486 SX2", nullptr, "INTEL 486 DX2-WB", "INTEL 486 DX4",
                                       "INTEL 486 DX4-WB"};
    static const char* const f5[16] = {"INTEL Pentium 60/66 A-step", "INTEL Pentium 60/66", "INTEL Pentium 75-200",
                                       "INTEL OverDrive PODP5V83", "INTEL Pentium MMX", nullptr, nullptr,
                                       "INTEL Mobile Pentium 75-200", "INTEL Mobile Pentium MMX"};
    static const char* const f6[16] = {nullptr, "INTEL Pentium Pro A-Step", "INTEL Pentium Pro",
                                       "INTEL Pentium II Klamath", nullptr, "INTEL Pentium II Deschutes",
                                       "INTEL Celeron Mendocino", "INTEL Pentium III Katmai",
                                       "INTEL Pentium III Coppermine", "INTEL Mobile Pentium III",
                                       "INTEL Pentium III (0.18um)", "INTEL Pentium III (0.13um)", nullptr, nullptr,
                                       nullptr, "INTEL Core 2 Duo"};
    switch (f) {
        case 4: return f4[m] ? f4[m] : "INTEL 486 Unknown";
        case 5: return f5[m] ? f5[m] : "INTEL Unknown fam=5";
        case 6: return f6[m] ? f6[m] : "INTEL unknown fam=6";
        case 7: return "INTEL Itanium";
        case 15:
            if (fx == 0) {
                if (mx <= 1) return "INTEL Pentium IV (0.18 um)";
                if (mx == 2) return "INTEL Pentium IV (0.13 um)";
                if (mx == 3) return "INTEL Pentium IV (0.09 um)";
                return "INTEL Pentium IV";
            }
            return fx == 1 ? "INTEL Itanium 2 (IA-64)" : nullptr;
        default: return nullptr;
    }
}

// Unlike the Intel lookup, an empty table slot is returned as null, so the caller logs the numbers
// and answers "unknown".
const char* amd_name(int f, int m, int fx, int mx) {
    switch (f) {
        case 4: {
            static const char* const n[16] = {nullptr, nullptr, nullptr, "AMD 486 DX2", nullptr, nullptr, nullptr,
                                              "AMD 486 DX2-WB", "AMD 486 DX4", "AMD 486 DX4-WB", nullptr, nullptr,
                                              nullptr, nullptr, "AMD Am5x86-WT", "AMD Am5x86-WB"};
            return n[m];
        }
        case 5: {
            static const char* const n[16] = {"AMD K5 SSA5", "AMD K5", "AMD K5", "AMD K5", nullptr, nullptr,
                                              "AMD K6", "AMD K6", "AMD K6-2", "AMD K6-3", nullptr, nullptr, nullptr,
                                              "AMD K6-3+"};
            return n[m];
        }
        case 6: {
            static const char* const n[16] = {"AMD Athlon (25um)", "AMD Athlon (25um)", "AMD Athlon (18um)",
                                              "AMD Duron", "AMD Athlon Thunderbird", nullptr, "AMD Athlon Palamino",
                                              "AMD Duron Morgan", "AMD Athlon Thoroughbred", nullptr,
                                              "AMD Athlon Barton"};
            return n[m];
        }
        case 15:
            if (m == 3) return "AMD Athlon 64x2 dual";
            if (m == 4) return "AMD Turion 64";
            if (m == 12) return "AMD Athlon 64";
            if (fx == 0 && mx == 4) return "AMD Athlon 64";
            if (fx == 0 && mx == 5) return "AMD Athlon 64FX Operon";
            return nullptr;
        default: return nullptr;
    }
}
}  // namespace

void cpu_set_source(const CpuSource* source) { injected_source = source; }
void cpu_set_counters(const CpuCounters* counters) { injected_counters = counters; }

int32_t cpuid_supported() {
    if (injected_source) {
        char vendor[13];
        uint32_t signature = 0;
        // Only success counts here; the vendor and signature read are dropped.
        return injected_source->read(vendor, &signature) ? 1 : 0;
    }
#ifdef VELMORA_CPU_X86
    return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
    return 0;
#endif
}

// Example: signature 0x673 with "GenuineIntel" gives family 6 and model 7, hence "INTEL Pentium
// III Katmai". Cyrix and Centaur are named by vendor alone, whatever the signature.
const char* cpu_name_for(const char* vendor, uint32_t signature) {
    const int32_t family = static_cast<int32_t>((signature >> 8) & 0xf);
    const int32_t model = static_cast<int32_t>((signature >> 4) & 0xf);
    const int32_t family_ex = family == 15 ? static_cast<int32_t>((signature >> 20) & 0xff) : 0;
    const int32_t model_ex = model == 15 ? static_cast<int32_t>((signature >> 16) & 0xf) : 0;
    const char* name = nullptr;
    if (std::strcmp(vendor, "GenuineIntel") == 0)
        name = intel_name(family, model, family_ex, model_ex);
    else if (std::strcmp(vendor, "AuthenticAMD") == 0)
        name = amd_name(family, model, family_ex, model_ex);
    else if (std::strcmp(vendor, "CyrixInstead") == 0)
        name = "Cyrix";
    else if (std::strcmp(vendor, "CentaurHauls") == 0)
        name = "Centaur";
    if (name) return name;
    log_printf("unknown cpu - vendor: %s family: %d model: %d family_ex: %d model_ex: %d",
               log_printable(vendor).c_str(), family, model, family_ex, model_ex);
    return "unknown";
}

const char* cpu_identify() {
    // Zeroed so that the text is still terminated when an injected source writes only the 12
    // characters; strcmp relies on that.
    char vendor[13] = {};
    uint32_t signature = 0;
    const bool read = injected_source ? injected_source->read(vendor, &signature) : read_cpuid(vendor, &signature);
    if (!read) {
        log_line("unknown cpu - no cpuid");
        return "unknown";
    }
    return cpu_name_for(vendor, signature);
}

uint32_t cpu_clock_estimate() {
    const CpuCounters plain = {monotonic_frequency, monotonic_ns, timestamp_counter};
    const CpuCounters& c = injected_counters ? *injected_counters : plain;
    const uint64_t f = c.frequency();
    const uint64_t t0 = c.timestamp();
    // The wait is measured in the reference counter's own units: adding its ticks per second makes
    // it one second for any counter. An injected reference must advance, or the loop below never
    // ends.
    const uint64_t end = c.reference() + f;
    while (c.reference() < end) {
    }
    const uint64_t t1 = c.timestamp();
    // The shift divides by 1048576, not by a million: 3000000000 ticks give 2861.
    return static_cast<uint32_t>((t1 - t0) >> 20);
}
