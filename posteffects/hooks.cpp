// The posteffects module's hooks and its handler until the module itself arrives.
#include "core/hooks.h"
#include "core/log.h"
#include "gfx/resample.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/posteffects.h"

int posteffects_handler(int message, ModuleCall* call) {
    static uint8_t edit_block[1];
    call->state_block = edit_block;
    call->state_size = 0;
    call->result = 0;
    if ((message & 0xff) == MSG_LOAD) {
        // The kernels' shared tables, before the first frame; the bilinear weights again, as the
        // module has always rebuilt them (the same bytes).
        resample_weights_init();
        if (!pe_average_tables_init()) {
            log_line("> posteffects < no memory for the average tables");
            call->load_failed = 1;
        }
    }
    return 0;
}

void posteffects_install_hooks() {
    engine_hooks.posteffects.posteffects_handler = posteffects_handler;
    engine_hooks.posteffects.frame_blend_mode = frame_blend_mode;
}
