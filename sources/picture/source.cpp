// "source": see source.h.
#include "sources/picture/source.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "gfx/frame_ops.h"
#include "mixer/mixer.h"
#include "sources/param_rows.h"
#include "sources/picture/picture_frame.h"
#include "core/gui_shared.h"
#include "gfx/picture.h"
#include "sources/page_builder.h"

// Copies the frame of a chosen mixer channel into its own slot, or clears the slot when that frame
// cannot be had. Digit keys, a MIDI controller, a parameter line and the page all set the same
// number 0..3, which the render turns into a channel index. Slot input and rendering are handled
// here, after which every message also goes through the shared picture-source handler with this
// module's block, save and parse.
SourceState source_block;
Picture source_thumbs[4];
uint8_t source_thumbs_fresh[4];
GuiWindow source_pages[2];

namespace {
// One row describes the key, the field and the limits 0..3, and both save and parse use it, so
// they cannot drift apart.
constexpr ParamRow<SourceState> row = {"source", &SourceState::source, nullptr, ParamRead::clamped, 0, 3};

void save(const SourceState& s, const ModuleCall& call) { param_save_line(call, param_row_line(s, row)); }

void parse(SourceState& s, const char* text) {
    const std::string line = text ? text : "";
    param_row_parse(s, row, csv_first_field(line), csv_second_field(line));
}

// Digits pick a slot; the slot's first relative MIDI controller steps through them.
void input(SourceState& s, const InputEvent& e, int slot) {
    if (e.event_type == INPUT_KEY_DOWN && !e.ctrl && e.key >= '1' && e.key <= '4') s.source = e.key - '1';
    // The choice stops at the ends instead of wrapping: a step up from 3 stays at 3.
    if (e.event_type == INPUT_MIDI_CC && slot >= 0 && slot < 4 && e.midi_relative[slot][0].changed)
        s.source = std::clamp(s.source + e.midi_relative[slot][0].step, 0, 3);
}

void render(const SourceState& s, int slot, uint32_t* frame) {
    Picture shown;
    // Channels are asked for by negative index: source 0 becomes -1 and source 3 becomes -4. The
    // clamp keeps the index in that range whatever the state holds.
    if (mixer_channel_frame(slot, -1 - std::clamp(s.source, 0, 3), &shown, nullptr, 0))
        std::memcpy(frame, shown.pixels, size_t{4} * screen_width * screen_height);
    else
        gfx_frame_clear(frame);
}

// Stands in for the shared handler's input callback, which has no slot parameter. The real input
// needs the slot to find its MIDI controller and is called from source_source.
void input_unused(SourceState&, const InputEvent&) {}
constexpr PictureSourceCommon<SourceState> common = {&source_block, input_unused, save, parse};
}  // namespace

namespace {
PageBuilder source_builders[2];
GuiPictureDesc* source_previews[2];

// The shown slot's thumbnail, rendered once per page build.
void preview_frame(int32_t) { page_thumb_refresh(source_thumbs, source_thumbs_fresh, source_previews[source_page_panel == 1]); }
int32_t get_source() { return source_block.source; }
void set_source(int32_t value) { source_block.source = value; }

void build_pages(ModuleCall& call) {
    static constexpr const char* entries[4] = {"src1", "src2", "src3", "src4"};
    for (int k = 0; k < 4; ++k) {
        pic_alloc32(source_thumbs[k], 80, 60);
        // Marks the thumbnail stale, so a rebuilt page does not go on showing the old image.
        source_thumbs_fresh[k] = 0;
    }
    for (int p = 0; p < 2; ++p) {
        const PageWidget rows[] = {
            PageMessage{1, 0, 1 << GUI_MSG_REFRESH, preview_frame},
            PagePicture{1, 0, &source_thumbs[0], &source_previews[p]},
            PageChoice{12, 0, get_source, set_source, entries, 4},
            PageValue{12, 2, "pos", &source_block.source, 0, 3},
        };
        source_builders[p].build(source_pages[p], "RENDER", rows, true);
    }
    call.gui_page = &source_pages[0];
    call.gui_page2 = &source_pages[1];
}
}  // namespace

int source_source(int message, ModuleCall* call) {
    auto* state = static_cast<SourceState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: source_block = SourceState{0}; break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input, call->slot);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        default: break;
    }
    // Runs after the cases above as well, so a message handled there still reaches the shared
    // code.
    return picture_source_common(message, call, common);
}
