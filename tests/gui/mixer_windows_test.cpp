// The mixer panel: its tables bind engine values within their ranges, the transition and blur
// choices select and record what a replay repeats, the map wheel wraps, the wave names and
// switches read back what they write, and the master window's faders draw their colours.
#include "gui/panels/mixer_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "mixer/mixer.h"
#include "tests/control/commands_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {

// Adds a mixer reset and a test screen to the command fixture, which supplies the record events
// and the replay. The tests write mixer_state, the map count and the thumbnails directly, so all
// three are put back afterwards.
class MixerPanel : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        mixer_reset();
        saved_map_count = fader_map_count;
        gui_test_screen(W, H, target);
    }
    void TearDown() override {
        mixer_windows_reset_for_test();
        fader_map_count = saved_map_count;
        // Goes through every map place, not just the first fader_map_count, because the count has
        // been restored by now and says nothing about which thumbnails a test allocated.
        for (int32_t k = 0; k < FADER_MAPS_MAX; ++k) pic_release(fader_maps[k].thumbnail);
        mixer_reset();
        Commands::TearDown();
    }
    // Picks the events of one command word and keeps their order, so a test can compare the whole
    // list and notice a missing or doubled event.
    static std::vector<Ev> recorded(const char* word) {
        std::vector<Ev> out;
        for (const Ev& e : record_snapshot())
            if (e.command == word) out.push_back(e);
        return out;
    }
    static constexpr int32_t W = 1408, H = 768;
    std::vector<uint32_t> target;
    int32_t saved_map_count = 0;
};

// Finds the entry by the address of the field it controls, not by name. The table ends at the
// entry whose name is null.
const EngineValue* engine_value_at(const int32_t* field) {
    for (const EngineValue* v = engine_values; v->name; ++v)
        if (v->value == field) return v;
    return nullptr;
}

// Whether `field` is an engine value (or the generators' master level) whose range holds min..max.
::testing::AssertionResult binds(const int32_t* field, int32_t min, int32_t max) {
    // The generators' master level is accepted without a table lookup, against a fixed range of 0
    // to 127.
    if (field == &gen_master) {
        if (min >= 0 && max <= 127) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "gen_master bound " << min << ".." << max;
    }
    const EngineValue* v = engine_value_at(field);
    if (!v) return ::testing::AssertionFailure() << "not an engine value";
    // The widget's range may be narrower than the engine's but not wider, and it may not be
    // reversed. A fader of 0..127 on a value of 0..255 passes; 0..256 on the same value fails.
    if (min < v->min || max > v->max || min > max)
        return ::testing::AssertionFailure()
               << v->name << " " << min << ".." << max << " outside " << v->min << ".." << v->max;
    return ::testing::AssertionSuccess();
}

TEST_F(MixerPanel, EveryTableRowBindsAnEngineValueWithinItsRange) {
    // Set before the build, because the upper limit of the map numbers checked at the end follows
    // from it: 6 maps make 5 the last index.
    fader_map_count = 6;
    mixer_windows_build();
    for (int32_t window = MIXER_FADER1; window <= MIXER_MASTER; ++window) {
        int32_t bound = 0;
        // A layout table ends at a row of type -1, and every loop over a table here relies on that
        // row.
        for (const GuiRow* row = mixer_layout_table(window); row->type != -1; ++row) {
            SCOPED_TRACE(::testing::Message()
                         << "window " << window << " row (" << row->x << ", " << row->y << ")");
            // Stops the test here, since each case below casts the descriptor to the type that
            // belongs to the row and reads through it.
            ASSERT_NE(row->descriptor, nullptr);
            switch (row->type) {
                case GUI_WIDGET_FADER: {
                    auto* d = static_cast<GuiFaderDesc*>(row->descriptor);
                    EXPECT_TRUE(binds(d->value, d->min, d->max));
                    ++bound;
                    break;
                }
                case GUI_WIDGET_INT: {
                    auto* d = static_cast<GuiIntDesc*>(row->descriptor);
                    EXPECT_TRUE(binds(d->value, d->min, d->max));
                    ++bound;
                    break;
                }
                case GUI_WIDGET_FADER_PAIR: {
                    auto* d = static_cast<GuiFaderPairDesc*>(row->descriptor);
                    EXPECT_TRUE(binds(d->first->value, d->first->min, d->first->max));
                    EXPECT_TRUE(binds(d->second->value, d->second->min, d->second->max));
                    EXPECT_NE(d->selector, nullptr);
                    ++bound;
                    break;
                }
                case GUI_WIDGET_INT_PAIR: {
                    auto* d = static_cast<GuiIntPairDesc*>(row->descriptor);
                    EXPECT_TRUE(binds(d->first->value, d->first->min, d->first->max));
                    EXPECT_TRUE(binds(d->second->value, d->second->min, d->second->max));
                    ++bound;
                    break;
                }
                case GUI_WIDGET_COLOUR: {
                    auto* d = static_cast<GuiColourDesc*>(row->descriptor);
                    // Each channel is a separate engine value, and each one must accept the full 0
                    // to 255.
                    for (int32_t* c : {d->red, d->green, d->blue}) EXPECT_TRUE(binds(c, 0, 255));
                    ++bound;
                    break;
                }
                case GUI_WIDGET_CHOICE: {
                    // A switch reads back every state it writes.
                    auto* d = static_cast<GuiChoiceDesc*>(row->descriptor);
                    ASSERT_TRUE(d->getter && d->setter);
                    // Writing 1, 0, 1, 0 covers both directions whatever the switch held before,
                    // so a setter that only toggles or a getter that returns a constant is
                    // noticed. The switch is left at 0.
                    for (int32_t i : {1, 0, 1, 0}) {
                        d->setter(i);
                        EXPECT_EQ(d->getter(), i);
                    }
                    break;
                }
                default: break;
            }
        }
        // Keeps a nearly empty table from passing merely because it has no wrong rows.
        EXPECT_GT(bound, 10);
    }
    // The map numbers end at the last loaded map.
    for (int32_t window : {MIXER_FADER1, MIXER_MASTER}) {
        // Without this flag the loop would also pass if the table had no map number at all.
        bool found = false;
        for (const GuiRow* row = mixer_layout_table(window); row->type != -1; ++row) {
            if (row->type != GUI_WIDGET_INT) continue;
            auto* d = static_cast<GuiIntDesc*>(row->descriptor);
            if (d->value == &mixer_state.fader_map || d->value == &mixer_state.time_distort_map) {
                EXPECT_EQ(d->max, 5);
                found = true;
            }
        }
        EXPECT_TRUE(found) << window;
    }
}

