/*
 * Builds GUI pages from lists of row values and offers helpers for slot thumbnails and pad
 * pictures. PageBuilder::build empties the page, drops the previous records, adds the frame and
 * visits the rows in order; the matching add copies a row into a descriptor kept in r_ and hands
 * the window its address. Those addresses must stay valid while the lists grow and until the next
 * build, so a builder serves one page at a time. Labels, value pointers and callbacks are kept as
 * pointers and have to outlive the page.
 */
#include "sources/page_builder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/slots.h"
#include "data/picture.h"
#include "gfx/scale.h"
#include "guikit/core/grid.h"
#include "guikit/widgets/fader_graphics.h"
#include "sources/panel_frame.h"

namespace {
void white(int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 255; }
}  // namespace

// Called without a null check, so a replacement must be a real function.
void (*picture_shared_colour)(int k, uint8_t rgb[3]) = white;

void picture_copy_colour(uint8_t& red, uint8_t& green, uint8_t& blue) {
    uint8_t rgb[3];
    picture_shared_colour(1, rgb);
    red = rgb[0];
    green = rgb[1];
    blue = rgb[2];
}

// Direction 0 steps down and any other value up, wrapping between low and count - 1: with count 5
// and low 1, 1 goes down to 4 and 4 goes up to 1.
void picture_step_choice(int32_t& choice, int32_t count, int32_t direction, int32_t low) {
    if (count <= 0) return;
    if (direction == 0)
        choice = choice - 1 < low ? count - 1 : choice - 1;
    else
        choice = choice + 1 >= count ? low : choice + 1;
}

// Any panel value other than 1 counts as the first panel.
int32_t page_shown_slot() { return source_page_panel == 1 ? source_page_slot[1] : source_page_slot[0]; }

void page_render_thumb(int32_t slot, Picture& thumb) {
    if (slot < 0 || slot > 3 || !thumb.pixels || thumb.width != 80 || thumb.height != 60 || !frame_scratch[0]) return;
    uint32_t* const work = frame_current;
    // The global is pointed at the scratch frame for the render and put back once the thumbnail is
    // made, so nothing else may draw through it meanwhile. The thumbnail is read through
    // frame_current because the render got that pointer's address and can change it.
    frame_current = frame_scratch[0];
    slot_render_into(slot, &frame_current);
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(thumb.pixels), frame_current);
    frame_current = work;
}

void PageBuilder::build(GuiWindow& page, const char* title, std::span<const PageWidget> rows, bool bind) {
    // This has to come first: the old widgets point at descriptors in r_, and page_reset copies
    // into them and releases through them.
    page_reset(page);
    page_ = &page;
    if (r_) {
        // Widgets dropped without their release (a test's window reset) leave their pictures in
        // the records; the release above emptied all others.
        auto give_back = [](auto& records) {
            for (auto& d : records) free_picture(d.picture);
        };
        // These lists hold pictures inside their descriptors. r_->pictures is left out, since its
        // descriptors point to pictures that belong to the caller.
        give_back(r_->faders);
        give_back(r_->knobs);
        give_back(r_->pads);
        give_back(r_->colours);
        give_back(r_->get_faders);
        *r_ = Records{};
    } else {
        r_ = new Records;
    }
    gui_window_init(&page, title, 0, 0, 0, 0);
    r_->frame = panel_frame_descriptor();
    gui_window_add(&page, 0, 0, &r_->frame);
    for (const PageWidget& row : rows) std::visit([this](const auto& kind) { add(kind); }, row);
    gui_window_prepare(&page);
    // Binding comes last, once the widgets are added and prepared. page_reset looks at the bound
    // state to choose how it releases them.
    if (bind) gui_window_bind(&page);
}

void PageBuilder::add(const PageFader& row) {
    r_->faders.push_back(page_fader(row.label, row.width, row.min, row.max, row.value, row.help));
    // page_fader sets 8 cells; the row's own height replaces that before the window gets the
    // descriptor.
    r_->faders.back().height = row.height;
    gui_window_add(page_, row.x, row.y, &r_->faders.back());
}

void PageBuilder::add(const PageSlider& row) {
    r_->faders.push_back(page_fader(row.label, row.width, row.min, row.max, row.value, row.help));
    GuiFaderDesc& d = r_->faders.back();
    d.layout = fader_detail::LAYOUT_HORIZONTAL;
    d.height = 1;
    d.label_length = static_cast<int32_t>(std::strlen(row.label));
    gui_window_add(page_, row.x, row.y, &d);
}

