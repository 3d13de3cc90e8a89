// Rows whose effect is not built yet: one process function that leaves the frame alone and says
// so once a row. A group's lines go when its file defines the rows.
#include <atomic>

#include "core/log.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"

namespace {
std::atomic<uint8_t> not_built_logged[PE_EFFECTS];

template <int Row>
void pe_not_built(ModuleCall*) {
    if (!not_built_logged[Row].exchange(1, std::memory_order_relaxed))
        log_printf("posteffect %s not built", pe_table[Row].key);
}
}  // namespace

void pe_not_built_reset() {
    for (auto& logged : not_built_logged) logged.store(0);
}

// memory (effects_memory.cpp)
void pe_screenshot_apply(ModuleCall* call) { pe_not_built<1>(call); }
void pe_merge_in_apply(ModuleCall* call) { pe_not_built<2>(call); }
void pe_feedback_out_apply(ModuleCall* call) { pe_not_built<4>(call); }
void pe_merge_swap_apply(ModuleCall* call) { pe_not_built<21>(call); }
void pe_feedback_in_apply(ModuleCall* call) { pe_not_built<44>(call); }
void pe_gapper_apply(ModuleCall* call) { pe_not_built<45>(call); }
void pe_merge_out_apply(ModuleCall* call) { pe_not_built<54>(call); }
void pe_fader_snap_apply(ModuleCall* call) { pe_not_built<55>(call); }
void pe_grad_map_apply(ModuleCall* call) { pe_not_built<57>(call); }
void pe_overlay_apply(ModuleCall* call) { pe_not_built<58>(call); }