TEST_F(MixerPanel, FaderWindowsBindTheirOwnFader) {
    struct Case {
        int32_t window;
        int32_t* value;
        Generator* gen;
    } cases[] = {
        {MIXER_FADER1, &mixer_state.cross_fade, &mixer_state.cross_fade_gen},
        {MIXER_FADER2, &mixer_state.cross_fade2, &mixer_state.cross_fade2_gen},
        {MIXER_FADER3, &mixer_state.cross_fade3, &mixer_state.cross_fade3_gen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const GuiRow* rows = mixer_layout_table(c.window);
        int32_t own = 0, foreign = 0;
        for (const GuiRow* row = rows; row->type != -1; ++row) {
            if (row->type != GUI_WIDGET_FADER && row->type != GUI_WIDGET_INT) continue;
            const int32_t* v = row->type == GUI_WIDGET_FADER
                                   ? static_cast<GuiFaderDesc*>(row->descriptor)->value
                                   : static_cast<GuiIntDesc*>(row->descriptor)->value;
            // A row belongs to this window if it edits the fader's own value or any field inside
            // its generator. The generator is tested as a byte range, so the fields need not be
            // named one by one.
            const auto* g = reinterpret_cast<const uint8_t*>(c.gen);
            const auto* p = reinterpret_cast<const uint8_t*>(v);
            if (v == c.value || (p >= g && p < g + sizeof(Generator))) ++own;
            // Only the other faders' values count as foreign; this catches a table copied from
            // another fader with its binding left unchanged.
            for (const Case& other : cases)
                if (&other != &c && v == other.value) ++foreign;
        }
        EXPECT_EQ(own, 6);  // fader and number; the generator's sin and hold faders and numbers
        EXPECT_EQ(foreign, 0);
    }
}

TEST_F(MixerPanel, TransitionButtonsSelectAndRecord) {
    struct Case {
        void (*set)(int32_t);
        int32_t (*get)();
        // Points into mixer_state itself, so reading it after the click gives the new name, not
        // the one from when the table was made.
        const char* fader;  // the fader's transition name in mixer_state
        int32_t button;
        const char* transition;  // null: nothing changes
        const char* word;
    };
    // Buttons run from 0 to 15, so the last two cases sit just outside either end and must leave
    // both the name and the record alone.
    const Case cases[] = {
        {fader1_transition_set, fader1_transition_get, mixer_state.fader, 15, "flash", "fader"},
        {fader2_transition_set, fader2_transition_get, mixer_state.fader2, 6, "dif", "fader2"},
        {fader3_transition_set, fader3_transition_get, mixer_state.fader3, 9, "mapalfa", "fader3"},
        {fader1_transition_set, fader1_transition_get, mixer_state.fader, 16, nullptr, "fader"},
        {fader3_transition_set, fader3_transition_get, mixer_state.fader3, -1, nullptr, "fader3"},
    };
    time_now = 4321;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Both resets run for each case, so the events found below come from this one button.
        records_reset_for_test();
        mixer_reset();
        // Copied into a string because the buffer behind c.fader may change during the call.
        const std::string before = c.fader;
        c.set(c.button);
        if (!c.transition) {
            EXPECT_EQ(std::string(c.fader), before);
            EXPECT_TRUE(record_snapshot().empty());
            continue;
        }
        EXPECT_EQ(std::string(c.fader), c.transition);
        EXPECT_EQ(c.get(), c.button);
        // The event carries the current time and the full transition name rather than the button
        // number, which is what the replay takes as its argument.
        EXPECT_EQ(recorded(c.word), (std::vector<Ev>{{4321, c.word, std::string(c.transition), 1}}));
    }
}

