// The second opinion over libx86emu, in real mode with the whole first megabyte writable.
#include "tests/sources/msdos/msdos_reference_fixture.h"

#include <x86emu.h>

#include <cstddef>

// Replays one test case in libx86emu so that its end state can be compared with another
// interpreter's. Code and window bytes go into emulated memory first, then the registers, then the
// run is limited to `steps` instructions and the state is copied back in the same register order.
// The emulator lives for one call, so no state passes between cases. False means it could not be
// created, and `out` is then untouched.
bool msdos_reference_run(const MsdosRefState& in, const std::vector<uint8_t>& code, uint32_t steps,
                         uint32_t window_at, MsdosRefState& out) {
    x86emu_t* emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
    if (!emu) return false;
    const uint32_t cs = in.regs[9];
    for (std::size_t i = 0; i < code.size(); ++i) x86emu_write_byte_noperm(emu, cs * 16 + uint32_t(i), code[i]);
    for (std::size_t i = 0; i < in.window.size(); ++i) x86emu_write_byte_noperm(emu, window_at + uint32_t(i), in.window[i]);
    emu->x86.R_AX = in.regs[0], emu->x86.R_CX = in.regs[1], emu->x86.R_DX = in.regs[2], emu->x86.R_BX = in.regs[3];
    emu->x86.R_SP = in.regs[4], emu->x86.R_BP = in.regs[5], emu->x86.R_SI = in.regs[6], emu->x86.R_DI = in.regs[7];
    // Segments go through the library's setter because the base used for addressing must follow
    // the selector: 0x1000 gives base 0x10000, where the code was written.
    x86emu_set_seg_register(emu, emu->x86.R_ES_SEL, in.regs[8]);
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, in.regs[9]);
    x86emu_set_seg_register(emu, emu->x86.R_SS_SEL, in.regs[10]);
    x86emu_set_seg_register(emu, emu->x86.R_DS_SEL, in.regs[11]);
    emu->x86.R_IP = 0;
    emu->x86.R_FLG = in.flags;
    // This limit counts only because X86EMU_RUN_MAX_INSTR is passed to the run.
    emu->max_instr = steps;
    x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
    out.regs[0] = emu->x86.R_AX, out.regs[1] = emu->x86.R_CX, out.regs[2] = emu->x86.R_DX, out.regs[3] = emu->x86.R_BX;
    out.regs[4] = emu->x86.R_SP, out.regs[5] = emu->x86.R_BP, out.regs[6] = emu->x86.R_SI, out.regs[7] = emu->x86.R_DI;
    out.regs[8] = emu->x86.R_ES, out.regs[9] = emu->x86.R_CS, out.regs[10] = emu->x86.R_SS, out.regs[11] = emu->x86.R_DS;
    out.ip = emu->x86.R_IP;
    out.flags = static_cast<uint16_t>(emu->x86.R_FLG);
    // The window's length comes from the input, so an empty input window reads nothing back.
    out.window.resize(in.window.size());
    for (std::size_t i = 0; i < out.window.size(); ++i) out.window[i] = uint8_t(x86emu_read_byte_noperm(emu, window_at + uint32_t(i)));
    x86emu_done(emu);
    return true;
}
