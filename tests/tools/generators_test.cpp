// The generators tool: the title names the edited set, and the page's widgets write the
// engine's generator values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/mixer_state.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "posteffects/module.h"
#include "tools/generators.h"

namespace {

class GeneratorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_windows_reset_for_test();
        gui_shared_reset_for_test();
        gen_master = 127;
    }
    void TearDown() override {
        for (GuiWindow& w : generators_pages) gui_window_free_for_test(&w);
        gui_windows_reset_for_test();
        gui_shared_reset_for_test();
        gen_master = 127;
    }
    // The widgets of a built page, in the order they were added.
    static std::vector<GuiWidget*> widgets(GuiWindow& w) {
        std::vector<GuiWidget*> list;
        for (GuiWidget* g = w.widgets; g; g = g->next) list.push_back(g);
        return list;
    }
};

TEST_F(GeneratorsTest, TitleNamesTheEditedSet) {
    const struct {
        int32_t set;
        const char* text;
    } cases[] = {{0, "POSTEFFECTS 1 generators"}, {2, "POSTEFFECTS 3 generators"}, {3, "POSTEFFECTS 4 generators"},
                 {7, "POSTEFFECTS 1 generators"}, {-1, "POSTEFFECTS 1 generators"}};
    for (const auto& c : cases) {
        pe_gui_channel = c.set;
        EXPECT_STREQ(generators_title(0, nullptr), c.text) << c.set;
    }
}

// Both pages: the fader is bound to the master level, the toggles to the invert and negate
// bytes of the mixer's five generators (columns CF1, CF2, CF3, GEN, MOUSE) and of the edit
// block's six, at the columns of their header names.
TEST_F(GeneratorsTest, PagesBindTheEngineValues) {
    ModuleCall call;
    generators_tool(MSG_GUI, &call);
    ASSERT_EQ(call.gui_page, &generators_pages[0]);
    ASSERT_EQ(call.gui_page2, &generators_pages[1]);
    EXPECT_EQ(call.state_size, 1);
    Generator* mixer_gens[5] = {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen,
                                &mixer_state.cross_fade3_gen, &mixer_state.mixer_gen, &mixer_state.mouse_gen};
    for (GuiWindow& page : generators_pages) {
        EXPECT_STREQ(page.title, "GENERATORS");
        int fader = 0;
        std::vector<std::pair<GuiWidget*, uint8_t*>> toggles;
        for (GuiWidget* g : widgets(page)) {
            if (g->type == GUI_WIDGET_FADER) {
                ++fader;
                auto* d = static_cast<GuiFaderDesc*>(g->descriptor);
                EXPECT_EQ(d->value, &gen_master);
                EXPECT_EQ(d->min, 0);
                EXPECT_EQ(d->max, 127);
                EXPECT_EQ(g->x, 38);
            }
            if (g->type == GUI_WIDGET_TOGGLE) toggles.push_back({g, static_cast<GuiToggleDesc*>(g->descriptor)->flag});
        }
        EXPECT_EQ(fader, 1);
        ASSERT_EQ(toggles.size(), 22u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(toggles[2 * k].second, &mixer_gens[k]->inv) << k;
            EXPECT_EQ(toggles[2 * k + 1].second, &mixer_gens[k]->neg) << k;
            EXPECT_EQ(toggles[2 * k].first->x, 1 + 7 * k);
            EXPECT_EQ(toggles[2 * k].first->y, 5);
            EXPECT_EQ(toggles[2 * k + 1].first->y, 7);
        }
        for (int k = 0; k < PE_GENERATORS; ++k) {
            EXPECT_EQ(toggles[10 + k].second, &pe_edit_block.gens[k].inv) << k;
            EXPECT_EQ(toggles[16 + k].second, &pe_edit_block.gens[k].neg) << k;
            EXPECT_EQ(toggles[10 + k].first->x, 1 + 7 * k);
            EXPECT_EQ(toggles[10 + k].first->y, 14);
            EXPECT_EQ(toggles[16 + k].first->y, 16);
        }
        EXPECT_STREQ(static_cast<GuiToggleDesc*>(toggles[0].first->descriptor)->off_text, "#03#inv~166~#05#~160~~161~");
        EXPECT_STREQ(static_cast<GuiToggleDesc*>(toggles[1].first->descriptor)->on_text, "#03#neg~166~#01#~162~~163~");
    }
}

// The level the fader writes scales every generator: 0 silences them, 127 leaves them whole.
TEST_F(GeneratorsTest, LevelScalesGeneratorOutput) {
    ModuleCall call;
    generators_tool(MSG_GUI, &call);
    int32_t* level = nullptr;
    for (GuiWidget* g : widgets(generators_pages[0]))
        if (g->type == GUI_WIDGET_FADER) level = static_cast<GuiFaderDesc*>(g->descriptor)->value;
    ASSERT_NE(level, nullptr);
    for (int32_t lvl : {0, 127}) {
        *level = lvl;
        Generator gen;
        gen_reset(gen);
        gen.wave = 2;  // square: the full amplitude in the first half
        gen.sin = 100;
        gen.base = 40;
        gen_step(gen, 1, 1);
        if (lvl == 0) {
            EXPECT_EQ(gen.output, 0);
            EXPECT_EQ(gen.output2, 0);
        } else {
            EXPECT_NE(gen.output, 0);
        }
    }
}

TEST_F(GeneratorsTest, OtherMessagesReturnTheBlockOnly) {
    for (int message : {MSG_LOAD, MSG_DEFAULTS, MSG_TICK, MSG_SAVE, MSG_PASTE}) {
        ModuleCall call;
        generators_tool(message, &call);
        EXPECT_NE(call.state_block, nullptr);
        EXPECT_EQ(call.state_size, 1);
        EXPECT_EQ(call.gui_page, nullptr);
    }
}

}  // namespace
