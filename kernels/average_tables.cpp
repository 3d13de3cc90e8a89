// Block mean tables of the square box blur: the mean of a 2a x 2a block looked up by its sum.
#include "core/memory.h"
#include "kernels/kernels.h"

uint8_t* pe_average_tables[PE_AVERAGE_TABLES];

bool pe_average_tables_init() {
    for (uint32_t a = 1; a < PE_AVERAGE_TABLES; ++a) {
        const uint32_t cells = 4 * a * a;
        const size_t bytes = size_t{1024} * a * a;
        if (!pe_average_tables[a] && !alloc_mem(&pe_average_tables[a], bytes, true)) return false;
        uint8_t* table = pe_average_tables[a];
        for (uint32_t j = 0; j < bytes; ++j) table[j] = static_cast<uint8_t>(j / cells);
    }
    return true;
}
