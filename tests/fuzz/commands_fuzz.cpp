// Fuzzes the state-script reader and the dispatcher: the input is read as a state script,
// its lines scheduled, and every due event played through the pre-handler and the commands,
// on an engine with no modules, no pack and no displays.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/commands.h"
#include "control/control.h"
#include "control/records/records.h"
#include "control/timeline.h"
#include "control/triggers.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"

namespace {
bool started = false;

void start() {
    if (started) return;
    started = true;
    screen_width = 64;
    screen_height = 32;
    control_install_hooks();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    time_now = 0;
    records_schedule_script(0, text);
    // A few passes at later times, as frames would run them; triggers get their frames too.
    for (int32_t now : {0, 1000, 60000, 3600000}) {
        time_now = now;
        triggers_fire(TRIGGER_TIME);
        records_play(now, records_pre_handler, records_execute_event);
    }
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next)
        if (!e->command || e->next->prev != e) __builtin_trap();
    records_reset_for_test();
    triggers_reset_for_test();
    commands_reset_for_test();
    timeline_reset_for_test();
    app_state = 0;
    return 0;
}