TEST_F(MixerPanel, ClicksOnThePanelChooseAndRecord) {
    mixer_windows_build();
    gui_refresh_windows();
    struct Case {
        // Cells are 8 pixels and count from the screen's corner, while the panel starts at cell
        // row 62. Row 76 is therefore the panel's row 14, and column 26 is column 6 of fader 2,
        // which starts at 20.
        int32_t cell_x, cell_y;  // absolute cells of the label clicked
        const char* word;        // the record event expected
        const char* args;
        const char* state;  // the field that must hold `args` afterwards
    } cases[] = {
        {16, 76, "fader", "flash", mixer_state.fader},          // fader 1's "fls"
        {26, 75, "fader2", "dif", mixer_state.fader2},          // fader 2's "dif"
        {55, 76, "blur", "gausian", mixer_state.blur_name},     // the master's "gs"
        {47, 76, "blur", "horizontal", mixer_state.blur_name},  // the master's "hr"
    };
    time_now = 2500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        records_reset_for_test();
        gui_event_kind = GUI_EVENT_POINTER;
        // Aims three pixels inside the cell, clear of its edges: cell (16, 76) becomes pixel (131,
        // 611).
        gui_mouse_x = 8 * c.cell_x + 3, gui_mouse_y = 8 * c.cell_y + 3;
        gui_mouse_left = gui_mouse_click = 1;
        gui_input();
        // A second input pass with the button up ends the click, so the next case starts with a
        // fresh press.
        gui_mouse_left = gui_mouse_click = 0;
        gui_input();
        EXPECT_STREQ(c.state, c.args);
        EXPECT_EQ(recorded(c.word), (std::vector<Ev>{{2500, c.word, std::string(c.args), 1}}));
    }
}

TEST_F(MixerPanel, RecordedFader3ChoiceReplaysTheSameTransition) {
    time_now = 100;
    fader3_transition_set(13);  // "lci"
    ASSERT_STREQ(mixer_state.fader3, "lumacutinv");
    const std::vector<Ev> events = recorded("fader3");
    // Must stop the test on failure, because events[0] is read below.
    ASSERT_EQ(events.size(), 1u);
    // Moves the fader away from the recorded choice; otherwise a replay that did nothing would
    // still pass.
    fader3_select("cross");
    ASSERT_STREQ(mixer_state.fader3, "cross");
    // Feeds the event back as recorded, its time, word and argument unchanged.
    run(events[0].time, events[0].command.c_str(), events[0].args->c_str());
    EXPECT_STREQ(mixer_state.fader3, "lumacutinv");
    EXPECT_STREQ(mixer_state.fader, "cross");  // the other faders stay
}

