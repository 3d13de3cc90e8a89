// The SET 1 posteffects page: every row of its table binds the edited set within what the
// parameter lines accept, the shared generator block and footer land where the page puts
// them, and the callbacks that do more than store one field.
#include "gui/panels/pe_set1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/pe_page_common.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "posteffects/lines.h"
#include "posteffects/load.h"
#include "posteffects/module.h"
#include "tests/guikit/core/test_screen.h"

namespace {

// The edited set, the mouse state and the screen size are globals shared by the whole test
// program, so SetUp puts them in a known state and TearDown clears or restores them. What the
// fixture does not cover, such as pe_gui_channel, the font names and the thumbnail cache, a test
// that changes it has to put right itself.
class PeSet1 : public ::testing::Test {
protected:
    void SetUp() override {
        saved_w = screen_width;
        saved_h = screen_height;
        screen_width = 640;
        screen_height = 480;
        std::memset(&pe_edit_block, 0, sizeof pe_edit_block);
        pe_set1_reset_for_test();
        gui_redraw_count = 2;
        gui_mouse_x = gui_mouse_y = gui_mouse_left = gui_mouse_click = gui_mouse_wheel = 0;
    }
    void TearDown() override {
        pe_set1_reset_for_test();
        // This runs after every test, also those that allocated no thumbnail, so an ASSERT that
        // ends the offset map test early does not leak its pictures.
        for (int32_t k = 0; k < 2; ++k) pic_release(pe_offset_map_list[k].thumbnail);
        pe_offset_map_count = 0;
        pe_font_count = 0;
        std::memset(&pe_edit_block, 0, sizeof pe_edit_block);
        gui_mouse_x = gui_mouse_y = gui_mouse_left = gui_mouse_click = gui_mouse_wheel = 0;
        screen_width = saved_w;
        screen_height = saved_h;
    }
    // Copies the rows up to the terminator of type -1, which is left out, so the size counts real
    // widgets. The descriptor pointers still lead to the page's own descriptors: changing one
    // through a copied row changes the page.
    static std::vector<GuiRow> rows() {
        std::vector<GuiRow> out;
        for (const GuiRow* r = pe_set1_table(); r->type != -1; ++r) out.push_back(*r);
        return out;
    }
    // Finds a widget by kind and cell, first match, null when none stands there. The cast is
    // unchecked: D has to be the descriptor type the page uses for that widget, and for GuiItems
    // also the same item type and count. Moving a widget on the page means changing the
    // coordinates passed here.
    template <typename D>
    static D* at(int32_t type, int32_t x, int32_t y) {
        for (const GuiRow& r : rows())
            if (r.type == type && r.x == x && r.y == y) return static_cast<D*>(r.descriptor);
        return nullptr;
    }
    int32_t saved_w = 0, saved_h = 0;
};

// The whole field has to lie inside the set, not just its first byte: a 4-byte field starting 2
// bytes before the end is refused.
bool in_block(const void* p, size_t bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(&pe_edit_block);
    const auto* q = static_cast<const uint8_t*>(p);
    return q >= b && q + bytes <= b + sizeof(PosteffectParams);
}

// The parameter lines carry v in the field at `field` (an offset into the set): written into a
// set whose page switches are all on, saved, and read back into an empty set.
::testing::AssertionResult lines_carry(const int32_t* field, int32_t v,
                                       const std::vector<uint8_t*>& switches) {
    // The widgets point into pe_edit_block, while the round trip runs on two local sets. The byte
    // offset carries the field over to them, so the edited set gives addresses here and its
    // contents play no part.
    const size_t offset =
        reinterpret_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&pe_edit_block);
    PosteffectParams from{}, to{};
    for (uint8_t* s : switches)
        reinterpret_cast<uint8_t*>(&from)[s - reinterpret_cast<uint8_t*>(&pe_edit_block)] = 1;
    // Written after the switches, so the tested value wins should a switch byte belong to the same
    // field. memcpy is used because the field is known only by its offset.
    std::memcpy(reinterpret_cast<uint8_t*>(&from) + offset, &v, sizeof v);
    std::vector<std::string> lines;
    // A value whose line is not written or not accepted stays 0 in the empty set, and a clamped
    // one comes back changed. The failure text shows which: "read back 0 for 255" points to a lost
    // line, another number to a limit.
    pe_save_lines(from, [&](const std::string& line) { lines.push_back(line); });
    for (const std::string& line : lines) pe_parse_line(to, 0, line);
    int32_t back = 0;
    std::memcpy(&back, reinterpret_cast<uint8_t*>(&to) + offset, sizeof back);
    if (back == v) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "field at " << offset << " read back " << back << " for " << v;
}

