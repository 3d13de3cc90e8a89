// Fuzzes the colour-sequence bit decoder: arbitrary items, count, options, skip, shift and
// cursor. Every write must stay inside the 256-byte stream and the cursor must come back in
// range, whatever the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sources/crypto/crypto_seq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    static ColourSequence seq;
    uint32_t options;
    int32_t skip, shift;
    std::memcpy(&options, data, 4);
    std::memcpy(&skip, data + 4, 4);
    std::memcpy(&shift, data + 8, 4);
    uint8_t byte_index = data[12], slot_index = data[13] & 3;
    const uint16_t count = uint16_t(data[14] | data[15] << 8);
    data += 16, size -= 16;
    seq = ColourSequence{};
    const size_t items = size / 5 < SEQUENCE_ITEMS ? size / 5 : SEQUENCE_ITEMS;
    for (size_t i = 0; i < items; ++i) std::memcpy(seq.items[i].text, data + 5 * i, 5);
    // A count past the items is allowed up to the room; past the room it is refused by the decoder.
    seq.count = int32_t(count % (SEQUENCE_ITEMS + 8));
    uint8_t* out = new uint8_t[DECODE_BYTES]();
    sequence_decode_bits(out, &byte_index, &slot_index, seq, options, skip, shift);
    if (slot_index > 3) __builtin_trap();
    delete[] out;
    ColourSequence joined{};
    sequence_append(joined, seq.count <= SEQUENCE_ITEMS ? seq : ColourSequence{}, int32_t(options));
    sequence_append(joined, seq.count <= SEQUENCE_ITEMS ? seq : ColourSequence{}, 0);
    if (joined.count < 0 || joined.count > SEQUENCE_ITEMS) __builtin_trap();
    return 0;
}
