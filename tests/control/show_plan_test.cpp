// The show's plan as the timeline reads it from the run folder's pack: seventeen scene cues of
// orvek and its companions, crossfades of every type, every built-in source on stage, the
// cues between the scenes on bar lines clear of the scene changes, and every state in the pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/registry.h"
#include "core/text.h"
#include "script/script.h"
#include "tests/control/show_cues.h"

namespace {

using Cue = ShowCue;

constexpr int32_t SCENE_MS = 30000;
constexpr int SCENES = 17;
const char* const companions[SCENES] = {"noise",   "picliner", "picblur",  "picblock", "picmaze", "picwave",
                                        "picplasma", "genetron", "mk-3d", "mtadist",  "mk-schm", "alfapic",
                                        "render",  "source",   "mk-3d",    "picblur",  "noise"};

int32_t bar_ms(int32_t k) { return k * 240000 / 123; }

class ShowPlan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
        ASSERT_TRUE(std::filesystem::exists(pack)) << "build the run folder first";
        cues = show_cues(pack);
        ini_load("velmora.ini", true, false);
        for (int row = 0; row < MODULE_COUNT; ++row) {
            const char* name = module_registry[static_cast<size_t>(row)].name;
            if (name && ini_has(("source_" + std::string(name)).c_str())) built_in.push_back(name);
        }
        ini_clear_for_test();
    }

    static bool has_line(const Cue& cue, const std::string& line) {
        return std::find(cue.lines.begin(), cue.lines.end(), line) != cue.lines.end();
    }

    static std::vector<Cue> cues;
    static std::vector<std::string> built_in;
};
std::vector<Cue> ShowPlan::cues;
std::vector<std::string> ShowPlan::built_in;

TEST_F(ShowPlan, EveryStateItNamesIsInThePack) {
    ASSERT_GT(cues.size(), size_t(SCENES));
    for (const Cue& cue : cues) {
        EXPECT_TRUE(cue.loaded) << cue.entry.file;
        EXPECT_FALSE(cue.lines.empty()) << cue.entry.file;
    }
}

// Scene n at n x 30 s: orvek in the lower slot with "fx,n", its companion in the upper one; the
// first cuts in, the others crossfade with type n mod 8, so every type 0-7 plays.
TEST_F(ShowPlan, SceneCuesPutOrvekAndItsCompanionOnStage) {
    std::set<int> types;
    for (int n = 0; n < SCENES; ++n) {
        SCOPED_TRACE("scene " + std::to_string(n));
        const auto at = std::find_if(cues.begin(), cues.end(), [&](const Cue& c) { return c.entry.time == n * SCENE_MS; });
        ASSERT_NE(at, cues.end());
        EXPECT_EQ(std::count_if(cues.begin(), cues.end(), [&](const Cue& c) { return c.entry.time == n * SCENE_MS; }), 1);
        EXPECT_TRUE(has_line(*at, "source,down,orvek")) << at->entry.file;
        EXPECT_TRUE(has_line(*at, "state,down,fx," + std::to_string(n))) << at->entry.file;
        EXPECT_TRUE(has_line(*at, std::string("source,up,") + companions[n])) << at->entry.file;
        if (n == 0) {
            EXPECT_EQ(at->entry.xfade, 0);
            continue;
        }
        EXPECT_EQ(at->entry.xfade, 1);
        EXPECT_EQ(at->entry.xfade_type, n % 8);
        EXPECT_GT(at->entry.xfade_time, 0);
        types.insert(at->entry.xfade_type);
    }
    EXPECT_EQ(types.size(), 8u);
}

TEST_F(ShowPlan, EveryBuiltInSourceTakesTheStage) {
    ASSERT_EQ(built_in.size(), 15u) << "the built-in configuration's source lines";
    for (const std::string& name : built_in) {
        const bool named = std::any_of(cues.begin(), cues.end(), [&](const Cue& c) {
            return std::any_of(c.lines.begin(), c.lines.end(), [&](const std::string& line) {
                return csv_first_field(line) == "source" && csv_third_field(line) == name;
            });
        });
        EXPECT_TRUE(named) << name;
    }
}

