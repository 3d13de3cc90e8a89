// The 3DS reader's parts: the bounded chunk source, the chunk table and its handlers, and
// the staging of meshes while a file is walked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The bytes of one 3DS file: a window [base, base + length) of an open file, read through
// a buffer with absolute seeks. Nothing outside the window is ever read: a read that would
// cross its end fails like the end of a file.
struct ChunkReader {
    int fd = -1;
    int64_t base = 0;       // file position of the first byte of the 3DS data
    int64_t length = 0;     // bytes of the 3DS data (the pack entry's stored size)
    int64_t position = 0;   // from base; may lie past length after a seek
    int64_t buffer_start = 0;
    int32_t buffer_fill = 0;
    bool failed = false;    // the file reported an error
    int64_t chunk_end = 0;  // from base: the end of the chunk whose handler runs
    std::string problem;    // why the walk failed, for the line that names the file
    uint8_t buffer[16384];

    // Reads n bytes at the position and moves past them; false at the end of the window.
    bool read(void* out, int64_t n);
    bool read_u16(uint16_t& value);
    bool read_u32(uint32_t& value);
    bool read_f32(float& value);
    bool skip(int64_t n);
    void seek(int64_t to) { position = to; }
    int64_t remaining() const { return position < length ? length - position : 0; }
    // Bytes left in the current chunk by its size (a chunk past the file's end fails its reads).
    int64_t chunk_room() const { return position < chunk_end ? chunk_end - position : 0; }
    // The first reason wins: the levels above only add their fixed lines.
    void refuse(std::string why) {
        if (problem.empty()) problem = std::move(why);
    }
};

// Returns 1 when every read completed, -1 when the data ended first.
using ChunkHandler = int (*)(ChunkReader& file);

struct ChunkInfo {
    uint32_t id;          // low 16 bits compared with the chunk header's id
    const char* name;
    uint32_t container;   // non-zero: children follow (after the handler's data, if any)
    ChunkHandler handler;
};

constexpr int CHUNK_TABLE_ROWS = 80;
constexpr int STAGED_MESHES = 100;
constexpr int CHUNK_DEPTH_MAX = 64;  // container levels a file may nest

// CHUNK_TABLE_ROWS rows, then the end row (id 0xFFFFFFFF).
extern const ChunkInfo model3ds_chunk_table[CHUNK_TABLE_ROWS + 1];

// Row of the first chunk whose id's low 16 bits equal id, or -1.
int32_t model3ds_chunk_find(uint16_t id);

struct StagedVertex {
    float x, y, z;  // the file's axes
    float u, v;     // 0 until a mapping list sets them
};
struct StagedFace {
    uint16_t a, b, c, flags;
};
struct StagedMesh {
    std::vector<StagedVertex> vertices;
    std::vector<StagedFace> faces;
};

// The load state, reset at the start of every load. Core thread.
struct Model3dsLoad {
    StagedMesh meshes[STAGED_MESHES];
    int32_t current = -1;         // staging row of the latest vertex list
    int32_t depth = 0;            // container levels being walked
    const char* name = "";        // the file being walked, for its lines
    bool main_read = false;       // a whole main chunk has been walked at the top level
    std::vector<std::string> lines;  // the load's lines, logged when it ends
};
extern Model3dsLoad model3ds_state;
extern uint16_t model3ds_last_face_count;  // kept from load to load

// Walks the chunks from the position to `end` (from base). 1 when end was reached, else
// the failing result (-1).
int32_t model3ds_read_chunk(ChunkReader& file, int64_t end);

int model3ds_vertex_list(ChunkReader& file);
int model3ds_face_list(ChunkReader& file);
int model3ds_mapping_list(ChunkReader& file);
int model3ds_smoothing_groups(ChunkReader& file);

// A line about the file being walked, "3DS NAME: TEXT", logged when the load ends.
void model3ds_note(const std::string& text);
// One of the walk's fixed lines ("3DS ChunkReader error 1"...), logged when the load ends.
void model3ds_line(const char* text);
