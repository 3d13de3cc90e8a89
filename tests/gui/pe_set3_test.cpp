// The posteffects page SET 3: every row binds a field of the edited set (or the page's own
// record) within what its parameter line accepts, the block size fits the screen, the pickers
// wrap and stay put with an empty list, and they show the thumbnail of a changed index.
#include "gui/panels/pe_set3.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "gui/panels/pe_pipeline.h"
#include "gui/panels/pe_set1.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"
#include "posteffects/combos.h"
#include "posteffects/lines.h"
#include "posteffects/module.h"
#include "tests/guikit/core/test_screen.h"

namespace {

// Checks the posteffects SET 3 page against the state it edits, with each test starting from a
// zeroed edit block and a 640x480 test screen. The first two tests walk the static widget table
// and compare descriptors with the fields they point at, the next three call the fit, wheel and
// refresh functions directly, and the last runs the whole table through a real window. The page
// works on globals (the edit block, list counts, screen size, mixer hooks), so SetUp saves what
// the tests overwrite and TearDown puts it back.
class PeSet3 : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(640, 480, target);
        // The list bounds live in the page's static descriptors, so a test that raises them would
        // leak into the next one without this reset. GeneratorBlocksFooterAndListBounds relies on
        // it when it expects both maxima to start at 0.
        pe_set3_reset_for_test();
        std::memset(&pe_edit_block, 0, sizeof pe_edit_block);
        // Saved before any test body runs, because the bodies assign these globals directly and an
        // early return from a failed ASSERT still reaches TearDown.
        saved_maps = fader_map_count;
        saved_pictures = overlay_picture_count;
        saved_width = screen_width;
        saved_height = screen_height;
        saved_hooks = engine_hooks.mixer;
    }
    void TearDown() override {
        // The picker cases leave their last wheel step in this global, and a later test that calls
        // gui_input would otherwise see it as a fresh turn.
        gui_mouse_wheel = 0;
        pe_set3_reset_for_test();
        // Goes over fixed slots rather than fader_map_count, since the tests change that count.
        // The thumbnail test fills slots 0 to 2, all covered here.
        for (int32_t k = 0; k < 4; ++k) pic_release(fader_maps[k].thumbnail);
        fader_map_count = saved_maps;
        overlay_picture_count = saved_pictures;
        screen_width = saved_width;
        screen_height = saved_height;
        engine_hooks.mixer = saved_hooks;
        img_cache_reset_for_test();
        std::memset(&pe_edit_block, 0, sizeof pe_edit_block);
    }
    std::vector<uint32_t> target;
    int32_t saved_maps = 0, saved_pictures = 0, saved_width = 0, saved_height = 0;
    // Takes its type from the hook record itself, so the whole record is saved and restored even
    // if it gains members.
    decltype(engine_hooks.mixer) saved_hooks{};
};

// True when all `width` bytes at p lie within the record, not just the first one. A 4-byte field
// starting 2 bytes before the end fails, because at + 4 passes base + sizeof(T).
template <typename T>
bool inside(const void* p, const T& record, size_t width) {
    const auto* base = reinterpret_cast<const uint8_t*>(&record);
    const auto* at = static_cast<const uint8_t*>(p);
    return at >= base && at + width <= base + sizeof(T);
}
// Measures against the one global edit block, so a descriptor pointing at a copy of the set, or at
// another set, is rejected.
bool in_set(const void* p, size_t width) {
    return inside(p, pe_edit_block, width);
}
// The section settings without parameter lines, kept per layer in the set.
bool unkeyed(const void* p, size_t width) {
    return inside(p, pe_edit_block.set3, width);
}
// Null is turned down first, so an unset descriptor pointer reads as "not bound" before any
// address comparison.
bool bound(const void* p, size_t width) {
    return p && in_set(p, width);
}

