// Triangle meshes read from text files of the OBJ family, kept as interleaved vertices and
// triangle indices with numbered objects, and drawn from client arrays. One thread at a time;
// drawing needs the GL context's thread.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "show/math3d.h"

struct TextMeshVertex {
    float position[3];
    float texCoord[2];
    float normal[3];
    float tangent[4];  // w: handedness +1 or -1
    float bitangent[3];
};
static_assert(sizeof(TextMeshVertex) == 60, "the vertex arrays are drawn with a stride of 60 bytes");

struct TextMeshMaterial {
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float shininess = 0.0f;
    float alpha = 0.0f;  // the sort key of the ranges
    std::string name, textureFile, bumpFile;
};

struct TextMeshRange {
    int32_t startIndex = 0;  // position in indices of the range's first vertex number
    int32_t triangleCount = 0;
    TextMeshMaterial* material = nullptr;
};

struct TextMeshFace {
    int32_t first, second, third, last;  // position numbers from 0
};

// Called with 0.02 every 1500 keyword words of the counting pass and every 2000 of the
// reading pass; empty unless set.
extern void (*mesh_progress_hook)(double);

struct TextMesh {
    TextMesh() = default;  // mesh_init
    ~TextMesh() { mesh_reset(); }  // mesh_destroy
    TextMesh(const TextMesh&) = delete;  // ranges point into materials
    TextMesh& operator=(const TextMesh&) = delete;

    // The two passes over one open file (rewound between them).
    void mesh_count_pass(std::FILE* file);
    void mesh_read_pass(std::FILE* file);
    // Numbers from 0. False (nothing added) when a number names no element or t lies outside
    // the triangles the counting pass sized.
    bool mesh_add_triangle_p(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2);
    bool mesh_add_triangle_pt(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2, int32_t t0,
                              int32_t t1, int32_t t2);
    bool mesh_add_triangle_pn(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2, int32_t n0,
                              int32_t n1, int32_t n2);
    bool mesh_add_triangle_ptn(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2, int32_t t0,
                               int32_t t1, int32_t t2, int32_t n0, int32_t n1, int32_t n2);
    int32_t mesh_add_vertex(int32_t key, const TextMeshVertex& vertex);

    // 1 when the file was read; 0 (with a log line) when it cannot be opened or holds no
    // positions. Writes "Obj Load: <name>" to standard output first.
    int32_t mesh_load(const char* fileName, bool rebuildNormals);
    void mesh_build_ranges();
    static bool mesh_range_before(const TextMeshRange& a, const TextMeshRange& b);
    void mesh_normals();
    void mesh_tangents();

    void mesh_reset();
    // Object k, or every object when k is negative. Objects that lie outside the triangles
    // held (after mesh_reset) are skipped.
    void mesh_draw_range(int32_t k) const;
    void mesh_normalise(float size, bool centreIt);
    void mesh_scale(float factor, const float* offset);
    void mesh_reverse_winding();
    void mesh_bounds(float* boxCentre, float* boxWidth, float* boxHeight, float* boxLength, float* largest) const;
    // Mean of the object's triangle centroids; zero for an empty or absent object.
    TaggedVec3 mesh_object_centre(int32_t k) const;
    int32_t mesh_object_count() const { return objectStarts.empty() ? 0 : static_cast<int32_t>(objectStarts.size()) - 1; }

    std::vector<int32_t> objectStarts;
    std::vector<TextMeshFace> faceRecords;
    std::vector<TextMeshFace> reservedRecords;
    std::vector<TaggedVec3> cornerPositions;
    uint8_t loaded = 0;
    uint8_t mirrorVertices = 1;
    uint8_t wallMode = 0;
    uint8_t hasPositions = 0, hasTexCoords = 0, hasNormals = 0, hasTangents = 0;
    int32_t numPositions = 0, numTexCoords = 0, numNormals = 0, numTriangles = 0;
    int32_t numMaterials = 0, numRanges = 0;
    float centre[3] = {0, 0, 0};
    float width = 0, height = 0, length = 0, maxExtent = 0;
    std::string directory;
    std::vector<TextMeshRange> ranges;
    std::vector<TextMeshMaterial> materials;
    std::vector<TextMeshVertex> vertices;
    std::vector<int32_t> indices;
    std::vector<int32_t> triangleMaterials;
    std::vector<float> positions, texCoords, normals;
    std::map<std::string, int32_t> materialIndex;
    std::map<int32_t, std::vector<int32_t>> vertexCache;

    // What the reading pass refused (triangles naming nothing, lines the count did not size).
    int32_t droppedTriangles = 0, droppedLines = 0;
};
