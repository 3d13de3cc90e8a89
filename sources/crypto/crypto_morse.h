// The crypto source's Morse table: one table for the group drawing and the route layout.
// Static data, read-only: any thread may read it.
#pragma once
#include <cstdint>

// Rows "C pattern": the character, one blank, then '0' a dot, '1' a dash, '-' a gap of seven
// dot widths. 44 rows, closed by an empty row; upper-case letters only, exact match.
constexpr int32_t MORSE_TABLE_ROWS = 44;
extern const char* const morse_table[MORSE_TABLE_ROWS + 1];

// The pattern of character c (the text after "C "), or null when no row codes it. The search
// stops at the empty row, never taking it as a row.
const char* morse_table_find(char c);
