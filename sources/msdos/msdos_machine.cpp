// The emulated machine: its memory, ports and the loader that (re)starts it.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/log.h"
#include "platform/file_open.h"
#include "sources/msdos/msdos.h"
#include "sources/msdos/msdos_machine.h"

// Holds the single machine's memory, ports and processor state and brings them to a starting
// point. A reset reopens the images, puts the hard disk's size in registers, copies the BIOS into
// memory and lets the table check decide whether the machine may run. The register file lies
// inside msdos_mem, so clearing the memory clears it too. msdos_reset and msdos_clear_machine both
// take msdos_lock, which is not recursive: a caller must not hold it already.
uint8_t msdos_mem[MSDOS_MEM_SIZE + MSDOS_MEM_PAD];
uint8_t msdos_ports[65537];
uint8_t msdos_state;
std::atomic<uint8_t> msdos_capture{0};
std::mutex msdos_lock;
bool msdos_stopped = true;
MsdosCpu msdos_cpu{0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0};

namespace {
// Handles of the last load: hard disk, floppy, BIOS. Read-only; a reset closes the old ones.
int image_handles[3] = {-1, -1, -1};
constexpr const char* image_names[3] = {"hd.img", "Dos6.22.img", "bios"};

// Entries the interpreter can index in each table slot.
uint32_t slot_entries(int slot) {
    if (slot < 8 || (slot >= 21 && slot <= 24)) return 8;
    if (slot == 25) return 9;
    return 256;
}
}  // namespace

bool msdos_tables_valid() {
    for (int k = 0; k < 52; ++k) {
        uint32_t base;
        std::memcpy(&base, msdos_mem + MSDOS_HEADER + 4 * k, 4);
        // The sum is taken in 64 bits so that a base near 0xFFFFFFFF cannot wrap round and pass.
        // An 8-entry table at 0x10FFE8 ends exactly at 0x10FFF0 and passes; one byte higher fails.
        if (uint64_t(base) + slot_entries(k) > MSDOS_MEM_SIZE) {
            log_printf("ms-dos: BIOS table %d at 0x%x lies outside the memory; the machine stays stopped", k, base);
            return false;
        }
    }
    return true;
}

void msdos_clear_machine() {
    std::lock_guard<std::mutex> hold(msdos_lock);
    std::memset(msdos_mem, 0, sizeof msdos_mem);
    std::memset(msdos_ports, 0, sizeof msdos_ports);
    msdos_cpu = MsdosCpu{0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0};
    msdos_cursor_col = msdos_cursor_row = 0;
    msdos_key_clear();
    msdos_stopped = true;
}

void msdos_reset() {
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_set_reg(R_CS, 0xF000);
    msdos_reg8(4) = 0;  // DL: the first floppy drive
    log_printf("DL: %x - %s", msdos_reg8(4), "hd.img");
    for (int i = 0; i < 3; ++i) {
        if (image_handles[i] >= 0) close(image_handles[i]);
        image_handles[i] = file_read_open(image_names[i]);
    }
    log_printf("bios: %d floppy: %d disk: %d (%s)", image_handles[2], image_handles[1], image_handles[0], "hd.img");
    uint32_t sectors = 0;
    if (image_handles[0] >= 0) {
        const off_t end = lseek(image_handles[0], 0, SEEK_END);
        // Whole 512-byte sectors, split below: a 256 MiB image gives 0x80000, so AX gets 0 and CX
        // gets 8.
        if (end > 0) sectors = static_cast<uint32_t>(uint64_t(end) >> 9);
    }
    msdos_set_reg(R_AX, static_cast<uint16_t>(sectors));
    msdos_set_reg(R_CX, static_cast<uint16_t>(sectors >> 16));
    // With CS at 0xF000 this is linear 0xF0100, the first byte of the BIOS image.
    msdos_cpu.ip = 0x0100;
    msdos_cpu.halted = 0;  // a halted processor starts again from the reset
    size_t loaded = 0;
    if (image_handles[2] >= 0) {
        lseek(image_handles[2], 0, SEEK_SET);
        // A read may return less than asked, so it repeats until end of file, an error or the
        // limit.
        while (loaded < MSDOS_BIOS_MAX) {
            const ssize_t n = read(image_handles[2], msdos_mem + MSDOS_BIOS + loaded, MSDOS_BIOS_MAX - loaded);
            if (n <= 0) break;
            loaded += static_cast<size_t>(n);
        }
    }
    std::memset(msdos_mem + MSDOS_SCREEN, 0, 80 * 25 * 2);
    if (loaded == 0) {
        log_line("ms-dos: no BIOS image (\"bios\" missing or empty); the machine stays stopped");
        msdos_stopped = true;
        return;
    }
    msdos_stopped = !msdos_tables_valid();
}
