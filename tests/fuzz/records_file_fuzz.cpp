// Fuzzes the record-file reader and the brace macros of what it reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "control/records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (records_load_text(text.c_str()) != 1) __builtin_trap();
    size_t events = 0;
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        if (!e->command || e->next->prev != e) __builtin_trap();
        char stamp[RECORD_TIMESTAMP_SIZE];
        records_format_timestamp(stamp, e->time);
        // Each expansion may add a series of copies; two keep a run short.
        if (events++ < 2) records_expand_event(*e);
    }
    records_reset_for_test();
    return 0;
}
