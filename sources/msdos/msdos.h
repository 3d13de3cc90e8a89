// "ms-dos": an emulated 8086 PC in a source slot, showing its 80-column colour text screen and
// taking the performer's keys. One machine for the whole program (msdos_machine.h); its
// instruction set is driven by tables in the BIOS image "bios" of the working folder.
#pragma once
#include <cstdint>

#include "core/registry.h"

int msdos_source(int message, ModuleCall* call);

// Starts or restarts the machine (the load action and the page's "reset"). Any thread.
void msdos_reset();
// One batch of instructions and the screen into a screen-size frame. Any one thread at a time.
void msdos_render(uint32_t* frame);

// The key hand-over from the shell (core thread): character, scan code, Ctrl and Alt held;
// returns the character as stored.
uint8_t msdos_key_input(uint8_t character, uint8_t scan, uint8_t ctrl, uint8_t alt);
// 1 while the source takes the keyboard.
bool msdos_capturing();
