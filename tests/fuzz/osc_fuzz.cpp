// Fuzzes OSC datagrams through the packet parser and the message handler into the record,
// as the record pass takes them. The datagram lies in a buffer of exactly its size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/osc/osc.h"
#include "control/osc/osc_parser.h"
#include "control/records/records.h"

namespace {
void discard(const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > OSC_BUFFER_SIZE) return 0;  // the receiver takes no more
    const std::vector<char> datagram(data, data + size);
    // The parser alone, with its diagnostics formatted.
    OscMessage message;
    OSC_Parser(discard).ParsePacket(datagram.data(), static_cast<int32_t>(size), message);
    if (message.argument_count != static_cast<int32_t>(message.arguments.size())) __builtin_trap();
    // The receiver's road: lines into the record.
    osc_seq_time = -1;
    osc_take_datagram(datagram.data(), static_cast<int>(size), 1000);
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        if (!e->command || e->next->prev != e) __builtin_trap();
    }
    records_reset_for_test();
    return 0;
}
