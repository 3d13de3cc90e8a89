// Every core table back to its state at program start, for tests that run the engine
// several times in one process.
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "platform/clock.h"

void core_reset_for_test() {
    clock_use_real();
    ini_clear_for_test();
    module_registry_reset_for_test();
    source_slots_reset_for_test();
    engine_reset_for_test();
    engine_hooks_reset();
    timing_reset_for_test();
    input_reset_for_test();
    log_reset_for_test();
}
