// The usual calling form's check: the frames a channel's kernel reads and writes.
#include "core/engine.h"
#include "kernels/kernels.h"

bool pe_usual_form_ready(uint32_t** frame, int32_t channel) {
    return frame && *frame && channel >= 0 && channel < FRAME_CHANNEL_COUNT && frame_scratch[channel] &&
           frame_scratch[channel] != *frame && screen_width > 0 && screen_height > 0;
}
