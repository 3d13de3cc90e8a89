// "render": see render.h.
#include "sources/picture/render.h"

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

// Copies one stored mixer frame into the slot's frame, and lets keys, MIDI, parameter lines and
// the page choose which one. The store point, the store index and the user count are shared by all
// render slots, while the position and the one-shot flags belong to the state a call brings.
// render_source counts slots in on MSG_DEFAULTS and MSG_OPEN and out on MSG_CLOSE.
RenderState render_block;
Picture render_thumbs[4];
GuiWindow render_pages[2];

namespace {
// A parsed position is held to the ring, as keys and MIDI hold it.
constexpr ParamRow<RenderState> pos_row = {"render_pos", &RenderState::render_pos, nullptr, ParamRead::clamped, 0, 7};

// store_point is not part of the state, so each slot's save writes the one value they share.
void save(const RenderState& s, const ModuleCall& call) {
    param_save_line(call, std::string("store_point,") + (store_point == 0 ? "mixer" : "output"));
    param_save_line(call, param_row_line(s, pos_row));
}

void parse(RenderState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "store_point") store_point = value == "output" ? 1 : 0;
    // save does not write this key: it is a one-time request that the next render carries out and
    // resets.
    if (key == "clear") s.clear = 1;
    param_row_parse(s, pos_row, key, value);
}

void input(RenderState& s, const InputEvent& e, int slot) {
    if (e.event_type == INPUT_KEY_DOWN && !e.ctrl) {
        if (e.key >= '1' && e.key <= '8') s.render_pos = e.key - '1';
        if (e.key == 'M') store_point = 0;
        if (e.key == 'O') store_point = 1;
    }
    // The slot check guards the index into midi_relative. The step is relative, so the sum is
    // clamped: position 6 with a step of 3 stops at 7.
    if (e.event_type == INPUT_MIDI_CC && slot >= 0 && slot < 4 && e.midi_relative[slot][0].changed)
        s.render_pos = std::clamp(s.render_pos + e.midi_relative[slot][0].step, 0, 7);
}

void render(RenderState& s, uint32_t* frame) {
    if (s.clear) {
        gfx_frame_clear(frame);
        s.clear = 0;
    }
    // & 7 wraps a negative difference round the ring: index 2 with position 5 gives -3 & 7 = 5.
    const int index = (store_point_index - std::clamp(s.render_pos, 0, 7)) & 7;
    // Where no frame is stored, the slot's frame keeps what it had, or stays cleared.
    if (s.skip_next == 0 && frame_store[index])
        std::memcpy(frame, frame_store[index], size_t{4} * screen_width * screen_height);
    s.skip_next = 0;
}

// Every slot that takes the source counts once: a fresh one on MSG_DEFAULTS, a copied or pasted
// one on its MSG_OPEN (after the close of what was there); the count stays within the slots
// there are.
void count_user() {
    if (store_point_users < RENDER_USERS_MAX) ++store_point_users;
}

// Also moves the store point of every other render slot back to the mixer. The new state skips its
// first copy and starts at position 7, the oldest entry.
void defaults() {
    count_user();
    store_point = 0;
    render_block = RenderState{1, 7, 0};
}

// Input here needs the slot number, which the common callback does not get, so render_source calls
// input itself and this fills the place.
void input_unused(RenderState&, const InputEvent&) {}
constexpr PictureSourceCommon<RenderState> common = {&render_block, input_unused, save, parse};
}  // namespace

namespace {
PageBuilder render_builders[2];
GuiPictureDesc* render_previews[2];

// The shown slot rendered again on every refresh.
void preview_frame(int32_t) { page_thumb_refresh(render_thumbs, nullptr, render_previews[source_page_panel == 1]); }
int32_t get_store_point() { return store_point; }
void set_store_point(int32_t value) { store_point = value == 1 ? 1 : 0; }

void build_pages(ModuleCall& call) {
    static constexpr const char* entries[2] = {"mixer2", "output"};
    for (Picture& thumb : render_thumbs) pic_alloc32(thumb, 80, 60);
    // The widget table is made anew for each page because PagePicture is tied to that page's own
    // render_previews entry, the one preview_frame picks by panel.
    for (int p = 0; p < 2; ++p) {
        const PageWidget rows[] = {
            PageMessage{1, 0, 1 << GUI_MSG_REFRESH, preview_frame},
            PagePicture{1, 0, &render_thumbs[0], &render_previews[p]},
            PageChoice{12, 0, get_store_point, set_store_point, entries, 2},
            PageValue{12, 2, "~169~~167~~167~~170~len", &render_block.render_pos, 0, 7},
        };
        render_builders[p].build(render_pages[p], "RENDER", rows, true);
    }
    call.gui_page = &render_pages[0];
    call.gui_page2 = &render_pages[1];
}
}  // namespace

int render_source(int message, ModuleCall* call) {
    auto* state = static_cast<RenderState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(); break;
        case MSG_CLOSE:
            // The check keeps an unmatched close from taking the count below 0.
            if (store_point_users > 0) --store_point_users;
            break;
        case MSG_OPEN: count_user(); break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input, call->slot);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
