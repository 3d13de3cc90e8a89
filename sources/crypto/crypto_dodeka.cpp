// The dodecahedron puzzle meshes and their key walk; see crypto_dodeka.h.
#include "sources/crypto/crypto_dodeka.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "gfx/model3d/render3d.h"
#include "platform/crt_rand.h"

// 0.381966 and 0.618034 as their decimal constants in single precision.
const DodekaPoint dodeka_corners[20] = {
    {0.381966f, 0, 1},           {-0.381966f, 0, 1},          {-0.618034f, 0.618034f, 0.618034f},
    {0, 1, 0.381966f},           {0.618034f, 0.618034f, 0.618034f}, {0.618034f, -0.618034f, 0.618034f},
    {0, -1, 0.381966f},          {-0.618034f, -0.618034f, 0.618034f}, {0.381966f, 0, -1},
    {-0.381966f, 0, -1},         {-0.618034f, -0.618034f, -0.618034f}, {0, -1, -0.381966f},
    {0.618034f, -0.618034f, -0.618034f}, {0.618034f, 0.618034f, -0.618034f}, {0, 1, -0.381966f},
    {-0.618034f, 0.618034f, -0.618034f}, {1, 0.381966f, 0},   {-1, 0.381966f, 0},
    {-1, -0.381966f, 0},         {1, -0.381966f, 0},
};

// Each row lists a face's corners in order around its edge, as indices into dodeka_corners. The
// slot order matters: inner and notch points are numbered by it.
const int32_t dodeka_faces[DODEKA_FACES][DODEKA_SLOTS] = {
    {12, 11, 10, 9, 8}, {15, 14, 13, 8, 9}, {15, 9, 10, 18, 17}, {12, 8, 13, 16, 19},
    {3, 14, 15, 17, 2}, {14, 3, 4, 16, 13}, {4, 3, 2, 1, 0},     {4, 0, 5, 19, 16},
    {6, 11, 12, 19, 5}, {11, 6, 7, 18, 10}, {7, 1, 2, 17, 18},   {7, 6, 5, 0, 1},
};

// Row i is the same face as above, walked the other way round and from its own starting corner, so
// slot k here is generally not slot k there. Marks and key digits count slots in this table.
const int32_t dodeka_faces_reversed[DODEKA_FACES][DODEKA_SLOTS] = {
    {12, 8, 9, 10, 11}, {9, 8, 13, 14, 15}, {9, 15, 17, 18, 10}, {19, 16, 13, 8, 12},
    {14, 3, 2, 17, 15}, {16, 4, 3, 14, 13}, {4, 0, 1, 2, 3},     {16, 19, 5, 0, 4},
    {19, 12, 11, 6, 5}, {6, 11, 10, 18, 7}, {1, 7, 18, 17, 2},   {6, 7, 1, 0, 5},
};

DodekaData dodeka_data;
// Null until an export succeeds in allocating, and again after a release.
Object3D* dodeka_object = nullptr;

namespace {
// The normals live in the vertex array behind the points, one for each possible face.
constexpr int32_t VERTEX_CAPACITY = DODEKA_POINTS + DODEKA_MAX_FACES;
constexpr size_t VISIBLE_LIST_BYTES = sizeof(void*) * LIST_CAPACITY;

void append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& text, const char* format, ...) {
    // A formatted line longer than 127 characters is cut.
    char line[128];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

// The sizes mirror those in new_object; change both together.
void free_object() {
    if (!dodeka_object) return;
    Object3D& o = *dodeka_object;
    free_mem(o.vertices, sizeof(Vertex3D) * VERTEX_CAPACITY, true);
    free_mem(o.faces, sizeof(Face3D) * DODEKA_MAX_FACES, true);
    free_mem(o.visible_list, VISIBLE_LIST_BYTES, true);
    free_mem(o.normal_list, VISIBLE_LIST_BYTES, true);
    free_mem(o.paint_list, VISIBLE_LIST_BYTES, true);
    free_mem(dodeka_object, sizeof(Object3D), true);
    dodeka_object = nullptr;
}

// A new object with zeroed arrays, or null (the failed allocation logged by alloc_mem).
Object3D* new_object() {
    Object3D* o = nullptr;
    if (!alloc_mem(&o, sizeof(Object3D), true)) return nullptr;
    // Published before the arrays exist so that free_object can find and release a half-allocated
    // object.
    dodeka_object = o;
    matrix_identity(o->matrix);
    if (!alloc_mem(&o->vertices, sizeof(Vertex3D) * VERTEX_CAPACITY, true) ||
        !alloc_mem(&o->faces, sizeof(Face3D) * DODEKA_MAX_FACES, true) ||
        !alloc_mem(&o->visible_list, VISIBLE_LIST_BYTES, true) ||
        !alloc_mem(&o->normal_list, VISIBLE_LIST_BYTES, true) ||
        !alloc_mem(&o->paint_list, VISIBLE_LIST_BYTES, true)) {
        free_object();
        return nullptr;
    }
    return o;
}

// File numbers of a face's points.
int32_t outer(int32_t i, int32_t k) { return dodeka_faces[i][k] + 1; }
// File numbers count from one while the point array counts from zero: inner(2, 3) is 34, stored at
// p[33].
int32_t inner(int32_t i, int32_t k) { return 21 + 5 * i + k; }
int32_t notch(int32_t i, int32_t k) { return 81 + 5 * i + k; }
int32_t centre(int32_t i) { return DODEKA_CENTRE + 1 + i; }

// Takes file numbers, hence the - 1. Each face claims the next free vertex for its normal, so
// vertex_count must already stand past the points. Without an object nothing happens and the text
// export goes on alone.
void add_face(Object3D* o, int32_t a, int32_t b, int32_t c, int32_t& written) {
    if (!o) return;
    Face3D& f = o->faces[written];
    f.v[0] = &o->vertices[a - 1];
    f.v[1] = &o->vertices[b - 1];
    f.v[2] = &o->vertices[c - 1];
    f.index = written;
    f.normal = &o->vertices[o->vertex_count++];
    ++written;
}
}  // namespace