// One integer of the edited set with the lowest and highest value its widget lets the user reach,
// both inclusive.
struct IntBinding {
    int32_t* value;
    int32_t min, max;
};

// Works in two passes. The first walks the rows, checks each descriptor and collects the integer
// ranges and the toggle flags. The second sends both ends of every range through the parameter
// lines. They cannot be merged, because a round trip needs the flags of all toggles, including
// those further down the table.
TEST_F(PeSet1, EveryRowBindsTheEditedSetWithinWhatItsLinesCarry) {
    const std::vector<GuiRow> table = rows();
    ASSERT_EQ(table.size(), size_t(PE_SET1_ROWS));
    std::vector<IntBinding> ints;
    std::vector<uint8_t*> switches;
    // An ASSERT inside a lambda returns from the lambda alone. A fader bound outside the set is
    // reported and not collected, and the walk goes on; the ASSERTs written directly in the switch
    // below end the whole test.
    auto fader = [&](GuiFaderDesc* d) {
        ASSERT_TRUE(in_block(d->value, 4));
        ints.push_back({d->value, d->min, d->max});
    };
    auto number = [&](GuiIntDesc* d) {
        ASSERT_TRUE(in_block(d->value, 4));
        ints.push_back({d->value, d->min, d->max});
    };
    for (const GuiRow& r : table) {
        SCOPED_TRACE("row at " + std::to_string(r.x) + "," + std::to_string(r.y) + " type " +
                     std::to_string(r.type));
        ASSERT_NE(r.descriptor, nullptr);
        // Checks the origin cell, not the widget's extent: the last one allowed is column 46, row
        // 52, which is also the row of the footer's last widget.
        EXPECT_TRUE(r.x >= 0 && r.x < 47 && r.y >= 0 && r.y < 53);
        switch (r.type) {
            case GUI_WIDGET_FADER: fader(static_cast<GuiFaderDesc*>(r.descriptor)); break;
            case GUI_WIDGET_INT: number(static_cast<GuiIntDesc*>(r.descriptor)); break;
            case GUI_WIDGET_FADER_PAIR: {
                auto* d = static_cast<GuiFaderPairDesc*>(r.descriptor);
                fader(d->first);
                fader(d->second);
                // The pair's selector is checked for its place in the set but not collected, so it
                // takes no part in the round trip.
                EXPECT_TRUE(in_block(d->selector, 4));
                break;
            }
            case GUI_WIDGET_INT_PAIR: {
                auto* d = static_cast<GuiIntPairDesc*>(r.descriptor);
                number(d->first);
                number(d->second);
                EXPECT_TRUE(in_block(d->selector, 4));
                break;
            }
            case GUI_WIDGET_FMT_INT: {
                auto* d = static_cast<GuiFmtIntDesc*>(r.descriptor);
                ASSERT_TRUE(in_block(d->value, 4));
                ints.push_back({d->value, d->min, d->max});
                break;
            }
            case GUI_WIDGET_KNOB: {
                auto* d = static_cast<GuiKnobDesc*>(r.descriptor);
                ASSERT_TRUE(in_block(d->value, 4));
                ints.push_back({d->value, d->min, d->max});
                break;
            }
            case GUI_WIDGET_XY_PAD: {
                auto* d = static_cast<GuiXyPadDesc*>(r.descriptor);
                ASSERT_TRUE(in_block(d->x_value, 4) && in_block(d->y_value, 4));
                ints.push_back({d->x_value, d->x_min, d->x_max});
                ints.push_back({d->y_value, d->y_min, d->y_max});
                break;
            }
            case GUI_WIDGET_COLOUR: {
                auto* d = static_cast<GuiColourDesc*>(r.descriptor);
                for (int32_t* c : {d->red, d->green, d->blue}) {
                    ASSERT_TRUE(in_block(c, 4));
                    // The range is set here and not read from the descriptor: every colour channel
                    // has to survive the lines at 0 and at 255.
                    ints.push_back({c, 0, 255});
                }
                break;
            }
            case GUI_WIDGET_TOGGLE: {
                auto* d = static_cast<GuiToggleDesc*>(r.descriptor);
                ASSERT_TRUE(in_block(d->flag, 1));
                // Equal texts would leave the user unable to tell on from off.
                EXPECT_TRUE(d->off_text && d->on_text && std::strcmp(d->off_text, d->on_text) != 0);
                switches.push_back(d->flag);
                break;
            }
            case GUI_WIDGET_SPINNER: {
                auto* d = static_cast<GuiSpinnerDesc*>(r.descriptor);
                EXPECT_TRUE(in_block(d->index, 1));
                EXPECT_GT(d->count, 1);
                break;
            }
            case GUI_WIDGET_GEN_SOURCE: {
                auto* d = static_cast<GuiGenSourceDesc*>(r.descriptor);
                EXPECT_TRUE(in_block(d->source, 1));
                EXPECT_NE(d->own_a, d->own_b);
                break;
            }
            case GUI_WIDGET_FN_CHOICE: {
                auto* d = static_cast<GuiFnChoiceDesc*>(r.descriptor);
                EXPECT_TRUE(in_block(d->index, 1));
                EXPECT_NE(d->text, nullptr);
                break;
            }
            case GUI_WIDGET_CHOICE: {
                // Every item the cycle can show reads back from its setter (the screenshot
                // switch shows the effect's hold, which a later frame sets).
                auto* d = static_cast<GuiChoiceDesc*>(r.descriptor);
                ASSERT_TRUE(d->getter && d->setter);
                if (d->getter == pe_screenshot_get) break;
                for (int32_t i = 0; i < d->count; ++i) {
                    // The setters write to the real edited set, so the getter reads back what the
                    // page would show after a click. An item that stores a value its getter does
                    // not map back fails here.
                    d->setter(i);
                    EXPECT_EQ(d->getter(), i);
                }
                d->setter(0);
                break;
            }
            case GUI_WIDGET_RADIO: {
                auto* d = static_cast<GuiRadioDesc*>(r.descriptor);
                ASSERT_TRUE(d->getter && d->callback);
                for (int32_t i = 0; i < d->count; ++i) {
                    d->callback(i);
                    EXPECT_EQ(d->getter(), i);
                }
                break;
            }
            case GUI_WIDGET_BUTTON:
                EXPECT_NE(static_cast<GuiButtonDesc*>(r.descriptor)->callback, nullptr);
                break;
            case GUI_WIDGET_BUTTON_ROW:
                EXPECT_NE(static_cast<GuiButtonRowDesc*>(r.descriptor)->callback, nullptr);
                break;
            case GUI_WIDGET_PICTURE: {
                auto* d = static_cast<GuiPictureDesc*>(r.descriptor);
                // The picture needs its pixels as soon as the table has been fetched, since
                // nothing in this test refreshes or draws it beforehand.
                EXPECT_TRUE(d->picture && d->picture->pixels && d->input && d->refresh);
                break;
            }
            case GUI_WIDGET_TEXT: EXPECT_NE(static_cast<GuiTextDesc*>(r.descriptor)->text, nullptr); break;
            case GUI_WIDGET_TEXT_FN:
                EXPECT_NE(static_cast<GuiTextFnDesc*>(r.descriptor)->text_fn, nullptr);
                break;
            case GUI_WIDGET_SCOPE: {
                auto* d = static_cast<GuiScopeDesc*>(r.descriptor);
                EXPECT_TRUE(in_block(d->traced, 4) && in_block(d->output, 4));
                break;
            }
            case GUI_WIDGET_CANVAS:
                EXPECT_NE(static_cast<GuiCanvasDesc*>(r.descriptor)->pixel_draw, nullptr);
                break;
            // A widget kind without a case fails the test, so a new kind on the page has to get
            // its own binding check here.
            default: ADD_FAILURE() << "unexpected widget type"; break;
        }
    }
    // Clears what the choice and radio callbacks stored. The collected bindings stay valid, as
    // they are addresses inside the block and the block does not move.
    std::memset(&pe_edit_block, 0, sizeof pe_edit_block);
    for (const IntBinding& b : ints) {
        EXPECT_LE(b.min, b.max);
        EXPECT_TRUE(lines_carry(b.value, b.min, switches));
        EXPECT_TRUE(lines_carry(b.value, b.max, switches));
    }
}

