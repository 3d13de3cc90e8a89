// The 3DS chunk table: which chunk ids the reader knows, which hold children, and the
// handlers that read each chunk's own data. Four handlers stage meshes; the others read
// their chunk by its layout and keep nothing, so a file that ends inside a known chunk
// fails, and the three containers with data of their own find where their children start.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/model3d/model3ds_local.h"

namespace {

constexpr int NAME_VALUE = -1;  // a key value that is a name

int accept(ChunkReader&) { return 1; }

template <int N>
int fixed_read(ChunkReader& file) {
    return file.skip(N) ? 1 : -1;
}

// A zero-terminated name, echoed to standard output as it is read and dropped. Control
// bytes of the file are echoed as '?', so a name can't steer a terminal.
bool read_name(ChunkReader& file) {
    for (;;) {
        uint8_t byte;
        if (!file.read(&byte, 1)) return false;
        if (byte == 0) return true;
        std::fputc(byte < 0x20 || byte == 0x7f ? '?' : byte, stdout);
    }
}

int name_read(ChunkReader& file) { return read_name(file) ? 1 : -1; }

bool counted(ChunkReader& file, int item) {
    uint16_t n;
    return file.read_u16(n) && file.skip(int64_t{n} * item);
}

int face_material(ChunkReader& file) { return read_name(file) && counted(file, 2) ? 1 : -1; }

int box_map(ChunkReader& file) {
    for (int k = 0; k < 6; ++k)
        if (!read_name(file)) return -1;
    return 1;
}

int track_object_name(ChunkReader& file) { return read_name(file) && file.skip(4) && file.skip(2) ? 1 : -1; }

int vertex_flags(ChunkReader& file) { return counted(file, 2) ? 1 : -1; }

// A track's header is 14 bytes; the key count (its low 16 bits) sits at bytes 10-11.
bool track_keys(ChunkReader& file, uint16_t& keys) {
    uint8_t header[14];
    if (!file.read(header, sizeof header)) return false;
    keys = uint16_t(header[10] | header[11] << 8);
    return true;
}

template <int VALUE>
int key_track(ChunkReader& file) {
    uint16_t keys;
    if (!track_keys(file, keys)) return -1;
    for (uint32_t k = 0; k < keys; ++k) {
        uint16_t frame_low, frame_high, flags;
        if (!file.read_u16(frame_low) || !file.read_u16(frame_high) || !file.read_u16(flags)) return -1;
        // One float for each spline setting present (tension, continuity, bias, ease-to, ...).
        if (!file.skip(4 * int64_t{__builtin_popcount(flags)})) return -1;
        if (VALUE == NAME_VALUE ? !read_name(file) : !file.skip(VALUE)) return -1;
    }
    return 1;
}

int hide_track(ChunkReader& file) {
    uint16_t keys;
    if (!track_keys(file, keys)) return -1;
    for (uint32_t k = 0; k < keys; ++k)
        if (!file.skip(2) || !file.skip(4)) return -1;
    return 1;
}

}  // namespace

Model3dsLoad model3ds_state;
uint16_t model3ds_last_face_count = 0;

