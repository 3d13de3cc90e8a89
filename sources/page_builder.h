// Building the sources' GUI pages: the small helpers every page uses (a fader descriptor, and
// emptying a page before MSG_GUI builds it again), and the page builder: a page is a table of
// typed rows (a row per widget, its kind the row's type), and one builder per page owns the
// page's descriptors (so two pages built from the same rows keep separate records) and the
// toggle texts; the "prev"/"next" stepping over a picture list and the colour the "col"
// buttons copy.
// Threads: the GUI thread (MSG_GUI and the widget callbacks).
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <variant>

#include "core/memory.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "guikit/widgets/widgets.h"

// A vertical fader of `width` x 8 cells over `value`.
inline GuiFaderDesc page_fader(const char* label, uint8_t width, int32_t min, int32_t max, int32_t* value,
                               const char* help = nullptr) {
    GuiFaderDesc d{};
    d.layout = 0;
    d.label = label;
    d.width = width;
    d.height = 8;
    d.min = min;
    d.max = max;
    d.value = value;
    d.shown = -1;
    d.help = help;
    return d;
}

// Frees the widgets, their private copies and the title of a page built before, so that a
// page built again on every MSG_GUI holds only its newest widgets.
inline void page_reset(GuiWindow& page) {
    if (page.bound) {
        // A bound page's widgets keep their pictures in the page's own copies: release those.
        for (GuiWidget* w = page.widgets; w; w = w->next) {
            if (w->copy && w->descriptor) std::memcpy(w->descriptor, w->copy, static_cast<size_t>(w->size));
            gui_widget_dispatch(GUI_MSG_RELEASE, w);
            if (w->copy && w->descriptor) std::memcpy(w->copy, w->descriptor, static_cast<size_t>(w->size));
        }
    } else {
        gui_window_release(&page);
    }
    for (GuiWidget* w = page.widgets; w;) {
        GuiWidget* next = w->next;
        if (w->copy) free_mem(w->copy, static_cast<size_t>(w->size), true);
        free_mem(w, sizeof(GuiWidget), true);
        w = next;
    }
    page.widgets = nullptr;
    if (page.title) {
        char* title = page.title;
        size_t n = 0;
        while (title[n]) ++n;
        free_mem(title, n + 1, true);
        page.title = nullptr;
    }
}

// The first colour of the tools' shared colour table; white until the tools install their
// reader (k counts from 1).
extern void (*picture_shared_colour)(int k, uint8_t rgb[3]);
// Copies the first shared colour into three colour bytes.
void picture_copy_colour(uint8_t& red, uint8_t& green, uint8_t& blue);

// One step over the choices low .. count - 1: direction 0 back (below `low` gives count - 1),
// 1 forward (count gives `low`); nothing with an empty list, whose remainder would divide by 0.
void picture_step_choice(int32_t& choice, int32_t count, int32_t direction, int32_t low = 0);

// The source slot of the page the GUI is serving (the panel's chosen slot).
int32_t page_shown_slot();
// Renders source slot 0-3 into the engine work frame, with the first scratch frame standing in
// for it meanwhile (the shown output stays untouched), and makes `thumb` (80 x 60, 32-bit) its
// thumbnail. Other slots, or a thumbnail without pixels, leave it as it was.
void page_render_thumb(int32_t slot, Picture& thumb);

// A pad background: a grey (128) cross through the pad's centre.
void page_pad_cross(GuiXyPadDesc* pad);

// The frame callback of a thumbnail page: points `preview` at the served slot's thumbnail and,
// unless that thumbnail is marked fresh (a null `fresh` marks none), renders the slot into it
// and has the preview drawn again.
void page_thumb_refresh(Picture thumbs[4], uint8_t* fresh, GuiPictureDesc* preview);

using PageRowPair = GuiItems<GuiButtonRowDesc, GuiPlacedItem, 2>;
using PageRowTriple = GuiItems<GuiButtonRowDesc, GuiPlacedItem, 3>;

// The kinds of a page's rows, each at cell (x, y) of the page; a help text left out is none.

