// The 8086 interpreter with our BIOS image's tables: hand-assembled programs, a table of cases
// per instruction group, and the run loop's batches, ticks and traps.
#include <functional>
#include <string>

#include "tests/sources/msdos/msdos_fixture.h"

namespace {
using MsdosCpuTest = MsdosMachine;

uint8_t parity(uint32_t v) { return (__builtin_popcount(v & 0xFF) & 1) == 0; }

// ALU r/m8, r8 on AL and BL against flags worked out here from the values.
TEST_F(MsdosCpuTest, ByteArithmeticSetsTheFlagsOfThe8086) {
    struct Op {
        const char* name;
        uint8_t opcode;
        int kind;  // 0 add, 1 adc, 2 sub, 3 sbb, 4 cmp, 5 and, 6 or, 7 xor
    };
    const Op ops[] = {{"add", 0x00, 0}, {"adc", 0x10, 1}, {"sub", 0x28, 2}, {"sbb", 0x18, 3},
                      {"cmp", 0x38, 4}, {"and", 0x20, 5}, {"or", 0x08, 6},  {"xor", 0x30, 7}};
    const int values[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x81, 0xFF};
    for (const Op& op : ops)
        for (int a : values)
            for (int b : values)
                for (int carry = 0; carry < 2; ++carry) {
                    SCOPED_TRACE(std::string(op.name) + " " + std::to_string(a) + ", " + std::to_string(b) +
                                 " cf " + std::to_string(carry));
                    SetUp();
                    program({op.opcode, 0xD8});  // op al, bl
                    msdos_reg8(0) = uint8_t(a), msdos_reg8(6) = uint8_t(b), set_flag(FL_CF, uint8_t(carry));
                    msdos_run_steps(1);
                    const int cin = (op.kind == 1 || op.kind == 3) ? carry : 0;
                    int full = 0, result = 0;
                    bool cf = false, of = false, af = false, logic = op.kind >= 5;
                    if (op.kind <= 1) {
                        full = a + b + cin;
                        cf = full > 0xFF;
                        of = ((a ^ full) & (b ^ full) & 0x80) != 0;
                        af = ((a & 15) + (b & 15) + cin) > 15;
                    } else if (op.kind <= 4) {
                        full = a - b - cin;
                        cf = full < 0;
                        of = ((a ^ b) & (a ^ full) & 0x80) != 0;
                        af = ((a & 15) - (b & 15) - cin) < 0;
                    } else {
                        full = op.kind == 5 ? (a & b) : op.kind == 6 ? (a | b) : (a ^ b);
                    }
                    result = full & 0xFF;
                    EXPECT_EQ(msdos_reg8(0), op.kind == 4 ? a : result);
                    EXPECT_EQ(flag_byte(FL_CF), logic ? 0 : cf);
                    EXPECT_EQ(flag_byte(FL_OF), logic ? 0 : of);
                    if (!logic) {
                        EXPECT_EQ(flag_byte(FL_AF), af);
                    }
                    EXPECT_EQ(flag_byte(FL_ZF), result == 0);
                    EXPECT_EQ(flag_byte(FL_SF), (result >> 7) & 1);
                    EXPECT_EQ(flag_byte(FL_PF), parity(result));
                    EXPECT_EQ(msdos_cpu.ip, 2);
                }
}

TEST_F(MsdosCpuTest, ConditionalJumpsFollowTheirFlags) {
    struct Flags {
        uint8_t cf, zf, sf, of, pf;
    };
    const Flags sets[] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                          {0, 0, 0, 1, 0}, {0, 0, 1, 1, 1}, {1, 1, 0, 1, 0}};
    for (int opcode = 0x70; opcode <= 0x7F; ++opcode)
        for (const Flags& f : sets) {
            SCOPED_TRACE("opcode " + std::to_string(opcode));
            SetUp();
            program({uint8_t(opcode), 0x02, 0xEB, 0xFE, 0x90});
            set_flag(FL_CF, f.cf), set_flag(FL_ZF, f.zf), set_flag(FL_SF, f.sf), set_flag(FL_OF, f.of);
            set_flag(FL_PF, f.pf);
            const bool conds[8] = {f.of != 0, f.cf != 0, f.zf != 0, f.cf || f.zf,
                                   f.sf != 0, f.pf != 0, f.sf != f.of, f.zf || f.sf != f.of};
            const bool taken = conds[(opcode >> 1) & 7] != ((opcode & 1) != 0);
            msdos_run_steps(1);
            EXPECT_EQ(msdos_cpu.ip, taken ? 4 : 2);
        }
}