// Returns true only once the file is written and committed; a failure in either step aborts the
// new file.
bool dodeka_write_file(const char* name, const std::string& text) {
    AtomicFile out;  // the earlier export stays until the new one is whole
    bool no_folder = false;
    if (!data_save_open_making(out, name, true, true, &no_folder)) {
        // A missing folder is only logged; the other failures also go to note_save_failure.
        if (no_folder) {
            log_printf("crypto: no folder for %s, file skipped", name);
            return false;
        }
        log_printf("crypto: %s could not be created, skipped: %s", name, atomic_reason(out).c_str());
        note_save_failure();
        return false;
    }
    if (atomic_write(out, text.data(), text.size()) && atomic_commit(out)) return true;
    atomic_abort(out);
    log_printf("crypto: %s could not be written: %s", name, atomic_reason(out).c_str());
    note_save_failure();
    return false;
}

void dodeka_release() { free_object(); }

void dodeka_export() {
    uint8_t marks[DODEKA_FACES][DODEKA_SLOTS];
    // The same seed gives the same marks, drawn face by face and slot by slot.
    crt_srand(crypto_settings.dodeka_mark_seed);
    for (auto& face : marks)
        for (uint8_t& m : face) m = uint8_t(crt_rand() % 2);
    for (int32_t i = 0; i < DODEKA_FACES; ++i)
        log_printf("data: %d --- %d %d %d %d %d", i, marks[i][0], marks[i][1], marks[i][2], marks[i][3],
                   marks[i][4]);
    dodeka_export_marks(marks);
}

