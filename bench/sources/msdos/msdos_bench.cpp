// The PC emulator: instructions a second of the interpreter on our BIOS's idle loop with its
// timer ticks, and the source's whole frame (a batch, the memory image, the text screen) at
// 1280 x 720.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/engine.h"
#include "sources/msdos/msdos.h"
#include "sources/msdos/msdos_machine.h"
#include "tests/sources/msdos/msdos_built_bios.h"

namespace {
void boot() {
    msdos_clear_machine();
    const std::vector<uint8_t>& image = msdos_built_bios();
    std::memcpy(msdos_mem + MSDOS_BIOS, image.data(), image.size());
    msdos_stopped = !msdos_tables_valid();
    msdos_set_reg(R_CS, 0xF000), msdos_cpu.ip = 0x100;
}

void BM_MsdosBatch(benchmark::State& state) {
    boot();
    for (auto _ : state) {
        std::lock_guard<std::mutex> hold(msdos_lock);
        msdos_cpu_run();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 65536);  // instructions
}
BENCHMARK(BM_MsdosBatch);

// A program of common instructions: string copies, arithmetic, a loop.
void BM_MsdosMixedProgram(benchmark::State& state) {
    boot();
    const uint8_t program[] = {0xB9, 0x40, 0x00,        // mov cx, 64
                               0xF3, 0xA5,              // rep movsw
                               0x01, 0xD8, 0x31, 0xC3,  // add ax, bx; xor bx, ax
                               0xD1, 0xE0,              // shl ax, 1
                               0x43,                    // inc bx
                               0xEB, 0xF1};             // jmp to the start
    std::memcpy(msdos_mem + 0x10000, program, sizeof program);
    msdos_set_reg(R_CS, 0x1000), msdos_cpu.ip = 0;
    msdos_set_reg(R_DS, 0x2000), msdos_set_reg(R_ES, 0x3000), msdos_set_reg(R_SS, 0x4000);
    for (auto _ : state) {
        std::lock_guard<std::mutex> hold(msdos_lock);
        msdos_cpu_run();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 65536);
}
BENCHMARK(BM_MsdosMixedProgram);

void BM_MsdosFrame1280x720(benchmark::State& state) {
    boot();
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(1280) * 720);
    for (auto _ : state) msdos_render(frame.data());
}
BENCHMARK(BM_MsdosFrame1280x720)->Unit(benchmark::kMillisecond);
}  // namespace
