// Text meshes: the two reading passes, welding, loading and processing, objects and drawing.
#include "show/text_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "platform/file_open.h"
#include "platform/gl.h"

// Reads a text mesh from a file and turns it into indexed triangles that can be drawn by object.
// mesh_load goes through the file twice: the first pass counts elements and sizes the arrays, the
// second fills them and welds equal corners into shared vertices. Material ranges, the bounding
// box, normals and tangents are then derived in that order, as tangents are made perpendicular to
// the finished normals. objectStarts divides the triangles into objects, which mesh_draw_range and
// mesh_object_centre look up by number. Both passes call mesh_progress_hook from time to time when
// it is set.
void (*mesh_progress_hook)(double) = nullptr;

namespace {

// The mirroring's own generator (the C runtime's sequence), so loading a mesh leaves every
// thread's random numbers alone.
struct MirrorRandom {
    uint32_t state;
    // Yields 0 to 32767. The state wraps at 32 bits, as unsigned arithmetic does, and that wrap is
    // part of the sequence.
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

// What a face corner names: p is a position, t a texture coordinate and n a normal. In the file
// they look like 1//3, 1/2/3, 1/2 and 1.
enum class FaceForm { pn, ptn, pt, p };

// Numbers as they stand in the file, where counting starts at 1. Zero therefore marks a part that
// was not read.
struct Corner {
    int p = 0, t = 0, n = 0;
};

FaceForm face_form(const char* word) {
    int a, b, c;
    // The order of the tests matters. The two-number pattern would also accept 1/2/3, so the
    // three-number one is tried first, and the double slash is looked for before either.
    if (std::strstr(word, "//")) return FaceForm::pn;
    if (std::sscanf(word, "%d/%d/%d", &a, &b, &c) == 3) return FaceForm::ptn;
    if (std::sscanf(word, "%d/%d", &a, &b) == 2) return FaceForm::pt;
    return FaceForm::p;
}

// Scans one corner with the form's pattern; the result is the number of numbers converted.
int scan_corner(std::FILE* file, FaceForm form, Corner& c) {
    // Parts that are not converted keep their old value. The scan skips white space, line ends
    // included, so a corner list ends at the first word that is not a number, and that word stays
    // in the file for read_word. At the end of the file the result is negative, which is why
    // callers test for at least 1.
    switch (form) {
    case FaceForm::pn: return std::fscanf(file, "%d//%d", &c.p, &c.n);
    case FaceForm::ptn: return std::fscanf(file, "%d/%d/%d", &c.p, &c.t, &c.n);
    case FaceForm::pt: return std::fscanf(file, "%d/%d", &c.p, &c.t);
    case FaceForm::p: return std::fscanf(file, "%d", &c.p);
    }
    return 0;
}

// The first corner has already been taken from the file as a word, because its text decides the
// form. It is parsed from that word here, and the remaining corners come from scan_corner.
void parse_corner(const char* word, FaceForm form, Corner& c) {
    switch (form) {
    case FaceForm::pn: std::sscanf(word, "%d//%d", &c.p, &c.n); break;
    case FaceForm::ptn: std::sscanf(word, "%d/%d/%d", &c.p, &c.t, &c.n); break;
    case FaceForm::pt: std::sscanf(word, "%d/%d", &c.p, &c.t); break;
    case FaceForm::p: std::sscanf(word, "%d", &c.p); break;
    }
}

void skip_line(std::FILE* file) {
    char rest[256];
    if (!std::fgets(rest, sizeof rest, file)) rest[0] = 0;
}

// The limit of 255 leaves room for the terminating zero in the 256 bytes.
bool read_word(std::FILE* file, char (&word)[256]) { return std::fscanf(file, "%255s", word) == 1; }

// A corner number from 1, or counting back from the elements read so far; 0 names nothing (-1).
int32_t corner_number(int n, int32_t readSoFar) {
    if (n > 0) return n - 1;
    // With 8 elements read, -1 gives 7, the latest one, and -8 gives 0. A -9 reaches before the
    // first and gives -1. Positive numbers are not checked against an upper limit here; names does
    // that.
    if (n < 0) return n < -readSoFar ? -1 : readSoFar + n;
    return -1;
}

// values counts floats and per is the floats to an element: 12 position floats make 4 positions,
// so the numbers 0 to 3 pass.
bool names(int32_t number, size_t values, size_t per) { return number >= 0 && static_cast<size_t>(number) < values / per; }

void tick_progress(int32_t& words, int32_t every) {
    // Reports on each word whose count is a multiple of the interval. The amount is the same 0.02
    // each time, not a total.
    if (++words % every == 0 && mesh_progress_hook) mesh_progress_hook(0.02);
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void unit3(float* v) {
    const float len = std::sqrt(dot3(v, v));
    if (len > 0.0f) v[0] /= len, v[1] /= len, v[2] /= len;  // a zero sum stays zero
}

}  // namespace

void TextMesh::mesh_count_pass(std::FILE* file) {
    hasTexCoords = hasNormals = 0;
    numPositions = numTexCoords = numNormals = numTriangles = 0;
    char word[256];
    int32_t words = 0;
    while (read_word(file, word)) {
        tick_progress(words, 1500);
        // The first letter selects the case, and for v the second letter as well. Other lines,
        // comments among them, are skipped.
        switch (word[0]) {
        case 'f': {
            char first[256];
            if (!read_word(file, first)) break;
            const FaceForm form = face_form(first);
            Corner c;
            scan_corner(file, form, c);
            scan_corner(file, form, c);
            // Three corners make the first triangle and each further corner adds one, so a face of
            // n corners counts n - 2: a quad gives 2. The read pass can drop some of these, which
            // makes the count an upper limit.
            ++numTriangles;
            while (scan_corner(file, form, c) >= 1) ++numTriangles;
            break;
        }
        case 'm':
            ++numMaterials;
            if (materials.size() < static_cast<size_t>(numMaterials)) materials.resize(numMaterials);
            skip_line(file);
            break;
        case 'v':
            if (word[1] == 0) {
                ++numPositions;
                skip_line(file);
            } else if (word[1] == 'n') {
                ++numNormals;
                skip_line(file);
            } else if (word[1] == 't') {
                ++numTexCoords;
                skip_line(file);
            }
            break;
        default:
            skip_line(file);
            break;
        }
    }
    hasPositions = numPositions > 0;
    hasTexCoords = numTexCoords > 0;
    hasNormals = numNormals > 0;
    // Sized from the counts, at 3 floats a position or normal, 2 a texture coordinate and 3
    // indices a triangle. The read pass writes by position into these arrays and does not grow
    // them.
    positions.resize(3 * static_cast<size_t>(numPositions));
    texCoords.resize(2 * static_cast<size_t>(numTexCoords));
    normals.resize(3 * static_cast<size_t>(numNormals));
    indices.resize(3 * static_cast<size_t>(numTriangles));
    triangleMaterials.resize(static_cast<size_t>(numTriangles));
    // Faces start out with material 0, so that entry has to exist even when the file names none.
    // numMaterials stays 0, and the bump check in mesh_load therefore passes the fallback by.
    if (numMaterials == 0) {
        TextMeshMaterial fallback;
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f},
                    specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::copy(ambient, ambient + 4, fallback.ambient);
        std::copy(diffuse, diffuse + 4, fallback.diffuse);
        std::copy(specular, specular + 4, fallback.specular);
        fallback.alpha = 1.0f;
        fallback.name = "default";
        materials.push_back(fallback);
        materialIndex["default"] = 0;
    }
}

void TextMesh::mesh_read_pass(std::FILE* file) {
    objectStarts.clear();
    faceRecords.clear();
    reservedRecords.clear();
    // The fixed seed makes mirroring repeatable: the same file gives the same flips on each load.
    MirrorRandom random{123456u};
    // The read counts serve both as the next free slot and as the base for numbers that count
    // back. triangle moves on when a triangle is made, so a dropped one leaves its slot to the
    // next.
    int32_t readPositions = 0, readTexCoords = 0, readNormals = 0, triangle = 0, material = 0;
    char word[256];
    int32_t words = 0;
    // Adds one triangle of three corners (file numbers), or drops it when a number names nothing.
    auto add = [&](FaceForm form, const Corner& a, const Corner& b, const Corner& c) {
        // Resolved against what has been read up to this face, so -1 means the latest element
        // above it and not the last of the file.
        int32_t p[3] = {corner_number(a.p, readPositions), corner_number(b.p, readPositions),
                        corner_number(c.p, readPositions)};
        const int32_t t[3] = {corner_number(a.t, readTexCoords), corner_number(b.t, readTexCoords),
                              corner_number(c.t, readTexCoords)};
        int32_t n[3] = {corner_number(a.n, readNormals), corner_number(b.n, readNormals),
                        corner_number(c.n, readNormals)};
        bool added = false;
        switch (form) {
        case FaceForm::p: added = mesh_add_triangle_p(triangle, material, p[0], p[1], p[2]); break;
        case FaceForm::pt: added = mesh_add_triangle_pt(triangle, material, p[0], p[1], p[2], t[0], t[1], t[2]); break;
        case FaceForm::ptn:
            added = mesh_add_triangle_ptn(triangle, material, p[0], p[1], p[2], t[0], t[1], t[2], n[0], n[1], n[2]);
            break;
        case FaceForm::pn:
            // This form reads numbers below the first element as the first element.
            for (int k = 0; k < 3; ++k) p[k] = std::max(p[k], 0), n[k] = std::max(n[k], 0);
            added = mesh_add_triangle_pn(triangle, material, p[0], p[1], p[2], n[0], n[1], n[2]);
            break;
        }
        if (added)
            ++triangle;
        else
            ++droppedTriangles;
    };
    while (read_word(file, word)) {
        tick_progress(words, 2000);
        switch (word[0]) {
        case 'f': {
            char firstWord[256];
            if (!read_word(file, firstWord)) break;
            const FaceForm form = face_form(firstWord);
            // Corners start at zero. If a scan fails on a short face, the number stays 0, which
            // corner_number turns into -1.
            Corner first, second, third;
            parse_corner(firstWord, form, first);
            scan_corner(file, form, second);
            scan_corner(file, form, third);
            add(form, first, second, third);
            // Larger faces become a fan around the first corner: 1 2 3 4 gives (1, 2, 3) and then
            // (1, 3, 4). next is reset before each scan so that no number of the corner before it
            // can linger.
            Corner previous = third, next;
            while (scan_corner(file, form, next = Corner()) >= 1) {
                add(form, first, previous, next);
                previous = next;
            }
            // Keeps the first three corners and the last. For a triangle the fourth entry repeats
            // the third; for corners 1 to 5 the record is 0, 1, 2, 4.
            if (form == FaceForm::pn)
                faceRecords.push_back({std::max(corner_number(first.p, readPositions), 0),
                                       std::max(corner_number(second.p, readPositions), 0),
                                       std::max(corner_number(third.p, readPositions), 0),
                                       std::max(corner_number(previous.p, readPositions), 0)});
            break;
        }
        case 'u': {
            char rest[256], name[256];
            if (!std::fgets(rest, sizeof rest, file)) break;
            if (std::sscanf(rest, "%255s", name) != 1) name[0] = 0;
            const auto found = materialIndex.find(name);
            // An unknown name falls back to material 0. The choice holds for the faces that
            // follow, until the next such line.
            material = found == materialIndex.end() ? 0 : found->second;
            break;
        }
        case 'o': {
            // An object starts at the number of triangles made so far. Triangles before the first
            // such line belong to no object.
            objectStarts.push_back(triangle);
            char name[256];
            // Takes the name out of the stream, or its first letter would be read as the next
            // line's keyword.
            read_word(file, name);
            break;
        }
        case 'm':
            skip_line(file);
            break;
        case 'v': {
            float v[3] = {0, 0, 0};
            if (word[1] == 0) {
                std::fscanf(file, "%f %f %f", &v[0], &v[1], &v[2]);
                // A flip negates all three coordinates, mirroring the point through the origin.
                // The generator advances once for each position line, and only while mirroring is
                // on.
                if (mirrorVertices && random.next() % 2 == 0) v[0] = -v[0], v[1] = -v[1], v[2] = -v[2];
                if (readPositions < numPositions) {
                    std::copy(v, v + 3, &positions[3 * static_cast<size_t>(readPositions++)]);
                } else {
                    ++droppedLines;
                }
            } else if (word[1] == 'n') {
                std::fscanf(file, "%f %f %f", &v[0], &v[1], &v[2]);
                if (readNormals < numNormals)
                    std::copy(v, v + 3, &normals[3 * static_cast<size_t>(readNormals++)]);
                else
                    ++droppedLines;
            } else if (word[1] == 't') {
                std::fscanf(file, "%f %f", &v[0], &v[1]);
                if (readTexCoords < numTexCoords)
                    std::copy(v, v + 2, &texCoords[2 * static_cast<size_t>(readTexCoords++)]);
                else
                    ++droppedLines;
            }
            break;
        }
        default:
            skip_line(file);
            break;
        }
    }
    // The closing entry lets object k end where entry k + 1 begins. Objects of 12 and 8 triangles
    // give 0, 12, 20.
    objectStarts.push_back(triangle);
    // Dropped triangles leave no holes: the arrays end at the triangles made.
    numTriangles = triangle;
    indices.resize(3 * static_cast<size_t>(triangle));
    triangleMaterials.resize(static_cast<size_t>(triangle));
}

namespace {
TextMeshVertex blank_vertex() {
    TextMeshVertex v;
    // mesh_add_vertex compares vertices byte by byte, so parts the form does not supply, and any
    // padding, must hold the same bytes in each vertex.
    std::memset(&v, 0, sizeof v);
    return v;
}
}  // namespace

// The shared body of the triangle family: each corner's vertex from its numbers (-2: the form
// does not supply that part).
static bool add_triangle(TextMesh& mesh, int32_t t, int32_t material, const int32_t* p, const int32_t* tc,
                         const int32_t* n) {
    // The triangle's slot must lie within the sizes set by the count pass: triangle 4 needs
    // indices 12, 13 and 14.
    if (t < 0 || static_cast<size_t>(t) * 3 + 2 >= mesh.indices.size() + 0 ||
        static_cast<size_t>(t) >= mesh.triangleMaterials.size())
        return false;
    // All three corners are checked before anything is written, so a refused triangle leaves
    // neither a material nor stray vertices behind.
    for (int k = 0; k < 3; ++k) {
        if (!names(p[k], mesh.positions.size(), 3)) return false;
        if (tc[k] != -2 && !names(tc[k], mesh.texCoords.size(), 2)) return false;
        if (n[k] != -2 && !names(n[k], mesh.normals.size(), 3)) return false;
    }
    mesh.triangleMaterials[t] = material;
    for (int k = 0; k < 3; ++k) {
        TextMeshVertex v = blank_vertex();
        std::copy_n(&mesh.positions[3 * static_cast<size_t>(p[k])], 3, v.position);
        if (tc[k] != -2) std::copy_n(&mesh.texCoords[2 * static_cast<size_t>(tc[k])], 2, v.texCoord);
        if (n[k] != -2) std::copy_n(&mesh.normals[3 * static_cast<size_t>(n[k])], 3, v.normal);
        mesh.indices[3 * static_cast<size_t>(t) + k] = mesh.mesh_add_vertex(p[k], v);
    }
    return true;
}

bool TextMesh::mesh_add_triangle_p(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2) {
    // -2 marks a part the form leaves out. It differs from the -1 of corner_number, which names
    // nothing and gets the triangle refused.
    const int32_t p[3] = {p0, p1, p2}, none[3] = {-2, -2, -2};
    return add_triangle(*this, t, material, p, none, none);
}

bool TextMesh::mesh_add_triangle_pt(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2, int32_t t0,
                                    int32_t t1, int32_t t2) {
    const int32_t p[3] = {p0, p1, p2}, tc[3] = {t0, t1, t2}, none[3] = {-2, -2, -2};
    return add_triangle(*this, t, material, p, tc, none);
}

bool TextMesh::mesh_add_triangle_pn(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2, int32_t n0,
                                    int32_t n1, int32_t n2) {
    const int32_t p[3] = {std::max(p0, 0), std::max(p1, 0), std::max(p2, 0)}, none[3] = {-2, -2, -2};
    // The normal is taken only when the file has normals.
    const int32_t n[3] = {std::max(n0, 0), std::max(n1, 0), std::max(n2, 0)};
    // Without normals in the file, the corners' normals stay zero and the triangle is kept.
    return add_triangle(*this, t, material, p, none, normals.empty() ? none : n);
}

bool TextMesh::mesh_add_triangle_ptn(int32_t t, int32_t material, int32_t p0, int32_t p1, int32_t p2, int32_t t0,
                                     int32_t t1, int32_t t2, int32_t n0, int32_t n1, int32_t n2) {
    const int32_t p[3] = {p0, p1, p2}, tc[3] = {t0, t1, t2}, n[3] = {n0, n1, n2};
    // All three parts have to name something. In a file without normals, a face written as 1/1/1
    // is refused, unlike one in the 1//1 form.
    return add_triangle(*this, t, material, p, tc, n);
}

int32_t TextMesh::mesh_add_vertex(int32_t key, const TextMeshVertex& vertex) {
    // The key is the position number, so the search covers just the vertices made from that
    // position. A cube corner used with three face normals gets three vertices under one key,
    // while equal coordinates under different position numbers are not joined. An unseen key
    // starts with an empty list.
    std::vector<int32_t>& made = vertexCache[key];
    for (int32_t number : made)
        if (std::memcmp(&vertices[number], &vertex, sizeof vertex) == 0) return number;
    const int32_t number = static_cast<int32_t>(vertices.size());
    vertices.push_back(vertex);
    made.push_back(number);
    return number;
}

int32_t TextMesh::mesh_load(const char* fileName, bool rebuildNormals) {
    std::printf("Obj Load: %s\n", fileName);
    // In wall mode a fixed file is read in place of the one asked for, while directory below still
    // comes from fileName. Outside wall mode mirroring is switched off.
    const char* path = fileName;
    if (wallMode)
        path = "neomeshes//wall2.objt";
    else
        mirrorVertices = 0;
    std::FILE* file = file_read_stream(path);
    if (!file) {
        log_printf("mesh: cannot open %s", path);
        return 0;
    }
    const std::string name = fileName;
    // A backslash is looked for first and a slash only if there is none. The separator is kept:
    // meshes/tree.obj gives meshes/, and a bare file name gives an empty directory.
    size_t cut = name.rfind('\\');
    if (cut == std::string::npos) cut = name.rfind('/');
    directory = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    mesh_count_pass(file);
    // Checked before loaded is set, so this failure does not mark the mesh as drawable.
    if (numPositions == 0) {
        std::fclose(file);
        log_printf("mesh: %s holds no positions", path);
        return 0;
    }
    loaded = 1;
    // The count pass ran to the end of the file; rewind goes back to the start and also clears the
    // end-of-file state.
    std::rewind(file);
    droppedTriangles = droppedLines = 0;
    mesh_read_pass(file);
    std::fclose(file);
    if (droppedTriangles || droppedLines)
        log_printf("mesh: %s: %d triangles naming no element and %d unsized lines dropped", path, droppedTriangles,
                   droppedLines);
    mesh_build_ranges();
    mesh_bounds(centre, &width, &height, &length, &maxExtent);
    // Normals from the file are kept unless a rebuild is asked for. This has to come before
    // mesh_tangents, which reads them.
    if (rebuildNormals || !hasNormals) mesh_normals();
    const size_t counted = std::min(materials.size(), static_cast<size_t>(std::max(numMaterials, 0)));
    // Tangents serve bump mapping, so a single material with a bump file is enough to build them,
    // once for the whole mesh.
    for (size_t i = 0; i < counted; ++i)
        if (!materials[i].bumpFile.empty()) {
            mesh_tangents();
            break;
        }
    return 1;
}

void TextMesh::mesh_build_ranges() {
    ranges.clear();
    // No material has this number, so the first triangle opens a range. That matters because the
    // count below is added to the last range, which must exist by then.
    int32_t previous = -1;
    for (size_t t = 0; t < triangleMaterials.size(); ++t) {
        const int32_t m = triangleMaterials[t];
        // A range is an unbroken run of one material: the materials 0 0 1 0 give three ranges, not
        // two.
        if (m != previous) {
            TextMeshRange range;
            range.startIndex = static_cast<int32_t>(3 * t);
            // Points into materials, so the pointer holds only while that vector is neither
            // resized nor cleared.
            range.material = m >= 0 && static_cast<size_t>(m) < materials.size() ? &materials[m] : nullptr;
            ranges.push_back(range);
            previous = m;
        }
        ++ranges.back().triangleCount;
    }
    numRanges = static_cast<int32_t>(ranges.size());
    // Ranges of equal alpha keep their file order because the sort is stable.
    std::stable_sort(ranges.begin(), ranges.end(), mesh_range_before);
}

bool TextMesh::mesh_range_before(const TextMeshRange& a, const TextMeshRange& b) {
    const float alphaA = a.material ? a.material->alpha : 0.0f, alphaB = b.material ? b.material->alpha : 0.0f;
    // Higher alpha comes first, which puts opaque ranges ahead of transparent ones. A range
    // without a material counts as alpha 0 and goes last.
    return alphaB < alphaA;
}

void TextMesh::mesh_normals() {
    for (TextMeshVertex& v : vertices) v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        TextMeshVertex* c[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
        for (TextMeshVertex* v : c) cornerPositions.push_back({1, v->position[0], v->position[1], v->position[2]});
        float e1[3], e2[3];
        for (int i = 0; i < 3; ++i) e1[i] = c[1]->position[i] - c[0]->position[i], e2[i] = c[2]->position[i] - c[0]->position[i];
        // The cross product of two edges is not normalised here. Its length is twice the
        // triangle's area, so larger triangles weigh more in the sum at a shared vertex.
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (TextMeshVertex* v : c)
            for (int i = 0; i < 3; ++i) v->normal[i] += n[i];
    }
    // The sums become unit vectors. Smoothing goes as far as the welding did: corners kept as
    // separate vertices, for example over a texture seam, get separate normals.
    for (TextMeshVertex& v : vertices) unit3(v.normal);
    hasNormals = 1;
}

void TextMesh::mesh_tangents() {
    // The bitangents are summed apart from the vertices, as the sum just decides a sign at the
    // end.
    std::vector<float> bitangentSum(3 * vertices.size(), 0.0f);
    for (TextMeshVertex& v : vertices) {
        std::fill_n(v.tangent, 4, 0.0f);
        std::fill_n(v.bitangent, 3, 0.0f);
    }
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int32_t ix[3] = {indices[t], indices[t + 1], indices[t + 2]};
        const TextMeshVertex &a = vertices[ix[0]], &b = vertices[ix[1]], &c = vertices[ix[2]];
        const float du1 = b.texCoord[0] - a.texCoord[0], dv1 = b.texCoord[1] - a.texCoord[1];
        const float du2 = c.texCoord[0] - a.texCoord[0], dv2 = c.texCoord[1] - a.texCoord[1];
        float e1[3], e2[3], T[3], B[3];
        for (int i = 0; i < 3; ++i) e1[i] = b.position[i] - a.position[i], e2[i] = c.position[i] - a.position[i];
        // The edges are solved for the directions in which the texture coordinates grow. With du1
        // = 1, dv1 = 0, du2 = 0 and dv2 = 1, det is 1, T equals e1 and B equals e2.
        const float det = du1 * dv2 - dv1 * du2;
        // A near-zero determinant means the texture coordinates span no area, as when the file has
        // none. Fixed axes stand in and avoid a division by almost zero.
        if (std::fabs(det) < 0.000001f) {
            T[0] = 1, T[1] = 0, T[2] = 0;
            B[0] = 0, B[1] = 1, B[2] = 0;
        } else {
            const float r = 1.0f / det;
            for (int i = 0; i < 3; ++i) T[i] = (dv2 * e1[i] - dv1 * e2[i]) * r, B[i] = (du1 * e2[i] - du2 * e1[i]) * r;
        }
        for (int32_t v : ix)
            for (int i = 0; i < 3; ++i) vertices[v].tangent[i] += T[i], bitangentSum[3 * v + i] += B[i];
    }
    for (size_t v = 0; v < vertices.size(); ++v) {
        TextMeshVertex& x = vertices[v];
        const float* n = x.normal;
        // Removes the part of the tangent that lies along the normal, so the two end up
        // perpendicular.
        const float nt = dot3(n, x.tangent);
        float t[3] = {x.tangent[0] - n[0] * nt, x.tangent[1] - n[1] * nt, x.tangent[2] - n[2] * nt};
        unit3(t);
        const float b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
        // The fourth component is 1 when the summed bitangent points against the cross product of
        // normal and tangent, and -1 otherwise, zero included. The stored bitangent is the cross
        // product itself, without this sign.
        const float w = dot3(&bitangentSum[3 * v], b) < 0.0f ? 1.0f : -1.0f;
        x.tangent[0] = t[0], x.tangent[1] = t[1], x.tangent[2] = t[2], x.tangent[3] = w;
        std::copy_n(b, 3, x.bitangent);
    }
    hasTangents = 1;
}

