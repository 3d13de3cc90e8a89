// The flash and strobo transitions: the whole picture switches between A and B from frame to
// frame; when B shows, A is not fetched.
#include "mixer/transitions_local.h"
#include "platform/crt_rand.h"

int32_t fader_strobo(int32_t op, FaderState* state) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    const int32_t v = state->value;
    if (v <= 0) {
        if (fader_fetch_a) fader_fetch_a();
    } else if (v >= 255) {
        if (fader_fetch_b) fader_fetch_b();
    } else if (crt_rand() % 256 > v) {
        if (fader_fetch_a) fader_fetch_a();
    } else {
        fader_show_b();
    }
    return 0;
}

// Faders 1 and 2 share a scratch index and so one phase.
int32_t fader_flash(int32_t op, FaderState* state) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    int32_t& phase = flash_phase[state->fader < FADER_SCRATCH_COUNT ? state->fader : 0];
    const int32_t v = state->value;
    if (v >= 255) {
        if (fader_fetch_b) fader_fetch_b();
        phase = 1;
    } else if (v <= 0) {
        if (fader_fetch_a) fader_fetch_a();
        phase = 0;
    } else {
        if (phase == 0) {
            if (fader_fetch_a) fader_fetch_a();
        } else {
            fader_show_b();
        }
        phase = !phase;
    }
    return 0;
}
