#include "sources/page_builder.h"

#include <cstring>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/slots.h"
#include "gfx/scale.h"
#include "guikit/core/grid.h"
#include "guikit/widgets/fader_graphics.h"
#include "sources/panel_frame.h"

namespace {
void white(int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 255; }
}  // namespace

void (*picture_shared_colour)(int k, uint8_t rgb[3]) = white;

void picture_copy_colour(uint8_t& red, uint8_t& green, uint8_t& blue) {
    uint8_t rgb[3];
    picture_shared_colour(1, rgb);
    red = rgb[0];
    green = rgb[1];
    blue = rgb[2];
}

void picture_step_choice(int32_t& choice, int32_t count, int32_t direction, int32_t low) {
    if (count <= 0) return;
    if (direction == 0)
        choice = choice - 1 < low ? count - 1 : choice - 1;
    else
        choice = choice + 1 >= count ? low : choice + 1;
}

int32_t page_shown_slot() { return source_page_panel == 1 ? source_page_slot[1] : source_page_slot[0]; }

void page_render_thumb(int32_t slot, Picture& thumb) {
    if (slot < 0 || slot > 3 || !thumb.pixels || thumb.width != 80 || thumb.height != 60 || !frame_scratch[0]) return;
    uint32_t* const work = frame_current;
    frame_current = frame_scratch[0];
    slot_render_into(slot, &frame_current);
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(thumb.pixels), frame_current);
    frame_current = work;
}

void PicturePage::begin(GuiWindow& page, const char* title) {
    page_reset(page);
    page_ = &page;
    if (r_)
        *r_ = Records{};
    else
        r_ = new Records;
    gui_window_init(&page, title, 0, 0, 0, 0);
    r_->frame = panel_frame_descriptor();
    gui_window_add(&page, 0, 0, &r_->frame);
}

void PicturePage::fader(int32_t x, int32_t y, uint8_t width, const char* label, int32_t* value, int32_t min,
                        int32_t max, uint8_t height) {
    r_->faders.push_back(page_fader(label, width, min, max, value));
    r_->faders.back().height = height;
    gui_window_add(page_, x, y, &r_->faders.back());
}

void PicturePage::slider(int32_t x, int32_t y, uint8_t width, const char* label, int32_t* value, int32_t min,
                         int32_t max) {
    r_->faders.push_back(page_fader(label, width, min, max, value));
    GuiFaderDesc& d = r_->faders.back();
    d.layout = fader_detail::LAYOUT_HORIZONTAL;
    d.height = 1;
    d.label_length = static_cast<int32_t>(std::strlen(label));
    gui_window_add(page_, x, y, &d);
}

void PicturePage::value(int32_t x, int32_t y, const char* label, int32_t* value, int32_t min, int32_t max) {
    r_->values.push_back(GuiIntDesc{label, min, max, value, -1, nullptr, -1});
    gui_window_add(page_, x, y, &r_->values.back());
}

void PicturePage::toggle(int32_t x, int32_t y, const char* label, uint8_t* flag) {
    r_->texts.push_back(std::string(label) + PAGE_TOGGLE_OFF);
    const char* off = r_->texts.back().c_str();
    r_->texts.push_back(std::string(label) + PAGE_TOGGLE_ON);
    const char* on = r_->texts.back().c_str();
    r_->toggles.push_back(GuiToggleDesc{flag, -1, off, nullptr, on, nullptr});
    gui_window_add(page_, x, y, &r_->toggles.back());
}

void PicturePage::pair(int32_t x, int32_t y, const char* first, const char* second, GuiIndexCallback callback) {
    PageRowPair row{};
    row.head = GuiButtonRowDesc{2, callback};
    row.items[0] = GuiPlacedItem{0, 0, first, nullptr};
    row.items[1] = GuiPlacedItem{gui_text_length(first) + 1, 0, second, nullptr};
    r_->pairs.push_back(row);
    gui_window_add(page_, x, y, &r_->pairs.back().head);
}

void PicturePage::triple(int32_t x, int32_t y, const char* first, const char* second, const char* third,
                         GuiIndexCallback callback) {
    PageRowTriple row{};
    row.head = GuiButtonRowDesc{3, callback};
    const int32_t a = gui_text_length(first) + 1;
    const int32_t b = a + gui_text_length(second) + 1;
    row.items[0] = GuiPlacedItem{0, 0, first, nullptr};
    row.items[1] = GuiPlacedItem{a, 0, second, nullptr};
    row.items[2] = GuiPlacedItem{b, 0, third, nullptr};
    r_->triples.push_back(row);
    gui_window_add(page_, x, y, &r_->triples.back().head);
}