// The execution routines' own cases.
struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t steps;
    std::function<void()> setup;
    std::function<void()> check;
};

TEST_F(MsdosCpuTest, RoutinesBehaveAsTheirCasesSay) {
    const uint32_t ds = TEST_DS * 16u, es = TEST_ES * 16u, ss = TEST_SS * 16u;
    const Case cases[] = {
        {"push sp stores the pointer after the decrement", {0x54}, 1, [] {},
         [&] {
             EXPECT_EQ(msdos_reg(R_SP), TEST_SP - 2);
             EXPECT_EQ(msdos_word(ss + TEST_SP - 2), TEST_SP - 2);
         }},
        {"rep lodsb with cx 3", {0xF3, 0xAC}, 4,
         [&] {
             msdos_set_reg(R_CX, 3), msdos_set_reg(R_SI, 0x10);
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
             EXPECT_EQ(msdos_reg(R_CX), 6);
             EXPECT_EQ(msdos_reg(R_SI), 4);
             EXPECT_EQ(msdos_reg(R_DI), 4);
             EXPECT_EQ(flag_byte(FL_ZF), 0);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"shl with cl 0 changes nothing", {0xD2, 0xE0}, 1,
         [] {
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
             EXPECT_EQ(msdos_mem[ss + 0x25], 0x88);
             EXPECT_EQ(flag_byte(FL_CF), 1);  // the last bit out
             EXPECT_EQ(msdos_cpu.ip, 4);
         }},
        {"div by zero returns to the div", {0x90, 0xF6, 0xF3}, 2,
         [] { park_interrupt(0), msdos_reg8(6) = 0, msdos_set_reg(R_AX, 100); },
         [] {
             EXPECT_EQ(msdos_reg(R_CS), 0);
             EXPECT_EQ(msdos_cpu.ip, 0x600);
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
             EXPECT_EQ(msdos_reg8(0), 0x80);
             EXPECT_EQ(flag_byte(FL_OF), 1);
             EXPECT_EQ(flag_byte(FL_AF), 1);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(flag_byte(FL_SF), 1);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"sar by 1 clears OF", {0xD0, 0xF8}, 1, [] { msdos_reg8(0) = 0x81, set_flag(FL_OF, 1); },
         [] {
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
             EXPECT_EQ(msdos_word(ds + 0x32), 4);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(msdos_cpu.ip, 4);
         }},
        {"mul and idiv", {0xF7, 0xE3, 0xF6, 0xF9}, 1, [] { msdos_set_reg(R_AX, 0x1234), msdos_set_reg(R_BX, 0x100); },
         [] {
             EXPECT_EQ(msdos_reg(R_AX), 0x3400);
             EXPECT_EQ(msdos_reg(R_DX), 0x12);
             EXPECT_EQ(flag_byte(FL_CF), 1);
             EXPECT_EQ(msdos_cpu.ip, 2);
         }},
        {"idiv keeps the dividend's sign in the remainder", {0xF6, 0xF9}, 1,
         [] { msdos_set_reg(R_AX, uint16_t(-7)), msdos_reg8(1 + 0) = 0xFF, msdos_reg8(2) = 2; },
         [] {
             EXPECT_EQ(int8_t(msdos_reg8(0)), -3);
             EXPECT_EQ(int8_t(msdos_reg8(1)), -1);
         }},
        {"call near, ret", {0xE8, 0x01, 0x00, 0x90, 0xC3}, 2, [] {},
         [] {
             EXPECT_EQ(msdos_cpu.ip, 3);
             EXPECT_EQ(msdos_reg(R_SP), TEST_SP);
         }},
        {"loop counts cx down", {0xB9, 0x05, 0x00, 0xE2, 0xFE}, 6, [] {},
         [] {
             EXPECT_EQ(msdos_reg(R_CX), 0);
             EXPECT_EQ(msdos_cpu.ip, 5);
         }},
        {"daa after 0x19 + 0x28", {0x04, 0x28, 0x27}, 2, [] { msdos_reg8(0) = 0x19; },
         [] {
             EXPECT_EQ(msdos_reg8(0), 0x47);
             EXPECT_EQ(flag_byte(FL_CF), 0);
         }},
        {"aam splits al", {0xD4, 0x0A}, 1, [] { msdos_reg8(0) = 47; },
         [] { EXPECT_EQ(msdos_reg(R_AX), 0x0407); }},
        {"pushf, popf round trip and lahf", {0xF9, 0x9C, 0xF8, 0x9D, 0x9F}, 5, [] {},
         [] {
             EXPECT_EQ(flag_byte(FL_CF), 1);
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
        program(c.code);
        c.setup();
        msdos_run_steps(c.steps);
        c.check();
    }
}

TEST_F(MsdosCpuTest, AFarJumpToZeroEndsTheBatchAndTheNextRestartsTheBios) {
    program({0xBB, 0x34, 0x12, 0xEA, 0x00, 0x00, 0x00, 0x00});  // mov bx, 1234; jmp 0000:0000
    msdos_run_steps(100);
    EXPECT_EQ(msdos_cpu.last_fetch, 0u);
    EXPECT_EQ(msdos_cpu.step_counter, uint16_t(0x10000 - 100 + 2));
    std::lock_guard<std::mutex> hold(msdos_lock);
    // The next batch starts over at F000:0100 with the registers as they were.
    const uint16_t steps = static_cast<uint16_t>(-1);
    msdos_cpu.step_counter = steps;  // one instruction: the BIOS's first jump
    msdos_cpu_run();
    EXPECT_EQ(msdos_reg(R_CS), 0xF000);
    EXPECT_EQ(msdos_reg(R_BX), 0x1234);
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
    const Run runs[] = {
        {"idle", {}, 1, 0, 16},
        {"interrupts off", {}, 0, 0, 0},
        {"a long rep stosb blocks the ticks it covers", {0xB9, 0x60, 0xEA, 0xF3, 0xAA}, 1, 0, 2},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        SetUp();
        std::memcpy(msdos_mem + 0x700, handler, sizeof handler);
        msdos_set_word(8 * 4, 0x700), msdos_set_word(8 * 4 + 2, 0);
        msdos_set_reg(R_DS, 0);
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
    msdos_run_steps(5);  // mov, push, popf, nop, then the handler's first instruction
    EXPECT_EQ(msdos_cpu.ip, handler);
    EXPECT_EQ(flag_byte(FL_TF), 0);
    EXPECT_EQ(stacked(0), 6) << "the trap comes after the instruction that follows popf";
    EXPECT_EQ(stacked(2) & 0x100, 0x100) << "the stacked flags keep TF";
}

TEST_F(MsdosCpuTest, KeysArriveWithATickAsInterrupt7AndOnlyTheLastOfTwo) {
    const uint32_t key = park_interrupt(7);
    const uint8_t tick[] = {0xCF};
    std::memcpy(msdos_mem + 0x700, tick, 1);
    msdos_set_word(8 * 4, 0x700), msdos_set_word(8 * 4 + 2, 0);
    program({});
    // Interrupts off for a batch: the key waits.
    msdos_key_mailbox.store(0x10000u | 'a');
    msdos_run_steps(65536);
    EXPECT_NE(msdos_cpu.ip, key);
    EXPECT_NE(msdos_key_mailbox.load(), 0u);
    // A second key replaces it; the first tick delivers it and the handler keeps interrupts off.
    set_flag(FL_IF, 1);
    msdos_key_mailbox.store(0x10000u | 'b');
    msdos_run_steps(65536);
    EXPECT_EQ(msdos_cpu.ip, key);
    EXPECT_EQ(msdos_mem[0x4A6], 'b');
    EXPECT_EQ(msdos_mem[0x4A5], 0);
    EXPECT_EQ(msdos_key_mailbox.load(), 0u);
}

TEST_F(MsdosCpuTest, FlagsWordsFollowTheBitTable) {
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_set_flags(0x0ED5);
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
    EXPECT_EQ(msdos_cpu.ip, 1) << "the escape is two bytes long";
    int32_t seconds;
    std::memcpy(&seconds, msdos_mem + 0x10FFEF, 4);
    EXPECT_LT(seconds, 61);
}
}  // namespace