// Every other cue starts on a bar line of 123 bpm, never on bars 0, 123 and 246 (the scene cues
// at 0, 240 and 480 s), never within 2 s of a scene cue and never while a scene crossfade runs.
TEST_F(ShowPlan, TheCuesBetweenScenesKeepToTheBarLines) {
    struct Window {
        int32_t from, to;
    };
    std::vector<Window> busy;
    for (const Cue& c : cues) {
        if (c.entry.time % SCENE_MS != 0 || c.entry.time / SCENE_MS >= SCENES) continue;
        busy.push_back({c.entry.time - 2000, c.entry.time + 2000});
        if (!c.entry.xfade) continue;
        const int32_t start = c.entry.xfade_type == TIMELINE_XFADE_MOTION ? c.entry.time - (c.entry.xfade_time >> 1)
                                                                         : c.entry.time;
        busy.push_back({start, start + c.entry.xfade_time});
    }
    ASSERT_EQ(busy.size(), size_t(2 * SCENES - 1));
    int bar_cues = 0;
    for (const Cue& c : cues) {
        const int32_t t = c.entry.time;
        if (t % SCENE_MS == 0 && t / SCENE_MS < SCENES) continue;
        SCOPED_TRACE(c.entry.file + " at " + std::to_string(t));
        ++bar_cues;
        EXPECT_EQ(c.entry.xfade, 0) << "only scene cues crossfade";
        int32_t k = static_cast<int32_t>(int64_t{t} * 123 / 240000);
        while (bar_ms(k) < t) ++k;
        ASSERT_EQ(bar_ms(k), t) << "not on a bar line";
        EXPECT_TRUE(k != 0 && k != 123 && k != 246) << "bar " << k;
        for (const Window& w : busy) EXPECT_FALSE(t >= w.from && t <= w.to) << "inside " << w.from << ".." << w.to;
    }
    EXPECT_GT(bar_cues, 2 * SCENES);
}

// The about screen comes on once, at bar 254, and stays until "end" at bar 262, so nothing of
// the scenes after 500 s (where they draw nothing) reaches the output.
TEST_F(ShowPlan, TheAboutScreenClosesTheShowAndTheEndCueStopsIt) {
    struct Named {
        const char* command;
        int32_t bar;
    };
    for (const Named& n : {Named{"quimbo", 254}, Named{"end", 262}}) {
        std::vector<int32_t> times;
        for (const Cue& c : cues)
            for (const std::string& line : c.lines)
                if (csv_first_field(line) == n.command) times.push_back(c.entry.time);
        ASSERT_EQ(times.size(), 1u) << n.command;
        EXPECT_EQ(times[0], bar_ms(n.bar)) << n.command;
    }
    EXPECT_EQ(bar_ms(254), 495609);
    EXPECT_EQ(bar_ms(262), 511219);
    const int32_t last = std::max_element(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) {
                             return a.entry.time < b.entry.time;
                         })->entry.time;
    EXPECT_EQ(last, bar_ms(262)) << "no cue after the end";
}

// The show's timeline takes a small part of the timeline's step budget, so that the budget only
// ever stops a runaway script.
TEST_F(ShowPlan, TheShowsTimelineRunsWithinAHundredthOfTheStepBudget) {
    const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
    ini_load("velmora.ini", true, false);
    ASSERT_EQ(datapack_open_paths(nullptr, pack.c_str()), 0);
    char* text = nullptr;
    const int32_t size = load_file(ini_get_str("timeline_js"), &text, false);
    ASSERT_GT(size, 0);
    const std::string script(text, static_cast<size_t>(size));
    free_file(text, size);
    datapack_close();
    ini_clear_for_test();

    ScriptInterpreter* interp = script_create();
    script_register_builtins(interp);
    script_register_math(interp);
    size_t made = 0;
    auto cue = [](ScriptValue*, void* user) { ++*static_cast<size_t*>(user); };
    script_add_native(interp, "function timelineXF(time, filename, xfade_time, xfade_type, xfade_param)", cue, &made);
    script_add_native(interp, "function timeline(time, filename)", cue, &made);
    script_add_native(interp, "function cmd(time, command)", [](ScriptValue*, void*) {}, nullptr);
    script_set_step_budget(interp, TIMELINE_STEP_BUDGET / 100);
    std::string error;
    EXPECT_TRUE(script_execute(interp, script, &error)) << error;
    EXPECT_EQ(made, cues.size());
    script_destroy(interp);
}

}  // namespace
