// The emulated PC's BIOS image: the interpreter's 52 byte tables built from one table of
// opcode rows, followed by the resident monitor (content/bios/monitor.asm, assembled at build
// time). Header-only: the BIOS generator and the interpreter's tests share it.
#pragma once
#include <cstdint>
#include <vector>

namespace msdos_bios {

constexpr uint32_t LOAD_LINEAR = 0xF0100;  // file offset 0
constexpr int SLOTS = 52;
constexpr int HEADER_OFFSET = 3;  // file offset of slot 0

// Slot numbers of the table header.
enum : int {
    T_EA_MOD12 = 0,  // 0..3 for mod 1 and 2, 4..7 for mod 0
    T_FUNCTION = 8,
    T_EXTRA = 14,
    T_SZP = 15,
    T_ARITH = 16,
    T_CLEAR = 17,
    T_BASE_LEN = 18,
    T_IMM = 19,
    T_DISP = 20,
    T_COND = 21,  // 21..24
    T_FLAG_BITS = 25,
    T_DAA = 26,  // 26..49
    T_PARITY = 50,
    T_OPCODE = 51,
};

// One behaviour of the interpreter: an opcode id with its per-id table entries and the opcode
// bytes that decode to it. Ids 17-24, 57, 67, 76 and 92 are the ones the routines substitute.
struct OpRow {
    uint8_t id, function, extra, szp, arith, clear, base_len, imm, disp;
    const char* name;
    std::vector<uint8_t> opcodes;
};

inline std::vector<uint8_t> range(int from, int to) {
    std::vector<uint8_t> v;
    for (int i = from; i <= to; ++i) v.push_back(static_cast<uint8_t>(i));
    return v;
}

// Function numbers of the execution routines.
enum : uint8_t {
    FN_JCC, FN_MOV_IMM, FN_INCDEC_REG, FN_PUSH_REG, FN_POP_REG, FN_GRP_FF, FN_GRP_F7, FN_ALU_ACC_IMM, FN_ALU_IMM,
    FN_ALU, FN_MOV_SREG_LEA, FN_MOV_MOFFS, FN_SHIFT, FN_LOOP, FN_CALL_JMP, FN_TEST, FN_XCHG_AX, FN_STRING, FN_STRING_CMP,
    FN_RET, FN_MOV_RM_IMM, FN_IN, FN_OUT, FN_REP, FN_XCHG, FN_PUSH_SEG, FN_POP_SEG, FN_SEG, FN_DAA, FN_AAA, FN_CBW, FN_CWD,
    FN_CALL_FAR, FN_PUSHF, FN_POPF, FN_SAHF, FN_LAHF, FN_LES, FN_INT3, FN_INT, FN_INTO, FN_AAM, FN_AAD, FN_SALC, FN_XLAT,
    FN_CMC, FN_FLAG, FN_TEST_ACC, FN_ESCAPE, FN_NONE = 49, FN_HLT = 50,
};

constexpr uint8_t ID_TEST = 26;  // TEST r/m, reg: group 0xF6/0xF7 hands its TEST over to this id

inline const std::vector<OpRow>& op_rows() {
    static const std::vector<OpRow> rows = {
        // id fn extra szp arith clear len imm disp
        {0, FN_ALU, 0, 1, 1, 0, 2, 0, 1, "add r/m", range(0x00, 0x03)},
        {1, FN_ALU, 1, 1, 0, 1, 2, 0, 1, "or r/m", range(0x08, 0x0B)},
        {2, FN_ALU, 2, 1, 0, 0, 2, 0, 1, "adc r/m", range(0x10, 0x13)},
        {3, FN_ALU, 3, 1, 0, 0, 2, 0, 1, "sbb r/m", range(0x18, 0x1B)},
        {4, FN_ALU, 4, 1, 0, 1, 2, 0, 1, "and r/m", range(0x20, 0x23)},
        {5, FN_ALU, 5, 1, 1, 0, 2, 0, 1, "sub r/m", range(0x28, 0x2B)},
        {6, FN_ALU, 6, 1, 0, 1, 2, 0, 1, "xor r/m", range(0x30, 0x33)},
        {7, FN_ALU, 7, 1, 1, 0, 2, 0, 1, "cmp r/m", range(0x38, 0x3B)},
        {8, FN_ALU, 8, 0, 0, 0, 2, 0, 1, "mov r/m", range(0x88, 0x8B)},
        {9, FN_ALU_ACC_IMM, 0, 0, 0, 0, 0, 0, 0, "add acc", {0x04, 0x05}},
        {10, FN_ALU_ACC_IMM, 1, 0, 0, 0, 0, 0, 0, "or acc", {0x0C, 0x0D}},
        {11, FN_ALU_ACC_IMM, 2, 0, 0, 0, 0, 0, 0, "adc acc", {0x14, 0x15}},
        {12, FN_ALU_ACC_IMM, 3, 0, 0, 0, 0, 0, 0, "sbb acc", {0x1C, 0x1D}},
        {13, FN_ALU_ACC_IMM, 4, 0, 0, 0, 0, 0, 0, "and acc", {0x24, 0x25}},
        {14, FN_ALU_ACC_IMM, 5, 0, 0, 0, 0, 0, 0, "sub acc", {0x2C, 0x2D}},
        {15, FN_ALU_ACC_IMM, 6, 0, 0, 0, 0, 0, 0, "xor acc", {0x34, 0x35}},
        {16, FN_ALU_ACC_IMM, 7, 0, 0, 0, 0, 0, 0, "cmp acc", {0x3C, 0x3D}},
        // 17 + reg: the ALU immediate forms after their routine
        {17, FN_ALU, 0, 1, 1, 0, 2, 0, 1, "add imm", {}},
        {18, FN_ALU, 1, 1, 0, 1, 2, 0, 1, "or imm", {}},
        {19, FN_ALU, 2, 1, 0, 0, 2, 0, 1, "adc imm", {}},  // also INC/DEC r/m, MUL, shifts
        {20, FN_ALU, 3, 1, 0, 0, 2, 0, 1, "sbb imm", {}},
        {21, FN_ALU, 4, 1, 0, 1, 2, 0, 1, "and imm", {}},
        {22, FN_ALU, 5, 1, 1, 0, 2, 0, 1, "sub imm", {}},  // also NEG
        {23, FN_ALU, 6, 1, 0, 1, 2, 0, 1, "xor imm", {}},
        {24, FN_ALU, 7, 1, 1, 0, 2, 0, 1, "cmp imm", {}},
        {25, FN_ALU_IMM, 0, 0, 0, 0, 0, 0, 0, "alu r/m, imm", range(0x80, 0x83)},
        {ID_TEST, FN_TEST, 0, 1, 0, 1, 2, 0, 1, "test r/m", {0x84, 0x85}},
        {27, FN_XCHG, 0, 0, 0, 0, 2, 0, 1, "xchg r/m", {0x86, 0x87}},
        {28, FN_MOV_SREG_LEA, 0, 0, 0, 0, 2, 0, 1, "mov sreg, lea, pop r/m", range(0x8C, 0x8F)},
        {29, FN_XCHG_AX, 0, 0, 0, 0, 1, 0, 0, "xchg ax", range(0x90, 0x97)},
        {30, FN_CBW, 0, 0, 0, 0, 1, 0, 0, "cbw", {0x98}},
        {31, FN_CWD, 0, 0, 0, 0, 1, 0, 0, "cwd", {0x99}},
        {32, FN_CALL_FAR, 0, 0, 0, 0, 0, 0, 0, "call far", {0x9A}},
        {33, FN_PUSHF, 0, 0, 0, 0, 1, 0, 0, "pushf", {0x9C}},
        {34, FN_POPF, 0, 0, 0, 0, 1, 0, 0, "popf", {0x9D}},
        {35, FN_SAHF, 0, 0, 0, 0, 1, 0, 0, "sahf", {0x9E}},
        {36, FN_LAHF, 0, 0, 0, 0, 1, 0, 0, "lahf", {0x9F}},
        {37, FN_MOV_MOFFS, 0, 0, 0, 0, 3, 0, 0, "mov acc, moffs", range(0xA0, 0xA3)},
        {38, FN_STRING, 0, 0, 0, 0, 1, 0, 0, "movs", {0xA4, 0xA5}},
        {39, FN_STRING, 1, 0, 0, 0, 1, 0, 0, "stos", {0xAA, 0xAB}},
        {40, FN_STRING, 2, 0, 0, 0, 1, 0, 0, "lods", {0xAC, 0xAD}},
        {41, FN_STRING_CMP, 0, 0, 0, 0, 1, 0, 0, "cmps", {0xA6, 0xA7}},
        {42, FN_STRING_CMP, 1, 0, 0, 0, 1, 0, 0, "scas", {0xAE, 0xAF}},
        {43, FN_TEST_ACC, 0, 1, 0, 1, 1, 1, 0, "test acc, imm", {0xA8, 0xA9}},
        {44, FN_MOV_IMM, 0, 0, 0, 0, 1, 1, 0, "mov reg, imm", range(0xB0, 0xBF)},
        {45, FN_SHIFT, 1, 0, 0, 0, 2, 0, 1, "shift imm", {0xC0, 0xC1}},
        {46, FN_RET, 0, 0, 0, 0, 0, 0, 0, "ret", {0xC2, 0xC3}},
        {47, FN_LES, 16, 0, 0, 0, 2, 0, 1, "les", {0xC4}},
        {48, FN_LES, 22, 0, 0, 0, 2, 0, 1, "lds", {0xC5}},
        {49, FN_MOV_RM_IMM, 0, 0, 0, 0, 2, 1, 1, "mov r/m, imm", {0xC6, 0xC7}},
        {50, FN_RET, 1, 0, 0, 0, 0, 0, 0, "retf", {0xCA, 0xCB}},
        {51, FN_INT3, 0, 0, 0, 0, 0, 0, 0, "int 3", {0xCC}},
        {52, FN_INT, 0, 0, 0, 0, 0, 0, 0, "int", {0xCD}},
        {53, FN_INTO, 0, 0, 0, 0, 0, 0, 0, "into", {0xCE}},
        {54, FN_RET, 2, 0, 0, 0, 0, 0, 0, "iret", {0xCF}},
        {55, FN_SHIFT, 0, 0, 0, 0, 2, 0, 1, "shift", range(0xD0, 0xD3)},
        {56, FN_INCDEC_REG, 0, 0, 0, 0, 0, 0, 0, "inc reg", range(0x40, 0x47)},
        {57, FN_NONE, 0, 1, 0, 0, 1, 0, 0, "inc/dec reg result", {}},
        {58, FN_INCDEC_REG, 1, 0, 0, 0, 0, 0, 0, "dec reg", range(0x48, 0x4F)},
        {59, FN_PUSH_REG, 0, 0, 0, 0, 1, 0, 0, "push reg", range(0x50, 0x57)},
        {60, FN_POP_REG, 0, 0, 0, 0, 1, 0, 0, "pop reg", range(0x58, 0x5F)},
        // 0x60-0x6F: the 8086 decodes them as 0x70-0x7F (later processors gave them other work)
        {61, FN_JCC, 0, 0, 0, 0, 2, 0, 0, "jcc", range(0x60, 0x7F)},
        {62, FN_AAM, 0, 1, 0, 0, 2, 0, 0, "aam", {0xD4}},
        {63, FN_AAD, 0, 1, 0, 0, 2, 0, 0, "aad", {0xD5}},
        {64, FN_SALC, 0, 0, 0, 0, 1, 0, 0, "salc", {0xD6}},
        {65, FN_XLAT, 0, 0, 0, 0, 1, 0, 0, "xlat", {0xD7}},
        {66, FN_LOOP, 0, 0, 0, 0, 2, 0, 0, "loop, jcxz", range(0xE0, 0xE3)},
        {67, FN_NONE, 0, 0, 0, 0, 0, 0, 0, "indirect jump or call", {}},
        {68, FN_IN, 0, 0, 0, 0, 2, 0, 0, "in imm", {0xE4, 0xE5}},
        {69, FN_OUT, 0, 0, 0, 0, 2, 0, 0, "out imm", {0xE6, 0xE7}},
        {70, FN_CALL_JMP, 0, 0, 0, 0, 0, 0, 0, "call, jmp", range(0xE8, 0xEB)},
        {71, FN_IN, 1, 0, 0, 0, 1, 0, 0, "in dx", {0xEC, 0xED}},
        {72, FN_OUT, 1, 0, 0, 0, 1, 0, 0, "out dx", {0xEE, 0xEF}},
        {73, FN_REP, 0, 0, 0, 0, 1, 0, 0, "rep", {0xF2, 0xF3}},
        {74, FN_CMC, 0, 0, 0, 0, 1, 0, 0, "cmc", {0xF5}},
        {104, FN_HLT, 0, 0, 0, 0, 1, 0, 0, "hlt", {0xF4}},
        {75, FN_GRP_F7, ID_TEST, 0, 0, 0, 2, 0, 1, "group f6/f7", {0xF6, 0xF7}},
        {76, FN_NONE, 0, 0, 0, 0, 0, 0, 0, "interrupt entry", {}},
        {77, FN_FLAG, 80, 0, 0, 0, 1, 0, 0, "clc", {0xF8}},
        {78, FN_FLAG, 81, 0, 0, 0, 1, 0, 0, "stc", {0xF9}},
        {79, FN_FLAG, 92, 0, 0, 0, 1, 0, 0, "cli", {0xFA}},
        {80, FN_FLAG, 93, 0, 0, 0, 1, 0, 0, "sti", {0xFB}},
        {81, FN_FLAG, 94, 0, 0, 0, 1, 0, 0, "cld", {0xFC}},
        {82, FN_FLAG, 95, 0, 0, 0, 1, 0, 0, "std", {0xFD}},
        {84, FN_GRP_FF, 0, 0, 0, 0, 2, 0, 1, "group fe/ff", {0xFE, 0xFF}},  // bit 2 set: INC/DEC go to 19
        {85, FN_PUSH_SEG, 8, 0, 0, 0, 1, 0, 0, "push es", {0x06}},
        {86, FN_POP_SEG, 8, 0, 0, 0, 1, 0, 0, "pop es", {0x07}},
        {87, FN_PUSH_SEG, 9, 0, 0, 0, 1, 0, 0, "push cs", {0x0E}},
        {88, FN_PUSH_SEG, 10, 0, 0, 0, 1, 0, 0, "push ss", {0x16}},
        {89, FN_POP_SEG, 10, 0, 0, 0, 1, 0, 0, "pop ss", {0x17}},
        {90, FN_PUSH_SEG, 11, 0, 0, 0, 1, 0, 0, "push ds", {0x1E}},
        {91, FN_POP_SEG, 11, 0, 0, 0, 1, 0, 0, "pop ds", {0x1F}},
        {92, FN_NONE, 0, 1, 1, 0, 1, 0, 0, "string compare result", {}},
        {93, FN_SEG, 8, 0, 0, 0, 1, 0, 0, "es:", {0x26}},
        {94, FN_SEG, 9, 0, 0, 0, 1, 0, 0, "cs:", {0x2E}},
        {95, FN_SEG, 10, 0, 0, 0, 1, 0, 0, "ss:", {0x36}},
        {96, FN_SEG, 11, 0, 0, 0, 1, 0, 0, "ds:", {0x3E}},
        {97, FN_DAA, 27, 1, 0, 0, 1, 0, 0, "daa", {0x27}},
        {98, FN_DAA, 39, 1, 0, 0, 1, 0, 0, "das", {0x2F}},
        {99, FN_AAA, 2, 0, 0, 0, 1, 0, 0, "aaa", {0x37}},
        {100, FN_AAA, 0, 0, 0, 0, 1, 0, 0, "aas", {0x3F}},
        {101, FN_ESCAPE, 0, 0, 0, 0, 2, 0, 0, "emulator escape", {0x0F}},
        {102, FN_NONE, 0, 0, 0, 0, 2, 0, 1, "coprocessor escape", range(0xD8, 0xDF)},
        {103, FN_NONE, 0, 0, 0, 0, 1, 0, 0, "one byte, no effect", {}},  // every opcode not listed
    };
    return rows;
}

constexpr uint8_t ID_UNDEFINED = 103;

// 8086 decimal adjust for one (AF, CF) case: the new AL, CF and AF.
inline void decimal_adjust(bool subtract, int al, int af, int cf, uint8_t& out_al, uint8_t& out_cf, uint8_t& out_af) {
    int a = al, c = 0, f = 0;
    if ((al & 0x0F) > 9 || af) {
        a = subtract ? a - 6 : a + 6;
        f = 1;
        c = cf || (subtract ? al < 6 : al > 0xF9);
    }
    if (al > 0x99 || cf) {
        a = subtract ? a - 0x60 : a + 0x60;
        c = 1;
    }
    out_al = static_cast<uint8_t>(a), out_cf = static_cast<uint8_t>(c), out_af = static_cast<uint8_t>(f);
}

inline void put_u32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Builds the tables into `img` (the header at offset 3 and the tables from `from`); returns the
// offset after the last table.
inline size_t build_tables(std::vector<uint8_t>& img, size_t from) {
    size_t next = from;
    auto table = [&](int slot, size_t size) {
        if (img.size() < next + size) img.resize(next + size, 0);
        put_u32(img, HEADER_OFFSET + 4 * slot, static_cast<uint32_t>(LOAD_LINEAR + next));
        const size_t at = next;
        next += size;
        return at;
    };
    // Effective-address tables: second register, first register, displacement factor, segment
    // for r/m 0..7; register-file word indexes (12 is the zero word).
    static constexpr uint8_t second[8] = {6, 7, 6, 7, 12, 12, 12, 12};
    static constexpr uint8_t first[8] = {3, 3, 5, 5, 6, 7, 5, 3};
    static constexpr uint8_t seg[8] = {11, 11, 10, 10, 11, 11, 10, 11};
    for (int m = 0; m < 2; ++m) {
        size_t t0 = table(4 * m + 0, 8), t1 = table(4 * m + 1, 8), t2 = table(4 * m + 2, 8), t3 = table(4 * m + 3, 8);
        for (int r = 0; r < 8; ++r) {
            img[t0 + r] = second[r], img[t1 + r] = first[r], img[t2 + r] = 1, img[t3 + r] = seg[r];
            if (m == 1) img[t2 + r] = 0;
        }
        if (m == 1) img[t1 + 6] = 12, img[t2 + 6] = 1, img[t3 + 6] = 11;  // mod 0, r/m 6: the displacement alone
    }
    const size_t fn = table(T_FUNCTION, 256);
    const size_t spare = table(9, 256);
    for (int s = 10; s <= 13; ++s) put_u32(img, HEADER_OFFSET + 4 * s, static_cast<uint32_t>(LOAD_LINEAR + spare));
    const size_t ex = table(T_EXTRA, 256), szp = table(T_SZP, 256), ar = table(T_ARITH, 256), cl = table(T_CLEAR, 256),
                 len = table(T_BASE_LEN, 256), imm = table(T_IMM, 256), disp = table(T_DISP, 256);
    for (int i = 0; i < 256; ++i) img[fn + i] = FN_NONE;
    const size_t op = [&] { return table(T_OPCODE, 256); }();
    for (int i = 0; i < 256; ++i) img[op + i] = ID_UNDEFINED;
    for (const OpRow& r : op_rows()) {
        img[fn + r.id] = r.function, img[ex + r.id] = r.extra, img[szp + r.id] = r.szp, img[ar + r.id] = r.arith;
        img[cl + r.id] = r.clear, img[len + r.id] = r.base_len, img[imm + r.id] = r.imm, img[disp + r.id] = r.disp;
        for (uint8_t o : r.opcodes) img[op + o] = r.id;
    }
    // Jump conditions: OF, CF, ZF, CF|ZF, SF, PF, SF^OF, ZF|(SF^OF); byte 24 is the zero word.
    static constexpr uint8_t cond[4][8] = {{48, 40, 43, 40, 44, 41, 24, 43},
                                           {24, 24, 24, 43, 24, 24, 24, 24},
                                           {24, 24, 24, 24, 24, 24, 44, 44},
                                           {24, 24, 24, 24, 24, 24, 48, 48}};
    for (int k = 0; k < 4; ++k) {
        const size_t t = table(T_COND + k, 8);
        for (int c = 0; c < 8; ++c) img[t + c] = cond[k][c];
    }
    static constexpr uint8_t bits[9] = {0, 2, 4, 6, 7, 8, 9, 10, 11};
    const size_t fb = table(T_FLAG_BITS, 9);
    for (int i = 0; i < 9; ++i) img[fb + i] = bits[i];
    // Decimal adjust: DAA at k = 27, DAS at k = 39, plus 3 AF + 6 CF; tables k-1 (AL), k (CF), k+1 (AF).
    for (int sub = 0; sub < 2; ++sub)
        for (int cf = 0; cf < 2; ++cf)
            for (int af = 0; af < 2; ++af) {
                const int k = (sub ? 39 : 27) + 3 * af + 6 * cf;
                const size_t ta = table(k - 1, 256), tc = table(k, 256), tf = table(k + 1, 256);
                for (int al = 0; al < 256; ++al)
                    decimal_adjust(sub != 0, al, af, cf, img[ta + al], img[tc + al], img[tf + al]);
            }
    const size_t par = table(T_PARITY, 256);
    for (int i = 0; i < 256; ++i) img[par + i] = (__builtin_popcount(i) & 1) == 0;
    return next;
}

// The whole image: a jump over the header to the tables' end, the tables, then `monitor` (code
// assembled to run at F000:(0x100 + monitor_offset())).
inline std::vector<uint8_t> compose_image(const std::vector<uint8_t>& monitor) {
    std::vector<uint8_t> img(HEADER_OFFSET + 4 * SLOTS, 0);
    const size_t code = build_tables(img, img.size());
    img.resize(code, 0);
    img[0] = 0xE9;  // jmp near: the monitor's first instruction
    const int d = int(code) - 3;
    img[1] = uint8_t(d & 0xFF), img[2] = uint8_t((d >> 8) & 0xFF);
    img.insert(img.end(), monitor.begin(), monitor.end());
    return img;
}

// The monitor's file offset: the tables' end.
inline size_t monitor_offset() {
    std::vector<uint8_t> img(HEADER_OFFSET + 4 * SLOTS, 0);
    return build_tables(img, img.size());
}

}  // namespace msdos_bios