TEST_F(MixerPanel, TransitionLabelsAndMarks) {
    struct Case {
        const char* name;
        const char* label1;  // fader 1's label
        const char* label2;  // fader 2's label
        // -1 means that no button is marked. "stripe" is a known transition with a label but
        // without a button, so the two results are checked apart.
        int32_t button;
    } cases[] = {
        {"stripe", "~154~#01#STRIPE    ", "~154~#01#STRIPE    ", -1},
        {"flash", "~154~#01#FLASH     ", "~154~#01#FLASH     ", 15},
        {"mapalfarot", "~154~#01#MAPALFAROT", "~154~#01#MAPALFAROT", 10},
        {"nosuch", "~154~#01#???", "???", -1},
        {"", "~154~#01#???", "???", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the buffers, since a name without a button cannot be set through
        // the buttons.
        std::snprintf(mixer_state.fader, sizeof mixer_state.fader, "%s", c.name);
        std::snprintf(mixer_state.fader2, sizeof mixer_state.fader2, "%s", c.name);
        uint8_t force = 0;
        EXPECT_STREQ(fader1_transition_label(0, &force), c.label1);
        EXPECT_STREQ(fader2_transition_label(0, &force), c.label2);
        EXPECT_EQ(fader1_transition_get(), c.button);
        EXPECT_EQ(fader2_transition_get(), c.button);
    }
    // Every button names a transition the mixer knows, each button once.
    int32_t seen[16] = {};
    for (const GuiTransitionName* r = gui_transition_names; r->name; ++r) {
        EXPECT_GE(fader_find(r->name), 0) << r->name;
        // Transitions without a button hold -1, which must not be used as an index.
        if (r->button >= 0) ++seen[r->button];
    }
    // Exactly one, so a button that is missing and a button claimed by two transitions both fail.
    for (int32_t b = 0; b < 16; ++b) EXPECT_EQ(seen[b], 1) << b;
}

TEST_F(MixerPanel, MapWheelStepsAndWraps) {
    struct Case {
        void (*wheel)(GuiPictureDesc*);
        int32_t* map;
        // Steps are added and wrapped at the map count, in both directions: 1 + 12 = 13 gives 3
        // with five maps, and 1 - 12 = -11 gives 4. The preview covers x 0 to 31 and y 0 to 23, so
        // (31, 23) still counts. With no maps the index stays 0.
        int32_t count, start, x, y, steps;
        // With the third map in use, fader 1's wheel does nothing at cross_fade 100 but works at
        // 255. Fader 2 steps in the same situation.
        int32_t map_3rd, cross_fade;
        int32_t expected;
    } cases[] = {
        {fader2_map_wheel, &mixer_state.fader2_map, 5, 0, 10, 10, -1, 0, 0, 4},  // down from 0: the last map
        {fader1_map_wheel, &mixer_state.fader_map, 5, 4, 31, 23, 1, 0, 0, 0},  // up from the last: the first
        {fader3_map_wheel, &mixer_state.fader3_map, 5, 1, 0, 0, 12, 0, 0, 3},
        {fader3_map_wheel, &mixer_state.fader3_map, 5, 1, 0, 0, -12, 0, 0, 4},
        {fader2_map_wheel, &mixer_state.fader2_map, 5, 2, 32, 10, 1, 0, 0, 2},    // right of the preview
        {fader2_map_wheel, &mixer_state.fader2_map, 5, 2, 10, 24, 1, 0, 0, 2},    // below it
        {fader2_map_wheel, &mixer_state.fader2_map, 5, 2, 10, 10, 0, 0, 0, 2},    // no wheel
        {fader1_map_wheel, &mixer_state.fader_map, 5, 2, 10, 10, 1, 1, 100, 2},   // third map mid-fade
        {fader1_map_wheel, &mixer_state.fader_map, 5, 2, 10, 10, 1, 1, 255, 3},   // third map at the end
        {fader2_map_wheel, &mixer_state.fader2_map, 5, 2, 10, 10, 1, 1, 100, 3},  // fader 2 ignores it
        {fader2_map_wheel, &mixer_state.fader2_map, 0, 0, 10, 10, -1, 0, 0, 0},   // no map loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.steps << " at " << c.x << "," << c.y);
        fader_map_count = c.count;
        *c.map = c.start;
        mixer_state.fader_map_3rd = c.map_3rd;
        mixer_state.cross_fade = c.cross_fade;
        gui_mouse_x = c.x, gui_mouse_y = c.y, gui_mouse_wheel = c.steps;
        // A zeroed descriptor is enough here; the mouse position in each case is measured from the
        // preview's top left corner.
        GuiPictureDesc desc{};
        c.wheel(&desc);
        EXPECT_EQ(*c.map, c.expected);
    }
    // Global input state, cleared so that a later test does not start with a wheel step pending.
    gui_mouse_wheel = 0;
}

TEST_F(MixerPanel, MapPreviewCopiesTheThumbnailOnceAndInvertReloadsAll) {
    fader_map_count = 3;
    for (int32_t k = 0; k < 3; ++k) {
        pic_alloc8(fader_maps[k].thumbnail, 32, 24);
        // Each map gets its own byte, 10 to 12, over 32 * 24 = 768 pixels, so a copied pixel tells
        // which map it came from.
        std::memset(fader_maps[k].thumbnail.pixels, 10 + k, 768);
    }
    mixer_windows_build();
    mixer_state.fader2_map = 2;
    GuiPictureDesc desc{};
    // Each fader has its own entry in the cache, and fader 2's is index 1. The refresh compares
    // the chosen map with that entry, copies the thumbnail if they differ and then asks for a
    // redraw through the countdown.
    fader2_map_thumb_refresh(&desc);
    EXPECT_EQ(mixer_map_thumb_cache[1], 2);
    EXPECT_EQ(mixer_map_thumbs[1].pixels[0], 12);
    EXPECT_EQ(mixer_map_thumbs[1].pixels[767], 12);
    EXPECT_EQ(desc.countdown, gui_redraw_count);
    // Set to 0 so that an unneeded redraw request by the next refresh would show.
    desc.countdown = 0;
    std::memset(fader_maps[2].thumbnail.pixels, 99, 768);  // a tool repaints the map ...
    fader2_map_thumb_refresh(&desc);
    EXPECT_EQ(desc.countdown, 0);  // ... unseen until the cache is cleared
    EXPECT_EQ(mixer_map_thumbs[1].pixels[0], 12);
    // Inverting fader 1's map clears the cache entries of all faders, not only its own. That is
    // why fader 2's next refresh copies again and finds the repainted 99.
    fader1_invert_map();
    fader1_invert_map();
    EXPECT_EQ(mixer_state.fader_invert, 1);
    for (int32_t c : mixer_map_thumb_cache) EXPECT_EQ(c, -1);
    fader2_map_thumb_refresh(&desc);
    EXPECT_EQ(mixer_map_thumbs[1].pixels[0], 99);
    EXPECT_EQ(desc.countdown, gui_redraw_count);
}

TEST_F(MixerPanel, WaveNamesAndClicks) {
    struct Case {
        // The number a label or click passes to choose its generator: 0 to 2 for the three faders,
        // 3 for the mouse and 4 for the mixer.
        int32_t user;
        Generator* gen;
        // Waves above 3 still read "trg", and a click steps and wraps at four: 3 goes to 0, and 5
        // goes to 6, which becomes 2.
        int32_t wave;
        const char* label;
        uint8_t click;
        int32_t after;
    } cases[] = {
        {0, &mixer_state.cross_fade_gen, 0, "#02#sin", 1, 1},
        {1, &mixer_state.cross_fade2_gen, 1, "#02#saw", 1, 2},
        {2, &mixer_state.cross_fade3_gen, 2, "#02#sqr", 1, 3},
        {3, &mixer_state.mouse_gen, 3, "#02#trg", 1, 0},
        {4, &mixer_state.mixer_gen, 5, "#02#trg", 1, 2},
        {4, &mixer_state.mixer_gen, 7, "#02#trg", 0, 7},  // the wheel over it: no step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.user << " wave " << c.wave);
        // With all the others at 0, a label read from the wrong generator would say "sin" in every
        // case but the first.
        for (Generator* g : {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen,
                             &mixer_state.cross_fade3_gen, &mixer_state.mouse_gen, &mixer_state.mixer_gen})
            g->wave = 0;
        c.gen->wave = c.wave;
        uint8_t force = 0;
        EXPECT_STREQ(gen_wave_label(c.user, &force), c.label);
        gui_mouse_click = c.click;
        // When there is no click the wheel moves instead, to show that the wave steps on clicks
        // only.
        gui_mouse_wheel = c.click ? 0 : 1;
        gen_wave_next(c.user);
        EXPECT_EQ(c.gen->wave, c.after);
    }
    gui_mouse_click = gui_mouse_wheel = 0;
}

TEST_F(MixerPanel, BlurChoiceWritesTheSequenceAndRecords) {
    struct Case {
        int32_t pos;
        int32_t item;
        const char* name;
        // The sequence has eight places. The choice goes into the current place and the index then
        // moves on, so a choice at 7 leaves the index at 0.
        int32_t next_pos;
    } cases[] = {
        {7, 5, "gausian", 0},  // "gs"; the sequence wraps
        {0, 0, "motion", 1},   // "mt"
        {3, 3, "horizontal", 4},
    };
    time_now = 777;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records_reset_for_test();
        mixer_state.blur_seq_index = c.pos;
        blur_type_set(c.item);
        EXPECT_STREQ(mixer_state.blur_name, c.name);
        // Read at the old position, since blur_type_set has already advanced the index.
        EXPECT_STREQ(mixer_state.blur_seq[c.pos], c.name);
        EXPECT_EQ(mixer_state.blur_seq_index, c.next_pos);
        EXPECT_EQ(blur_type_get(), c.item);
        EXPECT_EQ(recorded("blur"), (std::vector<Ev>{{777, "blur", std::string(c.name), 1}}));
    }
    records_reset_for_test();
    // A blur name that no button stands for: nothing is marked. Item 6, one past the last button,
    // must then change neither the name nor the record.
    std::snprintf(mixer_state.blur_name, sizeof mixer_state.blur_name, "%s", "smear");
    EXPECT_EQ(blur_type_get(), -1);
    blur_type_set(6);
    EXPECT_STREQ(mixer_state.blur_name, "smear");
    EXPECT_TRUE(record_snapshot().empty());
}