void TextMesh::mesh_reset() {
    hasPositions = hasTexCoords = hasNormals = hasTangents = 0;
    numPositions = numTexCoords = numNormals = numTriangles = numMaterials = numRanges = 0;
    centre[0] = centre[1] = centre[2] = 0.0f;
    width = height = length = maxExtent = 0.0f;
    directory.clear();
    ranges.clear();
    materials.clear();
    vertices.clear();
    indices.clear();
    triangleMaterials.clear();
    positions.clear();
    texCoords.clear();
    normals.clear();
    materialIndex.clear();
    // The cache holds numbers into vertices and must be emptied together with it; an old number
    // would otherwise be looked up in the new list.
    vertexCache.clear();
}

void TextMesh::mesh_draw_range(int32_t k) const {
    if (!loaded) return;
    const int32_t n = mesh_object_count();
    // A negative k draws all objects. With 5 objects, k = 2 gives 2 to 3, while k = 7 is cut to 5
    // and leaves nothing to draw.
    const int32_t first = k < 0 ? 0 : std::min(k, n), last = k < 0 ? n : std::min(k + 1, n);
    if (first >= last) return;
    // Client arrays need no buffer bound; whatever the caller had is put back.
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (elementBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const size_t held = indices.size() / 3;
    const char* base = reinterpret_cast<const char*>(vertices.data());
    for (int32_t i = first; i < last; ++i) {
        const int32_t s = objectStarts[i], c = objectStarts[i + 1] - s;
        // Skips an object without triangles, or one that would read past the indices held, and
        // goes on with the next.
        if (s < 0 || c <= 0 || static_cast<size_t>(s) + static_cast<size_t>(c) > held || vertices.empty()) continue;
        if (hasPositions) {
            glEnableClientState(GL_VERTEX_ARRAY);
            // A vertex is 60 bytes: position at 0, texture coordinate at 12, normal at 20, then
            // tangent and bitangent. A change to TextMeshVertex has to be carried into these
            // strides and offsets.
            glVertexPointer(3, GL_FLOAT, 60, base);
        }
        if (hasTexCoords) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 60, base + 12);
        }
        if (hasNormals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 60, base + 20);
        }
        const int32_t* first_index = indices.data() + 3 * static_cast<size_t>(s);
        // The pointer is null where the extension is missing. One instance draws the same
        // triangles as the plain call.
        if (glDrawElementsInstancedEXT)
            glDrawElementsInstancedEXT(GL_TRIANGLES, 3 * c, GL_UNSIGNED_INT, first_index, 1);
        else
            glDrawElements(GL_TRIANGLES, 3 * c, GL_UNSIGNED_INT, first_index);
        // The arrays are switched off again so that a later draw with other data does not read
        // from this mesh.
        if (hasNormals) glDisableClientState(GL_NORMAL_ARRAY);
        if (hasPositions) glDisableClientState(GL_VERTEX_ARRAY);
        if (hasTexCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    if (elementBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
}

void TextMesh::mesh_bounds(float* boxCentre, float* boxWidth, float* boxHeight, float* boxLength, float* largest) const {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t v = 0; v < vertices.size(); ++v)
        for (int i = 0; i < 3; ++i) {
            const float x = vertices[v].position[i];
            // The first vertex sets both limits, so a box that does not contain the origin is
            // still right. Without vertices the limits stay 0, and so do the results.
            if (v == 0 || x < lo[i]) lo[i] = x;
            if (v == 0 || x > hi[i]) hi[i] = x;
        }
    for (int i = 0; i < 3; ++i) boxCentre[i] = (hi[i] + lo[i]) * 0.5f;
    *boxWidth = hi[0] - lo[0], *boxHeight = hi[1] - lo[1], *boxLength = hi[2] - lo[2];
    *largest = std::max(std::max(*boxWidth, *boxHeight), *boxLength);
}

