// Combo slots, the combo files, the overlay picture list and the per-channel combo sequencer.
#include "posteffects/combos.h"

#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "posteffects/module.h"

ComboSlot combo_slots[COMBO_SLOTS];
int32_t combo_count = 0;
PosteffectParams* combo_default = nullptr;
ComboAutochange combo_autochange[4];
int32_t overlay_pictures[OVERLAY_PICTURES_MAX];
int32_t overlay_picture_count = 0;

void combo_autochange_reset(int channel) {
    ComboAutochange& a = combo_autochange[channel & 3];
    std::memset(&a, 0, sizeof a);
    a.time = 1;
    a.last_index = -1;
    a.fade_time = 5;
}

void combos_clear() {
    for (ComboSlot& s : combo_slots) {
        free_picture(s.label);
        free_picture(s.icon);
        if (s.params) free_mem(s.params, sizeof(PosteffectParams), true);
        std::memset(s.name, 0, sizeof s.name);
        std::memset(s.description, 0, sizeof s.description);
        s.params = nullptr;
        s.used = 0;
    }
    if (combo_default) free_mem(combo_default, sizeof(PosteffectParams), true);
    combo_default = nullptr;
    combo_count = 0;
}

void pe_picture_list_refresh() {
    overlay_picture_count = 0;
    const int n = img_cache_count();
    for (int i = 0; i < n && overlay_picture_count < OVERLAY_PICTURES_MAX; ++i)
        overlay_pictures[overlay_picture_count++] = i;
}

void combos_load() {}
void combos_command(ModuleCall*) {}
void combo_apply(int, int) {}
void combo_fade_tick(ModuleCall*) {}
void combo_autochange_tick(ModuleCall*) {}
void combos_crossfade(int) {}