TEST_F(PeSet1, GeneratorBlocksAndFooterSitAtTheirOrigins) {
    std::vector<GuiRow> out;
    // The first argument counts generators from 1: block 2 binds gens[1] and shows a 2 in its
    // label. The next two are the origin cell, so out[7], at offset 12,2, lands at 33,49.
    pe_gen_block_rows(2, 21, 47, out);
    ASSERT_EQ(out.size(), size_t(PE_GEN_BLOCK_ROWS));
    const int32_t dx[PE_GEN_BLOCK_ROWS] = {0, 2, 4, 6, 8, 8, 8, 12, 8, 8, 16};
    const int32_t dy[PE_GEN_BLOCK_ROWS] = {0, 0, 0, 0, 0, 1, 2, 2, 3, 4, 0};
    for (int32_t i = 0; i < PE_GEN_BLOCK_ROWS; ++i) {
        EXPECT_EQ(out[i].x, 21 + dx[i]) << i;
        EXPECT_EQ(out[i].y, 47 + dy[i]) << i;
    }
    auto* sin = static_cast<GuiFaderDesc*>(out[1].descriptor);
    EXPECT_EQ(sin->value, &pe_edit_block.gens[1].sin);
    auto* freq_off = static_cast<GuiFaderPairDesc*>(out[2].descriptor);
    EXPECT_EQ(freq_off->first->max, 128);
    EXPECT_STREQ(static_cast<GuiTextDesc*>(out[4].descriptor)->text, "#0e#GN~2~~241~");

    // The wave name reads and steps the edited set's generator 2, a click only.
    auto* wave = static_cast<GuiTextFnDesc*>(out[7].descriptor);
    pe_edit_block.gens[1].wave = 2;
    EXPECT_STREQ(wave->text_fn(wave->user, nullptr), "#02#sqr");
    gui_mouse_click = 1;
    // The handler looks at gui_mouse_click itself. Two calls with the click set take wave 2 to 0
    // and leave generator 1 alone; the later call without a click changes nothing.
    wave->click(wave->user);
    wave->click(wave->user);
    EXPECT_EQ(pe_edit_block.gens[1].wave, 0);
    EXPECT_EQ(pe_edit_block.gens[0].wave, 0);
    gui_mouse_click = 0;
    wave->click(wave->user);
    EXPECT_EQ(pe_edit_block.gens[1].wave, 0);

    std::vector<GuiRow> footer;
    pe_footer_rows(0, footer);
    ASSERT_EQ(footer.size(), size_t(PE_FOOTER_ROWS));
    EXPECT_EQ(static_cast<GuiToggleDesc*>(footer[0].descriptor)->flag, &pe_edit_block.plusfx);
    EXPECT_EQ(static_cast<GuiToggleDesc*>(footer[2].descriptor)->flag, &pe_edit_block.allfx);
    EXPECT_EQ(static_cast<GuiChoiceDesc*>(footer[1].descriptor)->count, 4);
    const int32_t fy[PE_FOOTER_ROWS] = {47, 48, 50, 52};
    for (int32_t i = 0; i < PE_FOOTER_ROWS; ++i) EXPECT_EQ(footer[i].y, fy[i]);
    // Each page has its own footer descriptors.
    std::vector<GuiRow> other;
    pe_footer_rows(1, other);
    EXPECT_NE(other[0].descriptor, footer[0].descriptor);
}