void PageBuilder::add(const PageValue& row) {
    r_->values.push_back(GuiIntDesc{row.label, row.min, row.max, row.value, -1, row.help, -1});
    gui_window_add(page_, row.x, row.y, &r_->values.back());
}

void PageBuilder::add(const PageToggle& row) {
    r_->texts.push_back(std::string(row.label) + PAGE_TOGGLE_OFF);
    // A short string can keep its characters inside the string object, so this pointer survives
    // the next push_back only if the list leaves its elements in place.
    const char* off = r_->texts.back().c_str();
    r_->texts.push_back(std::string(row.label) + PAGE_TOGGLE_ON);
    const char* on = r_->texts.back().c_str();
    r_->toggles.push_back(GuiToggleDesc{row.flag, -1, off, row.help, on, row.help});
    gui_window_add(page_, row.x, row.y, &r_->toggles.back());
}

void PageBuilder::add(const PagePair& row) {
    PageRowPair pair{};
    pair.head = GuiButtonRowDesc{2, row.callback};
    pair.items[0] = GuiPlacedItem{0, 0, row.first, nullptr};
    // The second button starts one cell after the first text: a length of 4 puts it at 5.
    pair.items[1] = GuiPlacedItem{gui_text_length(row.first) + 1, 0, row.second, nullptr};
    r_->pairs.push_back(pair);
    // The window is given the head's address alone, so the buttons must stay behind it in the same
    // record.
    gui_window_add(page_, row.x, row.y, &r_->pairs.back().head);
}

void PageBuilder::add(const PageTriple& row) {
    PageRowTriple triple{};
    triple.head = GuiButtonRowDesc{3, row.callback};
    const int32_t a = gui_text_length(row.first) + 1;
    // Lengths 4 and 3 give a = 5 and b = 5 + 3 + 1 = 9.
    const int32_t b = a + gui_text_length(row.second) + 1;
    triple.items[0] = GuiPlacedItem{0, 0, row.first, nullptr};
    triple.items[1] = GuiPlacedItem{a, 0, row.second, nullptr};
    triple.items[2] = GuiPlacedItem{b, 0, row.third, nullptr};
    r_->triples.push_back(triple);
    gui_window_add(page_, row.x, row.y, &r_->triples.back().head);
}

void PageBuilder::add(const PageButton& row) {
    r_->buttons.push_back(GuiButtonDesc{row.label, row.callback, row.help});
    gui_window_add(page_, row.x, row.y, &r_->buttons.back());
}

void PageBuilder::add(const PagePicture& row) {
    r_->pictures.push_back(GuiPictureDesc{row.picture, row.help, row.input, row.refresh, row.countdown});
    gui_window_add(page_, row.x, row.y, &r_->pictures.back());
    // Lets the caller change the descriptor later, the way page_thumb_refresh changes its preview.
    // The address goes stale at this builder's next build.
    if (row.record) *row.record = &r_->pictures.back();
}

void PageBuilder::add(const PageMessage& row) {
    r_->messages.push_back(GuiMsgFnDesc{row.mask, row.callback});
    gui_window_add(page_, row.x, row.y, &r_->messages.back());
}

void PageBuilder::add(const PageKnob& row) {
    GuiKnobDesc d{};
    d.label = row.label;
    d.min = row.min;
    d.max = row.max;
    d.value = row.value;
    d.shown = -1;
    r_->knobs.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->knobs.back());
}

// The 65 x 65 pad, put back at the middle of both ranges by a right click.
void PageBuilder::add(const PagePad& row) {
    // The middle is rounded toward the minimum: 0..255 resets to 127, -100..100 to 0.
    add(PageXyPad{row.x, row.y, 65, 65, row.x_value, row.y_value, row.x_min, row.x_max, row.y_min, row.y_max,
                  row.x_min + (row.x_max - row.x_min) / 2, row.y_min + (row.y_max - row.y_min) / 2, row.help,
                  row.background});
}

void PageBuilder::add(const PageColour& row) {
    GuiColourDesc d{};
    d.red = row.red;
    d.green = row.green;
    d.blue = row.blue;
    d.shown = -1;
    d.help = row.help;
    d.countdown = row.countdown;
    r_->colours.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->colours.back());
}

void PageBuilder::add(const PageChoice& row) {
    GuiItems<GuiChoiceDesc, GuiTextItem, 4> c{};
    // The record has room for four texts, so a larger count is cut to 4 and the texts beyond are
    // not read.
    c.head = GuiChoiceDesc{row.count < 4 ? row.count : 4, -1, row.getter, row.setter};
    for (int32_t i = 0; i < c.head.count; ++i) c.items[i] = GuiTextItem{row.texts[i], nullptr};
    r_->choices.push_back(c);
    gui_window_add(page_, row.x, row.y, &r_->choices.back().head);
}

