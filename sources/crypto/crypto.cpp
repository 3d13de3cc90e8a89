// "crypto": the procedure, its defaults, parameter lines and pages; see crypto.h.
#include "sources/crypto/crypto.h"

#include <cstring>

#include "core/engine.h"
#include "sources/plain/black.h"
#include "sources/page_builder.h"

// Routes the source's messages: resources, defaults, input and render are handled here, then every
// message also goes through a shared tail that holds the state block, the level save and parse
// functions and the page builder. The key seed in the settings must be loaded before the defaults
// build a key from it. Defaults, faders and the snap button write the static state, while the
// render uses the block of its call.
CryptoState crypto_state;
CryptoSettings crypto_settings;
GuiWindow crypto_page, crypto_page2;

void crypto_set_defaults() {
    std::memset(&crypto_state, 0, sizeof crypto_state);
    crypto_state.ang = 107;
    crypto_state.pos = 23;
    svg_header(crypto_state.svg_text, screen_width, screen_height);
    // The build must come before the split: it leaves the thread's generator seeded with 31, and
    // the split draws its factors from that generator.
    crypto_key_build(crypto_state, crypto_settings.key_seed);
    crypto_key_split(crypto_state);
}

// Only raises a flag; the dump itself happens in a later key build, which clears it.
void crypto_snap_button(int32_t index) {
    if (index == 0) crypto_state.dump_request = 1;
}

namespace {
PageBuilder crypto_builders[2];

// Both pages bind to the same static fields, and "num" and the value beside it share reveal_step.
void build_pages(ModuleCall& call) {
    CryptoState& s = crypto_state;
    const PageWidget rows[] = {
        PageFader{1, 0, 5, "ang", &s.ang, 0, 320},
        PageFader{7, 0, 5, "pos", &s.pos, 0, 27},
        PageButton{1, 10, "~175~snap~134~", [] { crypto_snap_button(0); }},
        PageFader{1, 12, 3, "r x", &s.dodeka_rot_x, 0, 1023},
        PageFader{5, 12, 3, "r y", &s.dodeka_rot_y, 0, 1023},
        PageFader{9, 12, 3, "r z", &s.dodeka_rot_z, 0, 1023},
        PageFader{14, 12, 3, "num", &s.reveal_step, 0, 255},
        PageValue{18, 12, "", &s.reveal_step, 0, 255},
    };
    GuiWindow* pages[2] = {&crypto_page, &crypto_page2};
    for (int p = 0; p < 2; ++p) crypto_builders[p].build(*pages[p], "BLACK", rows, true);
    call.gui_page = &crypto_page;
    call.gui_page2 = &crypto_page2;
}

const SourceStateTail<CryptoState> tail{&crypto_state, black_levels_save<CryptoState>,
                                        black_levels_parse<CryptoState>, build_pages};
}  // namespace

int crypto_source(int message, ModuleCall* call) {
    auto* state = static_cast<CryptoState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: crypto_load_resources(); break;
        case MSG_DEFAULTS: crypto_set_defaults(); break;
        case MSG_INPUT: crypto_input(*call); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) crypto_render(*state, *call->frame);
            break;
        case MSG_UNLOAD: crypto_free_resources(); break;
        default: break;
    }
    // Runs after the switch, so the tail sees a defaults message once the state is already filled.
    return source_state_tail(message, *call, tail);
}