TEST_F(PeSet1, ChoicesWriteTheFieldsTheirItemsStandFor) {
    auto* blur = at<GuiItems<GuiRadioDesc, GuiPlacedItem, 6>>(GUI_WIDGET_RADIO, 38, 13);
    ASSERT_NE(blur, nullptr);
    // The item is looked up by its text, so the test holds if the items are put in another order.
    int32_t item = -1;
    for (int32_t i = 0; i < 6; ++i)
        if (std::strcmp(blur->items[i].text, " 12") == 0) item = i;
    ASSERT_GE(item, 0);
    // A click on the item's second cell, through the choice list itself.
    gui_mouse_x = blur->items[item].x * 8 + 8 + 3;
    // Item positions are in cells of 8 pixels. An item at column c is pressed at pixel 8c + 11,
    // which lies in column c + 1, so the hit area has to cover more than the first character.
    gui_mouse_y = blur->items[item].y * 8 + 3;
    gui_mouse_click = 1;
    gui_radio_msg(GUI_MSG_INPUT, &blur->head);
    gui_mouse_click = 0;
    // The stored size is neither the text nor the item number: " 12" stores 4, and the getter has
    // to find the item again from that 4.
    EXPECT_EQ(pe_edit_block.blur_size, 4);
    EXPECT_EQ(blur->head.getter(), item);

    // Switching the strobe writes two fields. The fade direction goes to 1 and back to 0 along
    // with the switch.
    pe_strobo_set(1);
    EXPECT_EQ(pe_edit_block.strobo, 1);
    EXPECT_EQ(pe_edit_block.strobo_fade_dir, 1);
    pe_strobo_set(0);
    EXPECT_EQ(pe_edit_block.strobo_fade_dir, 0);
    pe_zoom2x_set(1);
    EXPECT_EQ(pe_edit_block.zoom2x_target, 1);
    EXPECT_EQ(pe_zoom2x_get(), 1);

    // 3 is a value no item stands for, so the getter answers -1, nothing chosen. The setter
    // ignores an item number outside the list and keeps the field as it was.
    pe_edit_block.emboss_type = 3;
    EXPECT_EQ(pe_emboss_type_get(), -1);
    pe_emboss_type_set(7);
    EXPECT_EQ(pe_edit_block.emboss_type, 3);

    // Switching on raises a request, while the getter reports the hold, a separate field. The test
    // sets the hold by hand in place of the effect, then checks that switching off drops it.
    pe_screenshot_set(1);
    EXPECT_EQ(pe_edit_block.screenshot_request, 1);
    EXPECT_EQ(pe_screenshot_get(), 0) << "held only once the effect has copied a frame";
    pe_edit_block.screenshot_held = 1;
    pe_screenshot_set(0);
    EXPECT_EQ(pe_edit_block.screenshot_held, 0);
}