// A vertical fader `width` x `height` cells.
struct PageFader {
    int32_t x, y;
    uint8_t width;
    const char* label;
    int32_t* value;
    int32_t min, max;
    uint8_t height = 8;
    const char* help = nullptr;
};
// A fader one row tall that moves sideways, its label left of (x, y): for rows where a fader
// of eight rows would run into the widgets below or out of the page.
struct PageSlider {
    int32_t x, y;
    uint8_t width;
    const char* label;
    int32_t* value;
    int32_t min, max;
    const char* help = nullptr;
};
struct PageValue {
    int32_t x, y;
    const char* label;
    int32_t* value;
    int32_t min, max;
    const char* help = nullptr;
};
// The label with its off and on marks.
struct PageToggle {
    int32_t x, y;
    const char* label;
    uint8_t* flag;
    const char* help = nullptr;
};
// Two or three buttons in a row, one space apart; the callback gets the pressed one's index.
struct PagePair {
    int32_t x, y;
    const char *first, *second;
    GuiIndexCallback callback;
};
struct PageTriple {
    int32_t x, y;
    const char *first, *second, *third;
    GuiIndexCallback callback;
};
struct PageButton {
    int32_t x, y;
    const char* label;
    GuiPlainCallback callback;
    const char* help = nullptr;
};
// `record`, when given, receives the page's descriptor of the picture, for a refresh that
// points it at another picture.
struct PagePicture {
    int32_t x, y;
    Picture* picture;
    GuiPictureDesc** record = nullptr;
    void (*input)(GuiPictureDesc*) = nullptr;
    void (*refresh)(GuiPictureDesc*) = nullptr;
    const char* help = nullptr;
    int32_t countdown = 0;  // -1: drawn whole at its first refresh
};
struct PageMessage {
    int32_t x, y;
    uint8_t mask;  // bit n: message n
    void (*callback)(int32_t bit);
};
struct PageKnob {
    int32_t x, y;
    const char* label;
    int32_t* value;
    int32_t min, max;
};
// A 65 x 65 pad; a right click puts it back at the middle of both ranges.
struct PagePad {
    int32_t x, y;
    int32_t *x_value, *y_value;
    int32_t x_min, x_max, y_min, y_max;
    void (*background)(GuiXyPadDesc*) = nullptr;
    const char* help = nullptr;
};
// A choice of up to four entries read and written through a getter and a setter.
struct PageChoice {
    int32_t x, y;
    GuiGetter getter;
    GuiSetter setter;
    const char* const* texts;
    int32_t count;
};
struct PageColour {
    int32_t x, y;
    int32_t *red, *green, *blue;
    const char* help = nullptr;
    int32_t countdown = 0;  // -1: drawn whole at its first refresh
};
// A fixed text.
struct PageText {
    int32_t x, y;
    const char* text;
};
// A text `text_fn` gives again on every refresh.
struct PageTextFn {
    int32_t x, y;
    const char* (*text_fn)(int32_t user, uint8_t* force);
    const char* help = nullptr;
};
// Up to PAGE_SPINNER_MAX entries stepped through by clicks, written to `index`.
constexpr int32_t PAGE_SPINNER_MAX = 10;
struct PageSpinner {
    int32_t x, y;
    uint8_t* index;
    std::span<const char* const> texts;
};
// A number printed through `format` (its digits and label).
struct PageFormatted {
    int32_t x, y;
    const char* format;
    int32_t* value;
    int32_t min, max;
    const char* help = nullptr;
};
// A number read and written through a getter and a setter; `record`, when given, receives the
// page's descriptor, for code that moves its range later.
struct PageGetValue {
    int32_t x, y;
    const char* label;
    GuiGetter getter;
    GuiSetter setter;
    int32_t min, max;
    const char* help = nullptr;
    GuiGetIntDesc** record = nullptr;
};
// A sideways fader `width` cells wide read and written through a getter and a setter.
struct PageGetSlider {
    int32_t x, y;
    uint8_t width;
    const char* label;
    GuiGetter getter;
    GuiSetter setter;
    int32_t min, max;
    const char* help = nullptr;
};
// Two entries read and written through a getter and a setter, one click flipping between them.
struct PageGetChoice {
    int32_t x, y;
    GuiGetter getter;
    GuiSetter setter;
    GuiTextItem first, second;
};
// A number with a fraction, stepped by `step`.
struct PageFloat {
    int32_t x, y;
    const char* label;
    float* value;
    float min, max, step;
    const char* help = nullptr;
};
// A list of `count` entries named by `text`, chosen into `index`.
struct PageList {
    int32_t x, y;
    uint8_t* index;
    int32_t count;
    const char* (*text)(int32_t index);
};
// The choice of the generator that drives `source`; `own_a` and `own_b` are the generators the
// page's owner offers beside the shared ones.
struct PageGenerator {
    int32_t x, y;
    int32_t own_a, own_b;
    uint8_t* source;
    const char* help = nullptr;
};
// Up to PAGE_BUTTON_ROW_MAX buttons, each at its item's cell from (x, y); the callback gets
// the pressed one's index.
constexpr int32_t PAGE_BUTTON_ROW_MAX = 8;
struct PageButtonRow {
    int32_t x, y;
    GuiIndexCallback callback;
    std::span<const GuiPlacedItem> items;
};
// A spinner over up to PAGE_SPINNER_MAX entries of their own texts and help, stepping `index`.
struct PageSpinnerItems {
    int32_t x, y;
    uint8_t* index;
    std::span<const GuiTextItem> items;
};
// A toggle whose two texts are given whole, for a page whose marks are not the usual pair.
struct PageToggleTexts {
    int32_t x, y;
    uint8_t* flag;
    const char *off, *on;
    const char* help = nullptr;
};
// A pad of any size whose right click puts it back at (x_reset, y_reset).
struct PageXyPad {
    int32_t x, y;
    int32_t width, height;  // pixels
    int32_t *x_value, *y_value;
    int32_t x_min, x_max, y_min, y_max;
    int32_t x_reset = 0, y_reset = 0;
    const char* help = nullptr;
    void (*background)(GuiXyPadDesc*) = nullptr;
    int32_t countdown = 0;  // -1: drawn whole at its first refresh
};
// A vertical fader `width` x 8 cells over a value read and written through a getter and a setter.
struct PageGetFader {
    int32_t x, y;
    uint8_t width;
    const char* label;
    GuiGetter getter;
    GuiSetter setter;
    int32_t min, max;
    const char* help = nullptr;
};
// A choice over up to four entries of their own texts and help, read and written through a
// getter and a setter. The items must outlive the page.
struct PageChoiceItems {
    int32_t x, y;
    GuiGetter getter;
    GuiSetter setter;
    std::span<const GuiTextItem> items;
};
// One row of a page's table: its kind is its type, so a row of the wrong kind does not compile.
using PageWidget = std::variant<PageFader, PageSlider, PageValue, PageToggle, PagePair, PageTriple, PageButton,
                                PagePicture, PageMessage, PageKnob, PagePad, PageChoice, PageColour, PageText,
                                PageTextFn, PageToggleTexts, PageSpinner, PageSpinnerItems, PageButtonRow,
                                PageFormatted, PageGetValue, PageGetSlider, PageGetFader, PageGetChoice, PageFloat,
                                PageList, PageGenerator, PageXyPad, PageChoiceItems>;