// Whether some parameter line of the set writes both ends of min..max into the int field
// `field` of the edit block unchanged, so the widget offers nothing the set's lines would not
// keep. The line forms cover one-value keys, x/y pairs and colours.
::testing::AssertionResult lines_keep(const int32_t* field, int32_t min, int32_t max) {
    if (min > max) return ::testing::AssertionFailure() << "range " << min << ".." << max;
    // The field's byte offset is taken once from the edit block and reused on a scratch set, so
    // trying many lines leaves the edit block untouched. It is meaningful only for a pointer
    // inside the block, which int_row checks beforehand.
    const size_t offset = reinterpret_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&pe_edit_block);
    // Parses one line into a fresh set and tells whether the field ends up with exactly `value`.
    // The odd start value matters: in a zeroed set, a line that never touches the field would seem
    // to keep a minimum of 0.
    auto writes = [offset](const std::string& line, int32_t value) {
        PosteffectParams s{};
        int32_t* f = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&s) + offset);
        *f = -777777;
        pe_parse_line(s, 0, line);
        return *f == value;
    };
    // Each form: a prefix and how many times the value follows it.
    std::vector<std::pair<std::string, int32_t>> forms;
    for (const std::string& key : pe_param_keys()) {
        // rfind with position 0 is a prefix test, so this skips each key that starts with "combo",
        // not just one of that exact name.
        if (key == "init" || key.rfind("combo", 0) == 0) continue;
        // One, two and three values are tried for each key because the key list does not say which
        // form a key takes. A field that is the second of a pair is reached by the two-value form.
        for (int32_t values = 1; values <= 3; ++values) forms.emplace_back(key, values);
    }
    // Generator lines count from 1, while the gens array counts from 0: "gen,5,rand" belongs to
    // gens[4].
    for (int32_t n = 1; n <= PE_GENERATORS; ++n)
        for (const char* word : {"rand", "sin", "freq", "off", "len", "hold"})
            forms.emplace_back("gen," + std::to_string(n) + "," + word, 1);
    for (const auto& [prefix, values] : forms) {
        // Repeats the same number in each position, so it does not matter which component the
        // field is: "key" with two values and v = 7 gives "key,7,7", which sets both halves of a
        // pair to 7.
        auto line = [&, values = values](int32_t v) {
            std::string l = prefix;
            for (int32_t i = 0; i < values; ++i) l += "," + std::to_string(v);
            return l;
        };
        // One form has to keep both ends. A line that clamps 512 to 255 passes at the minimum but
        // fails at the maximum, so the search moves on to the next form. Values between the ends
        // are not tried.
        if (writes(line(min), min) && writes(line(max), max)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no line keeps " << min << ".." << max << " at offset " << offset;
}

// An int-bound row: fields of the set must round-trip their whole range through its lines;
// the section settings have no lines.
::testing::AssertionResult int_row(const int32_t* field, int32_t min, int32_t max) {
    // Comes first because the later steps do offset arithmetic that assumes the pointer lies in
    // the edit block.
    if (!bound(field, 4)) return ::testing::AssertionFailure() << "not a field of the set";
    // Fields in the set3 part have no line to round-trip through, so the only demand left is that
    // the range is not reversed; min equal to max is accepted.
    if (unkeyed(field, 4)) {
        if (min <= max) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "range " << min << ".." << max;
    }
    return lines_keep(field, min, max);
}

// Walks the table up to its -1 terminator and casts each descriptor by the row's type, so a row
// with the wrong type for its descriptor would be read through the wrong struct. A widget type
// without a case here fails the test, so a new kind of row needs its own case.
TEST_F(PeSet3, EveryRowBindsAFieldOrCallbackWithinItsRange) {
    // Lists of a few entries so the list-bound numbers have a range to check.
    fader_map_count = 3;
    overlay_picture_count = 4;
    // The map count is available both as a global and through this hook, so both are given the
    // same 3.
    engine_hooks.mixer.fader_map_count = [] { return 3; };
    // Counts become last indices: 3 maps and 4 pictures give maxima of 2 and 3, and those ranges
    // then go through int_row below like the others.
    pe_set3_set_list_bounds(3, 4);

    const GuiRow* rows = pe_set3_table();
    int32_t count = 0;
    std::set<std::tuple<int32_t, int32_t>> cells;
    std::set<int32_t> gen_options;
    for (const GuiRow* row = rows; row->type != -1; ++row, ++count) {
        SCOPED_TRACE(::testing::Message() << "row " << count << " type " << row->type << " at (" << row->x
                                          << ", " << row->y << ")");
        // Fatal, unlike most checks here, because the switch dereferences the descriptor straight
        // away.
        ASSERT_NE(row->descriptor, nullptr);
        // Positions are in character cells and must lie in the 46 by 54 window that
        // PageWindowRoutesWheelAndButton opens for this table.
        EXPECT_TRUE(row->x >= 0 && row->x < 46 && row->y >= 0 && row->y < 54);
        switch (row->type) {
            case GUI_WIDGET_CANVAS: {
                auto* d = static_cast<GuiCanvasDesc*>(row->descriptor);
                EXPECT_EQ(d->pixel_draw, pe_set3_frame_draw);
                EXPECT_EQ(d->cell_draw, gui_panel_clear_cells);
                break;
            }
            case GUI_WIDGET_FADER: {
                auto* d = static_cast<GuiFaderDesc*>(row->descriptor);
                EXPECT_TRUE(int_row(d->value, d->min, d->max));
                break;
            }
            case GUI_WIDGET_INT: {
                auto* d = static_cast<GuiIntDesc*>(row->descriptor);
                EXPECT_TRUE(int_row(d->value, d->min, d->max));
                break;
            }
            case GUI_WIDGET_KNOB: {
                auto* d = static_cast<GuiKnobDesc*>(row->descriptor);
                EXPECT_TRUE(int_row(d->value, d->min, d->max));
                break;
            }
            case GUI_WIDGET_FMT_INT: {
                auto* d = static_cast<GuiFmtIntDesc*>(row->descriptor);
                EXPECT_TRUE(int_row(d->value, d->min, d->max));
                break;
            }
            case GUI_WIDGET_XY_PAD: {
                auto* d = static_cast<GuiXyPadDesc*>(row->descriptor);
                EXPECT_EQ(d->width, 33);
                EXPECT_EQ(d->height, 33);
                EXPECT_EQ(d->background, pe_pad_cross_draw);
                // Each axis is checked as a separate field with its own range; the repeated-value
                // lines in lines_keep cover the x and the y of a pair alike.
                EXPECT_TRUE(int_row(d->x_value, d->x_min, d->x_max));
                EXPECT_TRUE(int_row(d->y_value, d->y_min, d->y_max));
                break;
            }
            case GUI_WIDGET_COLOUR: {
                auto* d = static_cast<GuiColourDesc*>(row->descriptor);
                // A colour descriptor carries no range of its own here, so each channel is held to
                // 0..255.
                for (int32_t* c : {d->red, d->green, d->blue}) EXPECT_TRUE(int_row(c, 0, 255));
                break;
            }
            case GUI_WIDGET_FADER_PAIR: {
                auto* d = static_cast<GuiFaderPairDesc*>(row->descriptor);
                EXPECT_TRUE(int_row(d->first->value, d->first->min, d->first->max));
                EXPECT_TRUE(int_row(d->second->value, d->second->min, d->second->max));
                // The selector picks between the two faders and is a 4-byte field of the set
                // itself. It has no min and max in the descriptor, so only its place is checked.
                EXPECT_TRUE(in_set(d->selector, 4));
                break;
            }
            case GUI_WIDGET_INT_PAIR: {
                auto* d = static_cast<GuiIntPairDesc*>(row->descriptor);
                EXPECT_TRUE(int_row(d->first->value, d->first->min, d->first->max));
                EXPECT_TRUE(int_row(d->second->value, d->second->min, d->second->max));
                EXPECT_TRUE(in_set(d->selector, 4));
                break;
            }
            case GUI_WIDGET_SCOPE: {
                auto* d = static_cast<GuiScopeDesc*>(row->descriptor);
                EXPECT_TRUE(in_set(d->traced, 4));
                EXPECT_TRUE(in_set(d->output, 4));
                break;
            }
            case GUI_WIDGET_TOGGLE: {
                auto* d = static_cast<GuiToggleDesc*>(row->descriptor);
                // Flags are single bytes, so the width is 1; asking for 4 could wrongly reject a
                // flag near the end of the set.
                EXPECT_TRUE(bound(d->flag, 1));
                EXPECT_TRUE(d->off_text && d->on_text);
                EXPECT_STRNE(d->off_text, d->on_text);
                break;
            }
            case GUI_WIDGET_SPINNER: {
                // A byte choice steps within its items; every item has a label.
                auto* d = static_cast<GuiSpinnerDesc*>(row->descriptor);
                EXPECT_TRUE(bound(d->index, 1));
                EXPECT_TRUE(d->count >= 2 && d->count <= 11);
                // The items are found through the spinner's descriptor, so the count must match
                // the entries really there: the loop reads one item per counted step.
                const GuiTextItem* items = gui_items_of<GuiTextItem>(d);
                for (int32_t i = 0; i < d->count; ++i) EXPECT_NE(items[i].text, nullptr);
                break;
            }
            case GUI_WIDGET_GEN_SOURCE: {
                auto* d = static_cast<GuiGenSourceDesc*>(row->descriptor);
                EXPECT_TRUE(bound(d->source, 1));
                // Packs the two numbers into one as a * 100 + b, so 5 and 6 become 506 and the
                // reverse order 605. The pairs stay distinct as long as own_b is below 100.
                gen_options.insert(d->own_a * 100 + d->own_b);
                break;
            }
            case GUI_WIDGET_PICTURE: {
                auto* d = static_cast<GuiPictureDesc*>(row->descriptor);
                EXPECT_TRUE(d->input && d->refresh);
                break;
            }
            case GUI_WIDGET_BUTTON: {
                auto* d = static_cast<GuiButtonDesc*>(row->descriptor);
                EXPECT_NE(d->callback, nullptr);
                break;
            }
            case GUI_WIDGET_CHOICE: {
                auto* d = static_cast<GuiChoiceDesc*>(row->descriptor);
                EXPECT_TRUE(d->getter && d->setter);
                break;
            }
            case GUI_WIDGET_TEXT_FN: {
                auto* d = static_cast<GuiTextFnDesc*>(row->descriptor);
                EXPECT_TRUE(d->text_fn && d->click);
                EXPECT_TRUE(d->user == 4 || d->user == 5);  // generators 5 and 6
                break;
            }
            case GUI_WIDGET_TEXT:
            case GUI_WIDGET_BUTTON_ROW: break;
            default: ADD_FAILURE() << "unexpected widget type";
        }
        // Cell (33, 39) is stored as 3339, which is unique because y stays below 54. The type is
        // part of the key, so widgets of different types may share a cell.
        cells.insert({row->type, row->x * 100 + row->y});
    }
    EXPECT_EQ(count, PE_SET3_ROWS);
    // No two widgets of one type share a cell.
    EXPECT_EQ(static_cast<int32_t>(cells.size()), count);
    // The page's own generators, the pads' pair, and the one swapped pair.
    EXPECT_EQ(gen_options, (std::set<int32_t>{506, 605, 5612}));
}

// Rows the page places by their own rules: the two generator blocks on generators 5 and 6,
// both ranges of the shuffle field, the footer, and the list bounds.
TEST_F(PeSet3, GeneratorBlocksFooterAndListBounds) {
    const GuiRow* rows = pe_set3_table();
    // Looks a descriptor up by type and cell, which the previous test shows to be unique. The
    // return type is spelled out because a descriptor pointer and nullptr would not deduce to one
    // type. Moving a widget on the page makes this return null, so the coordinates below must move
    // with it.
    auto find = [rows](int32_t type, int32_t x, int32_t y) -> void* {
        for (const GuiRow* r = rows; r->type != -1; ++r)
            if (r->type == type && r->x == x && r->y == y) return r->descriptor;
        return nullptr;
    };
    auto* g5 = static_cast<GuiFaderPairDesc*>(find(GUI_WIDGET_FADER_PAIR, 1, 47));
    auto* g6 = static_cast<GuiFaderPairDesc*>(find(GUI_WIDGET_FADER_PAIR, 21, 47));
    ASSERT_TRUE(g5 && g6);
    EXPECT_EQ(g5->first->value, &pe_edit_block.gens[4].rand);
    EXPECT_EQ(g6->first->value, &pe_edit_block.gens[5].rand);
    EXPECT_NE(find(GUI_WIDGET_SCOPE, 37, 47), nullptr);
    EXPECT_NE(find(GUI_WIDGET_TOGGLE, 41, 47), nullptr);
    EXPECT_NE(find(GUI_WIDGET_BUTTON, 41, 52), nullptr);

    auto* shuffle_n = static_cast<GuiIntDesc*>(find(GUI_WIDGET_INT, 33, 39));
    auto* shuffle_f = static_cast<GuiFaderDesc*>(find(GUI_WIDGET_FADER, 33, 35));
    ASSERT_TRUE(shuffle_n && shuffle_f);
    // Two widgets edit one field with different limits: the number goes up to 512, the fader stops
    // at 255. Both ranges are also checked by the row test, so some parameter line must keep 512
    // for this field.
    EXPECT_EQ(shuffle_n->value, &pe_edit_block.block_swap_rand);
    EXPECT_EQ(shuffle_f->value, &pe_edit_block.block_swap_rand);
    EXPECT_EQ(shuffle_n->max, 512);
    EXPECT_EQ(shuffle_f->max, 255);

    auto* map_n = static_cast<GuiIntDesc*>(find(GUI_WIDGET_INT, 22, 3));
    auto* pic_n = static_cast<GuiIntDesc*>(find(GUI_WIDGET_INT, 38, 3));
    ASSERT_TRUE(map_n && pic_n);
    // Before any bounds are set, index 0 is the only choice in both lists.
    EXPECT_EQ(map_n->max, 0);
    EXPECT_EQ(pic_n->max, 0);
    // The arguments are counts and the widget maximum is the last index, so 7 maps give 6.
    pe_set3_set_list_bounds(7, 0);  // no pictures: that bound stays
    EXPECT_EQ(map_n->max, 6);
    EXPECT_EQ(pic_n->max, 0);
    // The mirror case: a map count of 0 leaves the earlier 6 in place, while 3 pictures give 2.
    // Neither list's zero may turn into a maximum of -1.
    pe_set3_set_list_bounds(0, 3);
    EXPECT_EQ(map_n->max, 6);
    EXPECT_EQ(pic_n->max, 2);
}

TEST_F(PeSet3, BlockSizeFitsTheScreen) {
    struct Case {
        int32_t width, height;
        uint8_t type;
        int32_t size, fitted;
    };
    // The expected size is the first one at or below the start that divides the screen, with the
    // search ending at 16. Type 0 needs both dimensions: from 100 at 1280x720, 90 divides 720 but
    // not 1280, so the result is 80. Type 1 looks at the width, where 130 drops to 125 (1000 = 8 *
    // 125), and type 2 at the height, where 100 drops to 90 (720 = 8 * 90).
    const Case cases[] = {
        {1280, 720, 0, 100, 80}, {1280, 720, 0, 20, 20},  {1280, 720, 0, 18, 16},
        {1000, 720, 0, 18, 16},  // stops at 16 though 16 does not divide 1000
        {1000, 720, 1, 130, 125},  // width alone
        {1000, 720, 2, 100, 90},   // height alone
        {1280, 720, 0, 16, 16},  {1280, 720, 0, 12, 12},  // 16 or less stays
        {1280, 720, 0, 512, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " type " << int(c.type) << " size " << c.size);
        screen_width = c.width;
        screen_height = c.height;
        pe_edit_block.block_swap_type = c.type;
        pe_edit_block.block_swap_size = c.size;
        // Takes no arguments: the type and size come from the edit block, the dimensions from the
        // screen globals, and the result is written back over the size. All four must be set
        // before the call.
        pe_block_swap_fit();
        EXPECT_EQ(pe_edit_block.block_swap_size, c.fitted);
    }
}

TEST_F(PeSet3, PickersWrapOverTheirListsAndIgnoreEmptyOnes) {
    // Each case names the handler and the index it should move, so one loop serves the three
    // pickers.
    struct Case {
        void (*wheel)(GuiPictureDesc*);
        int32_t* index;
        int32_t maps, pictures;
        int32_t start, x, y, steps, expected;
    };
    // References, so that &grad and its neighbours in the table are addresses inside the edit
    // block, which is where the handlers write.
    int32_t& grad = pe_edit_block.grad_map_pic;
    int32_t& vgrad = pe_edit_block.set3.vgrad_map;
    int32_t& overlay = pe_edit_block.overlay_pic;
    // Wrapping has to work for steps longer than the list: 1 - 12 = -11, which is 4 modulo 5,
    // although the C++ % operator alone gives -1. Likewise 2 + 7 = 9 is 0 modulo 3. The two counts
    // differ in each row, so a handler using the wrong list's count gives a different result: -11
    // modulo 9 would be 7.
    const Case cases[] = {
        {pe_overlay_pic_wheel, &overlay, 0, 5, 0, 10, 10, -1, 4},  // down from the first: the last
        {pe_overlay_pic_wheel, &overlay, 0, 5, 4, 31, 23, 1, 0},   // up from the last: the first
        {pe_overlay_pic_wheel, &overlay, 9, 5, 1, 0, 0, -12, 4},
        {pe_overlay_pic_wheel, &overlay, 9, 5, 1, 32, 10, 1, 1},   // right of the picture
        {pe_overlay_pic_wheel, &overlay, 9, 5, 1, 10, 24, 1, 1},   // below it
        {pe_overlay_pic_wheel, &overlay, 9, 5, 1, 10, 10, 0, 1},   // no wheel
        {pe_grad_map_wheel, &grad, 3, 0, 0, 10, 10, -1, 2},
        {pe_grad_map_wheel, &grad, 3, 0, 2, 10, 10, 7, 0},
        {pe_vector_grad_map_wheel, &vgrad, 3, 0, 0, 10, 10, -1, 2},
        // Empty lists: the index stays whatever it holds.
        {pe_overlay_pic_wheel, &overlay, 3, 0, 2, 10, 10, 1, 2},
        {pe_grad_map_wheel, &grad, 0, 5, 2, 10, 10, -1, 2},
        {pe_vector_grad_map_wheel, &vgrad, 0, 5, 1, 10, 10, 1, 1},
    };
    // Left zeroed and shared by all cases, since the index is held in the edit block and not in
    // the descriptor.
    GuiPictureDesc desc{};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "maps " << c.maps << " pictures " << c.pictures << " start "
                                          << c.start << " mouse (" << c.x << ", " << c.y << ") steps " << c.steps);
        fader_map_count = c.maps;
        overlay_picture_count = c.pictures;
        *c.index = c.start;
        // The handlers are called directly, so the mouse position counts from the picture's own
        // corner. The picture is 32 by 24 pixels: (31, 23) is its last pixel, while x = 32 or y =
        // 24 is already outside.
        gui_mouse_x = c.x, gui_mouse_y = c.y, gui_mouse_wheel = c.steps;
        c.wheel(&desc);
        EXPECT_EQ(*c.index, c.expected);
    }
}