TEST_F(PeSet1, TheSecondRLabelResetsOnlyPosY) {
    auto* labels = at<GuiItems<GuiButtonRowDesc, GuiPlacedItem, 5>>(GUI_WIDGET_BUTTON_ROW, 25, 17);
    ASSERT_NE(labels, nullptr);
    int32_t seen = 0, second = -1;
    for (int32_t i = 0; i < labels->head.count; ++i)
        if (std::strcmp(labels->items[i].text, "#09#~135~r~134~") == 0 && ++seen == 2) second = i;
    ASSERT_GE(second, 0);
    // Four different values other than 0 make a reset of the wrong field, or of one too many,
    // visible.
    pe_edit_block.pos_x = 10;
    pe_edit_block.pos_y = 20;
    pe_edit_block.shift_x = 30;
    pe_edit_block.shift_y = 40;
    labels->head.callback(second);
    EXPECT_EQ(pe_edit_block.pos_x, 10);
    EXPECT_EQ(pe_edit_block.pos_y, 0);
    EXPECT_EQ(pe_edit_block.shift_x, 30);
    EXPECT_EQ(pe_edit_block.shift_y, 40);
    // Label 0 clears the remaining three, whose sum was 10 + 30 + 40 = 80. pos_y is left out
    // because it is 0 already.
    labels->head.callback(0);
    EXPECT_EQ(pe_edit_block.pos_x + pe_edit_block.shift_x + pe_edit_block.shift_y, 0);
}

