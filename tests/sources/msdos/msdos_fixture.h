// The emulated PC for tests: a clean machine with our BIOS image's tables in place and small
// hand-assembled programs run from 1000:0000 for an exact number of instructions.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sources/msdos/msdos_machine.h"
#include "tests/sources/msdos/msdos_built_bios.h"

constexpr uint32_t TEST_CODE = 0x10000;  // 1000:0000
constexpr uint16_t TEST_SS = 0x2000, TEST_SP = 0x1000, TEST_DS = 0x3000, TEST_ES = 0x4000;

inline void msdos_load_test_bios() {
    const std::vector<uint8_t>& image = msdos_built_bios();
    std::memcpy(msdos_mem + MSDOS_BIOS, image.data(), image.size());
    msdos_stopped = !msdos_tables_valid();
}

// Runs exactly `steps` instruction cycles (fewer when the fetch address becomes 0).
inline void msdos_run_steps(uint32_t steps) {
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_cpu.step_counter = static_cast<uint16_t>(0x10000 - steps);
    msdos_cpu_run();
}

inline uint8_t flag_byte(int offset) { return msdos_mem[MSDOS_REGS + offset]; }
inline void set_flag(int offset, uint8_t v) { msdos_mem[MSDOS_REGS + offset] = v; }

class MsdosMachine : public ::testing::Test {
protected:
    void SetUp() override {
        msdos_clear_machine();
        msdos_load_test_bios();
        ASSERT_FALSE(msdos_stopped);
        msdos_set_reg(R_CS, 0x1000), msdos_cpu.ip = 0;
        msdos_set_reg(R_SS, TEST_SS), msdos_set_reg(R_SP, TEST_SP);
        msdos_set_reg(R_DS, TEST_DS), msdos_set_reg(R_ES, TEST_ES);
    }
    void TearDown() override { msdos_clear_machine(); }
    // The program at 1000:0000, followed by a jump to itself.
    static void program(std::vector<uint8_t> bytes) {
        bytes.push_back(0xEB), bytes.push_back(0xFE);
        std::memcpy(msdos_mem + TEST_CODE, bytes.data(), bytes.size());
    }
    // A handler for interrupt n at 0000:(0x600 + 16 n): a jump to itself.
    static uint32_t park_interrupt(uint8_t n) {
        const uint16_t at = static_cast<uint16_t>(0x600 + 16 * n);
        msdos_set_word(4u * n, at), msdos_set_word(4u * n + 2, 0);
        msdos_mem[at] = 0xEB, msdos_mem[at + 1] = 0xFE;
        return at;
    }
    static uint16_t stacked(int k) { return msdos_word(16u * msdos_reg(R_SS) + msdos_reg(R_SP) + 2u * k); }
};
