// Model writers for the content generators, tests and benchmarks: the engine's ".3d"
// format, a minimal 3DS file (main, editor, object, mesh, vertices, faces, mapping chunks),
// and the procedural shapes the generated content is made of.
//
// Meshes are in the engine's axes: x right, y up, z depth.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ModelMesh {
    std::string name;                           // object name in a 3DS file
    std::vector<float> positions;               // x, y, z per vertex
    std::vector<float> uvs;                     // u, v per vertex
    std::vector<uint16_t> corners;              // three vertex numbers per face

    int32_t vertex_count() const { return int32_t(positions.size() / 3); }
    int32_t face_count() const { return int32_t(corners.size() / 3); }
    // Appends a vertex and returns its number.
    uint16_t add_vertex(float x, float y, float z, float u, float v);
    void add_face(uint16_t a, uint16_t b, uint16_t c) { corners.insert(corners.end(), {a, b, c}); }
};

// One 3DS chunk: id, size including the 6 header bytes, then the body.
std::vector<uint8_t> model3ds_chunk(uint16_t id, const std::vector<uint8_t>& body);
// Little-endian pieces of hand-built files.
void model_put_u16(std::vector<uint8_t>& out, uint32_t value);
void model_put_u32(std::vector<uint8_t>& out, uint32_t value);
void model_put_f32(std::vector<uint8_t>& out, float value);

// The ".3d" file of the meshes, one object block each.
std::vector<uint8_t> model3d_file_bytes(const std::vector<ModelMesh>& meshes);
// A 3DS file of the meshes, one object block with a triangle mesh each.
std::vector<uint8_t> model3ds_file_bytes(const std::vector<ModelMesh>& meshes);

// Shapes centred on the origin; faces wound so that (v1 - v0) x (v2 - v0) points outward.
ModelMesh model_cube(float half);
ModelMesh model_sphere(float radius, int rings, int segments);
ModelMesh model_torus(float ring_radius, float tube_radius, int ring_steps, int tube_steps);
// A "V" over a bar, extruded along z to `depth`.
ModelMesh model_logo(float height, float depth);
// Head, nose, two ears and a neck: five objects.
std::vector<ModelMesh> model_head();

// Several meshes as one object called `name`, each scaled by `scale` about the origin.
ModelMesh model_merge(const std::vector<ModelMesh>& parts, const std::string& name, float scale);
// A standing figure of ellipsoids (head, body, arms, legs), about 20 units tall; `pose` 0..3
// swings the arms and legs differently.
ModelMesh model_figure(int pose);
// Extruded block letters "VELMORA" on one baseline, about 240 units wide.
ModelMesh model_lettering();
// A flat grid of (cells + 1)^2 vertices in the x-z plane, `width` wide, centred on the origin.
ModelMesh model_grid(float width, int cells);
// The extra 3D source's seven models in load order, each one object: pack name and mesh.
std::vector<std::pair<std::string, ModelMesh>> extra3d_model_set();