TEST_F(PeSet1, ZoomPreviewPressMovesTheCentreUnlessTheMouseDrivesIt) {
    pe_set1_table();
    // Set after the table is built, so the pad has to use the screen size at the time of the
    // press.
    screen_width = 1280;
    screen_height = 720;
    gui_mouse_x = 31;
    gui_mouse_y = 10;
    gui_mouse_left = 1;
    pe_edit_block.zoom2x_mouse = 1;
    pe_zoom2x_pad_input(nullptr);
    EXPECT_EQ(pe_edit_block.zoom2x_pos_x, 0);
    EXPECT_EQ(pe_edit_block.zoom2x_pos_y, 0);
    pe_edit_block.zoom2x_mouse = 0;
    pe_zoom2x_pad_input(nullptr);
    EXPECT_EQ(pe_edit_block.zoom2x_pos_x, 1279);
    // The preview is 32 by 24, so its last column and row, 31 and 23, stand for the last screen
    // pixel. Column 31 gives 1279; row 10 gives 7190 / 23, cut to 312.
    EXPECT_EQ(pe_edit_block.zoom2x_pos_y, 719 * 10 / 23);
    gui_mouse_x = 32;  // outside the preview
    pe_zoom2x_pad_input(nullptr);
    EXPECT_EQ(pe_edit_block.zoom2x_pos_x, 1279);
}

TEST_F(PeSet1, ZoomPreviewRedrawsWhenOnlyYMoves) {
    pe_set1_table();
    // The refresh is called directly, so the descriptor needs no callbacks. Its countdown starts
    // at 0, and a 2 afterwards shows that the refresh asked for a redraw.
    GuiPictureDesc desc{&pe_zoom_pic, nullptr, nullptr, nullptr, 0};
    pe_edit_block.zoom2x_pos_x = 0;
    pe_edit_block.zoom2x_pos_y = 0;
    pe_zoom2x_preview_refresh(&desc);
    EXPECT_EQ(desc.countdown, 2);
    const uint8_t* p = pe_zoom_pic.pixels;
    // The rectangle is half the preview each way, 16 by 12, and is kept inside it: with the centre
    // at 0,0 it covers columns 0 to 15 from the top. Mark 255, outline 128 and background 64 tell
    // the parts apart.
    EXPECT_EQ(p[0], 255);   // the mark at the centre
    EXPECT_EQ(p[15], 128);  // the rectangle's top right corner
    EXPECT_EQ(p[31 + 23 * 32], 64);
    desc.countdown = 0;
    pe_zoom2x_preview_refresh(&desc);
    EXPECT_EQ(desc.countdown, 0) << "nothing moved";
    // 479 is the last row of the 480-line screen and maps to preview row 23, so the rectangle is
    // held at rows 12 to 23. X stays 0, which catches a refresh that compares x alone. The old
    // mark at p[0] has to go back to background.
    pe_edit_block.zoom2x_pos_y = 479;
    pe_zoom2x_preview_refresh(&desc);
    EXPECT_EQ(desc.countdown, 2);
    EXPECT_EQ(p[0], 64);
    EXPECT_EQ(p[23 * 32], 255);  // mark at (0, 23)
    EXPECT_EQ(p[12 * 32], 128);  // rectangle from row 12
}

