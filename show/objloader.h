// OBJ models with their MTL material files: vertices, normals and one material per MTL file,
// each holding its triangles. Read from disk as words through two small state machines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "show/movable.h"

// A file of the 3D framework's readers could not be opened (its not-found line is already on
// standard output). Thrown by the BVH and OBJ/MTL readers up to whoever asked for the object.
struct fileNotFound {};

struct objFace {
    int32_t index[3];  // OBJ vertex numbers, counted from 1; each also selects the normal
};

struct objMaterial {
    std::string name;  // the MTL file name as it stood after "mtllib" (empty: the default)
    std::vector<objFace> faces;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};   // a file without Ka, Kd or Ks keeps these
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class objloader : public movable {
public:
    // Reads the model and its materials and computes the bounds. Throws fileNotFound when the
    // model or one of its material files cannot be opened. After loading, every face names a
    // vertex and a normal that exist: faces that do not are dropped with a log line.
    explicit objloader(std::string path);
    void calcBounds() override { objloader_calc_bounds(); }

    void objloader_parse_word(std::string word);
    bool objloader_find_material(int32_t* index, std::string materialName) const;
    void objloader_load_mtl(std::string fileName);
    void objloader_parse_mtl_word(std::string word, objMaterial* material);
    void objloader_calc_bounds();

    std::string directory;  // the path up to and including its last '/'
    std::string mtlName;
    int32_t currentMaterial = -1;  // -1: no "mtllib" yet (faces go to a default material)
    objFace face = {{0, 0, 0}};
    int32_t mtlCount = 0;
    int32_t objState = 0;
    int32_t mtlState = 0;
    vector3 value;
    int32_t objCount = 0;
    std::vector<vector3> vertices;
    std::vector<vector3> normals;
    std::vector<std::unique_ptr<objMaterial>> materials;

private:
    void drop_faces_naming_nothing(const std::string& path);
};

// The words of a text file split at white space; false when it cannot be opened.
bool show_read_words(const std::string& path, std::vector<std::string>& words);
