// The 8086 interpreter: the instruction cycle and its execution routines. Everything that tells
// one opcode from another comes from the BIOS image's tables, read in place on every use; a
// table entry outside the machine's memory reads as 0, since the emulated program may rewrite
// the header after the reset checked it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/log.h"
#include "platform/clock.h"
#include "sources/msdos/msdos_machine.h"

namespace {
// The current instruction (the interpreter runs under msdos_lock).
struct Current {
    // Linear address of the opcode byte. Routines use it to read bytes that the three data words
    // don't reach, such as the segment of a far target at fetch + 3.
    uint32_t fetch;
    // Decoded from the first two bytes whether or not the opcode has a ModRM byte. Routines may
    // overwrite them, and cycle reads w, mod and rm again afterwards to work out the length and
    // flags.
    uint8_t opcode, reg3, w, d, mod, reg, rm;
    // Signed words at instruction offsets 1, 2 and 3. cycle then turns data1 into the displacement
    // and data2 into the immediate that follows it.
    int32_t data0, data1, data2;
    // A routine may replace id to borrow another row's length and flag rules. function and extra
    // are looked up before the routine runs and are not fetched again for the new id.
    uint8_t id, function, extra;
    // Indexes into msdos_mem. The register file lies in that same array, so read and write treat
    // register and memory operands alike.
    uint32_t ea, rm_addr, reg_addr, op_to, op_from;
    // The memory operand's segment base and offset, while `ea` is one.
    uint32_t ea_base;
    uint16_t ea_offset;
    bool ea_memory;
    // Operands and result kept for the flag rules that cycle applies after the routine.
    uint32_t alu_src, alu_dst, alu_res;
} c;

// A program may rewrite the tables and the flag bytes a slot is worked out from, so the slot's
// address wraps in 32 bits (slot -1 is the word before the header) and is bounded like the index.
inline uint8_t table(uint32_t slot, uint32_t index) {
    const uint32_t entry = MSDOS_HEADER + 4u * slot;
    if (entry > MSDOS_MEM_SIZE - 4) return 0;
    uint32_t base;
    std::memcpy(&base, msdos_mem + entry, 4);
    // The sum is taken in 64 bits, so a base close to 2^32 cannot wrap round to a low address and
    // pass the bound.
    const uint64_t at = uint64_t(base) + index;
    return at < MSDOS_MEM_SIZE ? msdos_mem[at] : 0;
}
// Each flag is a whole byte in the register file. The reference goes straight into machine memory,
// so copy the old value before assigning if it is still needed.
inline uint8_t& flag(int offset) { return msdos_mem[MSDOS_REGS + offset]; }
// Maps the encoding AL, CL, DL, BL, AH, CH, DH, BH to bytes of the register file: 3 (BL) gives
// byte 6, and 4 (AH) gives (8 | 1) & 7 = 1.
inline uint32_t byte_reg(uint32_t r) { return MSDOS_REGS + (((r << 1) | (r >> 2)) & 7); }
inline uint32_t mask() { return c.w ? 0xFFFFu : 0xFFu; }
inline uint32_t top_bit() { return c.w ? 0x8000u : 0x80u; }
inline uint32_t width() { return c.w ? 16u : 8u; }
// The byte `k` past operand address `at`: in a memory operand the offset wraps within its
// segment, as the 8086's does (a word at offset FFFFh ends at offset 0000h).
inline uint32_t past(uint32_t at, uint32_t k) {
    // Register operands, and addresses other than the current memory operand, are plain
    // consecutive bytes.
    if (!c.ea_memory || at != c.ea) return at + k;
    return c.ea_base + ((c.ea_offset + k) & 0xFFFF);
}
inline uint16_t operand_word(uint32_t at, uint32_t k) {
    return static_cast<uint16_t>(msdos_mem[past(at, k)] | msdos_mem[past(at, k + 1)] << 8);
}
inline void set_operand_word(uint32_t at, uint16_t v) {
    msdos_mem[at] = static_cast<uint8_t>(v), msdos_mem[past(at, 1)] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t read(uint32_t at) { return c.w ? operand_word(at, 0) : msdos_mem[at]; }
inline void write(uint32_t at, uint32_t v) {
    if (c.w)
        set_operand_word(at, static_cast<uint16_t>(v));
    else
        msdos_mem[at] = static_cast<uint8_t>(v);
}
// A store that the flag rules may look at.
inline void store(uint32_t at, uint32_t v) {
    // The old value has to be read before the write replaces it.
    c.alu_dst = read(at);
    c.alu_src = v & mask();
    write(at, v);
    c.alu_res = v & mask();
}
// The offset wraps at 64 KB but the sum does not wrap at 1 MB: FFFFh:FFFFh gives index 10FFEFh.
inline uint32_t linear(int seg_index, uint32_t offset) { return 16u * msdos_reg(seg_index) + (offset & 0xFFFF); }
// Words by segment and offset, the high byte at the next offset of the same segment.
inline uint16_t segment_word(int seg_index, uint16_t offset) {
    return static_cast<uint16_t>(msdos_mem[linear(seg_index, offset)] | msdos_mem[linear(seg_index, offset + 1u)] << 8);
}
inline void set_segment_word(int seg_index, uint16_t offset, uint16_t v) {
    msdos_mem[linear(seg_index, offset)] = static_cast<uint8_t>(v);
    msdos_mem[linear(seg_index, offset + 1u)] = static_cast<uint8_t>(v >> 8);
}

void push(uint16_t v) {
    // w stays 1 after the call, so a caller that still needs the instruction's own w must copy it
    // first.
    c.w = 1;
    msdos_set_reg(R_SP, static_cast<uint16_t>(msdos_reg(R_SP) - 2));
    set_segment_word(R_SS, msdos_reg(R_SP), v);
}
void push_reg(int index) {  // the value after the decrement, as PUSH SP stores it
    c.w = 1;
    msdos_set_reg(R_SP, static_cast<uint16_t>(msdos_reg(R_SP) - 2));
    set_segment_word(R_SS, msdos_reg(R_SP), msdos_reg(index));
}
uint16_t pop() {
    const uint16_t v = segment_word(R_SS, msdos_reg(R_SP));
    msdos_set_reg(R_SP, static_cast<uint16_t>(msdos_reg(R_SP) + 2));
    return v;
}

// Used for the instruction length and by routines that read past the displacement. Mod 0 with r/m
// 6 is a bare 16-bit address, hence 2.
uint32_t displacement_length() { return (c.mod == 1 || c.mod == 2) ? c.mod : (c.mod == 0 && c.rm == 6) ? 2 : 0; }

void derive_operands() {
    if (c.mod < 3) {
        // Slots 4 to 7 describe mod 0, where the displacement factor is 0 except for r/m 6; slots
        // 0 to 3 serve mod 1 and 2.
        const uint32_t m = c.mod == 0 ? 4 : 0;
        // A segment prefix replaces the table's default, including SS for the BP forms.
        const int seg = msdos_cpu.seg_prefix_left ? msdos_cpu.seg_prefix_reg : table(m + 3, c.rm);
        // Mod 1, r/m 2 is BP + SI + disp8: with BP = 100h, SI = 20h and a displacement of -2 the
        // offset is 11Eh. Forms with one register take the zero word as the second, and the mask
        // wraps the sum within the segment.
        const uint32_t offset = (msdos_reg(table(m + 1, c.rm)) + uint32_t(table(m + 2, c.rm)) * uint32_t(c.data1) +
                                 msdos_reg(table(m + 0, c.rm))) & 0xFFFF;
        c.ea = c.rm_addr = linear(seg, offset);
        c.ea_base = 16u * msdos_reg(seg), c.ea_offset = static_cast<uint16_t>(offset), c.ea_memory = true;
    } else {
        c.rm_addr = c.w ? MSDOS_REGS + 2 * c.rm : byte_reg(c.rm);
        c.ea_memory = false;
    }
    // With w set, reg may also be 8 to 11, which reaches the segment registers;
    // move_segment_or_address relies on this.
    c.reg_addr = c.w ? MSDOS_REGS + 2 * c.reg : byte_reg(c.reg);
    c.op_to = c.d ? c.reg_addr : c.rm_addr;
    c.op_from = c.d ? c.rm_addr : c.reg_addr;
}

// AF and OF from the last operation, for the routines that apply the rule themselves.
void arithmetic_rule() {
    // The XOR of both operands and the result has a 1 wherever a carry or borrow entered that bit.
    // Bit 4 is AF, and the top bit against CF is OF: 7Fh + 01h = 80h gives FEh, so AF = 1 and,
    // with CF = 0, OF = 1. CF must be set beforehand, and the rule can run just once per operation
    // because it overwrites alu_src.
    c.alu_src ^= c.alu_dst ^ c.alu_res;
    flag(FL_AF) = (c.alu_src >> 4) & 1;
    flag(FL_OF) = c.alu_res == c.alu_dst ? 0 : (flag(FL_CF) ^ ((c.alu_src >> (width() - 1)) & 1));
}

void alu() {
    // Both operands are read before anything is written, so an operand may be its own source, as
    // in XOR AX, AX.
    const uint32_t d = read(c.op_to), s = read(c.op_from), m = mask();
    const uint8_t cf = flag(FL_CF);
    uint32_t r = 0;
    c.alu_dst = d, c.alu_src = s;
    switch (c.extra) {
        // The masked sum is below the first operand exactly when it carried: F0h + 20h = 10h.
        case 0: r = (d + s) & m, flag(FL_CF) = r < d; break;
        case 1: r = d | s; break;
        case 2:
            // With a carry in, adding FFh gives back the first operand although it carried out, so
            // equality counts as a carry too. The rule runs here because the table's arith entry
            // is 0 for ADC and SBB.
            r = (d + cf + s) & m, flag(FL_CF) = (cf && r == d) || r < d;
            c.alu_res = r, arithmetic_rule();
            break;
        case 3:
            r = (d - cf - s) & m, flag(FL_CF) = (cf && r == d) || r > d;
            c.alu_res = r, arithmetic_rule();
            break;
        case 4: r = d & s; break;
        case 5: r = (d - s) & m, flag(FL_CF) = r > d; break;
        case 6: r = d ^ s; break;
        case 7: r = (d - s) & m, flag(FL_CF) = s > d; break;
        case 8: r = s; break;
        default: return;
    }
    c.alu_res = r;
    // CMP leaves its operand alone; its result only feeds the flags.
    if (c.extra != 7) write(c.op_to, r);
}

void group_ff() {
    // For FE and FF the d bit is set, so op_from is the r/m operand. The one-byte INC and DEC
    // forms arrange for op_from to be their register.
    const uint32_t at = c.op_from;
    if (c.reg <= 1) {
        const uint32_t old = read(at), m = mask();
        const uint32_t now = (old + 1 - 2 * c.reg) & m;
        // The operand is 1 in both directions, so this is the carry pattern that AF is read from.
        // CF is not touched, since INC and DEC preserve it.
        c.alu_dst = old, c.alu_src = old ^ now ^ 1;
        flag(FL_AF) = (c.alu_src >> 4) & 1;
        // INC overflows when the new value is 80h (8000h for words), DEC when the old value was.
        flag(FL_OF) = ((old + 1 - c.reg) & 0xFFFFFFFFu) == top_bit();
        write(at, now);
        c.alu_res = now;
        // Id 84 has bit 2 set and becomes 19, with a ModRM length. Ids 56 and 58 have it clear and
        // become 57, one byte long. Both set SF, ZF and PF and leave CF alone.
        c.id = (c.id & 4) ? 19 : 57;
        return;
    }
    if (c.reg == 6) {
        push(operand_word(at, 0));
        return;
    }
    // The return address is worked out here because ip is overwritten below and cycle has not yet
    // added the length.
    const uint16_t back = static_cast<uint16_t>(msdos_cpu.ip + 2 + displacement_length());
    if (c.reg == 3) push(msdos_reg(R_CS));
    if (c.reg == 2 || c.reg == 3 || c.reg == 7) push(back);
    if (c.reg == 3 || c.reg == 7) msdos_set_reg(R_CS, operand_word(at, 2));
    if (c.reg == 5) {
        if (c.w)
            msdos_set_reg(R_CS, operand_word(at, 2));
        else
            msdos_mem[MSDOS_REGS + 2 * R_CS] = msdos_mem[past(at, 2)];
    }
    msdos_cpu.ip = c.w ? operand_word(at, 0) : msdos_mem[at];
    // Id 67 has length 0 and no flag rules, so cycle leaves the new ip as it is.
    c.id = 67;
}

void group_f7() {
    const uint32_t at = c.rm_addr, v = read(at), m = mask();
    switch (c.reg) {
        case 0:
            // Row 26 counts the ModRM and displacement but no immediate, so ip skips it here: F7
            // C0 34 12 is 2 + 2 bytes.
            msdos_cpu.ip = static_cast<uint16_t>(msdos_cpu.ip + c.w + 1);
            c.alu_res = v & uint32_t(c.data2) & m;
            c.id = c.extra;
            break;
        case 2: write(at, ~v & m); break;
        case 3: {
            const uint32_t r = (0 - v) & m;
            write(at, r);
            c.alu_dst = 0, c.alu_src = v, c.alu_res = r;
            flag(FL_CF) = r != 0;
            // NEG is 0 - v, so the SUB row supplies the rest of the flags: for 80h the result is
            // 80h, CF = 1 and OF = 1.
            c.id = 22;
            break;
        }
        case 4:
        case 5: {
            uint32_t p;
            bool wide;
            if (c.w) {
                p = c.reg == 4 ? uint32_t(msdos_reg(R_AX)) * v
                               : uint32_t(int32_t(int16_t(msdos_reg(R_AX))) * int32_t(int16_t(v)));
                msdos_set_reg(R_AX, uint16_t(p)), msdos_set_reg(R_DX, uint16_t(p >> 16));
                // Set when the upper half carries information: for MUL when it is not zero, for
                // IMUL when it is not just the sign of the lower half.
                wide = c.reg == 4 ? p > 0xFFFF : int32_t(p) != int32_t(int16_t(p));
            } else {
                p = c.reg == 4 ? uint32_t(msdos_reg8(0)) * v
                               : uint32_t(int32_t(int8_t(msdos_reg8(0))) * int32_t(int8_t(v)));
                msdos_set_reg(R_AX, uint16_t(p));
                wide = c.reg == 4 ? (p & 0xFFFF) > 0xFF : int32_t(int16_t(p)) != int32_t(int8_t(p));
            }
            flag(FL_CF) = flag(FL_OF) = wide;
            c.alu_res = p;
            // Row 19 derives SF, ZF and PF without touching the CF and OF set above.
            c.id = 19;
            break;
        }
        case 6:
        case 7: {
            if (v == 0) {
                msdos_interrupt(0);
                return;
            }
            if (c.reg == 6) {
                const uint32_t n = c.w ? (uint32_t(msdos_reg(R_DX)) << 16 | msdos_reg(R_AX)) : msdos_reg(R_AX);
                const uint32_t q = n / v, r = n % v;
                // A quotient too large for its register raises interrupt 0 with AX and DX
                // unchanged: 0200h / 1 = 512 does not fit in AL.
                if (q > m) {
                    msdos_interrupt(0);
                    return;
                }
                if (c.w)
                    msdos_set_reg(R_AX, uint16_t(q)), msdos_set_reg(R_DX, uint16_t(r));
                else
                    msdos_reg8(0) = uint8_t(q), msdos_reg8(1) = uint8_t(r);
            } else {
                // 64 bits are needed because 80000000h / -1 overflows a 32-bit division; here it
                // gives 2147483648 and fails the range test.
                const int64_t n = c.w ? int64_t(int32_t(uint32_t(msdos_reg(R_DX)) << 16 | msdos_reg(R_AX)))
                                      : int64_t(int16_t(msdos_reg(R_AX)));
                const int64_t dv = c.w ? int64_t(int16_t(v)) : int64_t(int8_t(v));
                // C++ division truncates toward zero and the remainder takes the dividend's sign,
                // as IDIV does: -7 / 2 gives -3 and -1.
                const int64_t q = n / dv, r = n % dv;
                const int64_t lo = c.w ? -32768 : -128, hi = c.w ? 32767 : 127;
                if (q < lo || q > hi) {
                    msdos_interrupt(0);
                    return;
                }
                if (c.w)
                    msdos_set_reg(R_AX, uint16_t(q)), msdos_set_reg(R_DX, uint16_t(r));
                else
                    msdos_reg8(0) = uint8_t(q), msdos_reg8(1) = uint8_t(r);
            }
            break;
        }
        default: break;
    }
}

void shift() {
    uint32_t count;
    if (c.extra) {
        // The immediate count lies after the displacement. The table rows don't count that byte,
        // so ip is moved past it here.
        count = msdos_mem[c.fetch + 2 + displacement_length()] & 31;
        msdos_cpu.ip = static_cast<uint16_t>(msdos_cpu.ip + 1);
    } else {
        count = c.d ? (msdos_reg8(2) & 31) : 1;
    }
    // A zero count changes neither the operand nor the flags, but ip has already passed an
    // immediate count.
    if (count == 0) return;
    const uint32_t at = c.rm_addr, v = read(at), w = width(), m = mask();
    const uint32_t s = (v >> (w - 1)) & 1;
    uint32_t n = count;
    // A rotate repeats after w bits, a rotate through carry after w + 1: a byte ROL by 9 equals 1,
    // a byte RCL by 10 equals 1.
    if (c.reg < 2) n = count % w;
    else if (c.reg < 4) n = count % (w + 1);
    // Masking the amount keeps every shift within what C++ defines for 32 bits, even when n - 1
    // goes below zero.
    auto sh_l = [](uint32_t x, uint32_t k) { return x << (k & 31); };
    auto sh_r = [](uint32_t x, uint32_t k) { return x >> (k & 31); };
    uint32_t r = ((c.reg & 1) ? sh_r(v, n) : sh_l(v, n)) & m;
    uint8_t& cf = flag(FL_CF);
    uint8_t& of = flag(FL_OF);
    if (c.reg >= 4) {
        // Shifts take SF, ZF and PF from the result through row 19. Rotates keep their own id,
        // whose row leaves those flags alone.
        c.id = 19;
        if (c.reg >= 5) cf = sh_r(v, n - 1) & 1;
    }
    auto top = [&](uint32_t x) { return (x >> (w - 1)) & 1; };
    switch (c.reg) {
        case 0:
            // r holds the bits moved left; the ones pushed out come back at the bottom: 81h by 1
            // is 02h + 1 = 03h, with CF = 1.
            r = (r + sh_r(v, w - n)) & m;
            cf = r & 1, of = top(r) ^ cf;
            break;
        case 1:
            r = (r + sh_l(v & (sh_l(1, n) - 1), w - n)) & m;
            // Doubling brings the second highest bit to the top, so OF tells whether the two top
            // bits differ.
            cf = top(r), of = top(r * 2) ^ cf;
            break;
        case 2: {
            // cf refers to the flag byte itself, so the carry that is rotated in must be saved
            // before the new one is written.
            const uint32_t old_cf = cf;
            // The old carry lands at bit n - 1, with the bits that passed through the carry below
            // it: 80h with CF = 1 by 1 gives 01h and CF = 1.
            r = (r + sh_l(old_cf, n - 1) + sh_r(v, w + 1 - n)) & m;
            cf = sh_r(v, w - n) & 1, of = top(r) ^ cf;
            break;
        }
        case 3: {
            const uint32_t old_cf = cf;
            r = (r + sh_l(old_cf, w - n) + sh_l(v, w + 1 - n)) & m;
            cf = sh_r(v, n - 1) & 1, of = top(r) ^ top(r * 2);
            break;
        }
        case 4: cf = top(sh_l(v, n - 1)), of = top(r) ^ cf; break;
        case 5: of = static_cast<uint8_t>(s); break;
        case 7:
            // The complement has ones in the vacated top bits, added when the sign is set: 80h by
            // 1 is 40h + 80h = C0h. From n = w on, the result is all sign bits and CF is the sign.
            r = (r + s * (~sh_r((1u << w) - 1, n))) & m;
            if (n >= w) cf = static_cast<uint8_t>(s);
            of = 0;
            break;
        default: break;
    }
    store(at, r);
}

// One string iteration; `compare` for CMPS and SCAS.
void string_op(bool compare) {
    // REP with CX = 0 moves nothing, and since id is unchanged a compare leaves the flags alone
    // too.
    if (msdos_cpu.rep_prefix_left && msdos_reg(R_CX) == 0) return;
    const uint16_t delta = static_cast<uint16_t>(msdos_reg8(FL_DF) ? -(c.w + 1) : (c.w + 1));
    // A segment prefix applies to the SI side; the DI side stays in ES.
    const int si_seg = msdos_cpu.seg_prefix_left ? int(msdos_cpu.seg_prefix_reg) : int(R_DS);
    const uint16_t si = msdos_reg(R_SI), di = msdos_reg(R_DI);
    // Byte k of each operand: AL and AH, or the next offsets of the string's segment.
    auto si_byte = [&](uint32_t k) { return linear(si_seg, si + k); };
    auto di_byte = [&](uint32_t k) { return linear(R_ES, di + k); };
    auto acc_byte = [](uint32_t k) { return MSDOS_REGS + k; };
    bool step_si, step_di = true;
    if (!compare) {
        // extra is 0 for MOVS, 1 for STOS and 2 for LODS: bit 0 makes the accumulator the source,
        // bit 1 the destination. The pointer on the accumulator's side does not step.
        const bool from_acc = c.extra & 1, to_acc = c.extra > 1;
        const uint8_t low = msdos_mem[from_acc ? acc_byte(0) : si_byte(0)];
        // Both bytes are read before either is written, so a word move onto an overlapping word
        // stores the original value.
        const uint8_t high = msdos_mem[from_acc ? acc_byte(1) : si_byte(1)];
        msdos_mem[to_acc ? acc_byte(0) : di_byte(0)] = low;
        if (c.w) msdos_mem[to_acc ? acc_byte(1) : di_byte(1)] = high;
        step_si = !(c.extra & 1), step_di = !(c.extra & 2);
    } else {
        const uint32_t first = c.extra ? (c.w ? msdos_reg(R_AX) : msdos_reg8(0))
                                       : (c.w ? segment_word(si_seg, si) : msdos_mem[si_byte(0)]);
        const uint32_t second = c.w ? segment_word(R_ES, di) : msdos_mem[di_byte(0)];
        c.alu_dst = first, c.alu_src = second, c.alu_res = first - second;
        // Row 92 adds AF, OF, SF and PF. CF has to be set here, as that OF rule reads it.
        c.id = 92;
        flag(FL_ZF) = c.alu_res == 0;
        flag(FL_CF) = second > first;
        step_si = c.extra == 0;
    }
    if (step_si) msdos_set_reg(R_SI, static_cast<uint16_t>(msdos_reg(R_SI) + delta));
    if (step_di) msdos_set_reg(R_DI, static_cast<uint16_t>(msdos_reg(R_DI) + delta));
    if (!msdos_cpu.rep_prefix_left) return;
    msdos_set_reg(R_CX, static_cast<uint16_t>(msdos_reg(R_CX) - 1));
    // REP's low bit is the ZF value that keeps a compare going: F3 repeats while equal, F2 while
    // different. Moves depend on CX alone.
    const bool again = msdos_reg(R_CX) != 0 && (!compare || uint8_t(c.alu_res == 0) == msdos_cpu.rep_while_equal);
    if (!again) return;
    // Each iteration is a cycle of its own. The raised counters offset the next cycle's decrement,
    // and ip - 1 cancels the opcode's length, so the same opcode is fetched again with its
    // prefixes still in force.
    msdos_cpu.rep_prefix_left += 1;
    if (msdos_cpu.seg_prefix_left) msdos_cpu.seg_prefix_left += 1;
    msdos_cpu.ip = static_cast<uint16_t>(msdos_cpu.ip - 1);
}

uint16_t cursor_position() { return static_cast<uint16_t>(msdos_mem[0x49E] * 80 + msdos_mem[0x49D]); }

void port_in() {
    const uint32_t p = c.extra ? msdos_reg(R_DX) : uint32_t(c.data0 & 0xFF);
    // Each IN flips bits 0 and 3 of the CGA status port, so a program polling for retrace sees
    // both states and leaves its loop.
    msdos_ports[0x3DA] ^= 0x09;
    if (p == 0x3D5) {
        // CRT controller registers 14 and 15 are the cursor position's high and low byte, worked
        // out on reading from the row and column in memory.
        if (msdos_ports[0x3D4] == 15) msdos_ports[0x3D5] = uint8_t(cursor_position());
        if (msdos_ports[0x3D4] == 14) msdos_ports[0x3D5] = uint8_t(cursor_position() >> 8);
    }
    if (c.w)
        msdos_set_reg(R_AX, uint16_t(msdos_ports[p] | msdos_ports[p + 1] << 8));
    else
        msdos_reg8(0) = msdos_ports[p];
}

void port_out() {
    const uint32_t p = c.extra ? msdos_reg(R_DX) : uint32_t(c.data0 & 0xFF);
    msdos_ports[p] = msdos_reg8(0);
    if (c.w) msdos_ports[p + 1] = msdos_reg8(1);
    if (p != 0x3D5) return;
    // One byte of the position is replaced and the result split again: from row 2, column 5 (165 =
    // A5h), writing A0h to register 15 gives 160, row 2, column 0.
    uint16_t pos = cursor_position();
    const uint8_t al = msdos_reg8(0);
    if (msdos_ports[0x3D4] == 15)
        pos = static_cast<uint16_t>((pos & 0xFF00) | al);
    else if (msdos_ports[0x3D4] == 14)
        pos = static_cast<uint16_t>((pos & 0x00FF) | (al << 8));
    else
        return;
    msdos_mem[0x49E] = static_cast<uint8_t>(pos / 80);
    msdos_mem[0x49D] = static_cast<uint8_t>(pos % 80);
}

// Local time, or under fixed steps a fixed date plus the engine clock, so runs repeat.
void time_escape() {
    std::tm t{};
    if (clock_is_fixed()) {
        const uint32_t s = clock_ms() / 1000;
        t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 1, t.tm_wday = 4;
        // The fixed clock starts at noon, runs to 23:59:59 and returns to 12:00 on the same date.
        t.tm_hour = int(12 + s / 3600 % 12), t.tm_min = int(s / 60 % 60), t.tm_sec = int(s % 60);
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &t);
    }
    // The guest gets nine 32-bit values, 36 bytes at ES:BX, in this order.
    const int32_t v[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
    std::memcpy(msdos_mem + linear(R_ES, msdos_reg(R_BX)), v, sizeof v);
}

void escape() {
    switch (c.data0 & 0xFF) {
        case 0: std::fputc(msdos_reg8(0), stdout); break;
        case 1: time_escape(); break;
        case 2:
        case 3: msdos_reg8(0) = 0; break;
        default: break;
    }
}

// An ALU operation with an immediate operand, sign-extended when d is set.
void alu_immediate() {
    uint16_t& ip = msdos_cpu.ip;
    // Byte forms take a one-byte immediate whatever d says. Word forms take two bytes, or with d
    // set one sign-extended byte: 83 C0 FF adds FFFFh to AX.
    c.d = c.d | (c.w == 0);
    // The immediate goes into a scratch register so that alu can read it like any other operand.
    msdos_set_reg(R_SCRATCH, static_cast<uint16_t>(c.d ? int32_t(int8_t(c.data2)) : c.data2));
    c.op_to = c.rm_addr, c.op_from = MSDOS_REGS + 2 * R_SCRATCH;
    ip = static_cast<uint16_t>(ip + (c.d ? 1 : 2));
    // reg selects the operation, and the matching row from 17 on supplies its flag rules and the
    // length without the immediate.
    c.extra = c.reg, c.id = static_cast<uint8_t>(17 + c.reg);
    alu();
}

// MOV to or from a segment register, LEA, or POP into a register or memory operand.
void move_segment_or_address() {
    if (!c.w) {
        // Segment registers are words 8 to 11 of the register file, and these moves are 16 bits
        // wide although the opcode's low bit is 0.
        c.w = 1, c.reg = static_cast<uint8_t>(c.reg + 8);
        derive_operands();
        store(c.op_to, read(c.op_from));
    } else if (!c.d) {
        // LEA poses as a prefix naming the zero word, so the segment adds nothing and ea is the
        // bare offset. The count of 1 runs out at the start of the next cycle.
        msdos_cpu.seg_prefix_reg = R_ZERO, msdos_cpu.seg_prefix_left = 1;
        derive_operands();
        msdos_set_reg(c.reg, static_cast<uint16_t>(c.ea));
    } else {
        set_operand_word(c.rm_addr, pop());
    }
}

// MOV between the accumulator and a direct memory address.
void move_accumulator_memory() {
    // Poses as the direct-address form, mod 0 with r/m 6, so that a segment prefix applies. The
    // row's fixed length of 3 already covers the address.
    c.mod = 0, c.reg = 0, c.rm = 6, c.data1 = c.data0;
    derive_operands();
    if (c.d)
        store(c.ea, read(MSDOS_REGS));
    else
        store(MSDOS_REGS, read(c.ea));
}

// RET, RETF and IRET, with an optional stack release.
void return_from() {
    uint16_t& ip = msdos_cpu.ip;
    c.d = c.w;
    // Pops in the reverse of msdos_interrupt's push order: IP, CS, flags. These rows have length
    // 0, so the popped ip stands.
    ip = pop();
    if (c.extra) msdos_set_reg(R_CS, pop());
    if (c.extra & 2)
        msdos_set_flags(pop());
    else if (!c.d)
        msdos_set_reg(R_SP, static_cast<uint16_t>(msdos_reg(R_SP) + c.data0));
}

// LOOP, LOOPZ, LOOPNZ and JCXZ.
void loop_jump() {
    uint16_t& ip = msdos_cpu.ip;
    // Counts before testing, so CX = 0 wraps to FFFFh and LOOP runs 65536 times. JCXZ undoes the
    // count below.
    msdos_set_reg(R_CX, static_cast<uint16_t>(msdos_reg(R_CX) - 1));
    bool t = msdos_reg(R_CX) != 0;
    if (c.reg3 == 0) t = t && !flag(FL_ZF);
    if (c.reg3 == 1) t = t && flag(FL_ZF);
    if (c.reg3 == 3) {
        msdos_set_reg(R_CX, static_cast<uint16_t>(msdos_reg(R_CX) + 1));
        t = msdos_reg(R_CX) == 0;
    }
    if (t) ip = static_cast<uint16_t>(ip + int8_t(c.data0));
}

// CALL and JMP, near and far, with relative or absolute targets.
void call_or_jump() {
    uint16_t& ip = msdos_cpu.ip;
    // Copies, because push sets c.w.
    const uint8_t w = c.w, d = c.d;
    // ip moves to the next instruction first, since relative targets count from there: E9 at 100h
    // with 10h goes to 113h. The short jump, with d set, is 2 bytes long.
    ip = static_cast<uint16_t>(ip + 3 - d);
    if (!w && d) {
        ip = 0;
        msdos_set_reg(R_CS, msdos_word(c.fetch + 3));
    }
    if (!w && !d) push(ip);
    ip = static_cast<uint16_t>(ip + ((d && w) ? int8_t(c.data0) : c.data0));
}

// DAA and DAS through the BIOS tables.
void decimal_adjust() {
    c.w = 0;
    // Each AF and CF case has its own three tables, AL at k - 1, CF at k and AF at k + 1, so k
    // must be fixed before the flags change. DAA with both clear uses k = 27 and turns 0Fh into
    // 15h with AF = 1.
    const uint32_t k = c.extra + 3u * flag(FL_AF) + 6u * flag(FL_CF);
    c.extra = static_cast<uint8_t>(k);
    const uint8_t al = msdos_reg8(0);
    flag(FL_CF) = table(k, al) != 0;
    flag(FL_AF) = table(k + 1, al) != 0;
    msdos_reg8(0) = table(k - 1, al);
    c.alu_res = msdos_reg8(0);
}

// AAA and AAS.
void ascii_adjust() {
    const uint8_t k = flag(FL_AF) || (msdos_reg8(0) & 0x0F) > 9;
    flag(FL_CF) = flag(FL_AF) = k;
    // extra - 1 is +1 for AAA and -1 for AAS; 106h changes AH by 1 and AL by 6. AX = 000Bh becomes
    // 0111h, and clearing AL's high nibble leaves 0101h.
    msdos_set_reg(R_AX, static_cast<uint16_t>(msdos_reg(R_AX) + k * 0x106 * (int(c.extra) - 1)));
    msdos_reg8(0) &= 0x0F;
    c.alu_res = msdos_reg8(0);
}

// AAM: divide AL by the immediate, interrupt 0 on a zero divisor.
void ascii_divide() {
    const uint8_t d = static_cast<uint8_t>(c.data0);
    if (!d) {
        msdos_interrupt(0);
        return;
    }
    const uint8_t al = msdos_reg8(0);
    // With the usual divisor 10, AL = 35 gives AH = 3 and AL = 5.
    msdos_reg8(1) = al / d, msdos_reg8(0) = al % d;
    c.alu_res = msdos_reg8(0);
}

void routine() {
    uint16_t& ip = msdos_cpu.ip;
    // The case numbers are the function numbers stored in the BIOS image, so both sides must
    // change together. An unknown number does nothing, and cycle still applies the row's length
    // and flags.
    switch (c.function) {
        case 0: {
            const uint32_t k = (c.opcode >> 1) & 7;
            // The tables name flag bytes: two are ORed and two XORed, with the zero word as
            // filler. For 7Ch the XOR pair is SF and OF; the low bit inverts the test, making 7Dh
            // the opposite jump.
            const uint8_t cond = flag(table(21, k)) | flag(table(22, k)) | (flag(table(23, k)) ^ flag(table(24, k)));
            if ((cond != 0) ^ c.w) ip = static_cast<uint16_t>(ip + int8_t(c.data0));
            break;
        }
        case 1:
            // Here bit 3, not bit 0, gives the width. cycle also sizes the immediate from it, so
            // B8h is 1 + 2 bytes long.
            c.w = (c.opcode >> 3) & 1;
            write(c.w ? MSDOS_REGS + 2 * c.reg3 : byte_reg(c.reg3), uint32_t(c.data0));
            break;
        case 2:
            // The register number goes in as reg with d clear, which makes op_from that register.
            // reg is then reused to select INC or DEC.
            c.w = 1, c.d = 0, c.reg = c.reg3;
            derive_operands();
            c.reg = c.extra;
            group_ff();
            break;
        case 3: push_reg(c.reg3); break;
        case 4: {
            // pop moves SP before the register is written, so POP SP ends with the popped value.
            const uint16_t v = pop();
            msdos_set_reg(c.reg3, v);
            break;
        }
        case 5: group_ff(); break;
        case 6: group_f7(); break;
        case 7:
            c.rm_addr = MSDOS_REGS, c.ea_memory = false;
            c.data2 = c.data0, c.mod = 3, c.reg = c.extra;
            // The rows from 17 on count a ModRM byte that this form lacks, so ip gives one back:
            // 05 34 12 is -1 + 2 + 2 = 3 bytes.
            ip = static_cast<uint16_t>(ip - 1);
            [[fallthrough]];
        case 8: alu_immediate(); break;
        case 9: alu(); break;
        case 10: move_segment_or_address(); break;
        case 11: move_accumulator_memory(); break;
        case 12: shift(); break;
        case 13: loop_jump(); break;
        case 14: call_or_jump(); break;
        case 15: c.alu_res = read(c.op_to) & read(c.op_from); break;
        case 16:
            c.w = 1, c.op_to = MSDOS_REGS, c.op_from = MSDOS_REGS + 2 * c.reg3;
            [[fallthrough]];
        case 24:
            if (c.op_to != c.op_from) {
                const uint32_t a = read(c.op_to);
                write(c.op_to, read(c.op_from));
                write(c.op_from, a);
            }
            break;
        case 17: string_op(false); break;
        case 18: string_op(true); break;
        case 19: return_from(); break;
        case 20: store(c.op_from, uint32_t(c.data2)); break;
        case 21: port_in(); break;
        case 22: port_out(); break;
        case 23:
            // The count starts at 2 because cycle takes one off before each instruction: the next
            // one sees 1, the one after it 0. A pending segment prefix is extended so that it
            // outlasts this byte.
            msdos_cpu.rep_while_equal = c.w, msdos_cpu.rep_prefix_left = 2;
            if (msdos_cpu.seg_prefix_left) msdos_cpu.seg_prefix_left += 1;
            break;
        case 25: push_reg(c.extra); break;
        case 26: {
            const uint16_t v = pop();
            msdos_set_reg(c.extra, v);
            break;
        }
        case 27:
            msdos_cpu.seg_prefix_reg = c.extra, msdos_cpu.seg_prefix_left = 2;
            if (msdos_cpu.rep_prefix_left) msdos_cpu.rep_prefix_left += 1;
            break;
        case 28: decimal_adjust(); break;
        case 29: ascii_adjust(); break;
        case 30: msdos_reg8(1) = (msdos_reg8(0) & 0x80) ? 0xFF : 0; break;
        case 31: msdos_set_reg(R_DX, (msdos_reg(R_AX) & 0x8000) ? 0xFFFF : 0); break;
        case 32:
            push(msdos_reg(R_CS));
            push(static_cast<uint16_t>(ip + 5));
            msdos_set_reg(R_CS, msdos_word(c.fetch + 3));
            ip = static_cast<uint16_t>(c.data0);
            break;
        case 33: push(msdos_make_flags()); break;
        case 34: msdos_set_flags(pop()); break;
        case 35: msdos_set_flags(static_cast<uint16_t>((msdos_make_flags() & 0xFF00) + msdos_reg8(1))); break;
        case 36: msdos_reg8(1) = static_cast<uint8_t>(msdos_make_flags()); break;
        case 37:
            // The opcode's low bits don't describe this operand, so it is resolved again as a word
            // load. rm_addr is then fixed, and LES BX, [BX] still reads its segment from the old
            // address.
            c.w = 1, c.d = 1;
            derive_operands();
            msdos_set_reg(c.reg, operand_word(c.rm_addr, 0));
            msdos_set_word(MSDOS_REGS + c.extra, operand_word(c.rm_addr, 2));
            break;
        // ip passes the instruction before the push, so that the handler returns behind it.
        case 38: ip = static_cast<uint16_t>(ip + 1), msdos_interrupt(3); break;
        case 39: ip = static_cast<uint16_t>(ip + 2), msdos_interrupt(static_cast<uint8_t>(c.data0)); break;
        case 40:
            ip = static_cast<uint16_t>(ip + 1);
            if (flag(FL_OF)) msdos_interrupt(4);
            break;
        case 41: ascii_divide(); break;
        case 42:
            c.w = 0;
            // AH = 3, AL = 5 and an immediate of 10 give 35; the mask also clears AH.
            msdos_set_reg(R_AX, static_cast<uint16_t>((msdos_reg8(1) * (c.data0 & 0xFF) + msdos_reg8(0)) & 0xFF));
            c.alu_res = msdos_reg(R_AX);
            break;
        case 43: msdos_reg8(0) = flag(FL_CF) ? 0xFF : 0; break;
        case 44: {
            const int seg = msdos_cpu.seg_prefix_left ? int(msdos_cpu.seg_prefix_reg) : int(R_DS);
            msdos_reg8(0) = msdos_mem[linear(seg, msdos_reg(R_BX) + msdos_reg8(0))];
            break;
        }
        case 45: flag(FL_CF) ^= 1; break;
        // extra holds twice the flag's byte index plus the value to store: 92 clears byte 46 and
        // 93 sets it.
        case 46: msdos_reg8(c.extra / 2) = c.extra & 1; break;
        case 47: c.alu_res = read(MSDOS_REGS) & uint32_t(c.data0) & mask(); break;
        case 48: escape(); break;
        case 50: msdos_cpu.halted = 1; break;
        default: break;
    }
}

// Delivers the keyboard buffer's first key, if any, as interrupt 7.
void deliver_key() {
    uint32_t key;
    if (!msdos_key_take(key)) return;
    const uint8_t ch = key & 0xFF, scan = (key >> 8) & 0xFF;
    if (key & 0x20000) msdos_mem[0x417] = 0x08, msdos_mem[0x418] = 0x02;  // Alt held
    // A key without a character hands over its scan code instead, marked by the 1 stored next.
    msdos_mem[0x4A6] = ch ? ch : scan;
    msdos_mem[0x4A5] = ch == 0;
    log_printf("%d : %d", ch, scan);
    msdos_interrupt(7);
}

constexpr uint32_t TICK_STEPS = 4095;

// The timer tick, where one falls: interrupt 8, then a waiting key as interrupt 7.
void tick() {
    // Nothing may come between a prefix and its instruction, or the handler's first instruction
    // would use up the prefix.
    if (!msdos_cpu.seg_prefix_left && !msdos_cpu.rep_prefix_left && msdos_cpu.step_counter % TICK_STEPS == 0 &&
        flag(FL_IF) == 1 && flag(FL_TF) == 0) {
        // The key's interrupt is entered on top of the timer's, so the key handler runs first and
        // returns to the start of the timer handler. The IF test above covers both.
        msdos_interrupt(8);
        deliver_key();
    }
}

// A halted processor lets the steps up to the next tick pass at once (the timer port counts
// them); a tick it takes wakes it. With interrupts off it sleeps to the batch's end, and on
// through later batches, until a reset.
bool halted_wait() {
    const uint32_t now = msdos_cpu.step_counter;
    // From step 5000 the next stop is 8190. From 65530 the next multiple would be 69615, so it
    // stops at 65536, which wraps the counter to 0 and ends the batch.
    const uint32_t next = std::min<uint32_t>((now / TICK_STEPS + 1) * TICK_STEPS, 0x10000);
    msdos_ports[0x20] = 0;
    msdos_ports[0x40] = static_cast<uint8_t>(msdos_ports[0x40] - (next - now));
    msdos_cpu.seg_prefix_left = msdos_cpu.rep_prefix_left = 0;  // no prefix outlasts a step
    msdos_cpu.step_counter = static_cast<uint16_t>(next);
    if (msdos_cpu.step_counter == 0) return false;
    tick();
    return true;
}

// One instruction cycle; false when the batch ends.
bool cycle() {
    if (msdos_cpu.halted) return halted_wait();
    const uint32_t fetch = 16u * msdos_reg(R_CS) + msdos_cpu.ip;
    msdos_cpu.last_fetch = fetch;
    // Reaching 0000:0000 ends the batch; with last_fetch left at 0, the next msdos_cpu_run starts
    // again from the BIOS entry.
    if (fetch == 0) return false;
    const uint8_t* at = msdos_mem + fetch;
    c.fetch = fetch;
    c.opcode = at[0];
    c.reg3 = c.opcode & 7, c.w = c.opcode & 1, c.d = (c.opcode >> 1) & 1;
    c.mod = at[1] >> 6, c.reg = (at[1] >> 3) & 7, c.rm = at[1] & 7;
    auto word = [&](int k) { return int32_t(int16_t(uint16_t(at[k] | at[k + 1] << 8))); };
    c.data0 = word(1), c.data1 = word(2), c.data2 = word(3);
    if (c.mod == 1) c.data1 = int8_t(c.data1 & 0xFF);
    // The immediate follows the displacement: at offset 4 after a 16-bit one, at 2 when there is
    // none, and at 3, already loaded, after an 8-bit one.
    if (c.mod == 2 || (c.mod == 0 && c.rm == 6))
        c.data2 = word(4);
    else if (c.mod != 1)
        c.data2 = c.data1;
    msdos_ports[0x20] = 0;
    // The timer port counts down one per instruction; halted_wait subtracts the steps it skips in
    // the same way.
    msdos_ports[0x40] = static_cast<uint8_t>(msdos_ports[0x40] - 1);
    if (msdos_cpu.seg_prefix_left) --msdos_cpu.seg_prefix_left;
    if (msdos_cpu.rep_prefix_left) --msdos_cpu.rep_prefix_left;
    derive_operands();
    // Two lookups: the opcode gives an id, and the id gives the routine and its parameter.
    c.id = table(51, c.opcode);
    c.function = table(8, c.id);
    c.extra = table(14, c.id);
    routine();
    // Comes after the routine, which may have changed id, w or mod or moved ip itself. For 81 47
    // 02 34 12 the routine adds 2 for the immediate and row 17 adds 2 + 1, making 5.
    msdos_cpu.ip = static_cast<uint16_t>(msdos_cpu.ip + table(20, c.id) * displacement_length() + table(18, c.id) +
                                         table(19, c.id) * (c.w + 1u));
    const uint32_t w = width();
    // Reads the CF that the routine left. A row with arith set does not have its flags cleared,
    // even if clear is set too.
    if (table(16, c.id)) {
        arithmetic_rule();
    } else if (table(17, c.id)) {
        flag(FL_CF) = 0, flag(FL_OF) = 0;
    }
    if (table(15, c.id)) {
        flag(FL_SF) = (c.alu_res >> (w - 1)) & 1;
        flag(FL_ZF) = c.alu_res == 0;
        flag(FL_PF) = table(50, c.alu_res & 0xFF);
    }
    // The counter is 16 bits wide, so a batch ends when it wraps after 65536 steps; no tick falls
    // on step 0.
    if (++msdos_cpu.step_counter == 0) return false;
    // The latch holds TF as it stood after the previous instruction, so the instruction that sets
    // TF is not trapped but the one after it is. Entering the interrupt clears TF, so the handler
    // runs untraced.
    if (msdos_cpu.trap_latch) msdos_interrupt(1);
    msdos_cpu.trap_latch = flag(FL_TF);
    tick();
    return true;
}
}  // namespace

uint16_t msdos_make_flags() {
    // Bits 12 to 15 and bit 1 read as ones on an 8086. The nine flag bytes, from CF on, go to the
    // bit positions in table 25.
    uint32_t v = 0xF002;
    for (int i = 0; i < 9; ++i) v += uint32_t(flag(FL_CF + i)) << (table(25, i) & 31);
    return static_cast<uint16_t>(v);
}

void msdos_set_flags(uint16_t v) {
    for (int i = 0; i < 9; ++i) {
        const uint32_t bit = table(25, i);
        // A rewritten table entry of 16 or more names no bit of the word, so that flag becomes 0.
        flag(FL_CF + i) = bit < 16 ? (v >> bit) & 1 : 0;
    }
}

void msdos_interrupt(uint8_t n) {
    if (n == 0x10) msdos_video_hook();
    msdos_cpu.halted = 0;  // its return is the instruction after HLT
    // The flags are saved before IF and TF are cleared below, so IRET brings both back.
    push(msdos_make_flags());
    push(msdos_reg(R_CS));
    push(msdos_cpu.ip);
    // Each vector is 4 bytes, offset then segment: interrupt 8 reads 20h and 22h.
    msdos_cpu.ip = msdos_word(4u * n);
    msdos_set_reg(R_CS, msdos_word(4u * n + 2));
    flag(FL_IF) = 0, flag(FL_TF) = 0;
    c.w = 1;
    // Row 76 has length 0 and no flag rules, so a routine that raised the interrupt returns to
    // cycle without disturbing the handler's address or flags.
    c.id = 76;
}

void msdos_cpu_run() {
    if (msdos_stopped) return;
    // F000:0100 is linear F0100h, the first byte of the BIOS image, whose jump leads over the
    // tables to the monitor.
    if (msdos_cpu.last_fetch == 0) msdos_set_reg(R_CS, 0xF000), msdos_cpu.ip = 0x0100;
    while (cycle()) {
    }
    if (msdos_cpu.last_fetch != 0 && (msdos_ports[0x3B8] & 2)) log_line("mem update");
}