TEST_F(PeSet1, FontLabelCentresTheNameBetweenFillers) {
    pe_font_count = 2;
    std::strcpy(pe_fonts[0].name, "abc");
    std::strcpy(pe_fonts[1].name, "abcdefgh");
    const std::string three = pe_font_label(0);
    // Name and fillers make 8 characters together, each ~n~ being one. "abc" leaves 5: 2 on the
    // left and the odd one to the right, 3. "ab" gets 3 and 3, and an 8-letter name gets none.
    EXPECT_EQ(three, "#0a#~183~~182~#00#abc#0a#~182~~183~~182~");
    EXPECT_EQ(three.rfind("#0a#~183~", 0), 0u) << "the filler starts with ~183~";
    EXPECT_EQ(std::string(pe_font_label(1)), "#0a##00#abcdefgh#0a#");
    std::strcpy(pe_fonts[0].name, "ab");
    EXPECT_EQ(std::string(pe_font_label(0)), "#0a#~183~~182~~183~#00#ab#0a#~182~~183~~182~");
    // Asking again has to give the same text, so the label must be built afresh and not added to
    // the previous one.
    EXPECT_EQ(std::string(pe_font_label(0)), "#0a#~183~~182~~183~#00#ab#0a#~182~~183~~182~");
    // TearDown resets the font count but not the names.
    std::strcpy(pe_fonts[0].name, "");
    pe_font_count = 0;
}

TEST_F(PeSet1, OffsetThumbnailFollowsTheParsedIndexAndTheWheelWraps) {
    pe_set1_table();
    for (int32_t k = 0; k < 2; ++k) {
        ASSERT_EQ(pic_alloc8(pe_offset_map_list[k].thumbnail, 32, 24), 1) << "alloc";
        // Map 0 is filled with 10 and map 1 with 11, so one pixel of the preview tells which
        // thumbnail was copied.
        std::memset(pe_offset_map_list[k].thumbnail.pixels, 10 + k, 32 * 24);
    }
    pe_offset_map_count = 2;
    GuiPictureDesc desc{&pe_offset_pic, nullptr, nullptr, nullptr, 0};
    // The index changes through a parameter line and not through a widget, so the refresh has to
    // notice the new value by itself.
    pe_parse_line(pe_edit_block, 0, "offset_map,1");
    ASSERT_EQ(pe_edit_block.offset_map, 1);
    pe_offset_map_refresh(&desc);
    EXPECT_EQ(pe_offset_pic.pixels[100], 11);
    EXPECT_EQ(desc.countdown, 2);
    desc.countdown = 0;
    pe_offset_map_refresh(&desc);
    EXPECT_EQ(desc.countdown, 0);

    gui_mouse_x = 5;
    gui_mouse_y = 5;
    // With two maps the steps wrap both ways: 1 + 3 = 4 gives 0, and 0 - 1 gives 1.
    gui_mouse_wheel = 3;  // 1 + 3 wraps to 0
    pe_offset_map_wheel(nullptr);
    EXPECT_EQ(pe_edit_block.offset_map, 0);
    gui_mouse_wheel = -1;
    pe_offset_map_wheel(nullptr);
    EXPECT_EQ(pe_edit_block.offset_map, 1);
    // With no maps there is no count to wrap by, so the wheel has to leave the index alone.
    pe_offset_map_count = 0;
    pe_offset_map_wheel(nullptr);
    EXPECT_EQ(pe_edit_block.offset_map, 1) << "no map to step to";

    pe_offset_map_count = 2;
    // These limits depend on values known only at run time, so they are set again after the count
    // changes. Two maps allow index 1 at most, and a 640-pixel screen allows 639.
    pe_set1_set_ranges();
    EXPECT_EQ(at<GuiIntDesc>(GUI_WIDGET_INT, 10, 41)->max, 1);
    EXPECT_EQ(at<GuiFmtIntDesc>(GUI_WIDGET_FMT_INT, 22, 19)->max, 639);
}