TEST_F(PeSet3, PickersShowTheThumbnailOfAChangedIndex) {
    fader_map_count = 3;
    for (int32_t k = 0; k < 3; ++k) {
        // Fatal on failure, because the memset below writes 32 * 24 bytes into the new pixels.
        ASSERT_EQ(pic_alloc8(fader_maps[k].thumbnail, 32, 24), 1);
        std::memset(fader_maps[k].thumbnail.pixels, 10 * (k + 1), 32 * 24);
    }
    engine_hooks.mixer.fader_map_count = [] { return 3; };

    GuiPictureDesc grad{}, vgrad{};
    // Index 0 is what a zeroed edit block already holds, yet the first refresh must still set the
    // picture and ask for a redraw.
    pe_grad_map_refresh(&grad);
    EXPECT_EQ(grad.picture, &fader_maps[0].thumbnail);
    EXPECT_EQ(grad.countdown, gui_redraw_count);
    // Cleared by hand so that a refresh which requests a redraw can be told from one which does
    // not.
    grad.countdown = 0;
    pe_grad_map_refresh(&grad);  // unchanged: no redraw
    EXPECT_EQ(grad.countdown, 0);
    // A parameter line moves the index; the next refresh follows it.
    pe_parse_line(pe_edit_block, 0, "grad_map_pic,2");
    ASSERT_EQ(pe_edit_block.grad_map_pic, 2);
    pe_grad_map_refresh(&grad);
    EXPECT_EQ(grad.picture, &fader_maps[2].thumbnail);
    EXPECT_EQ(grad.countdown, gui_redraw_count);

    // Has no parameter line, so the index is written directly. The two gradient pickers follow
    // separate fields: this one shows map 1 while the other stays on map 2.
    pe_edit_block.set3.vgrad_map = 1;
    pe_vector_grad_map_refresh(&vgrad);
    EXPECT_EQ(vgrad.picture, &fader_maps[1].thumbnail);

    // The overlay picker shows the image cache's thumbnail of the listed entry.
    static Picture a, b;
    ASSERT_EQ(pic_alloc32(a, 64, 48), 1);
    ASSERT_EQ(pic_alloc32(b, 64, 48), 1);
    ASSERT_EQ(img_cache_add(&a, "a.tga", "test"), 1);
    ASSERT_EQ(img_cache_add(&b, "b.tga", "test"), 1);
    // Fills the overlay list from the image cache, so it has to run after both pictures are added.
    pe_picture_list_refresh();
    ASSERT_EQ(overlay_picture_count, 2);
    GuiPictureDesc overlay{};
    pe_edit_block.overlay_pic = 1;
    pe_overlay_pic_refresh(&overlay);
    // Goes through the listed entry rather than picture b, so the check does not depend on the
    // order in which the list holds the two.
    EXPECT_EQ(overlay.picture, img_cache_thumb(overlay_pictures[1]));
    EXPECT_EQ(overlay.countdown, gui_redraw_count);
    // An index past the list shows nothing new.
    overlay.countdown = 0;
    // Possible in practice, since the index is stored in the set while the list can be shorter:
    // here it is 5 with 2 entries.
    pe_edit_block.overlay_pic = 5;
    pe_overlay_pic_refresh(&overlay);
    EXPECT_EQ(overlay.countdown, 0);
    // The cache was given pointers to a and b, so it is emptied before their pixels are released.
    img_cache_reset_for_test();
    pic_release(a);
    pic_release(b);
}