void TextMesh::mesh_normalise(float size, bool centreIt) {
    float c[3], w, h, l, largest;
    mesh_bounds(c, &w, &h, &l, &largest);
    if (!(largest > 0.0f)) return;  // a point-sized mesh has no scale to reach a size from
    // A box whose largest side is 4, brought to size 2, gives a factor of 0.5 on all axes, which
    // keeps the proportions. Without centreIt the mesh scales about the origin and not about its
    // own centre.
    const float f = size / largest;
    for (TextMeshVertex& v : vertices)
        for (int i = 0; i < 3; ++i) v.position[i] = centreIt ? (v.position[i] - c[i]) * f : v.position[i] * f;
    // The stored box described the old positions, so it is measured again.
    mesh_bounds(centre, &width, &height, &length, &maxExtent);
}

void TextMesh::mesh_scale(float factor, const float* offset) {
    // The offset is added before scaling: position 1 with offset 2 and factor 3 becomes 9. offset
    // must point to three floats.
    for (TextMeshVertex& v : vertices)
        for (int i = 0; i < 3; ++i) v.position[i] = (v.position[i] + offset[i]) * factor;
}

void TextMesh::mesh_reverse_winding() {
    // Swapping the last two corners turns (a, b, c) into (a, c, b), which makes the other side the
    // front. The normals are negated to match, and a second call undoes the first.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
    for (TextMeshVertex& v : vertices)
        for (int i = 0; i < 3; ++i) v.normal[i] = -v.normal[i], v.tangent[i] = -v.tangent[i];
}

