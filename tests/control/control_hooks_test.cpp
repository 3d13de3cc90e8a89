// The engine reaches the recorder through its hooks: the tick plays due events, the loop
// jump replays, input is recorded, and number fields read defines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/timing.h"
#include "tests/control/records_fixture.h"

namespace {

std::vector<std::string> executed;

class RecorderHooks : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        core_reset_for_test();
        executed.clear();
    }
    void TearDown() override {
        core_reset_for_test();
        Records::TearDown();
    }
};

TEST_F(RecorderHooks, TheEngineTickPlaysTheRecordAndTheLoopJumpReplaysIt) {
    control_install_hooks();
    // Every engine value as already recorded, so the change logger adds nothing.
    for (EngineValue* v = engine_values; v->name; ++v) v->last_value = *v->value;
    engine_hooks.mixer.mixer_render_frame = [](int32_t) {};
    record_executor = [](RecordEvent& e) { executed.push_back(std::string(e.command) + ":" + (e.args ? e.args : "")); };

    engine_hooks.control.records_append(900, "key_down", "65", 1);  // history is not played
    records_append(1000, "insert", "{rnd,4,4}", 0);
    time_prev = 980;
    time_now = 999;
    engine_tick();
    EXPECT_TRUE(executed.empty());
    time_now = 1000;
    engine_tick();
    EXPECT_EQ(executed, (std::vector<std::string>{"insert:4"}));

    loop_record.on = 1;
    loop_record.start = 950;
    loop_record.end = 1000;
    engine_tick();  // reaches the loop end: events from 950 on play again
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{900, "key_down", "65", 1}, {1000, "insert", "4", 0}}));
    loop_record.on = 0;
    time_now = 1000;
    engine_tick();
    EXPECT_EQ(executed, (std::vector<std::string>{"insert:4", "insert:4"}));
}

TEST_F(RecorderHooks, NumberFieldsReadDefinesOnceInstalled) {
    records_define_add("gap", 40);
    EXPECT_EQ(engine_hooks.control.records_define_lookup("$gap"), 0);  // the core's plain numbers
    EXPECT_EQ(engine_hooks.control.records_define_lookup(" -12x"), -12);
    EXPECT_EQ(engine_hooks.control.records_define_value_clamped("300", 0, 255), 255);
    EXPECT_EQ(engine_hooks.control.records_define_value_clamped("5", 7, 3), 7);
    control_install_hooks();
    EXPECT_EQ(engine_hooks.control.records_define_lookup("-$gap"), -40);
    EXPECT_EQ(engine_hooks.control.records_define_value_clamped("$gap", 0, 10), 10);
}

}  // namespace
