// The posteffects module's hooks.
#include "core/hooks.h"
#include "core/slots.h"
#include "posteffects/combos.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"

// Publishes the module's entry points through engine_hooks and views the raw per-channel blocks as
// PosteffectParams. posteffect_sets_ready has to hold before posteffect_set is used, because the
// cast there relies on a non-null pointer and a matching block size.
bool posteffect_sets_ready() {
    for (const uint8_t* set : posteffect_sets.set)
        if (!set) return false;
    return posteffect_sets.set_size == static_cast<int32_t>(sizeof(PosteffectParams));
}

PosteffectParams& posteffect_set(int channel) {
    // The mask keeps the index in 0..3, so channel 5 yields set 1.
    return *reinterpret_cast<PosteffectParams*>(posteffect_sets.set[channel & 3]);
}

void posteffects_install_hooks() {
    engine_hooks.posteffects.posteffects_handler = posteffects_handler;
    engine_hooks.posteffects.combos_load = combos_load;
    engine_hooks.posteffects.combos_command = combos_command;
    engine_hooks.posteffects.frame_blend_mode = frame_blend_mode;
    engine_hooks.posteffects.fader_snap_write = pe_fader_snap_write;
}
