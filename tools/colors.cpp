// The colors tool: two pages over colors_pickers and the model viewer's dot layers, edited in
// place. The dot layers are atomics (the viewer renders on worker threads), so the page reaches
// them through getter and setter widgets rather than raw integer pointers.
#include "tools/colors.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/model3d/mk3d.h"
#include "sources/page_builder.h"

// Holds the shared colours and builds the pages that edit them together with three dot layers.
// Colour widgets get pointers straight into this table, while dot values pass through functions
// generated per layer and field. Those functions are gathered into `layers`, so that
// colors_page_build can lay out the layers in one loop. Other code reads a colour through
// colors_shared_colour, which counts from 1 and limits each channel to a byte.
SharedColour colors_pickers[SHARED_COLOURS] = {
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
GuiWindow colors_pages[2];

namespace {

// Gives the tool a block to report; the values the page edits live in shared globals, not in here.
uint8_t colors_block = 0;  // nothing reads it
constexpr const char* HELP = "^HELP^";
using DotField = std::atomic<int32_t> DotStyle::*;

// Layer and field are template arguments, so each pair becomes a plain function that fits
// GuiGetter, which has no room for a context.
template <int L, DotField F>
int32_t dot_get() {
    // Relaxed is enough to read one whole value; it puts no order between this field and the
    // others.
    return (mk3d_dot_styles[L].*F).load(std::memory_order_relaxed);
}
template <int L, DotField F>
void dot_set(int32_t v) {
    (mk3d_dot_styles[L].*F).store(v, std::memory_order_relaxed);
}

struct FaderRow {
    int32_t x, dy;  // column, row below the layer's first row
    const char* label;
    int32_t min, max;
    GuiGetter get;
    GuiSetter set;
};

template <int L>
struct Layer {
    // The x values 18 and 33 also serve as keys: colors_page_build picks faders by comparing x
    // with them, so a fader in another column would not appear. The length 7 is repeated in its
    // loop.
    static constexpr FaderRow faders[7] = {
        {18, 0, "sin", 1, 20000, dot_get<L, &DotStyle::sin>, dot_set<L, &DotStyle::sin>},
        {18, 1, "amp", 0, 39, dot_get<L, &DotStyle::amp>, dot_set<L, &DotStyle::amp>},
        {18, 2, "mul", 1, 20000, dot_get<L, &DotStyle::mul>, dot_set<L, &DotStyle::mul>},
        {33, 0, "ssn", 1, 20000, dot_get<L, &DotStyle::size_sin>, dot_set<L, &DotStyle::size_sin>},
        {33, 1, "sam", 0, 39, dot_get<L, &DotStyle::size_amp>, dot_set<L, &DotStyle::size_amp>},
        {33, 2, "sml", 1, 20000, dot_get<L, &DotStyle::size_mul>, dot_set<L, &DotStyle::size_mul>},
        {33, 3, "z--", 1, 512, dot_get<L, &DotStyle::zsub>, dot_set<L, &DotStyle::zsub>},
    };
    static constexpr GuiGetter col_get = dot_get<L, &DotStyle::col>;
    static constexpr GuiSetter col_set = dot_set<L, &DotStyle::col>;
    static constexpr GuiGetter size_get = dot_get<L, &DotStyle::size>;
    static constexpr GuiSetter size_set = dot_set<L, &DotStyle::size>;
    static constexpr GuiGetter wrap_get = dot_get<L, &DotStyle::size_wrap>;
    static constexpr GuiSetter wrap_set = dot_set<L, &DotStyle::size_wrap>;
};

// Each Layer<L> is a type of its own; this common form lets a runtime loop go over them. The fader
// array becomes a bare pointer and loses its length.
struct LayerAccess {
    const FaderRow* faders;
    GuiGetter col_get, size_get, wrap_get;
    GuiSetter col_set, size_set, wrap_set;
    const char* col_label;
    const char* size_label;
};
template <int L>
constexpr LayerAccess layer_access(const char* col, const char* size) {
    // Filled by position: the getters share one type, as do the setters, so a swapped pair would
    // compile and edit the wrong field.
    return {Layer<L>::faders, Layer<L>::col_get, Layer<L>::size_get, Layer<L>::wrap_get,
            Layer<L>::col_set, Layer<L>::size_set, Layer<L>::wrap_set, col, size};
}
const LayerAccess layers[3] = {
    layer_access<0>("#02#~169~dot1 col", "#02#~169~dot1 size"),
    layer_access<1>("#02#~169~dot2 col", "#02#~169~dot2 size"),
    layer_access<2>("#02#~169~dot3 col", "#02#~169~dot3 size"),
};
// Five rows apart: a layer uses offsets 0 to 3, so the first covers rows 7 to 10 and leaves 11
// free.
constexpr int32_t LAYER_ROW[3] = {7, 12, 17};

PageBuilder builders[2];  // one per page: binding copies their records

}  // namespace

void colors_shared_colour(int k, uint8_t rgb[3]) {
    // Numbers start at 1, so k = 1 reads colors_pickers[0]; 0 and anything beyond the table give
    // white.
    if (k < 1 || k > SHARED_COLOURS) {
        rgb[0] = rgb[1] = rgb[2] = 255;
        return;
    }
    const SharedColour& c = colors_pickers[k - 1];
    // Limited before the cast: 300 becomes 255, where a bare cast would wrap it to 44.
    auto byte = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    rgb[0] = byte(c.red);
    rgb[1] = byte(c.green);
    rgb[2] = byte(c.blue);
}

void colors_page_build(int n) {
    if (n < 0 || n > 1) return;
    std::vector<PageWidget> rows;
    for (int k = 0; k < SHARED_COLOURS; ++k)
        rows.push_back(PageColour{1 + 6 * k, 0, &colors_pickers[k].red, &colors_pickers[k].green,
                                  &colors_pickers[k].blue, HELP});
    for (int l = 0; l < 3; ++l) {
        const LayerAccess& a = layers[l];
        const int32_t row = LAYER_ROW[l];
        // The faders of one column; the wrap choice sits between the two columns in the order.
        auto faders_at = [&](int32_t column) {
            // Keeps table order within a column: three faders for 18, four for 33.
            for (int f = 0; f < 7; ++f) {
                const FaderRow& r = a.faders[f];
                if (r.x == column)
                    rows.push_back(PageGetSlider{r.x, row + r.dy, 8, r.label, r.get, r.set, r.min, r.max, ""});
            }
        };
        rows.push_back(PageGetValue{1, row, a.col_label, a.col_get, a.col_set, 0, 31, HELP});
        // Offsets count from the layer's first row: for the second layer, at row 12, the size
        // value sits on 14 and the wrap choice on 15.
        rows.push_back(PageGetValue{1, row + 2, a.size_label, a.size_get, a.size_set, 0, 39, HELP});
        faders_at(18);
        // Off and on, one click flips between them.
        rows.push_back(PageGetChoice{15, row + 3, a.wrap_get, a.wrap_set, {"size wrap~166~#05#~160~~161~", HELP},
                                     {"size wrap~166~#01#~162~~163~", HELP}});
        faders_at(33);
    }
    builders[n].build(colors_pages[n], "MK-COLORS", rows, true);
}

int colors_tool(int message, ModuleCall* call) {
    if (message == MSG_GUI) {
        colors_page_build(0);
        colors_page_build(1);
        call->gui_page = &colors_pages[0];
        call->gui_page2 = &colors_pages[1];
    }
    call->state_block = &colors_block;
    call->state_size = sizeof colors_block;
    return 0;
}
