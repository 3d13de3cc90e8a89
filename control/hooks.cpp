// The command layer's hooks.
#include "control/control.h"
#include "control/records.h"
#include "core/hooks.h"

namespace {
// The engine tick's pass hands on to whatever command layer has set the callbacks.
void tick_records_play(int32_t time) { records_play(time, record_pre_handler, record_executor); }

void input_records_append(int32_t time, const char* command, const char* argument, int flag) {
    records_append(time, command, argument, flag ? 1 : 0);
}
}  // namespace

void control_install_hooks() {
    ControlHooks& control = engine_hooks.control;
    control.records_play = tick_records_play;
    control.records_unmark_from = records_unmark_from;
    control.records_append = input_records_append;
    control.records_define_lookup = records_define_lookup;
    control.records_define_value_clamped = records_define_value_clamped;
}