const ChunkInfo model3ds_chunk_table[CHUNK_TABLE_ROWS + 1] = {
    {0x0002, "Version", 0, fixed_read<2>},
    {0x0010, "RGB float", 0, fixed_read<12>},
    {0x0011, "RGB byte", 0, fixed_read<3>},
    {0x0012, "RGB byte 2", 0, fixed_read<3>},
    {0x0030, "Amount", 0, fixed_read<2>},
    {0x0100, "Master scale", 0, fixed_read<4>},
    {0xC23D, "Project", 1, nullptr},
    {0x3DAA, "Material Library", 1, nullptr},
    {0x3D3E, "Mesh version", 0, fixed_read<2>},
    {0x4D4D, "Main", 1, nullptr},
    {0x3D3D, "Object Mesh", 1, nullptr},
    {0x1200, "Background color", 1, nullptr},
    {0x2100, "Ambient color", 1, nullptr},
    {0x4000, "Object Block", 1, name_read},
    {0x4100, "Tri-Mesh", 1, nullptr},
    {0x4110, "Vertex list", 0, model3ds_vertex_list},
    {0x4111, "Vertex flags", 0, vertex_flags},
    {0x4120, "Face list", 1, model3ds_face_list},
    {0x4130, "Face material", 0, face_material},
    {0x4140, "Mappings list", 0, model3ds_mapping_list},
    {0x4150, "Smoothings", 0, model3ds_smoothing_groups},
    {0x4160, "Matrix", 0, fixed_read<48>},
    {0x4165, "Mesh Color", 0, accept},
    {0x4170, "TxtInfo", 0, accept},
    {0x4190, "BoxMap", 0, box_map},
    {0x4600, "Light", 1, fixed_read<12>},
    {0x4610, "Spotlight", 0, fixed_read<20>},
    {0x4700, "Camera", 0, fixed_read<32>},
    {0x4F00, "Hierarchy", 1, nullptr},
    {0x7001, "Viewport info", 0, accept},
    {0xAFFF, "Material", 1, nullptr},
    {0xA000, "Material name", 0, name_read},
    {0xA010, "Ambient color", 1, nullptr},
    {0xA020, "Diffuse color", 1, nullptr},
    {0xA030, "Specular color", 1, nullptr},
    {0xA040, "Shiness", 1, nullptr},
    {0xA041, "Shiness strength", 1, nullptr},
    {0xA050, "Transparency", 1, nullptr},
    {0xA052, "Falloff", 1, nullptr},
    {0xA053, "Reflection blur", 1, nullptr},
    {0xA084, "Self illumination", 1, nullptr},
    {0xA081, "Twosided", 0, accept},
    {0xA083, "TransAdd", 0, accept},
    {0xA085, "Wire On", 0, accept},
    {0xA087, "Wire Size", 0, fixed_read<4>},
    {0xA08C, "Soften", 0, accept},
    {0xA100, "Shading", 0, fixed_read<2>},
    {0xA200, "Texture map", 1, nullptr},
    {0xA220, "Reflection map", 1, nullptr},
    {0xA230, "Bump map", 1, nullptr},
    {0xA252, "Bump amount", 0, fixed_read<2>},
    {0xA300, "Map filename", 0, name_read},
    {0xA351, "Map flags", 0, fixed_read<2>},
    {0xA353, "Map blurring", 0, fixed_read<4>},
    {0xA354, "Map U scale", 0, fixed_read<4>},
    {0xA356, "Map V scale", 0, fixed_read<4>},
    {0xA358, "Map U offset", 0, fixed_read<4>},
    {0xA35A, "Map V offset", 0, fixed_read<4>},
    {0xA35C, "Map rot angle", 0, fixed_read<4>},
    {0xB000, "Keyframer data", 1, nullptr},
    {0xB001, "Ambient key", 1, nullptr},
    {0xB002, "Track info", 1, nullptr},
    {0xB008, "Frames", 0, fixed_read<8>},
    {0xB010, "Track obj. name", 0, track_object_name},
    {0xB011, "Dummy name", 0, name_read},
    {0xB013, "Pivot point", 0, fixed_read<12>},
    {0xB020, "Position keys", 0, key_track<12>},
    {0xB025, "Color track", 0, key_track<12>},
    {0xB021, "Rotation keys", 0, key_track<16>},
    {0xB022, "Scale keys", 0, key_track<12>},
    {0xB026, "Morph track", 0, key_track<NAME_VALUE>},
    {0xB029, "Hide track", 0, hide_track},
    {0xB030, "Object number", 0, fixed_read<2>},
    {0xB003, "Camera track", 1, nullptr},
    {0xB004, "Camera target track", 1, nullptr},
    {0xB005, "Pointlight track", 1, nullptr},
    {0xB006, "Pointlight target track", 1, nullptr},
    {0xB007, "Spotlight track", 1, nullptr},
    {0xB023, "FOV track", 0, key_track<4>},
    {0xB024, "Roll track", 0, key_track<4>},
    {0xFFFFFFFF, nullptr, 0, nullptr},
};
static_assert(sizeof model3ds_chunk_table / sizeof model3ds_chunk_table[0] == CHUNK_TABLE_ROWS + 1);

int32_t model3ds_chunk_find(uint16_t id) {
    for (int32_t row = 0; row < CHUNK_TABLE_ROWS; ++row)
        if ((model3ds_chunk_table[row].id & 0xFFFF) == id) return row;
    return -1;
}

// A count of `size`-byte items held to what the chunk holds, with a line when it claims more.
uint16_t count_in_chunk(ChunkReader& file, uint16_t n, int64_t size, const char* list, const char* items) {
    const int64_t room = file.chunk_room() / size;
    if (n <= room) return n;
    model3ds_note(std::string(list) + " at byte " + std::to_string(file.position - 8) + " counts " + std::to_string(n) +
                  " " + items + ", its chunk holds " + std::to_string(room) + ": " + std::to_string(room) + " read");
    return uint16_t(room);
}

