// A blend table built as the shipped one is (row k scales a byte by k / 127, capped at 255),
// with the mirrored rows 256 + j = 127 - j that the loader adds: for tests, fuzz targets and
// benchmarks that read no data file.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/tables.h"

inline std::vector<uint8_t> blend_table_stand_in() {
    std::vector<uint8_t> rows(BLEND_TABLE_BYTES);
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) rows[size_t(k) * 256 + size_t(x)] = static_cast<uint8_t>(std::min(255, x * k / 127));
    for (int j = 0; j < 128; ++j)
        std::copy_n(&rows[size_t(127 - j) * 256], 256, &rows[size_t(256 + j) * 256]);
    return rows;
}
