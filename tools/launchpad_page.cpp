// The launchpad tool's page: see launchpad_page.h.
#include "tools/launchpad_page.h"

#include "guikit/core/window.h"
#include "sources/page_builder.h"
#include "tools/launchpad.h"

namespace {
// Builds the one page whose toggles, spinners and faders point straight into launchpad_state, so a
// widget change needs no callback or copy before the tool's next tick sees it. The label tables
// here carry the meaning of the stored indices and must keep the order the tool uses.
constexpr const char* HELP = "^HELP^";

// Same order as CROSSFADE_TYPES in launchpad.cpp, since the spinner stores only the index.
constexpr const char* TYPES[] = {"CROSS", "ADDSA", "BLOOW"};
// The row is the generator and the column the case number in band_target.
constexpr const char* TARGETS[3][3] = {
    {"F1 RND", "F1 SIN", "F1 FRQ"}, {"F2 RND", "F2 SIN", "F2 FRQ"}, {"F3 RND", "F3 SIN", "F3 FRQ"}};

// Nine faders side by side, five cells apart from cell 1.
constexpr int32_t column(int i) { return 1 + 5 * i; }
}  // namespace

GuiWindow* launchpad_tool_page() {
    static GuiWindow page;
    static PageBuilder builder;
    if (page.widgets != nullptr) return &page;
    LaunchpadState& s = launchpad_state;
    // The time addition starts at 1, not 0; a bound of 1 still adds nothing, because any draw
    // modulo 1 is 0.
    const PageWidget rows[] = {
        PageToggle{1, 1, "randomize", &s.randomize, HELP},
        PageToggle{15, 1, "crossfade", &s.crossfade, HELP},
        PageToggle{30, 1, "fft", &s.fft, HELP},
        PageSpinner{7, 13, &s.crossfade_type, TYPES},
        PageFader{column(0), 3, 4, "time", &s.interval, 100, 30000, 8, ""},
        PageFader{column(1), 3, 4, "trnd", &s.random_part, 1, 10000, 8, ""},
        PageFader{column(2), 3, 4, "fade", &s.fade, 100, 5000, 8, ""},
        PageFader{column(3), 3, 4, "mul1", &s.gain[0], 0, 10000, 8, ""},
        PageFader{column(4), 3, 4, "mul2", &s.gain[1], 0, 10000, 8, ""},
        PageFader{column(5), 3, 4, "mul3", &s.gain[2], 0, 10000, 8, ""},
        PageFader{column(6), 3, 4, "pos1", &s.band_start[0], 0, 768, 8, ""},
        PageFader{column(7), 3, 4, "pos2", &s.band_start[1], 0, 768, 8, ""},
        PageFader{column(8), 3, 4, "pos3", &s.band_start[2], 0, 768, 8, ""},
        PageSpinner{18, 13, &s.target[0], TARGETS[0]},
        PageSpinner{18, 14, &s.target[1], TARGETS[1]},
        PageSpinner{18, 15, &s.target[2], TARGETS[2]},
    };
    // Not bound: the page edits the static block directly.
    builder.build(page, "LAUNCHPAD", rows, false);
    return &page;
}
