// The OBJ/MTL model loader.
#include "show/objloader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/log.h"

bool show_read_words(const std::string& path, std::vector<std::string>& words) {
    std::ifstream file(path);
    if (!file) return false;
    std::string word;
    while (file >> word) words.push_back(word);
    return true;
}

objloader::objloader(std::string path) {
    const size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> words;
    if (!show_read_words(directory + name, words)) {
        std::printf("file \"%s\" not found\n", (directory + name).c_str());
        throw fileNotFound();
    }
    try {
        for (const std::string& word : words) objloader_parse_word(word);
    } catch (const fileNotFound&) {
        throw fileNotFound();
    }
    if (vertices.empty()) log_printf("objloader: %s holds no vertices", path.c_str());
    drop_faces_naming_nothing(path);
    objloader_calc_bounds();
}

void objloader::drop_faces_naming_nothing(const std::string& path) {
    const int64_t usable = static_cast<int64_t>(std::min(vertices.size(), normals.size()));
    size_t dropped = 0;
    for (auto& material : materials) {
        std::vector<objFace>& faces = material->faces;
        const size_t before = faces.size();
        std::erase_if(faces, [usable](const objFace& f) {
            for (int32_t v : f.index)
                if (v < 1 || v > usable) return true;
            return false;
        });
        dropped += before - faces.size();
    }
    if (dropped)
        log_printf("objloader: %s: %zu triangles name a vertex or normal it lacks, dropped", path.c_str(), dropped);
}

bool objloader::objloader_find_material(int32_t* index, std::string materialName) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i]->name == materialName) {
            *index = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

namespace {
// Material file names come from the model file: they stay inside the model's folder.
bool mtl_name_allowed(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}
}  // namespace

void objloader::objloader_parse_word(std::string word) {
    if (word.empty() || word[0] == '#') return;
    if (word == "mtllib") {
        objState = 1;
        return;
    }
    if (word == "v" || word == "vn" || word == "f") {
        objState = word == "v" ? 2 : word == "vn" ? 3 : 4;
        objCount = 0;
        return;
    }
    if (objState == 2 || objState == 3) {
        float* component = objCount == 0 ? &value.x : objCount == 1 ? &value.y : &value.z;
        *component = static_cast<float>(std::atof(word.c_str()));
        if (++objCount == 3) {
            (objState == 2 ? vertices : normals).push_back(value);
            objState = 0;
        }
    } else if (objState == 4) {
        const size_t mark = word.find("//");
        face.index[objCount] = std::atoi(word.substr(0, mark).c_str());
        if (++objCount == 3) {
            objState = 0;
            if (currentMaterial < 0) {
                // Triangles before the first "mtllib" gather in a default material.
                if (!objloader_find_material(&currentMaterial, std::string())) {
                    materials.push_back(std::make_unique<objMaterial>());
                    currentMaterial = static_cast<int32_t>(materials.size() - 1);
                }
            }
            materials[currentMaterial]->faces.push_back(face);
        }
    } else if (objState == 1) {
        objState = 0;
        mtlName = word;
        if (objloader_find_material(&currentMaterial, mtlName)) return;
        if (!mtl_name_allowed(mtlName)) {
            log_printf("objloader: material file %s refused (outside the model's folder)", mtlName.c_str());
            currentMaterial = -1;
            return;
        }
        try {
            objloader_load_mtl(mtlName);
        } catch (const fileNotFound&) {
            throw fileNotFound();
        }
        objloader_find_material(&currentMaterial, mtlName);
    }
}

void objloader::objloader_load_mtl(std::string fileName) {
    std::vector<std::string> words;
    if (!show_read_words(directory + fileName, words)) {
        std::printf("file \"%s\" not found\n", (directory + fileName).c_str());
        throw fileNotFound();
    }
    mtlState = 0;
    auto material = std::make_unique<objMaterial>();
    material->name = fileName;
    for (const std::string& word : words) objloader_parse_mtl_word(word, material.get());
    materials.push_back(std::move(material));
}

void objloader::objloader_parse_mtl_word(std::string word, objMaterial* material) {
    if (word.empty() || word[0] == '#') return;
    static constexpr const char* keywords[] = {"newmtl", "Ns", "d", "illum", "Kd", "Ka", "Ks"};
    static_assert(std::size(keywords) == 7);
    for (int k = 0; k < 7; ++k)
        if (word == keywords[k]) {
            mtlState = k + 1;
            if (mtlState >= 5) mtlCount = 0;
            return;
        }
    float* colour = mtlState == 5 ? material->diffuse : mtlState == 6 ? material->ambient
                  : mtlState == 7 ? material->specular : nullptr;
    if (!colour) return;
    colour[mtlCount] = static_cast<float>(std::atof(word.c_str()));
    if (++mtlCount == 3) {
        colour[3] = 1.0f;
        mtlState = 0;
    }
}

void objloader::objloader_calc_bounds() { movable_bounds_of(*this, vertices); }  // no vertex: zero box
