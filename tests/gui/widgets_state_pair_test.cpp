// The switchable state-button pair: a click on the name switches choices without a setter,
// a click on the separator or mark steps the shown choice.
#include "tests/gui/graphic_widgets_fixture.h"

namespace {

// ---- state pair (two choices of type 4 in one place) ----

int32_t state_index = 0, state_sets = 0;
int32_t get_state() { return state_index; }
void set_state(int32_t i) {
    state_index = i;
    ++state_sets;
}

using Choice2 = GuiItems<GuiChoiceDesc, GuiTextItem, 2>;

TEST_F(GraphicWidgetsTest, StatePairNameSwitchesAndMarkSteps) {
    // "ms3" then the separator and the two-cell mark: six cells.
    Choice2 first{{2, -1, get_state, set_state}, {{"#03#ms3~166~#05#~160~~161~", nullptr}, {"#03#ms3~166~#01#~162~~163~", nullptr}}};
    Choice2 second{{2, -1, get_state, set_state}, {{"#03#ms4~166~#05#~160~~161~", nullptr}, {"#03#ms4~166~#01#~162~~163~", nullptr}}};
    GuiStatePairDesc pair{&first.head, &second.head, 0};
    first.head.shown = 1;
    struct Case {
        int32_t x, selector, sets;
    } cases[] = {
        {0, 1, 0}, {23, 1, 0},  // the name: switched, no setter
        {24, 0, 1}, {47, 0, 1},  // separator and mark: the setter steps the shown choice
        {48, 0, 0},
    };
    for (const Case& c : cases) {
        pair.selector = 0;
        first.head.shown = 1;
        state_sets = 0;
        state_index = 1;
        send(gui_state_pair_msg, &pair, {c.x, 3, 1, 1});
        EXPECT_EQ(pair.selector, c.selector) << "x " << c.x;
        EXPECT_EQ(state_sets, c.sets) << "x " << c.x;
        if (c.sets) { EXPECT_EQ(state_index, 0) << "(1 + 1) mod 2"; }
    }
    pair.selector = 0;
    first.head.shown = 5;  // outside the items: a click does nothing
    state_sets = 0;
    send(gui_state_pair_msg, &pair, {30, 3, 1, 1});
    send(gui_state_pair_msg, &pair, {3, 3, 1, 1});
    EXPECT_EQ(pair.selector, 0);
    EXPECT_EQ(state_sets, 0);
}

}  // namespace
