// Building data packs in the layout data/datapack.h reads. Used by the build's pack writer
// (tools-host/packwriter.cpp), the tests and the benchmarks; the engine itself never writes
// a pack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DatapackInput {
    std::string name;            // pack name: relative, backslashes; stored lower-case
    std::vector<uint8_t> bytes;  // the file's contents
    bool raw = false;            // stored as is (read through a handle), else as a compressed block
};

// Limits of a pack: DATAPACK_MAX_ENTRIES entries, and every distance fits a signed 32-bit
// number.
constexpr int64_t DATAPACK_MAX_PACK_BYTES = INT32_MAX;

// The whole pack, from the head banner to the trailer, in entry order. Returns false and
// says why in *error for: more than DATAPACK_MAX_ENTRIES entries, an empty name or one
// longer than 255 characters, two names equal in lower case, a pack over
// DATAPACK_MAX_PACK_BYTES, or a compression failure.
// Whether the build's pack writer stores a file raw: the entries whose readers read them in
// place from the pack file through a handle (JPEG pictures, TrueType and OpenType fonts,
// 3DS models: every ".3ds" name, whatever follows its main chunk, and any file that is one
// main chunk).
bool datapack_stored_raw(const std::string& name, const std::vector<uint8_t>& bytes);

bool datapack_build(const std::vector<DatapackInput>& entries, std::vector<uint8_t>& pack, std::string* error);
