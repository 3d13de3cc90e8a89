// The posteffects page SET 2: its table binds fields of the edited set within what the set's
// lines keep, and the page's callbacks (gapper, lens/twirl, 3D plane angle, gamma label and
// curve, pad cross) behave through the page's own widgets.
#include "gui/panels/pe_set2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/slots.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/pe_pipeline.h"
#include "guikit/core/window.h"
#include "posteffects/lines.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/guikit/core/test_screen.h"

namespace {

using P = PosteffectParams;

// Views the edit block as raw bytes, so that fields of different types can be located by plain
// byte distance from its start.
const uint8_t* block_bytes() {
    return reinterpret_cast<const uint8_t*>(&pe_edit_block);
}

// Byte offset of `p` in the edit block, -1 outside it.
std::ptrdiff_t offset_in_block(const void* p, size_t size) {
    const auto* b = static_cast<const uint8_t*>(p);
    // The whole span has to fit, not just its first byte: with size 4, an address two bytes before
    // the end of the block gives -1.
    if (b < block_bytes() || b + size > block_bytes() + sizeof(P)) return -1;
    return b - block_bytes();
}

// The generator (0..5) whose record holds `p`, -1 none.
int32_t generator_of(const void* p) {
    // Asks about a single byte, so the address may belong to a field of any type. An address
    // outside the block comes back as -1 here and is passed on as "no generator".
    const std::ptrdiff_t off = offset_in_block(p, 1);
    if (off < 0) return -1;
    const std::ptrdiff_t gens = offsetof(P, gens);
    if (off < gens || off >= gens + std::ptrdiff_t(sizeof(P::gens))) return -1;
    // Integer division drops the position inside the record: an address 5 bytes into the third
    // record gives 2. The index is zero-based, while messages and comments count generators from
    // one, so index 2 is generator 3.
    return int32_t((off - gens) / std::ptrdiff_t(sizeof(Generator)));
}

// Pairs a parameter line's key with its field. The field is a pointer to member rather than an
// address, so the same entry can be applied to the live edit block, to match a widget, and to a
// probe copy, to read back what a parsed line stored.
struct KeyedInt {
    const char* key;
    int32_t P::*field;
};
// The page's number fields and the keys of their parameter lines.
const KeyedInt KEYED_INTS[] = {
    {"merge_level", &P::merge_level},
    {"gapper_frames", &P::gapper_frames},
    {"saturation_level", &P::saturation_level},
    {"hue_level", &P::hue_level},
    {"kaleido_size", &P::kaleido_size},
    {"kaleido_rot", &P::kaleido_rot},
    {"kaleido_pos_x", &P::kaleido_pos_x},
    {"kaleido_pos_y", &P::kaleido_pos_y},
    {"tile_size", &P::tile_size},
    {"vectorize_level", &P::vectorize_level},
    {"histodistort_level", &P::histodistort_level},
    {"copper_level", &P::copper_level},
    {"gamma_level", &P::gamma_level},
    {"pixelate_interpol_size", &P::pixelate_interpol_size},
    {"3dplane_scale", &P::plane3d_scale},
    {"3dplane_pos_x", &P::plane3d_pos_x},
    {"3dplane_pos_y", &P::plane3d_pos_y},
    {"luma_pixel_size", &P::luma_pixel_size},
    {"luma_blur_size", &P::luma_blur_size},
    {"emboss_blur_size", &P::emboss_blur_size},
    {"gausian_size", &P::gausian_size},
    {"countour_step", &P::countour_step},
    {"vertical3d_size", &P::vertical3d_size},
    {"3dsphere_size", &P::sphere3d_size},
    {"stretch_level", &P::stretch_level},
    {"anaglyph_level", &P::anaglyph_level},
};

// Finds the entry by address, not by value: two fields that hold the same number stay distinct.
// The result points into the static table and stays valid; null means that the widget edits
// something outside the table.
const KeyedInt* keyed_int_at(const int32_t* value) {
    for (const KeyedInt& k : KEYED_INTS)
        if (value == &(pe_edit_block.*k.field)) return &k;
    return nullptr;
}

// Whether a widget over `value` with min..max edits what the set keeps: a keyed field whose
// line reads both ends back unchanged, the module-wide lens strength within its line's range,
// or a field of generator 3 or 4 within a generator's range.
::testing::AssertionResult int_binding(const int32_t* value, int32_t min, int32_t max,
                                       std::set<std::string>& keys) {
    // Refuses an inverted range before anything is parsed. A range of a single value passes this
    // step.
    if (min > max) return ::testing::AssertionFailure() << "empty range " << min << ".." << max;
    if (value == &pe_lens_level) {
        // The lens strength lies outside the edit block, so parsing its line changes the global
        // even though a probe is passed in. The old value is saved here and put back before either
        // return, so a failed check leaves it unchanged too.
        const int32_t saved = pe_lens_level;
        P probe = pe_edit_block;
        pe_parse_line(probe, 0, "lens_level," + std::to_string(max));
        const bool ok = pe_lens_level == max && min >= 0;
        pe_lens_level = saved;
        // The key is noted before the verdict, as is done for the keyed fields below. A widget
        // with a wrong range is then reported for its range, and not a second time as a missing
        // widget.
        keys.insert("lens_level");
        if (!ok) return ::testing::AssertionFailure() << "lens level " << min << ".." << max;
        return ::testing::AssertionSuccess();
    }
    // Generator fields have to be sorted out before the key lookup, since they have no entry in
    // the table and would be reported there as unkeyed.
    const int32_t gen = generator_of(value);
    if (gen >= 0) {
        // Indices 2 and 3 are generators 3 and 4. The message adds one to print the one-based
        // number, so index 0 is reported as "generator 1".
        if (gen != 2 && gen != 3) return ::testing::AssertionFailure() << "generator " << gen + 1;
        if (min < 0 || max > 128)
            return ::testing::AssertionFailure() << "generator range " << min << ".." << max;
        return ::testing::AssertionSuccess();
    }
    const KeyedInt* k = keyed_int_at(value);
    if (!k) return ::testing::AssertionFailure() << "unkeyed field at offset " << offset_in_block(value, 4);
    keys.insert(k->key);
    for (int32_t end : {min, max}) {
        // Each end starts from a fresh copy, so the live block is not edited and the result for
        // max does not build on the one for min. For a knob that ends at 999 on vectorize_level,
        // the line "vectorize_level,999" must leave 999 in the probe; a parser that limited it to
        // 500 would fail with "keeps 500 for the widget's end 999".
        P probe = pe_edit_block;
        pe_parse_line(probe, 0, std::string(k->key) + "," + std::to_string(end));
        if (probe.*k->field != end)
            return ::testing::AssertionFailure()
                   << k->key << " keeps " << probe.*k->field << " for the widget's end " << end;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult byte_binding(const uint8_t* flag) {
    // Settles just that the byte lies in the edit block. Which field it is gets decided later,
    // when the caller compares the offsets it has gathered with the expected ones.
    if (offset_in_block(flag, 1) < 0) return ::testing::AssertionFailure() << "outside the edit block";
    return ::testing::AssertionSuccess();
}

// Gives each test a freshly reset module with default settings on layer 0 and a 640 by 480 test
// screen. The table, the edit block and the strengths are globals shared by the tests, so whatever
// a test changes must be undone by the resets here.
class PeSet2 : public ::testing::Test {
protected:
    void SetUp() override {
        posteffects_reset_for_test();
        core_reset_for_test();
        screen_width = 640;
        screen_height = 480;
        engine_options.gui_present = 0;
        // A fatal failure in SetUp makes the test framework skip the test body, but TearDown still
        // runs. The screen size is assigned before this allocation, and the hooks are installed
        // before the module is initialised.
        ASSERT_TRUE(frame_buffers_alloc());
        posteffects_install_hooks();
        ASSERT_TRUE(posteffects_init());
        pe_set2_reset_for_test();
        // Hands over the fixture's own pixel vector, which the frame test later reads as rows of
        // 640 pixels.
        gui_test_screen(640, 480, target);
        pe_gui_channel = 0;
        posteffects_defaults(0);
        // The two strengths start at different values so that a test can tell which one a widget
        // edited: a step up gives 11 for the lens and 21 for the twirl.
        pe_lens_level = 10;
        pe_twirl_level = 20;
    }
    void TearDown() override {
        // Runs for tests that did not call build_window too, so the free has to accept the window
        // in its zero-initialised state.
        gui_window_free_for_test(&window);
        gui_windows_reset_for_test();
        pe_set2_reset_for_test();
        posteffects_reset_for_test();
        // No module and no layer sets for the next test: its edit block stays its own.
        core_reset_for_test();
    }
    // The page as a shown window at cell (0, 0), drawn once.
    void build_window() {
        // The size in cells, 47 by 53, is the same limit that the row test applies to each row's
        // position. Tests that send pointer events need this window registered and shown first;
        // tests that just read the table can do without it.
        gui_window_init(&window, "POSTEFFECTS SET 2", 0, 0, 47, 53);
        for (const GuiRow* r = pe_set2_table(); r->type != -1; ++r)
            gui_window_add(&window, *r);
        gui_window_register(&window);
        gui_window_show(&window);
        gui_refresh_windows();
    }
    template <typename Desc>
    static Desc* row_at(int32_t type, int32_t x, int32_t y) {
        // Matches the exact type and cell, and stops at the closing row of type -1. The cast is
        // unchecked, so Desc must be the descriptor type that belongs to the widget type passed
        // in. The result is the page's live descriptor, not a copy, and is null when no row
        // matches, which callers have to test.
        for (const GuiRow* r = pe_set2_table(); r->type != -1; ++r)
            if (r->type == type && r->x == x && r->y == y) return static_cast<Desc*>(r->descriptor);
        return nullptr;
    }
    // One pointer event at the pixel 3 right of and 3 below cell (cx, cy), then the release.
    static void pointer(int32_t cx, int32_t cy, bool click, int32_t wheel = 0) {
        // Cells are 8 pixels wide and high, and the offset of 3 keeps the point inside the cell:
        // cell (4, 11) becomes pixel (35, 91).
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = 8 * cx + 3;
        gui_mouse_y = 8 * cy + 3;
        gui_mouse_left = gui_mouse_click = click ? 1 : 0;
        gui_mouse_wheel = wheel;
        gui_input();
        // The second input pass sees the same position with button and wheel back at zero. Without
        // it the button would still be down at the next call, and a second click on the same
        // widget would not begin as a new press.
        gui_mouse_left = gui_mouse_click = 0;
        gui_mouse_wheel = 0;
        gui_input();
    }
    std::vector<uint32_t> target;
    GuiWindow window{};
};

// The gapper period's widgets: 2..64, and a new period reaches the requested one too, which a
// running gapper adopts each frame (else the next frame would put the old period back).
::testing::AssertionResult gapper_period_row(int32_t min, int32_t max, GuiSetter setter) {
    if (min != 2 || max != 64) return ::testing::AssertionFailure() << "range " << min << ".." << max;
    // Any period inside the range would do, as long as it differs from the current one. Both the
    // stored and the requested period must show it after the one call.
    setter(40);
    if (pe_edit_block.gapper_frames != 40 || pe_edit_block.gapper_countdown != 40)
        return ::testing::AssertionFailure() << "period " << pe_edit_block.gapper_frames << " requested "
                                             << pe_edit_block.gapper_countdown;
    // Leaves a period other than 40, so that when the next period widget is checked, its own write
    // of 40 is a real change and not a leftover of this one.
    setter(8);
    return ::testing::AssertionSuccess();
}

// Checks the table in both directions. The loop takes each row by its widget type and tests its
// binding, gathering keys, byte offsets and a count of callback rows; the checks after it then
// compare these with what the page must offer, which catches a field that has no widget. Setters
// are really called, so the edit block changes along the way.
TEST_F(PeSet2, EveryRowBindsAFieldOfTheSetWithinWhatItsLinesKeep) {
    const GuiRow* rows = pe_set2_table();
    int32_t count = 0;
    while (rows[count].type != -1) ++count;
    ASSERT_EQ(count, PE_SET2_ROWS);
    // Pins the table's length, so adding or removing a row means updating this number together
    // with the expected fields and counts below.
    ASSERT_EQ(PE_SET2_ROWS, 147);

    std::set<std::string> keys;
    std::set<std::ptrdiff_t> bytes;
    int32_t callbacks = 0;
    for (const GuiRow* r = rows; r->type != -1; ++r) {
        SCOPED_TRACE(::testing::Message() << "row (" << r->x << ", " << r->y << ") type " << r->type);
        ASSERT_NE(r->descriptor, nullptr);
        // Tests the row's starting cell against the window's 47 by 53 cells; how far the widget
        // extends from there is not covered.
        EXPECT_TRUE(r->x >= 0 && r->x < 47 && r->y >= 0 && r->y < 53);
        switch (r->type) {
            case GUI_WIDGET_FADER: {
                auto* d = static_cast<GuiFaderDesc*>(r->descriptor);
                EXPECT_TRUE(int_binding(d->value, d->min, d->max, keys));
                break;
            }
            case GUI_WIDGET_INT: {
                auto* d = static_cast<GuiIntDesc*>(r->descriptor);
                EXPECT_TRUE(int_binding(d->value, d->min, d->max, keys));
                break;
            }
            case GUI_WIDGET_KNOB: {
                auto* d = static_cast<GuiKnobDesc*>(r->descriptor);
                EXPECT_TRUE(int_binding(d->value, d->min, d->max, keys));
                break;
            }
            case GUI_WIDGET_XY_PAD: {
                auto* d = static_cast<GuiXyPadDesc*>(r->descriptor);
                EXPECT_EQ(d->width, 25);
                EXPECT_EQ(d->background, pe_pad_cross_small_draw);
                EXPECT_TRUE(int_binding(d->x_value, d->x_min, d->x_max, keys));
                EXPECT_TRUE(int_binding(d->y_value, d->y_min, d->y_max, keys));
                break;
            }
            case GUI_WIDGET_FADER_PAIR: {
                auto* d = static_cast<GuiFaderPairDesc*>(r->descriptor);
                // A pair holds two complete descriptors, each with its own value and range, so
                // each half is checked like a single widget and adds its own key.
                EXPECT_TRUE(int_binding(d->first->value, d->first->min, d->first->max, keys));
                EXPECT_TRUE(int_binding(d->second->value, d->second->min, d->second->max, keys));
                break;
            }
            case GUI_WIDGET_INT_PAIR: {
                auto* d = static_cast<GuiIntPairDesc*>(r->descriptor);
                EXPECT_TRUE(int_binding(d->first->value, d->first->min, d->first->max, keys));
                EXPECT_TRUE(int_binding(d->second->value, d->second->min, d->second->max, keys));
                break;
            }
            case GUI_WIDGET_SCOPE: {
                auto* d = static_cast<GuiScopeDesc*>(r->descriptor);
                // Index 2 or higher means generator 3 or later, and an address outside the
                // generators fails because it gives -1. The next check ties both pointers to one
                // record, so a scope cannot trace one generator and show the output of another.
                EXPECT_GE(generator_of(d->traced), 2);
                EXPECT_EQ(generator_of(d->traced), generator_of(d->output));
                break;
            }
            case GUI_WIDGET_TOGGLE: {
                auto* d = static_cast<GuiToggleDesc*>(r->descriptor);
                EXPECT_TRUE(byte_binding(d->flag));
                // Two equal texts would leave the user unable to see the toggle's state.
                EXPECT_TRUE(d->off_text && d->on_text && std::strcmp(d->off_text, d->on_text) != 0);
                // Offsets go into a set, so a byte that several widgets edit counts once. The size
                // check at the end relies on that.
                bytes.insert(offset_in_block(d->flag, 1));
                break;
            }
            case GUI_WIDGET_SPINNER: {
                auto* d = static_cast<GuiSpinnerDesc*>(r->descriptor);
                EXPECT_TRUE(byte_binding(d->index));
                EXPECT_GE(d->count, 2);
                for (int32_t i = 0; i < d->count; ++i)
                    EXPECT_NE(gui_items_of<GuiTextItem>(d)[i].text, nullptr);
                bytes.insert(offset_in_block(d->index, 1));
                break;
            }
            case GUI_WIDGET_GEN_SOURCE: {
                auto* d = static_cast<GuiGenSourceDesc*>(r->descriptor);
                EXPECT_TRUE(byte_binding(d->source));
                EXPECT_EQ(d->own_a, 3);
                EXPECT_EQ(d->own_b, 4);
                bytes.insert(offset_in_block(d->source, 1));
                break;
            }
            case GUI_WIDGET_CHOICE: {
                // A cycle reads back every item it writes.
                auto* d = static_cast<GuiChoiceDesc*>(r->descriptor);
                ASSERT_TRUE(d->getter && d->setter);
                // Counts down so that the cycle is left on item 0: with two items it writes 1,
                // then 0. Later rows are then checked with the first item chosen.
                for (int32_t i = d->count - 1; i >= 0; --i) {
                    d->setter(i);
                    EXPECT_EQ(d->getter(), i);
                }
                ++callbacks;
                break;
            }
            case GUI_WIDGET_GET_CHOICE: {
                auto* d = static_cast<GuiGetChoiceDesc*>(r->descriptor);
                ASSERT_TRUE(d->getter && d->setter);
                // The same order as for the cycles, 1 before 0, so that this choice too ends on
                // its first option.
                for (int32_t i : {1, 0}) {
                    d->setter(i);
                    EXPECT_EQ(d->getter(), i);
                }
                ++callbacks;
                break;
            }
            case GUI_WIDGET_GET_INT: {
                auto* d = static_cast<GuiGetIntDesc*>(r->descriptor);
                ASSERT_TRUE(d->getter && d->setter);
                // The period is edited through a getter and a setter, so this row has no value
                // pointer for int_binding to match. It is recognised by its getter and its key is
                // added by hand; without that, the completeness check below would miss
                // gapper_frames.
                if (d->getter == pe_gapper_frames_get) {
                    EXPECT_TRUE(gapper_period_row(d->min, d->max, d->setter));
                    keys.insert("gapper_frames");
                } else {
                    EXPECT_EQ(d->min, 0);
                    EXPECT_EQ(d->max, 511);
                }
                ++callbacks;
                break;
            }
            case GUI_WIDGET_GET_KNOB: {
                auto* d = static_cast<GuiGetKnobDesc*>(r->descriptor);
                ASSERT_EQ(d->getter, pe_gapper_frames_get);
                EXPECT_TRUE(gapper_period_row(d->min, d->max, d->setter));
                ++callbacks;
                break;
            }
            case GUI_WIDGET_GET_FADER: {
                auto* d = static_cast<GuiGetFaderDesc*>(r->descriptor);
                ASSERT_TRUE(d->getter && d->setter);
                EXPECT_EQ(d->min, 0);
                EXPECT_EQ(d->max, 511);
                ++callbacks;
                break;
            }
            case GUI_WIDGET_TEXT_FN:
                EXPECT_NE(static_cast<GuiTextFnDesc*>(r->descriptor)->text_fn, nullptr);
                break;
            case GUI_WIDGET_PICTURE: {
                auto* d = static_cast<GuiPictureDesc*>(r->descriptor);
                // The row must show the shared picture and carry the refresh that redraws it; the
                // curve test reads its pixels from that same picture.
                EXPECT_EQ(d->picture, &pe_set2_pic);
                EXPECT_EQ(d->refresh, pe_gamma_curve_refresh);
                break;
            }
            case GUI_WIDGET_CANVAS: {
                auto* d = static_cast<GuiCanvasDesc*>(r->descriptor);
                EXPECT_EQ(d->pixel_draw, pe_set2_frame_draw);
                EXPECT_EQ(d->cell_draw, gui_panel_clear_cells);
                break;
            }
            case GUI_WIDGET_BUTTON:
                EXPECT_NE(static_cast<GuiButtonDesc*>(r->descriptor)->callback, nullptr);
                break;
            case GUI_WIDGET_TEXT: EXPECT_NE(static_cast<GuiTextDesc*>(r->descriptor)->text, nullptr); break;
            // A widget type without a case fails here, so a new kind of row cannot enter the page
            // without a check of its binding.
            default: ADD_FAILURE() << "unexpected widget type"; break;
        }
    }
    // Every number field of the page and the lens strength have a widget.
    for (const KeyedInt& k : KEYED_INTS) EXPECT_TRUE(keys.count(k.key)) << k.key;
    // The lens strength is not a field of the set and so has no entry in the table of keys; it
    // needs a check of its own.
    EXPECT_TRUE(keys.count("lens_level"));
    // Every switch, type and generator byte of the page's effects, and the footer's two.
    const uint8_t P::*expected_bytes[] = {&P::merge,
                                          &P::merge_fader,
                                          &P::merge_level_dir,
                                          &P::merge_level_gen,
                                          &P::merge_swap,
                                          &P::gapper_xfd,
                                          &P::saturation,
                                          &P::saturation_level_gen,
                                          &P::hue,
                                          &P::hue_level_gen,
                                          &P::kaleido,
                                          &P::kaleido_size_gen,
                                          &P::kaleido_type,
                                          &P::tile,
                                          &P::tile_size_gen,
                                          &P::modulo,
                                          &P::modulo_type,
                                          &P::vectorize,
                                          &P::vectorize_level_gen,
                                          &P::vectorize_type,
                                          &P::histodistort,
                                          &P::histodistort_level_gen,
                                          &P::lens_twirl,
                                          &P::copper,
                                          &P::copper_type,
                                          &P::copper_level_gen,
                                          &P::copper_shade,
                                          &P::gamma,
                                          &P::pixelate_interpol,
                                          &P::pixelate_interpol_size_gen,
                                          &P::plane3d,
                                          &P::plane3d_angle_gen,
                                          &P::plane3d_angle_control,
                                          &P::luma_pixel,
                                          &P::luma_pixel_size_gen,
                                          &P::luma_pixel_type,
                                          &P::luma_blur,
                                          &P::luma_blur_size_gen,
                                          &P::luma_blur_type,
                                          &P::emboss_blur,
                                          &P::emboss_blur_size_gen,
                                          &P::gausian,
                                          &P::gausian_type,
                                          &P::gausian_size_gen,
                                          &P::countour,
                                          &P::countour_step_gen,
                                          &P::countour_type,
                                          &P::vertical3d,
                                          &P::vertical3d_size_gen,
                                          &P::vertical3d_type,
                                          &P::sphere3d,
                                          &P::sphere3d_size_gen,
                                          &P::stretch,
                                          &P::stretch_level_gen,
                                          &P::stretch_type,
                                          &P::anaglyph,
                                          &P::anaglyph_level_gen,
                                          &P::anaglyph_type,
                                          &P::plusfx,
                                          &P::allfx};
    // This loop finds a listed byte that has no widget; the size check after it finds a widget
    // bound to a byte that is not listed. Both are needed, because a missing byte and a stray one
    // would cancel out in the size alone.
    for (const uint8_t P::*b : expected_bytes)
        EXPECT_TRUE(bytes.count(offset_in_block(&(pe_edit_block.*b), 1)))
            << offset_in_block(&(pe_edit_block.*b), 1);
    // The gapper's generator byte besides them: one of its state bytes.
    EXPECT_EQ(bytes.size(), std::size(expected_bytes) + 1);
    // Gapper, lens/twirl, radial 3D type and target cycles; the plane angle's fader and number;
    // the gapper period's knob and number.
    EXPECT_EQ(callbacks, 8);
}

// Knob and number share one field but end at different values, 999 against 1000 and 255 against
// 320. Giving both the same limits would break one of them. The row test separately parses each of
// these ends, so the field's line has to accept the larger one as well.
TEST_F(PeSet2, KnobAndNumberOfOneFieldKeepTheirOwnRanges) {
    struct Case {
        int32_t knob_x, knob_y, number_x, number_y;
        int32_t* field;
        int32_t knob_max, number_max;
    } cases[] = {
        {17, 1, 17, 4, &pe_edit_block.vectorize_level, 999, 1000},
        {17, 16, 17, 19, &pe_edit_block.anaglyph_level, 255, 320},
    };
    for (const Case& c : cases) {
        auto* knob = row_at<GuiKnobDesc>(GUI_WIDGET_KNOB, c.knob_x, c.knob_y);
        auto* number = row_at<GuiIntDesc>(GUI_WIDGET_INT, c.number_x, c.number_y);
        ASSERT_TRUE(knob && number);
        // Compares addresses, not values, so the test needs neither a window nor any input.
        EXPECT_EQ(knob->value, c.field);
        EXPECT_EQ(number->value, c.field);
        EXPECT_EQ(knob->max, c.knob_max);
        EXPECT_EQ(number->max, c.number_max);
    }
}

TEST_F(PeSet2, GammaLabelFollowsTheLevel) {
    build_window();
    auto* label = row_at<GuiTextFnDesc>(GUI_WIDGET_TEXT_FN, 37, 19);
    ASSERT_NE(label, nullptr);
    // The texts fit two slopes that meet at level 128: below it the factor is level / 128, so 64
    // gives 0.5; above it, 1 + (level - 128) / 64, so 192 gives 2 and 255 gives 1 + 127 / 64 =
    // 2.984375. The label shows three decimals.
    struct Case {
        int32_t level;
        const char* text;
    } cases[] = {
        {128, "#02#~231~=#00#1.000"}, {192, "#02#~231~=#00#2.000"}, {0, "#02#~231~=#00#0.000"},
        {255, "#02#~231~=#00#2.984"}, {64, "#02#~231~=#00#0.500"},
    };
    // The levels go up and down in turn, so the label has to follow a falling level as well as a
    // rising one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        pe_edit_block.gamma_level = c.level;
        gui_refresh_windows();
        EXPECT_STREQ(label->text, c.text);
    }
    // Checks the factor at full precision, which the label's 2.984 cannot show.
    EXPECT_DOUBLE_EQ(pe_gamma_factor(255), 2.984375);
}

// The lit rows of column j of the curve picture, top and bottom; -1 when the column has none.
std::pair<int32_t, int32_t> lit_rows(const Picture& pic, int32_t j) {
    // Rows are stored from the top, 24 pixels each, so row 0 is the top edge and a larger number
    // lies lower. A column lit from row 4 to row 7 gives {4, 7}; unlit rows between the two ends
    // would not be noticed.
    int32_t top = -1, bottom = -1;
    for (int32_t r = 0; r < 24; ++r)
        if (pic.pixels[r * 24 + j] == 255) {
            if (top < 0) top = r;
            bottom = r;
        }
    return {top, bottom};
}

// Each case changes the level, refreshes once and examines the redrawn picture, then refreshes
// again at the same level to show that the redraw depends on a change.
TEST_F(PeSet2, GammaCurveIsRedrawnConnectedWhenTheLevelMoves) {
    build_window();
    auto* curve = row_at<GuiPictureDesc>(GUI_WIDGET_PICTURE, 42, 15);
    ASSERT_NE(curve, nullptr);
    struct Case {
        int32_t level;
        int32_t middle_row;  // curve row of column 12
    } cases[] = {
        {255, 4},   // steep: well above the diagonal
        {129, 11},  // factor 1: on the diagonal
        {40, 20},   // flat: below it
        {0, 23},    // no factor: along the bottom, up the last column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        pe_edit_block.gamma_level = c.level;
        // Clearing the countdown first means that its value after the refresh comes from this
        // refresh alone: set to gui_redraw_count by the new curve, then lowered by one when the
        // picture is drawn.
        curve->countdown = 0;
        gui_refresh_windows();
        ASSERT_NE(pe_set2_pic.pixels, nullptr);
        ASSERT_EQ(pe_set2_pic.width, 24);
        EXPECT_EQ(curve->countdown, gui_redraw_count - 1) << "drawn once, counting down";
        const Picture& pic = pe_set2_pic;
        // The three permitted shades are 64 for the background, 128 for the reference diagonal and
        // 255 for the curve.
        for (int32_t i = 0; i < 24 * 24; ++i) {
            const uint8_t v = pic.pixels[i];
            EXPECT_TRUE(v == 64 || v == 128 || v == 255) << i;
        }
        // Whatever the level, the curve starts in the bottom left corner and reaches the top right
        // one. At level 0 that holds because the last column climbs from the bottom row to the
        // top.
        EXPECT_EQ(lit_rows(pic, 0).second, 23);
        EXPECT_EQ(lit_rows(pic, 23).first, 0);
        EXPECT_EQ(lit_rows(pic, 12).second, c.middle_row);
        for (int32_t j = 1; j < 24; ++j) {
            const auto [top, bottom] = lit_rows(pic, j);
            ASSERT_GE(top, 0) << "column " << j;
            // Rows grow downwards, so the column's lowest lit row may lie at most one above the
            // previous column's highest. If that was row 10, the new column must reach down to row
            // 9 or lower; stopping at row 8 would leave row 9 empty and break the line.
            EXPECT_GE(bottom, lit_rows(pic, j - 1).first - 1) << "gap before column " << j;
        }
        // The reference diagonal: every second pixel from the bottom-left corner, where the curve is not.
        if (c.level == 255) {
            // The diagonal passes column j at row 23 - j: column 2 is marked at row 21, while
            // column 3, at row 20, is one of the skipped pixels. The steepest case is used because
            // its curve stays clear of both.
            EXPECT_EQ(pic.pixels[21 * 24 + 2], 128);
            EXPECT_EQ(pic.pixels[20 * 24 + 3], 64);
        }
        // The same level again draws nothing.
        pic.pixels[0] = 7;
        // The 7 just written is none of the three shades, so any redraw would replace it. It stays
        // in place for the next case, where the shade check passes only if the new level repaints
        // that pixel.
        curve->countdown = 0;
        gui_refresh_windows();
        EXPECT_EQ(pic.pixels[0], 7);
        EXPECT_EQ(curve->countdown, 0);
    }
}

TEST_F(PeSet2, GapperSwitchClearsItsCountersOnlyWhenTurnedOn) {
    build_window();
    // The widgets edit the layer's set through the panel frame's load and store around input.
    PosteffectParams& s = posteffect_set(0);
    // The two counters and the generator byte start nonzero, so a cleared byte can be told from
    // one left alone.
    s.gapper = 0;
    s.gapper_state[0] = 9;
    s.gapper_state[1] = 1;
    s.gapper_state[2] = 3;
    pointer(4, 11, true);
    EXPECT_EQ(s.gapper, 1);
    EXPECT_EQ(s.gapper_state[0], 0);
    EXPECT_EQ(s.gapper_state[1], 0);
    EXPECT_EQ(s.gapper_state[2], 3) << "the generator byte stays";
    // The counters are made nonzero again before the second click; otherwise turning the switch
    // off could clear them without being noticed.
    s.gapper_state[0] = 5;
    s.gapper_state[1] = 1;
    gui_refresh_windows();
    pointer(4, 11, true);
    EXPECT_EQ(s.gapper, 0);
    EXPECT_EQ(s.gapper_state[0], 5);
    EXPECT_EQ(s.gapper_state[1], 1);
    // Any nonzero argument is "on".
    pe_gapper_set(7);
    // The setter was called directly, outside the input pass that stores the block into the
    // layer's set, so the result is read from the edit block and not from s.
    EXPECT_EQ(pe_edit_block.gapper, 1);
    EXPECT_EQ(pe_gapper_get(), 1);
}

TEST_F(PeSet2, PlaneAngleWidgetsEditTheAxisTheControlChooses) {
    build_window();
    PosteffectParams& s = posteffect_set(0);
    struct Case {
        uint8_t control;
        int32_t* edited;  // null: no axis, nothing changes
    } cases[] = {
        {2, &s.plane3d_angle_z},
        {0, &s.plane3d_angle_x},
        {1, &s.plane3d_angle_y},
        {3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.control));
        // Equal angles on the three axes make any change to the wrong one visible, and give the
        // sum below a known base of 3 * 256 = 768.
        s.plane3d_angle_x = s.plane3d_angle_y = s.plane3d_angle_z = 256;
        s.plane3d_angle_control = c.control;
        // The wheel over the angle's fader; the rotate number is its last row.
        pointer(34, 26, false, 1);
        for (int32_t* axis : {&s.plane3d_angle_x, &s.plane3d_angle_y, &s.plane3d_angle_z}) {
            if (axis == c.edited)
                EXPECT_GT(*axis, 256);
            else
                EXPECT_EQ(*axis, 256);
        }
        // The wheel's result is in the layer's set, while the getter and setter called next work
        // on the edit block, so the block is loaded from the set first. With control 3 no axis is
        // chosen and the getter gives 0.
        gui_edit_block_load();
        EXPECT_EQ(pe_3dplane_angle_get(), c.edited ? *c.edited : 0);
        pe_3dplane_angle_set(300);
        // The setter replaces one angle and leaves the other two: 300 + 256 + 256 = 812. With no
        // axis chosen the sum stays at 768. A sum is enough here, since the loop above has already
        // shown which axis is edited.
        EXPECT_EQ(
            pe_edit_block.plane3d_angle_x + pe_edit_block.plane3d_angle_y + pe_edit_block.plane3d_angle_z,
            c.edited ? 812 : 768);
    }
    // The rotate number itself: control 2 makes it edit z.
    s.plane3d_angle_z = 256;
    s.plane3d_angle_control = 2;
    auto* number = row_at<GuiGetIntDesc>(GUI_WIDGET_GET_INT, 33, 28);
    ASSERT_NE(number, nullptr);
    // The angle and control were just changed in the layer's set, so the block has to be loaded
    // again before the row's getter can see them.
    gui_edit_block_load();
    EXPECT_EQ(number->getter(), 256);
    number->setter(511);
    EXPECT_EQ(pe_edit_block.plane3d_angle_z, 511);
    EXPECT_EQ(pe_edit_block.plane3d_angle_x, 256);
}

// The level widgets have no fixed target: their value pointers move between the lens and the twirl
// strength with the selector. The test therefore refreshes after each change of the selector,
// before it checks the pointers or turns the wheel.
TEST_F(PeSet2, LensTwirlSelectorPointsTheLevelWidgetsAtTheChosenStrength) {
    build_window();
    auto* fader = row_at<GuiFaderDesc>(GUI_WIDGET_FADER, 1, 21);
    auto* number = row_at<GuiIntDesc>(GUI_WIDGET_INT, 1, 25);
    ASSERT_TRUE(fader && number);
    pe_edit_block.twirl = 0;
    gui_refresh_windows();
    EXPECT_EQ(fader->value, &pe_lens_level);
    // The selector's left arrow steps it to twirl: the section's widgets follow.
    pointer(5, 22, true);
    // The selector has two items, so the same left arrow leads from 0 to 1 here and wraps back to
    // 0 on the second click.
    EXPECT_EQ(pe_edit_block.twirl, 1);
    gui_refresh_windows();
    EXPECT_EQ(fader->value, &pe_twirl_level);
    EXPECT_EQ(number->value, &pe_twirl_level);
    pointer(1, 25, false, 1);
    // One wheel step raises the twirl from 20 to 21. The lens must keep its 10, which shows that
    // the number no longer edits the earlier target.
    EXPECT_EQ(pe_twirl_level, 21);
    EXPECT_EQ(pe_lens_level, 10);
    // And back to the lens.
    pointer(5, 22, true);
    gui_refresh_windows();
    EXPECT_EQ(pe_edit_block.twirl, 0);
    EXPECT_EQ(number->value, &pe_lens_level);
    pointer(1, 25, false, 1);
    EXPECT_EQ(pe_lens_level, 11);
    EXPECT_EQ(pe_twirl_level, 21);
}

TEST_F(PeSet2, SphereTypeAndPadCross) {
    pe_3dsphere_type_set(1);
    EXPECT_EQ(pe_edit_block.sphere3d_type, 1);
    EXPECT_EQ(pe_3dsphere_type_get(), 1);

    GuiXyPadDesc pad{};
    ASSERT_TRUE(pic_alloc8(pad.picture, 25, 25));
    // A uniform background of 64 lets the loop below prove both that the cross is drawn and that
    // the pixels around it are left as they were.
    std::memset(pad.picture.pixels, 64, 25 * 25);
    pe_pad_cross_small_draw(&pad);
    int32_t marked = 0;
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 25; ++x) {
            const uint8_t v = pad.picture.pixels[y * 25 + x];
            // Two bars of five pixels cross at the centre (12, 12) of the 25 by 25 picture. They
            // share that pixel, so 5 + 5 - 1 = 9 are marked.
            const bool on_cross = (y == 12 && x >= 10 && x <= 14) || (x == 12 && y >= 10 && y <= 14);
            EXPECT_EQ(v, on_cross ? 128 : 64) << x << ", " << y;
            marked += v == 128;
        }
    EXPECT_EQ(marked, 9);
    // The picture belongs to this test's local descriptor, which the fixture's TearDown does not
    // know about, so it is released here.
    pic_release(pad.picture);
}