TEST_F(MixerPanel, TimeDistortTypesAndSwitch) {
    struct Case {
        int32_t type;
        int32_t marked;
    } reads[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, -1}, {-1, -1}};
    for (const Case& c : reads) {
        mixer_state.time_distort_type = c.type;
        EXPECT_EQ(td_type_get(), c.marked) << c.type;
    }
    struct Write {
        int32_t item;
        int32_t type;
    } writes[] = {{0, 1}, {2, 3}, {1, 2}, {3, 2}, {-1, 2}};
    for (const Write& w : writes) {
        td_type_set(w.item);
        EXPECT_EQ(mixer_state.time_distort_type, w.type) << w.item;
    }
    // The TD switch: off writes 0 (nothing marked), on writes the "aa" type.
    const GuiRow* rows = mixer_layout_table(MIXER_MASTER);
    // The switch is found by its place in the table, column 27 and row 15, so moving that row
    // means changing this search too.
    GuiChoiceDesc* td_switch = nullptr;
    for (const GuiRow* r = rows; r->type != -1; ++r)
        if (r->type == GUI_WIDGET_CHOICE && r->x == 27 && r->y == 15)
            td_switch = static_cast<GuiChoiceDesc*>(r->descriptor);
    ASSERT_NE(td_switch, nullptr);
    td_switch->setter(0);
    EXPECT_EQ(td_type_get(), -1);
    td_switch->setter(1);
    EXPECT_EQ(mixer_state.time_distort_type, 1);
    EXPECT_EQ(td_type_get(), 0);
}