void PageBuilder::add(const PageText& row) {
    r_->plain_texts.push_back(GuiTextDesc{row.text});
    gui_window_add(page_, row.x, row.y, &r_->plain_texts.back());
}

void PageBuilder::add(const PageTextFn& row) {
    GuiTextFnDesc d{};
    d.text_fn = row.text_fn;
    d.help = row.help;
    r_->text_fns.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->text_fns.back());
}

void PageBuilder::add(const PageToggleTexts& row) {
    // Unlike PageToggle, the two texts are used as given and not stored in r_->texts, so the
    // caller keeps them alive.
    r_->toggles.push_back(GuiToggleDesc{row.flag, -1, row.off, row.help, row.on, row.help});
    gui_window_add(page_, row.x, row.y, &r_->toggles.back());
}

void PageBuilder::add(const PageSpinner& row) {
    GuiItems<GuiSpinnerDesc, GuiTextItem, PAGE_SPINNER_MAX> d{};
    // A list that is too long stops a debug build here; with NDEBUG it is cut to the first
    // PAGE_SPINNER_MAX entries.
    assert(row.texts.size() <= size_t{PAGE_SPINNER_MAX} && "a spinner holds at most PAGE_SPINNER_MAX entries");
    const int32_t n = std::min(static_cast<int32_t>(row.texts.size()), PAGE_SPINNER_MAX);
    d.head = GuiSpinnerDesc{n, row.index, -1};
    for (int32_t i = 0; i < n; ++i) d.items[i] = GuiTextItem{row.texts[size_t(i)], ""};
    r_->spinners.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->spinners.back().head);
}

void PageBuilder::add(const PageSpinnerItems& row) {
    GuiItems<GuiSpinnerDesc, GuiTextItem, PAGE_SPINNER_MAX> d{};
    assert(row.items.size() <= size_t{PAGE_SPINNER_MAX} && "a spinner holds at most PAGE_SPINNER_MAX entries");
    const size_t n = std::min(row.items.size(), size_t{PAGE_SPINNER_MAX});
    d.head = GuiSpinnerDesc{static_cast<int32_t>(n), row.index, -1};
    // The items are copied, so the caller's list may be a temporary, but the texts they point to
    // may not.
    std::copy_n(row.items.begin(), n, d.items);
    r_->spinners.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->spinners.back().head);
}

void PageBuilder::add(const PageButtonRow& row) {
    // The items bring their own positions, whereas PagePair and PageTriple work theirs out from
    // the text lengths.
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, PAGE_BUTTON_ROW_MAX> d{};
    assert(row.items.size() <= size_t{PAGE_BUTTON_ROW_MAX} && "a row holds at most PAGE_BUTTON_ROW_MAX buttons");
    const size_t n = std::min(row.items.size(), size_t{PAGE_BUTTON_ROW_MAX});
    d.head = GuiButtonRowDesc{static_cast<int32_t>(n), row.callback};
    std::copy_n(row.items.begin(), n, d.items);
    r_->button_rows.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->button_rows.back().head);
}

void PageBuilder::add(const PageFormatted& row) {
    r_->formatted.push_back(GuiFmtIntDesc{row.format, row.min, row.max, 0, row.value, -1, row.help, -1});
    gui_window_add(page_, row.x, row.y, &r_->formatted.back());
}

void PageBuilder::add(const PageGetValue& row) {
    // The descriptor holds a getter and a setter in place of an address, so changes go through the
    // setter, which can do more than store a number.
    r_->get_values.push_back(GuiGetIntDesc{row.label, row.min, row.max, row.getter, row.setter, -1, row.help});
    gui_window_add(page_, row.x, row.y, &r_->get_values.back());
    if (row.record) *row.record = &r_->get_values.back();
}

void PageBuilder::add(const PageGetSlider& row) {
    // A slider is the same record as a get-fader, laid flat and one cell high; add_get_fader holds
    // the common part.
    add_get_fader(PageGetFader{row.x, row.y, row.width, row.label, row.getter, row.setter, row.min, row.max, row.help},
                  fader_detail::LAYOUT_HORIZONTAL, 1);
}

void PageBuilder::add(const PageGetFader& row) { add_get_fader(row, fader_detail::LAYOUT_VERTICAL, 8); }