TEST_F(PeSet2, FrameIsABlackBoxWithTheLayersLinesAndSeparators) {
    for (int32_t layer : {1, 3}) {
        SCOPED_TRACE(layer);
        const uint32_t colour = layer == 1 ? 0x008000u : 0xc0c0c0u;
        pe_gui_channel = layer;
        // White appears in neither the box nor the two layer colours, so a pixel that is still
        // white was not drawn on.
        std::fill(target.begin(), target.end(), 0xffffffu);
        pe_set2_frame_draw(0, 0, nullptr);
        // Rows are 640 pixels long, and the mask drops the top byte so that just the colour is
        // compared.
        auto at = [&](int32_t x, int32_t y) { return target[size_t(y) * 640 + size_t(x)] & 0xffffffu; };
        EXPECT_EQ(at(200, 200), 0u) << "inside the box";
        // The page is 47 cells of 8 pixels, or 376 pixels wide, so x = 380 lies just past its
        // right edge.
        EXPECT_EQ(at(380, 200), 0xffffffu) << "right of the box";
        EXPECT_EQ(at(340, 411), colour) << "the notch's line";
        // A separator above the generators: every second pixel in the layer's colour.
        int32_t lit = 0;
        // The scan covers 350 pixels along y = 371, three pixels into cell row 46. Every second
        // one lit gives about 175, and the limits of 170 and 180 leave room for where the line
        // starts and ends.
        for (int32_t x = 10; x < 360; ++x) lit += at(x, 8 * 46 + 3) == colour;
        EXPECT_GE(lit, 170);
        EXPECT_LE(lit, 180);
    }
}

}  // namespace