TaggedVec3 TextMesh::mesh_object_centre(int32_t k) const {
    // This zero vector is also the answer for an unloaded mesh, a number out of range or an object
    // without triangles.
    TaggedVec3 sum{1, 0.0f, 0.0f, 0.0f};
    if (!loaded || k < 0 || k >= mesh_object_count()) return sum;
    const int32_t s = objectStarts[k], c = objectStarts[k + 1] - s;
    if (c <= 0 || static_cast<size_t>(s) + static_cast<size_t>(c) > indices.size() / 3) return sum;
    for (int32_t t = s; t < s + c; ++t) {
        TaggedVec3 p[3];
        for (int i = 0; i < 3; ++i) {
            const float* q = vertices[indices[3 * static_cast<size_t>(t) + i]].position;
            p[i] = {1, q[0], q[1], q[2]};
        }
        TaggedVec3 corners;
        tvec_add(p[0], p[1], corners);
        tvec_add(corners, p[2], corners);
        // The factor is slightly under a third, so corner sums of 3 give 0.99999.
        tvec_scale(corners, 0.33333f, corners);
        tvec_add(sum, corners, sum);
    }
    TaggedVec3 mean;
    // The result is the mean of the triangles' centres. Each triangle counts the same whatever its
    // area, so finely divided parts pull the centre towards them.
    tvec_scale(sum, 1.0f / static_cast<float>(c), mean);
    return mean;
}