// Works in a fixed order: points, then triangles and lines, then normals, then files. A failed
// allocation costs only the 3D object, since the texts are built from `p` and not from it.
void dodeka_export_marks(const uint8_t marks[DODEKA_FACES][DODEKA_SLOTS]) {
    DodekaData& d = dodeka_data;
    d.mesh_text = "# dodeka.obj\n#\n\ng dodeka\n\n";
    d.line_text = "# dodekaline.obj\n#\n\ng dodekaline\n\n";
    d.outline_text = "# dodekaoutline.obj\n#\n\ng dodekaoutline\n\n";
    std::memcpy(d.marks, marks, sizeof d.marks);

    // The previous object goes first: the view must never see a half-built one.
    free_object();
    Object3D* o = new_object();
    // vertex_count starts behind the points so that normals follow them; face_count starts at the
    // maximum and drops for each triangle left out.
    if (o) o->vertex_count = DODEKA_POINTS, o->face_count = DODEKA_MAX_FACES;

    // Layout: 20 corners, then five inner points a face from 20, five notch points a face from 80,
    // and the face centres from DODEKA_CENTRE.
    DodekaPoint p[DODEKA_POINTS] = {};
    std::memcpy(p, dodeka_corners, sizeof dodeka_corners);
    for (int32_t i = 0; i < DODEKA_FACES; ++i) {
        // The centre is the mean of the five corners. All centres must be ready before the loop
        // below pulls points towards them.
        DodekaPoint c{0, 0, 0};
        for (int32_t k = 0; k < DODEKA_SLOTS; ++k) {
            const DodekaPoint& q = p[dodeka_faces[i][k]];
            c.x += q.x, c.y += q.y, c.z += q.z;
        }
        c.x /= 5.0f, c.y /= 5.0f, c.z /= 5.0f;
        p[DODEKA_CENTRE + i] = c;
    }
    // Moves `from` towards `to` by a share, computed in double and rounded once to float.
    auto pull = [](float from, float to, double share) { return float(double(from) + (double(to) - double(from)) * share); };
    for (int32_t i = 0; i < DODEKA_FACES; ++i) {
        const DodekaPoint& c = p[DODEKA_CENTRE + i];
        for (int32_t k = 0; k < DODEKA_SLOTS; ++k) {
            const DodekaPoint& q = p[dodeka_faces[i][k]];
            // Inner points lie a tenth of the way from corner to centre. On face 0 the centre's x
            // is 0, so corner 12 at 0.618 gives an inner x of about 0.556.
            p[20 + 5 * i + k] = {pull(q.x, c.x, 0.1), pull(q.y, c.y, 0.1), pull(q.z, c.z, 0.1)};
        }
        // Needs a loop of its own, because slot k reads inner point k + 1 and slot 4 wraps to 0.
        // The notch point is the middle of that inner edge, pulled a further twentieth towards the
        // centre.
        for (int32_t k = 0; k < DODEKA_SLOTS; ++k) {
            const DodekaPoint& a = p[20 + 5 * i + (k + 1) % 5];
            const DodekaPoint& b = p[20 + 5 * i + k];
            const DodekaPoint m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
            p[80 + 5 * i + k] = {pull(m.x, c.x, 0.05), pull(m.y, c.y, 0.05), pull(m.z, c.z, 0.05)};
        }
    }

    // Object and texts take the points in the same order, so a file number is the object's vertex
    // index plus one.
    for (int32_t j = 0; j < DODEKA_POINTS; ++j) {
        if (o) {
            Vertex3D& v = o->vertices[j];
            v.x = p[j].x, v.y = p[j].z, v.z = p[j].y;  // the model loaders' axis order
            v.level = 255;
            v.index = j;
        }
        append(d.mesh_text, "v %f %f %f\n", double(p[j].x), double(p[j].y), double(p[j].z));
        append(d.line_text, "v %f %f %f\n", double(p[j].x), double(p[j].y), double(p[j].z));
    }
    d.mesh_text += "\n";
    d.line_text += "\n";

    int32_t written = 0;
    for (int32_t i = 0; i < DODEKA_FACES; ++i) {
        // This loop and the next build the rim: the strip between outer edge k and inner edge k is
        // split into two triangles, ten a face.
        for (int32_t k = 0; k < DODEKA_SLOTS; ++k) {
            const int32_t k1 = (k + 1) % 5;
            append(d.mesh_text, "f %d %d %d\n", outer(i, k), outer(i, k1), inner(i, k1));
            add_face(o, outer(i, k), outer(i, k1), inner(i, k1), written);
            append(d.outline_text, "l %d %d\n", outer(i, k), outer(i, k1));
        }
        for (int32_t k = 0; k < DODEKA_SLOTS; ++k) {
            const int32_t k1 = (k + 1) % 5;
            append(d.mesh_text, "f %d %d %d\n", inner(i, k1), inner(i, k), outer(i, k));
            add_face(o, outer(i, k), inner(i, k), inner(i, k1), written);
        }
        for (int32_t k = 0; k < DODEKA_SLOTS; ++k) {
            const int32_t k1 = (k + 1) % 5;
            // The edge is taken backwards, k1 to k, as the reversed table runs. For face 0 and k 0
            // that is 11 to 12, found in reversed row 0 at slot 4, so marks[0][4] decides this
            // notch.
            const int32_t from = dodeka_faces[i][k1], to = dodeka_faces[i][k];
            int32_t mark = 0;
            bool found = false;
            for (int32_t j = 0; j < DODEKA_FACES && !found; ++j)
                for (int32_t m = 0; m < DODEKA_SLOTS && !found; ++m)
                    if (dodeka_faces_reversed[j][m] == from && dodeka_faces_reversed[j][(m + 1) % 5] == to)
                        found = true, mark = marks[j][m];
            // A set mark adds a triangle from the inner edge to the notch point, and the outline
            // goes round by that point instead of straight along the edge.
            if (mark == 1) {
                append(d.mesh_text, "f %d %d %d\n", notch(i, k), inner(i, k), inner(i, k1));
                add_face(o, notch(i, k), inner(i, k), inner(i, k1), written);
                append(d.outline_text, "l %d %d\n", inner(i, k), notch(i, k));
                append(d.outline_text, "l %d %d\n", notch(i, k), inner(i, k1));
            } else {
                // Without the triangle the object holds one face fewer than the maximum it started
                // with.
                if (o) --o->face_count;
                append(d.outline_text, "l %d %d\n", inner(i, k), inner(i, k1));
            }
            // Draws one line a face, from the notch point on the reversed table's slot 1 edge to
            // the centre, whatever the mark says. On face 0 that edge is 8 to 9, met at k 3.
            for (int32_t j = 0; j < DODEKA_FACES; ++j)
                if (dodeka_faces_reversed[j][1] == from && dodeka_faces_reversed[j][2] == to)
                    append(d.mesh_text, "l %d %d\n", notch(i, k), centre(i));
        }
    }
    // Has to wait until every triangle is in and face_count is final.
    if (o) object3d_face_normals(*o);

    dodeka_write_file("crypto\\dodeka.obj", d.mesh_text);
    // Appends the walk to line_text, so it must run before dodekaline.obj is written.
    dodeka_key_walk(crypto_settings.dodeka_digit_start[0], crypto_settings.dodeka_digit_start[1]);
    d.mesh_text.clear();
    dodeka_write_file("crypto\\dodekaline.obj", d.line_text);
    dodeka_write_file("crypto\\dodekaoutline.obj", d.outline_text);

    // From here mesh_text is just a buffer for the two remaining files and ends up holding the
    // ceiling text.
    d.mesh_text = engraved_message_text(engraved_message);
    dodeka_write_file("crypto\\dodeka-message.obj", d.mesh_text);
    d.mesh_text = dodeka_ceiling_text();
    dodeka_write_file("crypto\\dodeka-ceiling.obj", d.mesh_text);
}