// The page as a window: every widget draws and refreshes, the wheel over the overlay picture
// reaches its picker and the "a" button fits the block size.
TEST_F(PeSet3, PageWindowRoutesWheelAndButton) {
    // Set after the test screen was made: the page is drawn on the 640x480 target, while these
    // values are what the block size is fitted to.
    screen_width = 1280;
    screen_height = 720;
    // The count alone is enough for the wheel to wrap over five entries; no pictures are loaded.
    overlay_picture_count = 5;
    pe_edit_block.block_swap_size = 100;
    GuiWindow window{};
    gui_window_init(&window, "POSTEFFECTS SET 3", 0, 0, 46, 54);
    for (const GuiRow* row = pe_set3_table(); row->type != -1; ++row)
        gui_window_add(&window, *row);
    gui_window_register(&window);
    gui_window_prepare(&window);
    gui_window_show(&window);
    gui_refresh_windows();
    gui_refresh_windows();

    gui_event_kind = GUI_EVENT_POINTER;
    // A cell is 8 pixels wide and high, so this is (269, 29), 5 pixels into cell (33, 3). These
    // are window positions, unlike in the direct picker calls, so the step arrives only if
    // gui_input finds the widget and makes the position relative to it.
    gui_mouse_x = 8 * 33 + 5, gui_mouse_y = 8 * 3 + 5;
    gui_mouse_wheel = -1;
    gui_input();
    // Cleared before the click below, whose gui_input calls would otherwise turn the picker again.
    gui_mouse_wheel = 0;
    // One step down from index 0 wraps to the last of five.
    EXPECT_EQ(pe_edit_block.overlay_pic, 4);

    // Pixel (355, 339) lies in cell (44, 42). The button is held for one gui_input call and let go
    // for the next, giving the window a full press and release.
    gui_mouse_x = 8 * 44 + 3, gui_mouse_y = 8 * 42 + 3;
    gui_mouse_left = gui_mouse_click = 1;
    gui_input();
    gui_mouse_left = gui_mouse_click = 0;
    gui_input();
    // The zeroed swap type means both dimensions count, so 100 drops to 80, the first size that
    // divides 1280 and 720.
    EXPECT_EQ(pe_edit_block.block_swap_size, 80);
    gui_refresh_windows();

    // The window is a local whose address was registered with the GUI, so it has to be given up
    // before the function returns.
    gui_window_release(&window);
    gui_window_free_for_test(&window);
}

}  // namespace
