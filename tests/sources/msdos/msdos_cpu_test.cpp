// The 8086 interpreter with our BIOS image's tables: hand-assembled programs, a table of cases
// per instruction group, and the run loop's batches, ticks and traps.
#include <functional>
#include <string>

#include "tests/sources/msdos/msdos_fixture.h"

namespace {
using MsdosCpuTest = MsdosMachine;

// Returns 1 when the low byte of v has an even number of set bits, which is how the 8086 defines
// PF: 0x03 gives 1, 0x01 gives 0. Higher bits are masked off because PF ignores them.
uint8_t parity(uint32_t v) { return (__builtin_popcount(v & 0xFF) & 1) == 0; }

// ALU r/m8, r8 on AL and BL against flags worked out here from the values.
TEST_F(MsdosCpuTest, ByteArithmeticSetsTheFlagsOfThe8086) {
    struct Op {
        const char* name;
        uint8_t opcode;
        // The numbering is grouped and the checks below rely on it: up to 1 adds, 2 to 4 subtract,
        // 5 and up are logical. A new operation has to keep its group's range.
        int kind;  // 0 add, 1 adc, 2 sub, 3 sbb, 4 cmp, 5 and, 6 or, 7 xor
    };
    const Op ops[] = {{"add", 0x00, 0}, {"adc", 0x10, 1}, {"sub", 0x28, 2}, {"sbb", 0x18, 3},
                      {"cmp", 0x38, 4}, {"and", 0x20, 5}, {"or", 0x08, 6},  {"xor", 0x30, 7}};
    // Values on both sides of each flag's edge: 0x0F/0x10 for the nibble carry, 0x7F/0x80 for the
    // sign, 0xFF/0x00 for the byte's wrap.
    const int values[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x81, 0xFF};
    for (const Op& op : ops)
        for (int a : values)
            for (int b : values)
                for (int carry = 0; carry < 2; ++carry) {
                    SCOPED_TRACE(std::string(op.name) + " " + std::to_string(a) + ", " + std::to_string(b) +
                                 " cf " + std::to_string(carry));
                    SetUp();
                    // 0xD8 is mod 3, reg 3 (BL), r/m 0 (AL), so the same operand byte serves all
                    // eight opcodes.
                    program({op.opcode, 0xD8});  // op al, bl
                    // msdos_reg8 takes a byte offset into the register file, not the 8086's
                    // register number: AL is 0, AH 1, CL 2 and BL 6. These writes come after
                    // SetUp, which resets the machine.
                    msdos_reg8(0) = uint8_t(a), msdos_reg8(6) = uint8_t(b), set_flag(FL_CF, uint8_t(carry));
                    msdos_run_steps(1);
                    // Only adc and sbb take the carry in. The other operations still run with CF
                    // set, which shows that they ignore it.
                    const int cin = (op.kind == 1 || op.kind == 3) ? carry : 0;
                    int full = 0, result = 0;
                    bool cf = false, of = false, af = false, logic = op.kind >= 5;
                    if (op.kind <= 1) {
                        // The sum is kept wider than a byte so that the carry stays visible: 0xFF
                        // + 0x01 is 0x100, so CF is 1 and the result 0.
                        full = a + b + cin;
                        cf = full > 0xFF;
                        // Signed overflow on addition: the result's sign differs from both
                        // operands' signs. 0x7F + 0x01 = 0x80 sets it.
                        of = ((a ^ full) & (b ^ full) & 0x80) != 0;
                        af = ((a & 15) + (b & 15) + cin) > 15;
                    } else if (op.kind <= 4) {
                        full = a - b - cin;
                        // A borrow makes the int negative: 0x00 - 0x01 is -1, and the mask below
                        // turns it into 0xFF.
                        cf = full < 0;
                        // Subtraction overflows when the operands differ in sign and the result's
                        // sign is not a's: 0x80 - 0x01 = 0x7F sets it.
                        of = ((a ^ b) & (a ^ full) & 0x80) != 0;
                        af = ((a & 15) - (b & 15) - cin) < 0;
                    } else {
                        full = op.kind == 5 ? (a & b) : op.kind == 6 ? (a | b) : (a ^ b);
                    }
                    result = full & 0xFF;
                    // cmp computes the flags of a sub but leaves AL as it was.
                    EXPECT_EQ(msdos_reg8(0), op.kind == 4 ? a : result);
                    EXPECT_EQ(flag_byte(FL_CF), logic ? 0 : cf);
                    EXPECT_EQ(flag_byte(FL_OF), logic ? 0 : of);
                    // The 8086 leaves AF undefined after and, or and xor, so no value is expected
                    // of it there.
                    if (!logic) {
                        EXPECT_EQ(flag_byte(FL_AF), af);
                    }
                    EXPECT_EQ(flag_byte(FL_ZF), result == 0);
                    EXPECT_EQ(flag_byte(FL_SF), (result >> 7) & 1);
                    EXPECT_EQ(flag_byte(FL_PF), parity(result));
                    EXPECT_EQ(msdos_cpu.ip, 2);
                }
}

// 0x60-0x6F too: the 8086 decodes them as 0x70-0x7F.
TEST_F(MsdosCpuTest, ConditionalJumpsFollowTheirFlags) {
    struct Flags {
        uint8_t cf, zf, sf, of, pf;
    };
    // Beyond single flags, the set with SF and OF both 1 matters: it tells "SF differs from OF"
    // apart from "SF or OF", and the signed jumps need the former.
    const Flags sets[] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                          {0, 0, 0, 1, 0}, {0, 0, 1, 1, 1}, {1, 1, 0, 1, 0}};
    for (int opcode = 0x60; opcode <= 0x7F; ++opcode)
        for (const Flags& f : sets) {
            SCOPED_TRACE("opcode " + std::to_string(opcode));
            SetUp();
            // The jump skips the two-byte EB FE, so a taken jump lands at 2 + 2 = 4 and one not
            // taken stays at 2. One step is enough to tell them apart.
            program({uint8_t(opcode), 0x02, 0xEB, 0xFE, 0x90});
            set_flag(FL_CF, f.cf), set_flag(FL_ZF, f.zf), set_flag(FL_SF, f.sf), set_flag(FL_OF, f.of);
            set_flag(FL_PF, f.pf);
            // Indexed by bits 1 to 3 of the opcode, so the order of the entries is the 8086's own
            // order of conditions.
            const bool conds[8] = {f.of != 0, f.cf != 0, f.zf != 0, f.cf || f.zf,
                                   f.sf != 0, f.pf != 0, f.sf != f.of, f.zf || f.sf != f.of};
            // Bit 0 of the opcode negates the condition. 0x75 gives index 2 (ZF) and is odd, so it
            // jumps when ZF is 0; 0x65 gives the same index, since bit 4 plays no part.
            const bool taken = conds[(opcode >> 1) & 7] != ((opcode & 1) != 0);
            msdos_run_steps(1);
            EXPECT_EQ(msdos_cpu.ip, taken ? 4 : 2);
        }
}

