// The launchpad tool. All its work happens in MSG_TICK on the core thread; it keeps no
// parameter lines, so its settings are not part of saved states.
#include "tools/launchpad.h"

#include <cstdio>

#include "control/launcher/launchpad.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "tools/launchpad_page.h"

// Each tick does up to two independent jobs, each behind its own switch in launchpad_state: it has
// launcher records picked at random once enough show time has passed, and it writes scaled sums of
// three spectrum bands into the mixer's three cross-fade generators. The page edits the same
// static block, so a changed setting takes effect at the next tick that reads it.
LaunchpadState launchpad_state{};
int32_t launchpad_last_launch = 0;
int32_t launchpad_due = 0;

namespace {
constexpr int BAND_BINS = 256;
constexpr const char* CROSSFADE_TYPES[] = {"cross", "adds", "blow"};

// A target above 2 gives null, on which spectrum_drive leaves that band's generator alone.
int32_t* band_target(int band, int target) {
    Generator* const generators[3] = {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen,
                                      &mixer_state.cross_fade3_gen};
    Generator& g = *generators[band];
    switch (target) {
        case 0: return &g.rand;
        case 1: return &g.sin;
        case 2: return &g.freq;
        default: return nullptr;
    }
}

void launch_timing() {
    LaunchpadState& s = launchpad_state;
    launchpad_due = s.interval;
    // The addition is drawn again at each call, and the modulo runs only for a positive bound, so
    // 0 cannot divide. With interval 10000, random_part 500 and a draw of 1234 the wait is 10234
    // ms, and a launch needs more than that since the last one.
    if (s.random_part > 0) launchpad_due += crt_rand() % s.random_part;
    const int32_t now = time_now.load();
    if (now - launchpad_last_launch <= launchpad_due) return;
    launchpad_last_launch = now;
    launcher_records_pick_random();
    if (s.crossfade == 0) return;
    // The mixer snapshots the output at its next frame and crossfades from it.
    const int type = s.crossfade_type <= 2 ? s.crossfade_type : 0;
    char argument[64];
    std::snprintf(argument, sizeof argument, "%d,%s,100", s.fade, CROSSFADE_TYPES[type]);
    scene_crossfade_request(argument);
    // Moves on only a request that now stands at XF_REQUESTED; another state is left as it is.
    if (scene_crossfade.state == XF_REQUESTED) scene_crossfade.state = XF_REQUESTED_SNAPSHOT;
}

void spectrum_drive() {
    const float* spectrum = get_spectrum();
    for (int n = 0; n < 3; ++n) {
        // Keeps all 256 bins inside the spectrum, whatever start the state holds.
        const int32_t start = clamp_int(launchpad_state.band_start[n], 0, SPECTRUM_SIZE - BAND_BINS);
        float sum = 0.0f;
        for (int k = 0; k < BAND_BINS; ++k) sum += spectrum[start + k];
        // A gain of 0 leaves the generator's value as it stands instead of writing 0.
        if (launchpad_state.gain[n] == 0) continue;
        int32_t* target = band_target(n, launchpad_state.target[n]);
        if (target == nullptr) continue;
        const float product = static_cast<float>(launchpad_state.gain[n]) * sum;
        // Held in range before the conversion, so a loud band cannot overflow it.
        const float held = product < 0.0f ? 0.0f : (product > 128.0f ? 128.0f : product);
        *target = clamp_int(static_cast<int32_t>(held), 0, 128);
    }
}
}  // namespace

int launchpad_tool(int message, ModuleCall* call) {
    switch (message) {
        case MSG_LOAD:
            call->tool_flag = 1;
            // Zeroes both switches, so ticks do nothing until one is turned on.
            launchpad_state = LaunchpadState{};
            launchpad_state.interval = 10000;
            launchpad_state.fade = 250;
            launchpad_state.band_start[0] = 0;
            launchpad_state.band_start[1] = 256;
            launchpad_state.band_start[2] = 512;
            break;
        case MSG_GUI: call->gui_page = launchpad_tool_page(); break;
        case MSG_TICK:
            if (launchpad_state.randomize != 0) launch_timing();
            if (launchpad_state.fft != 0) spectrum_drive();
            break;
        default:
            break;
    }
    call->state_block = &launchpad_state;
    call->state_size = static_cast<int32_t>(sizeof launchpad_state);
    return 0;
}
