// Fuzzes the launcher list reader: any text as the list, its entries loaded from an empty
// pack and disk (so they fail and log), the cells checked for their ranges afterwards.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/launcher/launchpad.h"
#include "core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    launchpad_reset();
    launcher_list_apply(std::string_view(reinterpret_cast<const char*>(data), size));
    if (launchpad_sample_count < 0 || launchpad_sample_count > 64) __builtin_trap();
    if (launchpad_records_count < 0 || launchpad_records_count > 64) __builtin_trap();
    for (const auto& row : launchpad_cell_names[4])
        for (const std::string& name : row)
            if (name.size() > 127) __builtin_trap();
    launchpad_reset();
    return 0;
}