// The execution routines' own cases.
struct Case {
    const char* name;
    std::vector<uint8_t> code;
    // Instruction cycles to run. A prefix takes one and each repetition of a string instruction
    // takes one, so rep lodsb with CX 3 needs 1 + 3. Steps beyond the program's end spin in the
    // jump that program() appends, and IP stays there.
    uint32_t steps;
    // Runs after SetUp and after the code is loaded, so it may override any register, flag or
    // memory byte the fixture put in place.
    std::function<void()> setup;
    std::function<void()> check;
};

TEST_F(MsdosCpuTest, RoutinesBehaveAsTheirCasesSay) {
    // Linear bases of the fixture's segments, a segment times 16: 0x3000 becomes 0x30000.
    const uint32_t ds = TEST_DS * 16u, es = TEST_ES * 16u, ss = TEST_SS * 16u;
    const Case cases[] = {
        {"push sp stores the pointer after the decrement", {0x54}, 1, [] {},
         [&] {
             // The 8086 stores the already decremented SP, here 0x0FFE, where later processors
             // from the 80286 on store the old value.
             EXPECT_EQ(msdos_reg(R_SP), TEST_SP - 2);
             EXPECT_EQ(msdos_word(ss + TEST_SP - 2), TEST_SP - 2);
         }},
        {"rep lodsb with cx 3", {0xF3, 0xAC}, 4,
         [&] {
             msdos_set_reg(R_CX, 3), msdos_set_reg(R_SI, 0x10);
             // The fourth byte is a guard: one repetition too many would leave 4 in AL and 0x14 in
             // SI.
             msdos_mem[ds + 0x10] = 1, msdos_mem[ds + 0x11] = 2, msdos_mem[ds + 0x12] = 3, msdos_mem[ds + 0x13] = 4;
         },
         [] {
             EXPECT_EQ(msdos_reg8(0), 3);
             EXPECT_EQ(msdos_reg(R_SI), 0x13);
             EXPECT_EQ(msdos_reg(R_CX), 0);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"rep movsb with cx 0 moves nothing", {0xF3, 0xA4}, 2,
         [&] { msdos_set_reg(R_CX, 0), msdos_set_reg(R_SI, 0x10), msdos_mem[ds + 0x10] = 9; },
         [&] {
             EXPECT_EQ(msdos_mem[es], 0);
             EXPECT_EQ(msdos_reg(R_SI), 0x10);
             EXPECT_EQ(msdos_reg(R_DI), 0);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"repe cmpsb stops at the first difference", {0xF3, 0xA6}, 5,
         [&] {
             msdos_set_reg(R_CX, 10);
             std::memcpy(msdos_mem + ds, "abcX", 4), std::memcpy(msdos_mem + es, "abcY", 4);
         },
         [] {
             // The differing pair is consumed too: three equal pairs and one unequal make four, so
             // CX is 10 - 4 = 6 and SI and DI stand after the mismatch. CF is 1 because 'X' is
             // below 'Y'.
             EXPECT_EQ(msdos_reg(R_CX), 6);
             EXPECT_EQ(msdos_reg(R_SI), 4);
             EXPECT_EQ(msdos_reg(R_DI), 4);
             EXPECT_EQ(flag_byte(FL_ZF), 0);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"shl with cl 0 changes nothing", {0xD2, 0xE0}, 1,
         [] {
             // ZF 1 and SF 0 contradict the value 0x81 on purpose: if a zero count recomputed the
             // flags, both would change.
             msdos_reg8(0) = 0x81, msdos_reg8(2) = 0;
             set_flag(FL_CF, 1), set_flag(FL_OF, 1), set_flag(FL_ZF, 1), set_flag(FL_SF, 0);
         },
         [] {
             EXPECT_EQ(msdos_reg8(0), 0x81);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(flag_byte(FL_OF), 1);
             EXPECT_EQ(flag_byte(FL_ZF), 1);
             EXPECT_EQ(flag_byte(FL_SF), 0);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"shl r/m, imm after a displacement", {0xC0, 0x66, 0x05, 0x03}, 1,
         [&] { msdos_set_reg(R_BP, 0x20), msdos_mem[ss + 0x25] = 0x31; },
         [&] {
             // BP as base selects the stack segment, at 0x20 + 5 = 0x25. 0x31 shifted left by 3 is
             // 0x188, which leaves 0x88, and the last bit pushed out is bit 5, a 1.
             EXPECT_EQ(msdos_mem[ss + 0x25], 0x88);
             EXPECT_EQ(flag_byte(FL_CF), 1);  // the last bit out
             EXPECT_EQ(msdos_cpu.ip, 4);
         }},
        {"div by zero returns to the div", {0x90, 0xF6, 0xF3}, 2,
         [] { park_interrupt(0), msdos_reg8(6) = 0, msdos_set_reg(R_AX, 100); },
         [] {
             EXPECT_EQ(msdos_reg(R_CS), 0);
             EXPECT_EQ(msdos_cpu.ip, 0x600);
             // The leading nop puts the div at offset 1, so its address cannot be mistaken for the
             // program's start (0) or for the instruction after it (3).
             EXPECT_EQ(stacked(0), 1);
             EXPECT_EQ(stacked(1), 0x1000);
         }},
        {"int 21h returns after itself", {0xCD, 0x21}, 1, [] { park_interrupt(0x21); },
         [] {
             EXPECT_EQ(msdos_cpu.ip, 0x600 + 16 * 0x21);
             EXPECT_EQ(stacked(0), 2);
             EXPECT_EQ(flag_byte(FL_IF), 0);
         }},
        {"es: rep movsw keeps both prefixes", {0x26, 0xF3, 0xA5}, 5,
         [&] {
             msdos_set_reg(R_CX, 3), msdos_set_reg(R_SI, 0), msdos_set_reg(R_DI, 0x100);
             // The same offsets in DS hold 0xEE as a decoy: if the rep prefix made the interpreter
             // forget the es: override, the copy would show 0xEE.
             for (int i = 0; i < 6; ++i) msdos_mem[es + i] = uint8_t(0x40 + i), msdos_mem[ds + i] = 0xEE;
         },
         [&] {
             for (int i = 0; i < 6; ++i) EXPECT_EQ(msdos_mem[es + 0x100 + i], 0x40 + i) << i;
             EXPECT_EQ(msdos_mem[es + 0x106], 0);
             EXPECT_EQ(msdos_reg(R_CX), 0);
             EXPECT_EQ(msdos_cpu.ip, 3);
         }},
        {"out 3d5 with indexes 15 and 14 moves the crt cursor",
         {0xBA, 0xD4, 0x03, 0xB0, 0x0F, 0xEE, 0x42, 0xB0, 0x34, 0xEE, 0x4A, 0xB0, 0x0E, 0xEE, 0x42, 0xB0, 0x01, 0xEE},
         12, [] {},
         [] {
             // Index 15 takes the low byte 0x34 and index 14 the high byte 0x01. Position 0x134 is
             // 308, so the column is 68 and the row 3 on an 80-column screen.
             EXPECT_EQ(msdos_mem[0x49D], (0x134) % 80);
             EXPECT_EQ(msdos_mem[0x49E], (0x134) / 80);
         }},
        {"in 3da twice differs in bits 0 and 3", {0xBA, 0xDA, 0x03, 0xEC, 0x88, 0xC3, 0xEC}, 4, [] {},
         [] { EXPECT_EQ(msdos_reg8(0) ^ msdos_reg8(6), 0x09); }},
        {"in 3d5 reads the cursor position", {0xBA, 0xD5, 0x03, 0xEC}, 2,
         [] { msdos_ports[0x3D4] = 15, msdos_mem[0x49D] = 5, msdos_mem[0x49E] = 1; },
         [] { EXPECT_EQ(msdos_reg8(0), 85); }},
        {"inc al from 7f", {0xFE, 0xC0}, 1, [] { msdos_reg8(0) = 0x7F, set_flag(FL_CF, 1); },
         [] {
             // 0x7F + 1 crosses both the nibble and the sign, hence AF and OF. CF was set
             // beforehand because inc must leave it alone.
             EXPECT_EQ(msdos_reg8(0), 0x80);
             EXPECT_EQ(flag_byte(FL_OF), 1);
             EXPECT_EQ(flag_byte(FL_AF), 1);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(flag_byte(FL_SF), 1);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"sar by 1 clears OF", {0xD0, 0xF8}, 1, [] { msdos_reg8(0) = 0x81, set_flag(FL_OF, 1); },
         [] {
             // The sign bit is copied in, so 0x81 becomes 0xC0, and the old bit 0 goes to CF. OF
             // is preset to make its clearing visible.
             EXPECT_EQ(msdos_reg8(0), 0xC0);
             EXPECT_EQ(flag_byte(FL_OF), 0);
             EXPECT_EQ(flag_byte(FL_CF), 1);
         }},
        {"dec bx register form", {0x4B}, 1, [] { msdos_set_reg(R_BX, 0x8000); },
         [] {
             EXPECT_EQ(msdos_reg(R_BX), 0x7FFF);
             EXPECT_EQ(flag_byte(FL_OF), 1);
             EXPECT_EQ(msdos_cpu.ip, 1);
         }},
        {"mov word [disp16], imm takes the immediate from fetch + 4", {0xC7, 0x06, 0x34, 0x12, 0xCD, 0xAB}, 1, [] {},
         [&] {
             EXPECT_EQ(msdos_word(ds + 0x1234), 0xABCD);
             EXPECT_EQ(msdos_cpu.ip, 6);
         }},
        {"add word [bx+si+disp8], imm8 sign-extended", {0x83, 0x40, 0x02, 0xFF}, 1,
         [&] { msdos_set_reg(R_BX, 0x10), msdos_set_reg(R_SI, 0x20), msdos_set_word(ds + 0x32, 5); },
         [&] {
             // The address is 0x10 + 0x20 + 2 = 0x32. The immediate 0xFF widens to 0xFFFF, and 5 +
             // 0xFFFF = 0x10004 leaves 4 with a carry.
             EXPECT_EQ(msdos_word(ds + 0x32), 4);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(msdos_cpu.ip, 4);
         }},
        {"mul and idiv", {0xF7, 0xE3, 0xF6, 0xF9}, 1, [] { msdos_set_reg(R_AX, 0x1234), msdos_set_reg(R_BX, 0x100); },
         [] {
             // 0x1234 * 0x100 is 0x123400: the low word goes to AX and the high word to DX. CF is
             // set because DX is not zero.
             EXPECT_EQ(msdos_reg(R_AX), 0x3400);
             EXPECT_EQ(msdos_reg(R_DX), 0x12);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"idiv keeps the dividend's sign in the remainder", {0xF6, 0xF9}, 1,
         [] { msdos_set_reg(R_AX, uint16_t(-7)), msdos_reg8(1 + 0) = 0xFF, msdos_reg8(2) = 2; },
         [] {
             // Division truncates toward zero: -7 / 2 is -3 with remainder -1. Rounding down would
             // give -4 and 1.
             EXPECT_EQ(int8_t(msdos_reg8(0)), -3);
             EXPECT_EQ(int8_t(msdos_reg8(1)), -1);
         }},
        {"call near, ret", {0xE8, 0x01, 0x00, 0x90, 0xC3}, 2, [] {},
         [] {
             // The call pushes 3 and jumps to 3 + 1 = 4, where the ret pops it again.
             EXPECT_EQ(msdos_cpu.ip, 3);
             EXPECT_EQ(msdos_reg(R_SP), TEST_SP);
         }},
        {"loop counts cx down", {0xB9, 0x05, 0x00, 0xE2, 0xFE}, 6, [] {},
         [] {
             // The loop's target is the loop itself, so the mov and five loops make six steps. The
             // fifth brings CX to 0 and falls through to 5.
             EXPECT_EQ(msdos_reg(R_CX), 0);
             EXPECT_EQ(msdos_cpu.ip, 5);
         }},
        {"daa after 0x19 + 0x28", {0x04, 0x28, 0x27}, 2, [] { msdos_reg8(0) = 0x19; },
         [] {
             // The binary sum is 0x41 with a carry out of the low nibble (9 + 8 = 17), so daa adds
             // 6 and gives the decimal digits 47.
             EXPECT_EQ(msdos_reg8(0), 0x47);
             EXPECT_EQ(flag_byte(FL_CF), 0);
         }},
        // A program that rewrote the tables: DAA's slot works out to -1 and DAS's to slots past the
        // header's 52. Each reads the machine's memory or nothing, never outside it.
        {"daa and das whose tables and flags a program rewrote", {0x27, 0x2F, 0x27}, 3,
         [] {
             // The table offsets are read from the header of the loaded image, so the case still
             // finds them after the image is rebuilt with another layout. The opcode indexes the
             // second table, and the id found there indexes the first.
             uint32_t extra_table;
             std::memcpy(&extra_table, msdos_mem + MSDOS_HEADER + 4 * 14, 4);
             uint32_t ids;
             std::memcpy(&ids, msdos_mem + MSDOS_HEADER + 4 * 51, 4);
             msdos_mem[extra_table + msdos_mem[ids + 0x27]] = 0;
             msdos_mem[extra_table + msdos_mem[ids + 0x2F]] = 0xFF;
         },
         [] { EXPECT_EQ(msdos_cpu.ip, 3); }},
        {"aam splits al", {0xD4, 0x0A}, 1, [] { msdos_reg8(0) = 47; },
         [] { EXPECT_EQ(msdos_reg(R_AX), 0x0407); }},
        {"pushf, popf round trip and lahf", {0xF9, 0x9C, 0xF8, 0x9D, 0x9F}, 5, [] {},
         [] {
             EXPECT_EQ(flag_byte(FL_CF), 1);
             // lahf puts CF in bit 0, and bit 1 of the 8086's flags reads as 1, so both bits are
             // set once popf has brought the carry back.
             EXPECT_EQ(msdos_reg8(1) & 0x03, 0x03);
         }},
        {"lea and mov from sreg", {0x8D, 0x47, 0x07, 0x8C, 0xD9}, 2, [] { msdos_set_reg(R_BX, 0x100); },
         [] {
             EXPECT_EQ(msdos_reg(R_AX), 0x107);
             EXPECT_EQ(msdos_reg(R_CX), TEST_DS);
         }},
        {"the time escape fills nine integers at es:bx", {0x0F, 0x01}, 1, [] { msdos_set_reg(R_BX, 0x40); },
         [&] {
             int32_t v[9];
             std::memcpy(v, msdos_mem + es + 0x40, sizeof v);
             // The bounds follow the field order of the C library's struct tm: seconds first,
             // hours at 2, day of the month from 1 at 3, years since 1900 at 5. They are loose
             // because the clock's value varies from run to run.
             EXPECT_LT(v[0], 61);
             EXPECT_LT(v[2], 24);
             EXPECT_GE(v[3], 1);
             EXPECT_GE(v[5], 100);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"escape 2 clears al", {0x0F, 0x02}, 1, [] { msdos_reg8(0) = 9; }, [] { EXPECT_EQ(msdos_reg8(0), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The order counts: SetUp clears the machine, so the code and the case's own state have to
        // come after it.
        program(c.code);
        c.setup();
        msdos_run_steps(c.steps);
        c.check();
    }
}

// The 8086 wraps every offset within its segment: a word at offset FFFFh has its high byte at
// offset 0000h of the same segment, never in the next one (linear + 10000h here, whose marker
// byte must stay).
TEST_F(MsdosCpuTest, WordsAtOffsetFFFFWrapWithinTheirSegment) {
    // Each segment's 64 KB and the byte just past it stay clear of the other two and of the code
    // at 0x10000, so a stray access shows up in a marker and not in another segment's data.
    constexpr uint16_t DS = 0x3000, ES = 0x5000, SS = 0x7000;  // 64 KB apart
    const uint32_t ds = DS * 16u, es = ES * 16u, ss = SS * 16u;
    auto top = [](uint32_t base, uint8_t low, uint8_t high) { msdos_mem[base + 0xFFFF] = low, msdos_mem[base] = high; };
    auto word_at_top = [](uint32_t base) { return uint16_t(msdos_mem[base + 0xFFFF] | msdos_mem[base] << 8); };
    const Case cases[] = {
        {"mov ax, [ffff]", {0xA1, 0xFF, 0xFF}, 1, [&] { top(ds, 0xAA, 0xBB); },
         [] { EXPECT_EQ(msdos_reg(R_AX), 0xBBAA); }},
        {"mov [ffff], ax", {0xA3, 0xFF, 0xFF}, 1, [] { msdos_set_reg(R_AX, 0x1234); },
         [&] { EXPECT_EQ(word_at_top(ds), 0x1234); }},
        {"mov word [bx], imm with bx ffff", {0xC7, 0x07, 0x78, 0x56}, 1, [] { msdos_set_reg(R_BX, 0xFFFF); },
         [&] { EXPECT_EQ(word_at_top(ds), 0x5678); }},
        {"add [bp+di], cx in the stack segment", {0x01, 0x0B}, 1,
         [&] { msdos_set_reg(R_BP, 0xFFF0), msdos_set_reg(R_DI, 0x000F), msdos_set_reg(R_CX, 0x0101), top(ss, 0xFF, 0x01); },
         [&] {
             // BP + DI is 0xFFFF. 0x01FF + 0x0101 = 0x0300 carries from the low byte into the high
             // one, so the sum is right only if both halves of the word wrap.
             EXPECT_EQ(word_at_top(ss), 0x0300);
             EXPECT_EQ(flag_byte(FL_CF), 0);
         }},
        {"inc word [ffff]", {0xFF, 0x06, 0xFF, 0xFF}, 1, [&] { top(ds, 0xFF, 0x00); },
         [&] { EXPECT_EQ(word_at_top(ds), 0x0100); }},
        {"xchg [ffff], ax", {0x87, 0x06, 0xFF, 0xFF}, 1, [&] { top(ds, 0x22, 0x11), msdos_set_reg(R_AX, 0x4433); },
         [&] {
             EXPECT_EQ(msdos_reg(R_AX), 0x1122);
             EXPECT_EQ(word_at_top(ds), 0x4433);
         }},
        {"pop word [ffff]", {0x8F, 0x06, 0xFF, 0xFF}, 1, [&] { msdos_set_word(ss + TEST_SP, 0x9988); },
         [&] { EXPECT_EQ(word_at_top(ds), 0x9988); }},
        {"push ax with sp 1", {0x50}, 1, [] { msdos_set_reg(R_SP, 1), msdos_set_reg(R_AX, 0xCAFE); },
         [&] {
             EXPECT_EQ(msdos_reg(R_SP), 0xFFFF);
             EXPECT_EQ(word_at_top(ss), 0xCAFE);
         }},
        {"pop bx with sp ffff", {0x5B}, 1, [&] { msdos_set_reg(R_SP, 0xFFFF), top(ss, 0x34, 0x12); },
         [] {
             EXPECT_EQ(msdos_reg(R_BX), 0x1234);
             EXPECT_EQ(msdos_reg(R_SP), 1);
         }},
        {"lodsw with si ffff", {0xAD}, 1, [&] { msdos_set_reg(R_SI, 0xFFFF), top(ds, 0x0D, 0x0C); },
         [] {
             EXPECT_EQ(msdos_reg(R_AX), 0x0C0D);
             EXPECT_EQ(msdos_reg(R_SI), 1);
         }},
        {"movsw from ds:ffff to es:ffff", {0xA5}, 1,
         [&] { msdos_set_reg(R_SI, 0xFFFF), msdos_set_reg(R_DI, 0xFFFF), top(ds, 0x21, 0x43); },
         [&] { EXPECT_EQ(word_at_top(es), 0x4321); }},
        {"cmpsw of ds:ffff and es:ffff", {0xA7}, 1,
         [&] {
             // Both words are 0x8001. A high byte read from past the segment would be a marker,
             // and those differ between DS and ES (0xE0 and 0xE1), so ZF would be 0.
             msdos_set_reg(R_SI, 0xFFFF), msdos_set_reg(R_DI, 0xFFFF), top(ds, 0x01, 0x80), top(es, 0x01, 0x80);
         },
         [] { EXPECT_EQ(flag_byte(FL_ZF), 1) << "the same word in both segments"; }},
        {"jmp [ffff]", {0xFF, 0x26, 0xFF, 0xFF}, 1, [&] { top(ds, 0x40, 0x00); },
         [] { EXPECT_EQ(msdos_cpu.ip, 0x0040); }},
        {"call far [fffe] takes its segment from offset 0000", {0xFF, 0x1E, 0xFE, 0xFF}, 1,
         [&] { msdos_set_word(ds + 0xFFFE, 0x0010), msdos_set_word(ds, 0x1000); },
         [] {
             // The offset word fits whole at FFFEh; the segment word at FFFEh + 2 wraps to 0000h.
             EXPECT_EQ(msdos_reg(R_CS), 0x1000);
             EXPECT_EQ(msdos_cpu.ip, 0x0010);
         }},
        {"les bx, [fffe] takes es from offset 0000", {0xC4, 0x1E, 0xFE, 0xFF}, 1,
         [&] { msdos_set_word(ds + 0xFFFE, 0x0102), msdos_set_word(ds, 0x6000); },
         [] {
             EXPECT_EQ(msdos_reg(R_BX), 0x0102);
             EXPECT_EQ(msdos_reg(R_ES), 0x6000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // This replaces the fixture's segments, so it follows SetUp. CS and SP keep the fixture's
        // values, which is why the pop case finds its word at TEST_SP.
        msdos_set_reg(R_DS, DS), msdos_set_reg(R_ES, ES), msdos_set_reg(R_SS, SS);
        const uint32_t bases[3] = {ds, es, ss};
        for (uint8_t k = 0; k < 3; ++k) msdos_mem[bases[k] + 0x10000] = uint8_t(0xE0 + k);
        program(c.code);
        c.setup();
        msdos_run_steps(c.steps);
        c.check();
        for (uint8_t k = 0; k < 3; ++k) EXPECT_EQ(msdos_mem[bases[k] + 0x10000], 0xE0 + k) << "the next segment";
    }
}

// HLT: the 8086 stops until an interrupt it takes (the timer tick, with interrupts on), which
// returns to the instruction after the HLT; with interrupts off it stays stopped.
TEST_F(MsdosCpuTest, HltSleepsUntilATickWakesIt) {
    const uint8_t handler[] = {0xFF, 0x06, 0x00, 0x05, 0xCF};  // inc word [0500]; iret (DS = 0)
    auto prepare = [&](uint8_t interrupts) {
        SetUp();
        std::memcpy(msdos_mem + 0x700, handler, sizeof handler);
        // Vector n lies at 4 * n, offset word first and segment word second.
        msdos_set_word(8 * 4, 0x700), msdos_set_word(8 * 4 + 2, 0);
        msdos_set_reg(R_DS, 0);
        program({uint8_t(interrupts ? 0xFB : 0xFA), 0xF4, 0x43});  // sti (or cli); hlt; inc bx
    };
    {
        SCOPED_TRACE("interrupts on");
        prepare(1);
        // Ten steps start the counter at 65526, beyond 16 * 4095 = 65520, so no tick falls in this
        // batch.
        msdos_run_steps(10);  // past the batch's last tick: the HLT sleeps to its end
        EXPECT_EQ(msdos_cpu.step_counter, 0);
        EXPECT_EQ(msdos_reg(R_BX), 0) << "nothing after the HLT ran";
        // IP already stands after the HLT while the machine sleeps, and this is the address the
        // tick's iret returns to.
        EXPECT_EQ(msdos_cpu.ip, 2);
        {
            // msdos_cpu_run is called directly here, so the test takes the lock itself. It must be
            // released before the next msdos_run_steps, which takes the same non-recursive mutex.
            std::lock_guard<std::mutex> hold(msdos_lock);
            msdos_cpu.step_counter = 4090;  // five steps to the first tick of the next batch
            msdos_cpu_run();
        }
        EXPECT_EQ(msdos_reg(R_BX), 1) << "the tick's return goes on after the HLT";
        // From 4090 to the wrap at 65536 the counter passes all sixteen multiples of 4095, from
        // 4095 to 65520. Each iret restores IF, so the later ticks get through as well.
        EXPECT_EQ(msdos_word(0x500), 16) << "the tick that woke it and the 15 after";
        EXPECT_EQ(msdos_cpu.ip, 3);
    }
    {
        SCOPED_TRACE("interrupts off");
        prepare(0);
        // 65536 steps truncate to a starting counter of 0, which means a full batch until the
        // counter wraps.
        msdos_run_steps(65536);
        msdos_run_steps(65536);
        EXPECT_EQ(msdos_reg(R_BX), 0);
        EXPECT_EQ(msdos_word(0x500), 0);
        EXPECT_EQ(msdos_cpu.ip, 2);
    }
}

TEST_F(MsdosCpuTest, AFarJumpToZeroEndsTheBatchAndTheNextRestartsTheBios) {
    program({0xBB, 0x34, 0x12, 0xEA, 0x00, 0x00, 0x00, 0x00});  // mov bx, 1234; jmp 0000:0000
    msdos_run_steps(100);
    EXPECT_EQ(msdos_cpu.last_fetch, 0u);
    // The batch breaks off after the mov and the jump, which leaves the counter at 0xFF9C + 2 =
    // 0xFF9E and not at 0.
    EXPECT_EQ(msdos_cpu.step_counter, uint16_t(0x10000 - 100 + 2));
    std::lock_guard<std::mutex> hold(msdos_lock);
    // The next batch starts over at F000:0100 with the registers as they were.
    const uint16_t steps = static_cast<uint16_t>(-1);
    msdos_cpu.step_counter = steps;  // one instruction: the BIOS's first jump
    msdos_cpu_run();
    EXPECT_EQ(msdos_reg(R_CS), 0xF000);
    EXPECT_EQ(msdos_reg(R_BX), 0x1234);
    // The BIOS starts with a three-byte near jump. Its displacement is read from the image, so the
    // expected address follows whatever the build produced.
    EXPECT_EQ(msdos_cpu.ip, 0x100 + 3 + (msdos_mem[MSDOS_BIOS + 1] | msdos_mem[MSDOS_BIOS + 2] << 8));
}

TEST_F(MsdosCpuTest, BatchesCountTicksAtMultiplesOf4095OnlyWithoutPrefixesAndWithInterruptsOn) {
    // Interrupt 8 counts into 0000:0500 and returns.
    const uint8_t handler[] = {0xFF, 0x06, 0x00, 0x05, 0xCF};  // inc word [0500]; iret (DS = 0)
    std::memcpy(msdos_mem + 0x700, handler, sizeof handler);
    msdos_set_word(8 * 4, 0x700), msdos_set_word(8 * 4 + 2, 0);
    struct Run {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t interrupts_on, trap;
        uint16_t ticks;
    };
    // The rep stosb writes 0xEA60 = 60000 bytes, one step each, and ends near step 60002. Of the
    // sixteen ticks only those at 61425 and 65520 come later.
    const Run runs[] = {
        {"idle", {}, 1, 0, 16},
        {"interrupts off", {}, 0, 0, 0},
        {"a long rep stosb blocks the ticks it covers", {0xB9, 0x60, 0xEA, 0xF3, 0xAA}, 1, 0, 2},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        SetUp();
        // SetUp has just cleared memory, so the handler and its vector are installed again for
        // every run.
        std::memcpy(msdos_mem + 0x700, handler, sizeof handler);
        msdos_set_word(8 * 4, 0x700), msdos_set_word(8 * 4 + 2, 0);
        msdos_set_reg(R_DS, 0);
        // Keeps the 60000 stored bytes away from the program at 0x10000 and from the handler and
        // counter in low memory.
        msdos_set_reg(R_ES, 0x5000);
        program(r.code);
        set_flag(FL_IF, r.interrupts_on);
        msdos_run_steps(65536);
        EXPECT_EQ(msdos_word(0x500), r.ticks);
        EXPECT_EQ(msdos_cpu.step_counter, 0);
    }
}

TEST_F(MsdosCpuTest, PopfWithTheTrapFlagRaisesInterrupt1AfterTheNextInstruction) {
    const uint32_t handler = park_interrupt(1);
    program({0xB8, 0x00, 0x01, 0x50, 0x9D, 0x90, 0x90});  // mov ax, 0100; push ax; popf; nop; nop
    // The handler jumps to itself, so the fifth step leaves IP at its start.
    msdos_run_steps(5);  // mov, push, popf, nop, then the handler's first instruction
    EXPECT_EQ(msdos_cpu.ip, handler);
    EXPECT_EQ(flag_byte(FL_TF), 0);
    // The mov takes offsets 0 to 2, push 3, popf 4 and the first nop 5, so the return address is
    // the second nop at 6.
    EXPECT_EQ(stacked(0), 6) << "the trap comes after the instruction that follows popf";
    EXPECT_EQ(stacked(2) & 0x100, 0x100) << "the stacked flags keep TF";
}

TEST_F(MsdosCpuTest, KeysWaitInTheBufferAndArriveOneATickInOrder) {
    // Interrupt 7 appends the delivered key (0000:04A6) to 0000:0520 and counts it in 0000:0510.
    const uint8_t key_handler[] = {0x50, 0x53, 0x8B, 0x1E, 0x10, 0x05,  // push ax; push bx; mov bx, [0510]
                                   0xA0, 0xA6, 0x04,                    // mov al, [04A6]
                                   0x88, 0x87, 0x20, 0x05,              // mov [bx+0520], al
                                   0xFF, 0x06, 0x10, 0x05,              // inc word [0510]
                                   0x5B, 0x58, 0xCF};                   // pop bx; pop ax; iret
    std::memcpy(msdos_mem + 0x600, key_handler, sizeof key_handler);
    msdos_set_word(7 * 4, 0x600), msdos_set_word(7 * 4 + 2, 0);
    msdos_mem[0x700] = 0xCF;  // the tick's iret
    msdos_set_word(8 * 4, 0x700), msdos_set_word(8 * 4 + 2, 0);
    // The key handler addresses 0510h, 04A6h and 0520h through DS, so DS has to be 0.
    msdos_set_reg(R_DS, 0);
    program({});
    for (char ch : std::string("dir")) EXPECT_TRUE(msdos_key_push(uint8_t(ch)));
    // Interrupts off for a batch: the keys wait.
    msdos_run_steps(65536);
    EXPECT_EQ(msdos_word(0x510), 0);
    EXPECT_EQ(msdos_keys_waiting(), 3u);
    // One tick, one key; then a batch takes the rest, in order.
    set_flag(FL_IF, 1);
    // The counter starts at 65536 - 4105 = 61431, just past the multiple 61425, so only the tick
    // at 65520 falls in this batch.
    msdos_run_steps(4095 + 10);
    EXPECT_EQ(msdos_word(0x510), 1);
    EXPECT_EQ(msdos_mem[0x520], 'd');
    EXPECT_EQ(msdos_keys_waiting(), 2u);
    msdos_run_steps(65536);
    EXPECT_EQ(msdos_word(0x510), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(msdos_mem + 0x520), 3), "dir");
    EXPECT_EQ(msdos_mem[0x4A5], 0);
    EXPECT_EQ(msdos_keys_waiting(), 0u);
}

TEST_F(MsdosCpuTest, FlagsWordsFollowTheBitTable) {
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_set_flags(0x0ED5);
    // 0x0ED5 sets every flag but TF. 0xF002 holds the bits that read as 1 on the 8086 whatever the
    // flags are: the top four and bit 1.
    EXPECT_EQ(msdos_make_flags(), 0xF002 | 0x0ED5);
    EXPECT_EQ(flag_byte(FL_CF), 1);
    EXPECT_EQ(flag_byte(FL_TF), 0);
    EXPECT_EQ(flag_byte(FL_OF), 1);
}

TEST_F(MsdosCpuTest, FetchesAndTheTimeEscapeAtTheTopOfMemoryStayInside) {
    // CS:IP = FFFF:FFFF and ES:BX = FFFF:FFFF reach the last linear byte.
    msdos_mem[0x10FFEF] = 0x0F, msdos_mem[0x10FFF0] = 0x01;  // the escape's byte lies in the padding
    msdos_set_reg(R_CS, 0xFFFF), msdos_cpu.ip = 0xFFFF;
    msdos_set_reg(R_ES, 0xFFFF), msdos_set_reg(R_BX, 0xFFFF);
    msdos_run_steps(1);
    // 0xFFFF + 2 wraps to 1 in 16 bits.
    EXPECT_EQ(msdos_cpu.ip, 1) << "the escape is two bytes long";
    int32_t seconds;
    // The first integer lands on the escape's own two bytes. Left as they were, 0F 01 with zeros
    // after them would read as 271 and fail the check.
    std::memcpy(&seconds, msdos_mem + 0x10FFEF, 4);
    EXPECT_LT(seconds, 61);
}
}  // namespace
