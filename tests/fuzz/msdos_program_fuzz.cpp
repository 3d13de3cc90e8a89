// Fuzzes the 8086 interpreter with our BIOS image's tables: the input's first 28 bytes set the
// registers and flags, the rest is a program at 1000:0000, run for a bounded number of
// instructions (a few ticks and a key included). Every access must stay inside the machine's
// memory; a program may rewrite the tables, so their reads are bounded too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sources/msdos/msdos_bios.h"
#include "sources/msdos/msdos_machine.h"

namespace {
const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> bytes = msdos_bios::compose_image({});  // the tables alone
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t HEAD = 28, STEPS = 20000;
    if (size < HEAD) return 0;
    msdos_clear_machine();
    std::lock_guard<std::mutex> hold(msdos_lock);
    std::memcpy(msdos_mem + MSDOS_BIOS, image().data(), image().size());
    msdos_stopped = !msdos_tables_valid();
    std::memcpy(msdos_mem + MSDOS_REGS, data, 24);  // AX .. DS (CS replaced below)
    for (int i = 0; i < 4; ++i) msdos_mem[MSDOS_REGS + FL_CF + 2 * i] = data[24 + i] & 1;
    const size_t code = size - HEAD < 0x10000 ? size - HEAD : 0x10000;
    std::memcpy(msdos_mem + 0x10000, data + HEAD, code);
    msdos_set_reg(R_CS, 0x1000), msdos_cpu.ip = 0;
    msdos_key_push(data[0]), msdos_key_push(data[1]);
    msdos_cpu.step_counter = static_cast<uint16_t>(0x10000 - STEPS);
    msdos_cpu_run();
    return 0;
}