// A fader picture of w x h pixels, 32-bit, the descriptor over `value`.
GuiFaderDesc colour_fader(int32_t cells_w, int32_t min, int32_t max, int32_t* value) {
    GuiFaderDesc d{};
    d.layout = 2;
    d.width = uint8_t(cells_w);
    d.height = 4;
    d.min = min;
    d.max = max;
    d.value = value;
    pic_alloc32(d.picture, 8 * cells_w, 32);
    return d;
}

uint32_t pixel(const Picture& p, int32_t x, int32_t y) {
    uint32_t v;
    // Copies the four bytes instead of casting the pointer, which avoids alignment trouble. They
    // lie as blue, green, red and an unused byte, so on a little-endian machine the masked number
    // reads 0x00RRGGBB.
    std::memcpy(&v, p.pixels + (size_t(y) * size_t(p.width) + size_t(x)) * 4, 4);
    return v & 0xffffff;
}

TEST_F(MixerPanel, ColorizeFaderLightsWhiteToPureHue) {
    GuiFaderDesc d = colour_fader(5, 0, 127, &mixer_state.colorize);
    struct Case {
        int32_t colorize, colour;
        // The lit height is the value's share of 32 rows, rounded down: 64 * 32 / 127 gives 16.
        int32_t lit_rows;
        uint32_t lit;  // 0x00RRGGBB
    } cases[] = {
        {0, 0, 0, 0},
        {127, 0, 32, 0xff0000},
        {127, 85, 32, uint32_t(hue_ramp[85][0]) << 16 | uint32_t(hue_ramp[85][1]) << 8 | hue_ramp[85][2]},
        {64, 171, 16, 0},  // half lit, colour checked below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colorize << " colour " << c.colour);
        mixer_state.colorize = c.colorize;
        mixer_state.colorize_color = c.colour;
        mixer_colorize_draw(&d);
        for (int32_t y = 0; y < 32; ++y) {
            // The bar grows from the bottom, so 16 lit rows are rows 16 to 31.
            const bool lit = y >= 32 - c.lit_rows;
            // The first and last columns, to see that the bar spans the full width of 40 pixels.
            for (int32_t x : {0, 39}) {
                const uint32_t v = pixel(d.picture, x, y);
                if (!lit) {
                    EXPECT_EQ(v, 0x303030u) << y;
                } else if (c.colorize == 127) {
                    EXPECT_EQ(v, c.lit) << y;
                }
            }
        }
    }
    // Half way: every channel moves half way from white to the hue.
    const uint8_t* h = hue_ramp[171];
    // Reads the bottom row left by the last case above, drawn with colorize 64 and colour 171.
    const uint32_t v = pixel(d.picture, 3, 31);
    for (int32_t ch = 0; ch < 3; ++ch) {
        const uint32_t got = (v >> (16 - 8 * ch)) & 255;
        // Follows the drawing's whole-number rounding. A channel that is 0 in the hue gives 255 *
        // 64 / 127 = 128, so 255 - 128 = 127.
        EXPECT_EQ(got, uint32_t(255 - (255 - h[ch]) * 64 / 127)) << ch;
    }
    // At colorize 0 the lit part is white whatever the colour.
    mixer_state.colorize = 0;
    mixer_state.colorize_color = 200;
    // The descriptor now points at a local 127, which lights all the rows while
    // mixer_state.colorize stays 0. The height thus comes from the descriptor's value and the tint
    // from the mixer state.
    int32_t full = 127;
    d.value = &full;
    mixer_colorize_draw(&d);
    EXPECT_EQ(pixel(d.picture, 20, 0), 0xffffffu);
    EXPECT_EQ(pixel(d.picture, 20, 31), 0xffffffu);
    pic_release(d.picture);
}