TEST_F(PeSet1, SnapFmapOnlyRequestsTheSnap) {
    for (int32_t& c : mixer_map_thumb_cache) c = 5;
    pe_snap_fmap();
    EXPECT_EQ(pe_edit_block.fader_snap, 1);
    // The previews reload once the map is written, a frame later, not at the request.
    for (int32_t c : mixer_map_thumb_cache) EXPECT_EQ(c, 5);
    // The fixture leaves this cache alone, so the test clears away its own 5s.
    for (int32_t& c : mixer_map_thumb_cache) c = -1;
}

TEST_F(PeSet1, FrameIsBlackInsideTheLayersBandsWithDottedSeparators) {
    std::vector<uint32_t> target;
    gui_test_screen(640, 480, target);
    pe_gui_channel = 1;
    auto* frame = at<GuiCanvasDesc>(GUI_WIDGET_CANVAS, 0, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->cell_draw, nullptr);
    // An origin other than 0,0 shows that the frame is drawn relative to its window: every
    // position below adds 8 across and 16 down.
    frame->pixel_draw(8, 16, frame);
    auto px = [&](int32_t x, int32_t y) { return target[size_t(y) * 640 + x]; };
    const uint32_t green = 0x008000;
    // The separator of row 6 runs through the fourth pixel line of its cells: 16 + 48 + 3 = 67.
    const int32_t sep = 16 + 8 * 6 + 3;
    EXPECT_EQ(px(8 + 5, sep), green);
    EXPECT_EQ(px(8 + 6, sep), 0u) << "every second pixel";
    EXPECT_EQ(px(8 + 100, sep + 1), 0u);
    EXPECT_EQ(px(8 + 330, 16 + 411), green) << "the notch at the bottom right";
    EXPECT_EQ(px(8 + 400, sep), 0u) << "nothing right of the page";
    // Row 33's separators stop short of each column's edge: the gaps between them stay black.
    const int32_t inner = 16 + 8 * 33 + 3;
    EXPECT_EQ(px(8 + 5, inner), green);
    // The dots start anew in each column: the left one lights pixel 5, the middle one pixel 132.
    // Pixel 128 is on the middle column's even beat, so it would be lit if that separator reached
    // the edge of its column.
    EXPECT_EQ(px(8 + 8 * 15 + 8, inner), 0u) << "gap between the left and middle columns";
    EXPECT_EQ(px(8 + 8 * 16 + 4, inner), green);
    EXPECT_EQ(px(8 + 8 * 31 + 8, inner), 0u) << "gap between the middle and right columns";
    EXPECT_EQ(px(8 + 8 * 32 + 4, inner), green);
    // The fixture does not restore the edited layer.
    pe_gui_channel = 0;
}

TEST_F(PeSet1, PadBackgroundsDrawCircleAndCross) {
    GuiXyPadDesc pad{};
    ASSERT_EQ(pic_alloc8(pad.picture, 25, 25), 1);
    // The drawing adds to an existing background, so 64 has to survive wherever neither circle nor
    // cross passes.
    std::memset(pad.picture.pixels, 64, 25 * 25);
    pe_pad_circle_draw(&pad);
    auto px = [&](int32_t x, int32_t y) { return pad.picture.pixels[y * 25 + x]; };
    // The first four points are where a circle of radius 12 round 12,12 touches the picture's
    // edges. The others are ends of the cross, whose arms reach 2 pixels from the centre, which is
    // why 9,12 below stays background.
    for (auto [x, y] : {std::pair{12, 0}, {0, 12}, {24, 12}, {12, 24}, {10, 12}, {14, 12}, {12, 10}})
        EXPECT_EQ(px(x, y), 128) << x << "," << y;
    EXPECT_EQ(px(9, 12), 64);
    EXPECT_EQ(px(0, 0), 64);
    pic_release(pad.picture);
}

}  // namespace