// Turns two start digits into a path over neighbouring faces: each digit picks an edge of the
// current face, and the path crosses it. The lines are appended to line_text, so a repeated call
// without a new export adds a second path.
void dodeka_key_walk(int32_t digit0, int32_t digit1) {
    DodekaData& d = dodeka_data;
    // A digit below zero would pick a slot outside the face: the settings are read as
    // non-negative, and the remainders here stay so for any value.
    auto digit = [](int32_t v) { return (v % 10 + 10) % 10; };
    // Stored as given; the reduction happens on use. Starts 3 and 7 continue 0, 7, 7, 4.
    d.digits[0] = digit0, d.digits[1] = digit1;
    for (int32_t n = 2; n < DODEKA_WALK; ++n) d.digits[n] = (digit(d.digits[n - 1]) + digit(d.digits[n - 2])) % 10;
    d.walk[0] = DODEKA_CENTRE;
    int32_t current = 0;
    for (int32_t s = 0; s < DODEKA_WALK; ++s) {
        // Two digits share each slot, 2 and 7 for instance. Adding 5 keeps a negative start in
        // range: -3 gives slot 2.
        const int32_t slot = (d.digits[s] % 5 + 5) % 5;
        const int32_t a = dodeka_faces_reversed[current][slot];
        const int32_t b = dodeka_faces_reversed[current][(slot + 1) % 5];
        int32_t count = 0, next = current;  // no neighbour (never with these tables): stay
        for (int32_t j = 0; j < DODEKA_FACES; ++j) {
            if (j == current) continue;
            // The neighbour runs the shared edge the opposite way. From face 0, slot 2 is the edge
            // 9 to 10, and row 2 holds 10 to 9 across its wrap, so the walk moves to face 2.
            for (int32_t m = 0; m < DODEKA_SLOTS; ++m)
                if (dodeka_faces_reversed[j][m] == b && dodeka_faces_reversed[j][(m + 1) % 5] == a) ++count, next = j;
        }
        if (count != 1) log_printf("big big problem %d", count);
        current = next;
        // The last digit still looks up a neighbour, but there is no entry left to store it in.
        if (s + 1 < DODEKA_WALK) d.walk[s + 1] = DODEKA_CENTRE + next;
    }
    // Walk entries are zero-based point indices, hence the + 1 for the file. Joining neighbours
    // gives DODEKA_WALK - 1 lines.
    for (int32_t s = 0; s + 1 < DODEKA_WALK; ++s) append(d.line_text, "l %d %d\n", d.walk[s] + 1, d.walk[s + 1] + 1);
}