// A strip whose every row has its own colour: row r is r + 1 in red, 200 in green, 4 r in blue.
void strip_fill(Picture& strip, int32_t w) {
    pic_alloc32(strip, w, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = strip.pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Blue is 4 * y so that a dimmed row, which keeps a quarter of it, still holds y and
            // can be told from its neighbours. The largest value, 4 * 31 = 124, fits the byte.
            p[0] = uint8_t(4 * y), p[1] = 200, p[2] = uint8_t(y + 1), p[3] = 0;
        }
}

TEST_F(MixerPanel, StripFadersDimTheStripAndLightTheValueRow) {
    strip_fill(mixer_strip_pictures[0], 40);
    strip_fill(mixer_strip_pictures[1], 16);
    struct Case {
        void (*draw)(GuiFaderDesc*);
        int32_t cells_w;
        int32_t value;
        // One row stands for eight values, counted from the bottom: 100 / 8 = 12 gives row 31 - 12
        // = 19, and 255 / 8 = 31 gives row 0.
        int32_t lit_row;
    } cases[] = {
        {mixer_colorize_colour_draw, 5, 0, 31},   {mixer_colorize_colour_draw, 5, 255, 0},
        {mixer_colorize_colour_draw, 5, 128, 15}, {mixer_key_colour_draw, 2, 0, 31},
        {mixer_key_colour_draw, 2, 100, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cells_w << " value " << c.value);
        int32_t value = c.value;
        GuiFaderDesc d = colour_fader(c.cells_w, 0, 255, &value);
        c.draw(&d);
        // The colorize strip is five cells wide and the key strip two, so the width tells which
        // strip the drawing copies from.
        const Picture& strip = mixer_strip_pictures[c.cells_w == 5 ? 0 : 1];
        for (int32_t y = 0; y < 32; ++y) {
            const uint32_t s = pixel(strip, 1, y);
            // Every row but the lit one is dimmed to a quarter. The mask drops the bits that the
            // shift moves from one channel into the next: green 200 becomes 50 and gets nothing
            // from red.
            const uint32_t want = y == c.lit_row ? s : (s >> 2) & 0x3f3f3f;
            EXPECT_EQ(pixel(d.picture, 1, y), want) << y;
            EXPECT_EQ(pixel(d.picture, 8 * c.cells_w - 1, y), want) << y;
        }
        pic_release(d.picture);
    }
}

TEST_F(MixerPanel, ColourChoiceRedrawsTheColorizeFader) {
    strip_fill(mixer_strip_pictures[0], 40);
    const GuiRow* rows = mixer_layout_table(MIXER_MASTER);
    GuiFaderDesc* colorize = nullptr;
    GuiFaderDesc* colour = nullptr;
    for (const GuiRow* r = rows; r->type != -1; ++r) {
        if (r->type != GUI_WIDGET_FADER) continue;
        auto* d = static_cast<GuiFaderDesc*>(r->descriptor);
        // Looks the two faders up by the field they edit, so their place in the table may change
        // without breaking the test.
        if (d->value == &mixer_state.colorize) colorize = d;
        if (d->value == &mixer_state.colorize_color) colour = d;
    }
    ASSERT_TRUE(colorize && colour);
    EXPECT_EQ(colorize->draw, mixer_colorize_draw);
    // The windows are not built in this test, so the table's fader gets a picture here. The
    // descriptor belongs to the layout table and outlives the test, which is why the picture is
    // released at the end.
    pic_alloc32(colour->picture, 40, 32);
    // The colorize fader is tinted with the chosen colour, so drawing the colour fader has to
    // request its redraw as well. Starting from 0 makes that request visible.
    colorize->countdown = 0;
    mixer_colorize_colour_draw(colour);
    EXPECT_EQ(colorize->countdown, gui_redraw_count);
    pic_release(colour->picture);
}

TEST_F(MixerPanel, StripOfAnotherSizeIsNotDrawnAndSaidOnce) {
    strip_fill(mixer_strip_pictures[0], 32);  // 32 x 32: not the colorize strip's size
    int32_t value = 10;
    GuiFaderDesc d = colour_fader(5, 0, 255, &value);
    // A known byte everywhere, so even a single pixel written by the refused drawing would be
    // found.
    std::memset(d.picture.pixels, 7, 40 * 32 * 4);
    // The message may appear once for the two draws below; a drawing that complained on every pass
    // would fill the log.
    const size_t lines = log_count();
    mixer_colorize_colour_draw(&d);
    mixer_colorize_colour_draw(&d);
    EXPECT_EQ(log_count(), lines + 1);
    for (int32_t i = 0; i < 40 * 32 * 4; ++i) ASSERT_EQ(d.picture.pixels[i], 7) << i;
    // The key strip missing altogether: nothing drawn either.
    GuiFaderDesc k = colour_fader(2, 0, 255, &value);
    // The pixel check counts on the new picture starting at 0, so an undrawn picture reads as
    // black.
    mixer_key_colour_draw(&k);
    EXPECT_EQ(pixel(k.picture, 0, 31), 0u);
    pic_release(d.picture);
    pic_release(k.picture);
}

