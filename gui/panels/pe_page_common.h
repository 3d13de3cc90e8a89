// What the three posteffects parameter pages share: the generator block bound to one of the
// edited set's six generators, and the footer (plus-effect switch and target, the set's on
// switch, reset). Each is appended to a page's layout table with its own descriptors.
//
// Threads: the GUI thread; the descriptors point into pe_edit_block, which the panel frame
// loads from and stores into the edited layer under that layer's lock.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/panels/mixer_windows.h"

constexpr int32_t PE_GEN_BLOCK_ROWS = 11;
constexpr int32_t PE_FOOTER_ROWS = 4;
constexpr int32_t PE_PAGES_WITH_FOOTER = 3;

// Appends the 11 rows of generator k's block (k 1..6, the set's gens[k - 1]) with its origin at
// cell (o_x, o_y). The descriptors are generator k's own, set up on the first call for k.
void pe_gen_block_rows(int32_t k, int32_t o_x, int32_t o_y, std::vector<MixerLayoutRow>& out);
// Appends the four footer rows of page `page` (0..2; each page has its own descriptors, so
// the shown state of one page does not hide a change from another) at their fixed cells.
void pe_footer_rows(int32_t page, std::vector<MixerLayoutRow>& out);

// The wave name of generator `user` + 1 of the edited set, and the click that steps it
// through sin, saw, sqr, trg (the wheel does not step it).
const char* pe_gen_wave_label(int32_t user, uint8_t* force);
void pe_gen_wave_next(int32_t user);
