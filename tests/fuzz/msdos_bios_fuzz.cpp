// Fuzzes the PC emulator with an arbitrary BIOS image: loaded as the reset loads it (at most
// 0xFF00 bytes at F000:0100), its table header checked, and one batch of instructions run when
// the check lets the machine go. Every access must stay inside the machine's memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sources/msdos/msdos_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    msdos_clear_machine();
    std::lock_guard<std::mutex> hold(msdos_lock);
    std::memcpy(msdos_mem + MSDOS_BIOS, data, size < MSDOS_BIOS_MAX ? size : MSDOS_BIOS_MAX);
    msdos_set_reg(R_CS, 0xF000), msdos_cpu.ip = 0x100;
    msdos_stopped = size == 0 || !msdos_tables_valid();
    msdos_cpu_run();
    return 0;
}