TEST_F(MixerPanel, BuildPlacesTheWindowsOnceAndDrawsTheBackdrop) {
    fader_map_count = 2;
    mixer_windows_build();
    mixer_windows_build();  // built once: no second set of widgets
    const GuiWindow& all = mixer_windows[MIXER_ALL];
    EXPECT_STREQ(all.title, "MIXER ALL");
    EXPECT_EQ(all.x, 0);
    EXPECT_EQ(all.y, 62);
    EXPECT_EQ(all.w, 80);
    EXPECT_EQ(all.h, 34);
    EXPECT_TRUE(all.visible);
    // Fader 1 at 0, fader 2 at 20, the third fader's place empty and the master at 40.
    struct Place {
        int32_t x;
        const GuiWindow* window;
    } places[] = {{0, &mixer_windows[MIXER_FADER1]},
                  {20, &mixer_windows[MIXER_FADER2]},
                  {40, nullptr},
                  {40, &mixer_windows[MIXER_MASTER]}};
    int32_t i = 0;
    for (const GuiWidget* w = all.widgets; w; w = w->next, ++i) {
        // Must stop the loop, since a fifth widget would be looked up past the end of the list
        // above.
        ASSERT_LT(i, 4);
        EXPECT_EQ(w->type, GUI_WIDGET_SUBWINDOW);
        EXPECT_EQ(w->x, places[i].x) << i;
        EXPECT_EQ(static_cast<GuiSubwindowDesc*>(w->descriptor)->window, places[i].window) << i;
    }
    // The loop alone would also pass with too few widgets.
    EXPECT_EQ(i, 4);
    int32_t rows = 0;
    for (const GuiRow* r = mixer_layout_table(MIXER_FADER1); r->type != -1; ++r) ++rows;
    int32_t widgets = 0;
    for (const GuiWidget* w = mixer_windows[MIXER_FADER1].widgets; w; w = w->next) ++widgets;
    // One widget for each table row; if the second build had added its widgets again, the count
    // would be twice the rows.
    EXPECT_EQ(widgets, rows);
    // The backdrop: black inside, white outlines, dotted section lines.
    for (int32_t k = 0; k < 3; ++k) gui_refresh_windows();
    const int32_t oy = 62 * 8;
    // Takes coordinates inside the panel. Only y needs an offset, 62 * 8 = 496 pixels, since the
    // panel starts at column 0 of the screen.
    auto at = [&](int32_t x, int32_t y) { return target[size_t(oy + y) * W + size_t(x)] & 0xffffff; };
    EXPECT_EQ(at(0, 0), 0xffffffu);
    // The panel is 80 cells wide, so 639 is its last column.
    EXPECT_EQ(at(639, 100), 0xffffffu);
    // Two neighbouring pixels on a section line, one lit and one not, which tells a dotted line
    // from a solid one.
    EXPECT_EQ(at(5, 83), 0xffffffu);
    EXPECT_NE(at(6, 83), 0xffffffu);
    EXPECT_EQ(at(325, 51), 0xffffffu);
    EXPECT_EQ(at(639, 240), 0u);  // below the master area: left black
}

// Needs no fixture: it checks the two strip pictures that the build generates, not any mixer
// state. A strip of the wrong size would leave its fader undrawn.
TEST(MixerPanelContent, StripsHaveTheSizesTheDrawingsCopyAndARowPerStep) {
    struct Case {
        const char* name;
        int32_t width;
    } cases[] = {{"velmora/gui/wmix_ccol.tga", 40}, {"velmora/gui/wmix_keycl.tga", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/" + c.name, std::ios::binary);
        const std::vector<uint8_t> tga{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Picture p;
        // Stops here on a decoding error, because the checks below read the decoded picture.
        ASSERT_EQ(tga_decode(tga.data(), tga.size(), p, TGA_FROM_PACK, c.name), 0);
        EXPECT_EQ(p.kind, PICTURE_COLOR);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, 32);
        // The lit row shows which step is chosen: no two neighbouring rows look alike.
        for (int32_t y = 1; y < p.height && p.kind == PICTURE_COLOR; ++y)
            EXPECT_NE(pixel(p, c.width / 2, y), pixel(p, c.width / 2, y - 1)) << y;
        free_picture(p);
    }
}

}  // namespace