// Every vertex list opens a new mesh, wherever it stands. More meshes than the staging
// holds fail the load; a count past its chunk is cut to the chunk.
int model3ds_vertex_list(ChunkReader& file) {
    Model3dsLoad& s = model3ds_state;
    if (s.current + 1 >= STAGED_MESHES) {
        file.refuse("more than " + std::to_string(STAGED_MESHES) + " objects (at most " + std::to_string(STAGED_MESHES) +
                    " are read)");
        return -1;
    }
    ++s.current;
    uint16_t n;
    if (!file.read_u16(n)) return -1;
    n = count_in_chunk(file, n, 12, "the vertex list", "vertices");
    std::vector<StagedVertex>& vertices = s.meshes[s.current].vertices;
    vertices.assign(n, StagedVertex{});
    for (StagedVertex& v : vertices)
        if (!file.read_f32(v.x) || !file.read_f32(v.y) || !file.read_f32(v.z)) return -1;
    return 1;
}

// Faces of the current mesh (an earlier face list of it is replaced). A face list before
// any vertex list, or a corner beyond the mesh's vertices, fails the load.
int model3ds_face_list(ChunkReader& file) {
    Model3dsLoad& s = model3ds_state;
    uint16_t n;
    if (s.current < 0) {
        file.refuse("a face list before any vertex list");
        return -1;
    }
    if (!file.read_u16(n)) return -1;
    n = count_in_chunk(file, n, 8, "the face list", "faces");
    StagedMesh& mesh = s.meshes[s.current];
    mesh.faces.assign(n, StagedFace{});
    model3ds_last_face_count = n;
    for (StagedFace& f : mesh.faces) {
        if (!file.read_u16(f.a) || !file.read_u16(f.b) || !file.read_u16(f.c) || !file.read_u16(f.flags)) return -1;
        const size_t v = mesh.vertices.size();
        if (f.a >= v || f.b >= v || f.c >= v) {
            file.refuse("a face corner beyond its mesh's " + std::to_string(v) + " vertices");
            return -1;
        }
    }
    return 1;
}

// Pairs outside +-1048576 (or not numbers) are dropped without taking a vertex; pairs
// beyond the mesh's vertices go nowhere.
int model3ds_mapping_list(ChunkReader& file) {
    Model3dsLoad& s = model3ds_state;
    uint16_t n;
    if (s.current < 0) {
        file.refuse("a mapping list before any vertex list");
        return -1;
    }
    if (!file.read_u16(n)) return -1;
    n = count_in_chunk(file, n, 8, "the mapping list", "pairs");
    std::vector<StagedVertex>& vertices = s.meshes[s.current].vertices;
    size_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        float u, v;
        if (!file.read_f32(u) || !file.read_f32(v)) return -1;
        if (!(u > -1048576.0f && u < 1048576.0f && v > -1048576.0f && v < 1048576.0f)) continue;
        if (k < vertices.size()) vertices[k].u = u, vertices[k].v = v;
        ++k;
    }
    return 1;
}

int model3ds_smoothing_groups(ChunkReader& file) {
    return file.skip(int64_t{model3ds_last_face_count} * 4) ? 1 : -1;
}

bool ChunkReader::read(void* out, int64_t n) {
    if (n < 0 || position < 0 || remaining() < n) return false;
    uint8_t* to = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (position < buffer_start || position >= buffer_start + buffer_fill) {
            const int64_t want = std::min<int64_t>(sizeof buffer, length - position);
            const ssize_t got = pread(fd, buffer, size_t(want), base + position);
            if (got <= 0) {
                failed = got < 0;
                return false;
            }
            buffer_start = position;
            buffer_fill = int32_t(got);
        }
        const int64_t offset = position - buffer_start;
        const int64_t take = std::min<int64_t>(n, buffer_fill - offset);
        std::memcpy(to, buffer + offset, size_t(take));
        to += take, position += take, n -= take;
    }
    return true;
}

bool ChunkReader::read_u16(uint16_t& value) {
    uint8_t b[2];
    if (!read(b, 2)) return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool ChunkReader::read_u32(uint32_t& value) {
    uint8_t b[4];
    if (!read(b, 4)) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ChunkReader::read_f32(float& value) {
    uint32_t bits;
    if (!read_u32(bits)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ChunkReader::skip(int64_t n) {
    if (n < 0 || remaining() < n) return false;
    position += n;
    return true;
}