void PageBuilder::add_get_fader(const PageGetFader& row, uint8_t layout, uint8_t height) {
    GuiGetFaderDesc d{};
    d.layout = layout;
    d.label = row.label;
    d.width = row.width;
    d.height = height;
    d.min = row.min;
    d.max = row.max;
    d.getter = row.getter;
    d.setter = row.setter;
    d.shown = -1;
    d.help = row.help;
    r_->get_faders.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->get_faders.back());
}

void PageBuilder::add(const PageGetChoice& row) {
    GuiItems<GuiGetChoiceDesc, GuiTextItem, 2> c{};
    // The count is fixed at 2 to match the two items filled below.
    c.head = GuiGetChoiceDesc{2, row.getter, row.setter, -1};
    c.items[0] = row.first;
    c.items[1] = row.second;
    r_->get_choices.push_back(c);
    gui_window_add(page_, row.x, row.y, &r_->get_choices.back().head);
}

void PageBuilder::add(const PageFloat& row) {
    r_->floats.push_back(GuiFloatDesc{row.label, row.min, row.max, row.step, row.value, -1.0f, row.help, 0, 0});
    gui_window_add(page_, row.x, row.y, &r_->floats.back());
}

void PageBuilder::add(const PageList& row) {
    // The entries' texts are not copied: the descriptor carries the function row.text and the
    // number of entries.
    r_->lists.push_back(GuiFnChoiceDesc{row.count, row.index, -1, row.text, nullptr, nullptr});
    gui_window_add(page_, row.x, row.y, &r_->lists.back());
}

void PageBuilder::add(const PageGenerator& row) {
    r_->generators.push_back(GuiGenSourceDesc{row.own_a, row.own_b, row.source, row.help, 0, 0, -1, -1});
    gui_window_add(page_, row.x, row.y, &r_->generators.back());
}

void PageBuilder::add(const PageXyPad& row) {
    GuiXyPadDesc d{};
    d.width = row.width;
    d.height = row.height;
    d.x_min = row.x_min;
    d.x_max = row.x_max;
    d.y_min = row.y_min;
    d.y_max = row.y_max;
    d.x_reset = row.x_reset;
    d.y_reset = row.y_reset;
    d.x_value = row.x_value;
    d.y_value = row.y_value;
    d.shown_x = d.shown_y = -1;
    d.help = row.help;
    d.background = row.background;
    d.countdown = row.countdown;
    r_->pads.push_back(d);
    gui_window_add(page_, row.x, row.y, &r_->pads.back());
}

void PageBuilder::add(const PageChoiceItems& row) {
    GuiItems<GuiChoiceDesc, GuiTextItem, 4> c{};
    assert(row.items.size() <= 4 && "a choice holds at most four entries");
    // The limit guards the copy where the assert is compiled out: five entries become the first
    // four.
    const size_t n = std::min<size_t>(row.items.size(), 4);
    c.head = GuiChoiceDesc{static_cast<int32_t>(n), -1, row.getter, row.setter};
    std::copy_n(row.items.begin(), n, c.items);
    r_->choices.push_back(c);
    gui_window_add(page_, row.x, row.y, &r_->choices.back().head);
}

void page_thumb_refresh(Picture thumbs[4], uint8_t* fresh, GuiPictureDesc* preview) {
    const int32_t slot = page_shown_slot();
    if (!preview || slot < 0 || slot > 3) return;
    // Set even when the thumbnail is still fresh, so switching slots changes the picture without a
    // render.
    preview->picture = &thumbs[slot];
    // A set flag stops further renders of this slot until the caller clears it; with fresh null
    // the slot is rendered on each call.
    if (fresh && fresh[slot]) return;
    page_render_thumb(slot, thumbs[slot]);
    if (fresh) fresh[slot] = 1;
    preview->countdown = 1;
}

void page_pad_cross(GuiXyPadDesc* pad) {
    Picture& p = pad->picture;
    if (!p.pixels || p.width <= 0 || p.height <= 0) return;
    // Any kind other than grey is taken as 4 bytes a pixel.
    const int32_t bytes = p.kind == PICTURE_GREY ? 1 : 4;
    auto put = [&](int32_t x, int32_t y) {
        uint8_t* px = p.pixels + (int64_t{y} * p.width + x) * bytes;
        // The fourth byte of a colour pixel is left as it is.
        for (int32_t b = 0; b < (bytes == 4 ? 3 : 1); ++b) px[b] = 128;
    };
    // A 65 x 65 picture gets row 32 and column 32, its exact middle; an even size takes the line
    // just past the middle, so 64 gives 32 too.
    for (int32_t x = 0; x < p.width; ++x) put(x, p.height / 2);
    for (int32_t y = 0; y < p.height; ++y) put(p.width / 2, y);
}
