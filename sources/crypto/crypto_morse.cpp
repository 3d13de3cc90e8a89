// The crypto source's Morse table and its lookup.
#include "sources/crypto/crypto_morse.h"

// Finds a character's dot and dash pattern by walking a constant table from the top; the result
// points into static text, so callers never free it.
const char* const morse_table[MORSE_TABLE_ROWS + 1] = {
    "A 01",    "B 1000",   "C 1010",  "D 100",   "E 0",     "F 0010",   "G 110",   "H 0000",  "I 00",
    "J 0111",  "K 101",    "L 0100",  "M 11",    "N 10",    "O 111",    "P 0110",  "Q 1101",  "R 010",
    "S 000",   "T 1",      "U 001",   "V 0001",  "W 011",   "X 1001",   "Y 1011",  "Z 1100",  "0 11111",
    "1 01111", "2 00111",  "3 00011", "4 00001", "5 00000", "6 10000",  "7 11000", "8 11100", "9 11110",
    ". 010101", ", 110011", "/ 10010", "- 10001", "~ 01010", "? 001100", "@ 00101", "  -",     "",
};

const char* morse_table_find(char c) {
    for (int32_t i = 0; i < MORSE_TABLE_ROWS && morse_table[i][0] != '\0'; i++) {
        // Skips the character and its blank: 'B' gives "1000", and the row for a blank gives "-".
        if (morse_table[i][0] == c) return morse_table[i] + 2;
    }
    return nullptr;
}
