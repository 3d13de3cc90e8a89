// OBJ models with their MTL material files: vertices, normals and one material per MTL file,
// each holding its triangles. Read from disk as words through two small state machines; a
// face ends with its line, and faces of more than three corners are fanned into triangles.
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
    int32_t index[3];   // OBJ vertex numbers, counted from 1
    int32_t normal[3];  // numbers into the model's normals, counted from 1, corner by corner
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
    // model cannot be opened; a material file that cannot be opened leaves the default
    // material with a log line. After loading, every face names a vertex and a normal that
    // exist. A corner takes the normal it names, else its vertex's own number when the file
    // has that normal, else its face's normal (appended to `normals` after the file's).
    // Corners naming no vertex (negative numbers included) are passed over, faces left with
    // fewer than three corners dropped, and a UTF-16 file is not read: one log line each.
    explicit objloader(std::string path);
    void calcBounds() override { objloader_calc_bounds(); }

    // One word of the model file. The face being read ends at the next keyword or comment
    // mark, or at the end of its line; its numbers are checked once the file is read.
    void objloader_parse_word(std::string word);
    bool objloader_find_material(int32_t* index, std::string materialName) const;
    // Reads one material file; prints its not-found line and throws fileNotFound when it
    // cannot be opened (the model's own "mtllib" lines log a missing file and go on instead).
    void objloader_load_mtl(std::string fileName);
    void objloader_parse_mtl_word(std::string word, objMaterial* material);
    void objloader_calc_bounds();

    std::string directory;  // the path up to and including its last '/'
    std::string mtlName;           // the material file name of the last "mtllib"
    int32_t currentMaterial = -1;  // -1: none read, or the last unreadable (a default material)
    int32_t mtlCount = 0;
    int32_t objState = 0;
    int32_t mtlState = 0;
    vector3 value;
    int32_t objCount = 0;
    std::vector<vector3> vertices;
    std::vector<vector3> normals;
    std::vector<std::unique_ptr<objMaterial>> materials;

private:
    // One corner of a face as the file wrote it: the vertex and, when named, the normal.
    struct Corner {
        int64_t vertex = 0;
        int64_t normal = 0;
        bool namesNormal = false;
    };
    // A face as read, waiting for the whole file: its corners and its material.
    struct PendingFace {
        int32_t material;
        size_t first, count;  // into pendingCorners
    };

    void parse_line(const std::string& line);
    void read_mtllib(const std::string& rest);
    void use_mtllib(const std::string& name);
    bool read_mtl(const std::string& fileName);
    void finish_face();
    void build_faces(const std::string& path);

    std::vector<Corner> pendingCorners;
    std::vector<PendingFace> pendingFaces;
    size_t faceStart = 0;  // the first corner of the face being read
};

// The words of a text file split at white space; false when it cannot be opened.
bool show_read_words(const std::string& path, std::vector<std::string>& words);