// Builds pages from their tables. One builder per page owns that page's descriptors, so two
// pages built from the same rows keep separate records.
class PageBuilder {
public:
    // Empties `page` (widgets of an earlier build included), titles it, adds the page frame and
    // a widget for each row in order, and prepares the page; `bind` gives its widgets private
    // copies. The rows' texts and pointers must outlive the page; the rows themselves need not.
    void build(GuiWindow& page, const char* title, std::span<const PageWidget> rows, bool bind);

private:
    void add(const PageFader& row);
    void add(const PageSlider& row);
    void add(const PageValue& row);
    void add(const PageToggle& row);
    void add(const PagePair& row);
    void add(const PageTriple& row);
    void add(const PageButton& row);
    void add(const PagePicture& row);
    void add(const PageMessage& row);
    void add(const PageKnob& row);
    void add(const PagePad& row);
    void add(const PageChoice& row);
    void add(const PageColour& row);
    void add(const PageText& row);
    void add(const PageTextFn& row);
    void add(const PageToggleTexts& row);
    void add(const PageSpinner& row);
    void add(const PageSpinnerItems& row);
    void add(const PageButtonRow& row);
    void add(const PageFormatted& row);
    void add(const PageGetValue& row);
    void add(const PageGetSlider& row);
    void add(const PageGetFader& row);
    void add(const PageGetChoice& row);
    void add(const PageFloat& row);
    void add(const PageList& row);
    void add(const PageGenerator& row);
    void add(const PageXyPad& row);
    void add(const PageChoiceItems& row);
    void add_get_fader(const PageGetFader& row, uint8_t layout, uint8_t height);

    // The page's descriptor records. They live as long as the program, as static records do:
    // the windows' widgets point at them to the end, past static destruction.
    struct Records {
        GuiCanvasDesc frame{};
        std::deque<GuiFaderDesc> faders;
        std::deque<GuiIntDesc> values;
        std::deque<GuiToggleDesc> toggles;
        std::deque<PageRowPair> pairs;
        std::deque<PageRowTriple> triples;
        std::deque<GuiButtonDesc> buttons;
        std::deque<GuiPictureDesc> pictures;
        std::deque<GuiMsgFnDesc> messages;
        std::deque<GuiKnobDesc> knobs;
        std::deque<GuiXyPadDesc> pads;
        std::deque<GuiColourDesc> colours;
        std::deque<GuiItems<GuiChoiceDesc, GuiTextItem, 4>> choices;
        std::deque<std::string> texts;
        std::deque<GuiTextDesc> plain_texts;
        std::deque<GuiTextFnDesc> text_fns;
        std::deque<GuiItems<GuiSpinnerDesc, GuiTextItem, PAGE_SPINNER_MAX>> spinners;
        std::deque<GuiItems<GuiButtonRowDesc, GuiPlacedItem, PAGE_BUTTON_ROW_MAX>> button_rows;
        std::deque<GuiFmtIntDesc> formatted;
        std::deque<GuiGetIntDesc> get_values;
        std::deque<GuiGetFaderDesc> get_faders;
        std::deque<GuiItems<GuiGetChoiceDesc, GuiTextItem, 2>> get_choices;
        std::deque<GuiFloatDesc> floats;
        std::deque<GuiFnChoiceDesc> lists;
        std::deque<GuiGenSourceDesc> generators;
    };
    GuiWindow* page_ = nullptr;
    Records* r_ = nullptr;
};

constexpr const char* PAGE_TOGGLE_OFF = "~166~#05#~160~~161~";
constexpr const char* PAGE_TOGGLE_ON = "~166~#01#~162~~163~";
