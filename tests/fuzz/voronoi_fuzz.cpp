// Fuzzes the Voronoi map reader: the header's sizes against the data and the texture limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "show/scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t max_side : {1, 64, 16384}) {
        VoronoiMap map;
        const bool ok = voronoi_map_parse(data, size, max_side, map);
        const size_t count = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
        if (map.values.size() != count || map.width < 1 || map.height < 1) std::abort();
        if (ok && 8 + count * 4 > size) std::abort();
        if (!ok && count != 1) std::abort();
    }
    return 0;
}