void PicturePage::button(int32_t x, int32_t y, const char* label, GuiPlainCallback callback) {
    r_->buttons.push_back(GuiButtonDesc{label, callback, nullptr});
    gui_window_add(page_, x, y, &r_->buttons.back());
}

GuiPictureDesc* PicturePage::picture(int32_t x, int32_t y, Picture* picture) {
    r_->pictures.push_back(GuiPictureDesc{picture, nullptr, nullptr, nullptr, 0});
    gui_window_add(page_, x, y, &r_->pictures.back());
    return &r_->pictures.back();
}

void PicturePage::message(int32_t x, int32_t y, uint8_t mask, void (*callback)(int32_t bit)) {
    r_->messages.push_back(GuiMsgFnDesc{mask, callback});
    gui_window_add(page_, x, y, &r_->messages.back());
}

void PicturePage::knob(int32_t x, int32_t y, const char* label, int32_t* value, int32_t min, int32_t max) {
    GuiKnobDesc d{};
    d.label = label;
    d.min = min;
    d.max = max;
    d.value = value;
    d.shown = -1;
    r_->knobs.push_back(d);
    gui_window_add(page_, x, y, &r_->knobs.back());
}

void PicturePage::pad(int32_t x, int32_t y, int32_t* x_value, int32_t* y_value, int32_t x_min, int32_t x_max,
                      int32_t y_min, int32_t y_max, void (*background)(GuiXyPadDesc*)) {
    GuiXyPadDesc d{};
    d.width = d.height = 65;
    d.x_min = x_min;
    d.x_max = x_max;
    d.y_min = y_min;
    d.y_max = y_max;
    d.x_reset = x_min + (x_max - x_min) / 2;
    d.y_reset = y_min + (y_max - y_min) / 2;
    d.x_value = x_value;
    d.y_value = y_value;
    d.shown_x = d.shown_y = -1;
    d.background = background;
    r_->pads.push_back(d);
    gui_window_add(page_, x, y, &r_->pads.back());
}

void PicturePage::colour(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) {
    GuiColourDesc d{};
    d.red = red;
    d.green = green;
    d.blue = blue;
    d.shown = -1;
    r_->colours.push_back(d);
    gui_window_add(page_, x, y, &r_->colours.back());
}

void PicturePage::choice(int32_t x, int32_t y, GuiGetter getter, GuiSetter setter, const char* const* texts,
                         int32_t count) {
    GuiItems<GuiChoiceDesc, GuiTextItem, 4> c{};
    c.head = GuiChoiceDesc{count < 4 ? count : 4, -1, getter, setter};
    for (int32_t i = 0; i < c.head.count; ++i) c.items[i] = GuiTextItem{texts[i], nullptr};
    r_->choices.push_back(c);
    gui_window_add(page_, x, y, &r_->choices.back().head);
}

void page_thumb_refresh(Picture thumbs[4], uint8_t* fresh, GuiPictureDesc* preview) {
    const int32_t slot = page_shown_slot();
    if (!preview || slot < 0 || slot > 3) return;
    preview->picture = &thumbs[slot];
    if (fresh && fresh[slot]) return;
    page_render_thumb(slot, thumbs[slot]);
    if (fresh) fresh[slot] = 1;
    preview->countdown = 1;
}

void page_pad_cross(GuiXyPadDesc* pad) {
    Picture& p = pad->picture;
    if (!p.pixels || p.width <= 0 || p.height <= 0) return;
    const int32_t bytes = p.kind == PICTURE_GREY ? 1 : 4;
    auto put = [&](int32_t x, int32_t y) {
        uint8_t* px = p.pixels + (int64_t{y} * p.width + x) * bytes;
        for (int32_t b = 0; b < (bytes == 4 ? 3 : 1); ++b) px[b] = 128;
    };
    for (int32_t x = 0; x < p.width; ++x) put(x, p.height / 2);
    for (int32_t y = 0; y < p.height; ++y) put(p.width / 2, y);
}

void PicturePage::finish(bool bind) {
    gui_window_prepare(page_);
    if (bind) gui_window_bind(page_);
}
