// The load step: every per-channel buffer, once for the run, and the module-wide tables.
#include <cstring>

#include "core/ini.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "gfx/resample.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/sphere.h"
#include "kernels/vectorize.h"
#include "posteffects/combos.h"
#include "posteffects/geometry.h"
#include "posteffects/load.h"
#include "posteffects/module.h"

uint8_t pe_grey_palette[256][3];

namespace {
constexpr size_t EMBOSS_TABLE_BYTES = 262144;
size_t buffer_frame_bytes = 0;  // the frame size the buffers were made for
size_t buffer_grey_bytes = 0;   // one byte a pixel

template <typename T>
bool alloc_buffer(T*& buffer, size_t bytes) {
    if (buffer) return true;  // made by an earlier load: kept for the run
    return alloc_mem(&buffer, bytes, true) != 0;
}
}  // namespace

void posteffects_load(ModuleCall* call) {
    const size_t frame = size_t(screen_width) * size_t(screen_height) * 4;
    if (buffer_frame_bytes && buffer_frame_bytes != frame) posteffects_release_buffers();
    buffer_frame_bytes = frame;
    buffer_grey_bytes = frame / 4;
    bool ok = true;
    for (int c = 0; c < PE_CHANNELS; ++c) {
        ok &= alloc_buffer(pe_screenshot_frames[c], frame);
        ok &= alloc_buffer(pe_zoom_maps[c], frame);
        // FEEDBACK and MERGE exchange their stored pictures with the channel's frame, so the
        // two live among the engine's frames: spare row included (kernels read one row past the
        // end) and released with them, whichever pointer holds them by then.
        for (uint32_t** b : {&pe_feedback_frames[c], &pe_merge_frames[c]})
            if (!*b) ok &= frame_buffer_alloc(b) != 0;
        ok &= alloc_buffer(pe_snap_greys[c], buffer_grey_bytes);
        ok &= alloc_buffer(pe_emboss_tables[c], EMBOSS_TABLE_BYTES);
        ok &= alloc_buffer(pe_gapper_frames[c][0], frame);
        ok &= alloc_buffer(pe_gapper_frames[c][1], frame);
        ok &= alloc_buffer(pe_offset_maps[c], frame);
    }
    // Effects index these buffers without a check: the start cannot go on without them.
    if (!ok) {
        call->load_failed = 1;
        return;
    }
    // LENS/TWIRL's tables of level 64 for every channel.
    if (!pe_lens_twirl_tables_init()) {
        call->load_failed = 1;
        return;
    }
    for (int i = 0; i < 256; ++i) pe_grey_palette[i][0] = pe_grey_palette[i][1] = pe_grey_palette[i][2] = uint8_t(i);
    load_pause();
    pe_fonts_load();
    // The kernels' own tables, each once for the run.
    pe_emboss_light_load();
    load_pause();
    // DIFFERENCE indexes the subtraction table without a check: no start without it.
    if (!pe_sat_sub_table_init()) {
        log_line("> posteffects < no memory for the subtraction table");
        call->load_failed = 1;
        return;
    }
    if (!pe_3dsphere_tables_init()) log_line("> posteffects < 3D SPHERE tables not made; the effect does nothing");
    load_pause();
    if (!pe_average_tables_init()) {
        log_line("> posteffects < no memory for the average tables");
        call->load_failed = 1;
        return;
    }
    resample_weights_planar_init();
    vectorize_setup(1000, 0, 0, screen_width - 1, screen_height - 1);
    // The bilinear weights again, as the module has always rebuilt them.
    resample_weights_init();
    load_pause();
    pe_offset_maps_load();
    if (pe_offset_map_count == 0) log_line("Warning! Zero offsets defined for posteffects!");
    pe_picture_list_refresh();
    for (int c = 0; c < PE_CHANNELS; ++c) combo_autochange_reset(c);
    combos_clear();
    load_pause();
    pe_gens_all = ini_has("posteffects_gens_all") ? 1 : 0;
}

// Only VECTORIZE's buffers and FEEDBACK's and MERGE's pictures go: the other tables stay for
// the life of the process. The pictures are engine frames exchanged with the channels, so each
// is held by exactly one pointer; giving back the ones the module holds leaves nothing for an
// engine started again in the process to clear after the engine freed it.
void posteffects_unload() {
    vectorize_free();
    for (int c = 0; c < PE_CHANNELS; ++c) {
        frame_buffer_free(&pe_feedback_frames[c]);
        frame_buffer_free(&pe_merge_frames[c]);
    }
}

void posteffects_release_buffers() {
    const size_t frame = buffer_frame_bytes;
    for (int c = 0; c < PE_CHANNELS; ++c) {
        for (uint32_t** b : {&pe_screenshot_frames[c], &pe_zoom_maps[c], &pe_gapper_frames[c][0],
                             &pe_gapper_frames[c][1], &pe_offset_maps[c]}) {
            free_mem(*b, frame, true);
            *b = nullptr;
        }
        pe_feedback_frames[c] = pe_merge_frames[c] = nullptr;  // engine frames: core releases them
        free_mem(pe_snap_greys[c], buffer_grey_bytes, true);
        pe_snap_greys[c] = nullptr;
        free_mem(pe_emboss_tables[c], EMBOSS_TABLE_BYTES, true);
        pe_emboss_tables[c] = nullptr;
    }
    pe_geometry_tables_free();
    buffer_frame_bytes = 0;
    vectorize_free();
    pe_3dsphere_tables_free();
}
