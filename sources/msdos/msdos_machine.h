// The emulated PC's state, shared by the machine, the interpreter and the video files.
// One instance for the program; msdos_lock serialises the renders and resets that touch it.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

constexpr uint32_t MSDOS_MEM_SIZE = 0x10FFF0;  // what the emulated machine addresses
// Past the top: an instruction fetch reads six bytes, the time escape writes 36.
constexpr uint32_t MSDOS_MEM_PAD = 64;
constexpr uint32_t MSDOS_REGS = 0xF0000;    // register file
constexpr uint32_t MSDOS_BIOS = 0xF0100;    // BIOS image, file offset 0
constexpr uint32_t MSDOS_HEADER = 0xF0103;  // 52 table addresses
constexpr uint32_t MSDOS_BIOS_MAX = 0xFF00;
constexpr uint32_t MSDOS_SCREEN = 0xB8000;

// Register-file word indexes and flag byte offsets.
enum : int { R_AX, R_CX, R_DX, R_BX, R_SP, R_BP, R_SI, R_DI, R_ES, R_CS, R_SS, R_DS, R_ZERO, R_SCRATCH };
enum : int { FL_CF = 40, FL_PF, FL_AF, FL_ZF, FL_SF, FL_TF, FL_IF, FL_DF, FL_OF };

extern uint8_t msdos_mem[MSDOS_MEM_SIZE + MSDOS_MEM_PAD];
extern uint8_t msdos_ports[65537];
extern uint8_t msdos_state;
extern std::atomic<uint8_t> msdos_capture;
extern std::mutex msdos_lock;  // renders and resets
extern bool msdos_stopped;     // a reset found no usable BIOS: batches do nothing

// Interpreter state kept between batches.
struct MsdosCpu {
    uint16_t ip;
    uint16_t step_counter;
    uint8_t seg_prefix_left, rep_prefix_left, seg_prefix_reg, rep_while_equal, trap_latch;
    uint32_t last_fetch;  // not 0 at start
    uint8_t halted;       // after HLT until an interrupt is taken
};
extern MsdosCpu msdos_cpu;

// The native text cursor of the video hook.
extern uint8_t msdos_cursor_col, msdos_cursor_row;
// The keyboard buffer: keys the shell hands over on the core thread wait here in order until the
// interpreter, on whichever thread renders, takes one with each timer tick it delivers. A key is
// a word: bit 17 Alt held, bits 8..15 scan code, bits 0..7 character.
constexpr uint32_t MSDOS_KEY_BUFFER = 16;
// False when the buffer is full: the key is dropped and counted.
bool msdos_key_push(uint32_t key);
bool msdos_key_take(uint32_t& key);
uint32_t msdos_keys_waiting();
uint32_t msdos_keys_dropped();
void msdos_key_clear();

inline uint16_t msdos_reg(int index) {
    uint16_t v;
    std::memcpy(&v, msdos_mem + MSDOS_REGS + 2 * index, 2);
    return v;
}
inline void msdos_set_reg(int index, uint16_t v) { std::memcpy(msdos_mem + MSDOS_REGS + 2 * index, &v, 2); }
inline uint8_t& msdos_reg8(int offset) { return msdos_mem[MSDOS_REGS + offset]; }
inline uint16_t msdos_word(uint32_t linear) {
    uint16_t v;
    std::memcpy(&v, msdos_mem + linear, 2);
    return v;
}
inline void msdos_set_word(uint32_t linear, uint16_t v) { std::memcpy(msdos_mem + linear, &v, 2); }

void msdos_cpu_run();
void msdos_interrupt(uint8_t n);
uint16_t msdos_make_flags();
void msdos_set_flags(uint16_t v);
void msdos_video_hook();
void msdos_draw_screen(uint32_t* frame);
// Checks the table header against the memory: false (and one log line) when a table with the
// indexes the interpreter can use on it would reach outside.
bool msdos_tables_valid();
// The machine back to program start (tests): memory, ports, interpreter, cursor, keyboard buffer.
void msdos_clear_machine();
