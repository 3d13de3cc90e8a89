// The OBJ/MTL model loader.
#include "show/objloader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <iterator>
#include <limits>

#include "core/log.h"
#include "platform/file_open.h"

bool show_read_words(const std::string& path, std::vector<std::string>& words) {
    std::string text;
    if (!file_read_whole(path.c_str(), text)) return false;
    std::istringstream file(text);
    std::string word;
    while (file >> word) words.push_back(word);
    return true;
}

namespace {
// The white space that formatted extraction splits words at.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Material file names come from the model file: they stay inside the model's folder.
bool mtl_name_allowed(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

// Both byte orders' marks, or a zero byte among the first two (ASCII text in UTF-16).
bool looks_utf16(const std::string& text) {
    if (text.size() < 2) return false;
    const unsigned char a = static_cast<unsigned char>(text[0]), b = static_cast<unsigned char>(text[1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) || a == 0 || b == 0;
}

// The word of `text` from `at` on (empty at the end); `at` moves past it.
std::string next_word(const std::string& text, size_t& at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    return text.substr(start, at - start);
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    for (std::string word = next_word(text, at); !word.empty(); word = next_word(text, at)) words.push_back(word);
    return words;
}

// A face's unit normal by Newell's sum over its corners, so a polygon that is not flat (or
// whose first corners lie on a line) still gets the normal of its whole outline, turned by the
// file's winding. A face without area gets the zero vector.
vector3 face_normal(const std::vector<vector3>& points) {
    vector3 n;
    for (size_t i = 0; i < points.size(); ++i) {
        const vector3& a = points[i];
        const vector3& b = points[(i + 1) % points.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const float length = n.vec3_length();
    return length > 0.0f && std::isfinite(length) ? vec3_div(n, length) : vector3();
}
}  // namespace

objloader::objloader(std::string path) {
    const size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string text;
    if (!file_read_whole((directory + name).c_str(), text)) {
        std::printf("file \"%s\" not found\n", (directory + name).c_str());
        throw fileNotFound();
    }
    if (looks_utf16(text)) {
        log_printf("objloader: %s is UTF-16 text, not read", log_printable(path).c_str());
        text.clear();
    }
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (size_t start = bom; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        parse_line(text.substr(start, end - start));
        start = end + 1;
    }
    finish_face();
    if (vertices.empty()) log_printf("objloader: %s holds no vertices", path.c_str());
    build_faces(path);
    objloader_calc_bounds();
}

// Words go through the word machine; a line ends the face on it, and "mtllib" takes the rest
// of its line.
void objloader::parse_line(const std::string& line) {
    size_t at = 0;
    for (std::string word = next_word(line, at); !word.empty(); word = next_word(line, at)) {
        if (word == "mtllib") {
            finish_face();
            objState = 0;
            read_mtllib(line.substr(at));
            return;
        }
        objloader_parse_word(word);
    }
    finish_face();
}

// Reads the first name and logs the others. A name with blanks is taken whole when a file of
// that whole name stands beside the model.
void objloader::read_mtllib(const std::string& rest) {
    const std::vector<std::string> names = split_words(rest);
    if (names.empty()) return;
    if (names.size() > 1) {
        const size_t first = rest.find_first_not_of(" \t\v\f\r");
        const size_t last = rest.find_last_not_of(" \t\v\f\r");
        const std::string whole = rest.substr(first, last - first + 1);
        std::error_code error;
        if (mtl_name_allowed(whole) && std::filesystem::is_regular_file(directory + whole, error)) {
            use_mtllib(whole);
            return;
        }
        std::string others;
        for (size_t k = 1; k < names.size(); ++k) others += " " + names[k];
        log_line(("objloader: mtllib names " + std::to_string(names.size()) + " files, " + log_printable(names[0]) +
                  " read, passed over:" + log_printable(others))
                     .c_str());
    }
    use_mtllib(names[0]);
}

// Makes the named material current, reading its file the first time. A name that is refused
// or a file that is missing leaves the default material current.
void objloader::use_mtllib(const std::string& name) {
    mtlName = name;
    if (objloader_find_material(&currentMaterial, mtlName)) return;
    currentMaterial = -1;
    if (!mtl_name_allowed(mtlName)) {
        log_printf("objloader: material file %s refused (outside the model's folder)", log_printable(mtlName).c_str());
        return;
    }
    if (!read_mtl(mtlName)) {
        const std::string line = "objloader: material file " + log_printable(directory + mtlName) + " not found";
        log_line((line + ", default material used").c_str());
        return;
    }
    objloader_find_material(&currentMaterial, mtlName);
}

void objloader::finish_face() {
    if (objState != 4) return;
    objState = 0;
    if (currentMaterial < 0) {
        // Faces before the first "mtllib" (or after one that could not be read) gather in a
        // default material.
        if (!objloader_find_material(&currentMaterial, std::string())) {
            materials.push_back(std::make_unique<objMaterial>());
            currentMaterial = static_cast<int32_t>(materials.size() - 1);
        }
    }
    pendingFaces.push_back({currentMaterial, faceStart, pendingCorners.size() - faceStart});
}

// Numbers are checked once the whole file is read: only then are its vertices and normals
// known. Each face with three usable corners or more becomes a fan of triangles from its
// first corner, in the file's winding.
void objloader::build_faces(const std::string& path) {
    constexpr size_t most = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    const int64_t vertexCount = static_cast<int64_t>(std::min(vertices.size(), most));
    const int64_t normalCount = static_cast<int64_t>(std::min(normals.size(), most));
    size_t droppedFaces = 0, strayCorners = 0, strayNormals = 0, negative = 0;
    std::vector<Corner> usable;
    std::vector<vector3> outline;
    std::vector<int32_t> normalOf;
    for (const PendingFace& pending : pendingFaces) {
        usable.clear();
        for (size_t k = 0; k < pending.count; ++k) {
            const Corner& c = pendingCorners[pending.first + k];
            if (c.vertex < 1 || c.vertex > vertexCount) {
                ++strayCorners;
                negative += c.vertex < 0;
                continue;
            }
            if (c.namesNormal && (c.normal < 1 || c.normal > normalCount)) {
                ++strayNormals;
                negative += c.normal < 0;
            }
            usable.push_back(c);
        }
        if (usable.size() < 3) {
            ++droppedFaces;
            continue;
        }
        normalOf.clear();
        int32_t faceNormal = 0;  // made the first time a corner needs it
        for (const Corner& c : usable) {
            if (c.namesNormal && c.normal >= 1 && c.normal <= normalCount) {
                normalOf.push_back(static_cast<int32_t>(c.normal));
            } else if (!c.namesNormal && c.vertex <= normalCount) {
                normalOf.push_back(static_cast<int32_t>(c.vertex));
            } else {
                if (faceNormal == 0) {
                    outline.clear();
                    for (const Corner& o : usable) outline.push_back(vertices[o.vertex - 1]);
                    normals.push_back(face_normal(outline));
                    faceNormal = static_cast<int32_t>(std::min(normals.size(), most));
                }
                normalOf.push_back(faceNormal);
            }
        }
        std::vector<objFace>& faces = materials[pending.material]->faces;
        for (size_t k = 1; k + 1 < usable.size(); ++k) {
            objFace f;
            const size_t corner[3] = {0, k, k + 1};
            for (int i = 0; i < 3; ++i) {
                f.index[i] = static_cast<int32_t>(usable[corner[i]].vertex);
                f.normal[i] = normalOf[corner[i]];
            }
            faces.push_back(f);
        }
    }
    std::vector<Corner>().swap(pendingCorners);
    std::vector<PendingFace>().swap(pendingFaces);
    if (droppedFaces || strayCorners || strayNormals)
        log_line(("objloader: " + log_printable(path) + ": " + std::to_string(droppedFaces) +
                  " faces with fewer than three usable corners dropped, " + std::to_string(strayCorners) +
                  " corners naming no vertex passed over, " + std::to_string(strayNormals) +
                  " normal numbers naming none replaced by the face's normal, " + std::to_string(negative) +
                  " negative numbers among them")
                     .c_str());
}

bool objloader::objloader_find_material(int32_t* index, std::string materialName) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i]->name == materialName) {
            *index = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

void objloader::objloader_parse_word(std::string word) {
    if (word.empty()) return;
    if (word[0] == '#') {
        finish_face();  // the rest of a face's line is a comment
        return;
    }
    if (word == "mtllib") {
        finish_face();
        objState = 1;
        return;
    }
    if (word == "v" || word == "vn" || word == "f") {
        finish_face();
        objState = word == "v" ? 2 : word == "vn" ? 3 : 4;
        objCount = 0;
        faceStart = pendingCorners.size();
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
        // vertex, vertex/texture, vertex//normal or vertex/texture/normal; the texture number
        // has no use here (the model keeps no texture coordinates).
        Corner c;
        c.vertex = std::strtoll(word.c_str(), nullptr, 10);
        const size_t first = word.find('/');
        const size_t second = first == std::string::npos ? first : word.find('/', first + 1);
        if (second != std::string::npos && second + 1 < word.size()) {
            c.namesNormal = true;
            c.normal = std::strtoll(word.c_str() + second + 1, nullptr, 10);
        }
        pendingCorners.push_back(c);
    } else if (objState == 1) {
        objState = 0;
        use_mtllib(word);
    }
}

bool objloader::read_mtl(const std::string& fileName) {
    std::vector<std::string> words;
    if (!show_read_words(directory + fileName, words)) return false;
    mtlState = 0;
    auto material = std::make_unique<objMaterial>();
    material->name = fileName;
    for (const std::string& word : words) objloader_parse_mtl_word(word, material.get());
    materials.push_back(std::move(material));
    return true;
}

void objloader::objloader_load_mtl(std::string fileName) {
    if (!read_mtl(fileName)) {
        std::printf("file \"%s\" not found\n", (directory + fileName).c_str());
        throw fileNotFound();
    }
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
