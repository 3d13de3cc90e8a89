// Random short sequences of common instructions, run in our interpreter and in a second x86
// emulator in real mode: registers, a memory window and the flags the 8086 defines agree.
// Left out where later processors differ from the 8086: PUSH SP, shift counts above 1, flags
// the 8086 leaves undefined (AF after logic and shifts, OF after a decimal adjust), the flags
// word's top four bits; and SAR, whose OF the second emulator keeps where the 8086 clears it
// (the routine cases check that rule). Nor word accesses at offset FFFFh, 60h-6Fh or HLT: there
// the second emulator is not an 8086 (it takes the high byte from the next segment, runs 60h-6Fh
// as the later processors' PUSHA to OUTSW and FS:/GS: prefixes, and ends its run at HLT), so
// msdos_cpu_test checks them against the 8086's documented results.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/sources/msdos/msdos_fixture.h"
#include "tests/sources/msdos/msdos_reference_fixture.h"

namespace {
using MsdosReferenceTest = MsdosMachine;

// One instruction template: its bytes come from a generator; `af` whether it leaves AF
// defined, `flags` whether it writes the arithmetic flags at all.
struct Form {
    const char* name;
    int flags, af;
    std::vector<uint8_t> (*make)(std::mt19937& r);
};

uint8_t rb(std::mt19937& r) { return uint8_t(r()); }
uint8_t modrm_regs(std::mt19937& r) { return uint8_t(0xC0 | (r() & 0x3F)); }
// A ModR/M byte for [bx+si+disp8] in the data window (BX, SI kept small).
uint8_t not_sp_reg(std::mt19937& r) {
    uint8_t v;
    do v = uint8_t(r() & 7); while (v == 4);
    return v;
}

const Form forms[] = {
    {"alu reg, reg", 1, 2, [](std::mt19937& r) {
         const uint8_t op = uint8_t((r() % 8) * 8 + (r() % 4));
         std::vector<uint8_t> b = {op, modrm_regs(r)};
         if ((b[1] & 7) == 4 || ((b[1] >> 3) & 7) == 4) b[1] = uint8_t(b[1] & ~0x24);  // keep SP out
         return b;
     }},
    {"alu acc, imm", 1, 2, [](std::mt19937& r) {
         const uint8_t op = uint8_t((r() % 8) * 8 + 4 + (r() & 1));
         return op & 1 ? std::vector<uint8_t>{op, rb(r), rb(r)} : std::vector<uint8_t>{op, rb(r)};
     }},
    {"alu [bx+si+d8], reg", 1, 2, [](std::mt19937& r) {
         const uint8_t op = uint8_t((r() % 8) * 8 + (r() % 4));
         return std::vector<uint8_t>{op, uint8_t(0x40 | (not_sp_reg(r) << 3)), uint8_t(r() & 0x3F)};
     }},
    {"inc/dec reg", 1, 1, [](std::mt19937& r) { return std::vector<uint8_t>{uint8_t(0x40 + (r() & 8) + not_sp_reg(r))}; }},
    {"mov reg, imm", 0, 0, [](std::mt19937& r) {
         const uint8_t reg = uint8_t(r() % 16);
         if (reg == 12) return std::vector<uint8_t>{0xB0, rb(r)};
         return reg >= 8 ? std::vector<uint8_t>{uint8_t(0xB0 + reg), rb(r), rb(r)} : std::vector<uint8_t>{uint8_t(0xB0 + reg), rb(r)};
     }},
    {"neg", 1, 1, [](std::mt19937& r) {
         return std::vector<uint8_t>{uint8_t(0xF6 + (r() & 1)), uint8_t(0xC0 | 3 << 3 | (r() & 3))};
     }},
    {"shl, shr by 1", 1, 0, [](std::mt19937& r) {
         const uint8_t sub = uint8_t(4 + (r() & 1));
         return std::vector<uint8_t>{uint8_t(0xD0 + (r() & 1)), uint8_t(0xC0 | sub << 3 | (r() & 3))};
     }},
    {"cbw, cwd, xchg, cmc, stc, clc, not", 0, 0, [](std::mt19937& r) {
         const uint8_t ops[] = {0x98, 0x99, 0x91, 0x93, 0xF5, 0xF9, 0xF8};
         if (r() % 8 == 0) return std::vector<uint8_t>{uint8_t(0xF6 + (r() & 1)), uint8_t(0xD0 | (r() & 3))};
         return std::vector<uint8_t>{ops[r() % 7]};
     }},
    {"push, pop", 0, 0, [](std::mt19937& r) {
         return std::vector<uint8_t>{uint8_t(0x50 + not_sp_reg(r)), uint8_t(0x58 + not_sp_reg(r))};
     }},
    // Decimal operands only: on others the 8086's DAS and later processors' part ways.
    {"mov al, bcd; add al, bcd; daa (or sub, das)", 1, 1, [](std::mt19937& r) {
         auto bcd = [&] { return uint8_t((r() % 10) << 4 | (r() % 10)); };
         const uint8_t a = bcd(), b = bcd();
         return r() & 1 ? std::vector<uint8_t>{0xB0, a, 0x04, b, 0x27} : std::vector<uint8_t>{0xB0, a, 0x2C, b, 0x2F};
     }},
};

TEST_F(MsdosReferenceTest, RandomSequencesAgreeWithASecondEmulator) {
    std::mt19937 random(20261219);
    constexpr uint32_t WINDOW = 0x30000;  // DS:0000, 128 bytes
    int compared = 0;
    for (int sequence = 0; sequence < 400; ++sequence) {
        std::vector<uint8_t> code;
        std::string names;
        int steps = 0;
        uint16_t undefined = 0;  // flags the 8086 leaves undefined and nothing wrote since
        const int length = 1 + int(random() % 6);
        for (int i = 0; i < length; ++i) {
            const int f = int(random() % (sizeof forms / sizeof forms[0]));
            const std::vector<uint8_t> b = forms[f].make(random);
            code.insert(code.end(), b.begin(), b.end());
            names += std::string(forms[f].name) + "; ";
            steps += f == 8 ? 2 : f == 9 ? 3 : 1;
            if (!forms[f].flags) continue;
            const bool logic = f <= 2 && (((b[0] >> 3) & 7) == 1 || ((b[0] >> 3) & 7) == 4 || ((b[0] >> 3) & 7) == 6);
            if (f == 3) {
                undefined &= uint16_t(~0x08D4);  // INC and DEC keep CF
            } else {
                undefined = 0;
            }
            if (logic || !forms[f].af) undefined |= 0x10;
            if (f == 9) undefined |= 0x800;  // OF after a decimal adjust
        }
        SCOPED_TRACE(names);
        SetUp();
        MsdosRefState in{};
        for (int r = 0; r < 8; ++r) in.regs[r] = uint16_t(random());
        in.regs[3] &= 0x1F, in.regs[6] &= 0x1F;  // BX, SI inside the window
        in.regs[4] = TEST_SP;
        in.regs[8] = TEST_ES, in.regs[9] = 0x1000, in.regs[10] = TEST_SS, in.regs[11] = TEST_DS;
        in.flags = uint16_t(0x0002 | (random() & 0x08D5));
        in.window.resize(128);
        for (uint8_t& b : in.window) b = rb(random);
        for (int r = 0; r < 12; ++r) msdos_set_reg(r, in.regs[r]);
        msdos_cpu.ip = 0;
        {
            std::lock_guard<std::mutex> hold(msdos_lock);
            msdos_set_flags(in.flags);
        }
        std::memcpy(msdos_mem + WINDOW, in.window.data(), in.window.size());
        program(code);
        msdos_run_steps(uint32_t(steps));
        MsdosRefState ref;
        ASSERT_TRUE(msdos_reference_run(in, code, uint32_t(steps), WINDOW, ref));
        for (int r = 0; r < 12; ++r) EXPECT_EQ(msdos_reg(r), ref.regs[r]) << "register " << r;
        EXPECT_EQ(msdos_cpu.ip, ref.ip);
        const uint16_t mask = uint16_t(0x08D5 & ~undefined);  // OF SF ZF AF PF CF
        uint16_t ours;
        {
            std::lock_guard<std::mutex> hold(msdos_lock);
            ours = msdos_make_flags();
        }
        EXPECT_EQ(ours & mask, ref.flags & mask) << std::hex << ours << " vs " << ref.flags;
        EXPECT_TRUE(std::equal(ref.window.begin(), ref.window.end(), msdos_mem + WINDOW)) << "the data window";
        ++compared;
    }
    EXPECT_EQ(compared, 400);
}
}  // namespace
