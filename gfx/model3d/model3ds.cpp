// 3DS files: the chunk walker and the loader that builds a model from the staged meshes.
//
// A pack entry is read in place from the pack file through its own handle; a name the pack
// does not hold is read from "dat\" on disk. Reads stay inside the file's bytes: a chunk or
// count that reaches past them fails like a file that ends there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/files.h"
#include "gfx/model3d/model3d_local.h"
#include "gfx/model3d/model3ds_local.h"
#include "gfx/model3d/render3d.h"
#include "platform/file_open.h"
#include "platform/paths.h"

int32_t wire_edges[WIRE_EDGE_CAPACITY][2];
int32_t wire_edge_count = 0;

namespace {

void reset_load_state() {
    for (StagedMesh& mesh : model3ds_state.meshes) {
        std::vector<StagedVertex>().swap(mesh.vertices);
        std::vector<StagedFace>().swap(mesh.faces);
    }
    model3ds_state.current = -1;
    model3ds_state.depth = 0;
    model3ds_state.name = "";
    model3ds_state.lines.clear();
    model3ds_state.main_read = false;
}

// A list that loads one disk model into many records (the model viewer: one per slot and
// copy) says once per run where the model comes from; a missing one is said at every load.
void note_disk_model(const char* name, const std::string& lower) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!said.insert(lower).second) return;
    log_printf("Datapack 3ds not found: %s: read from dat/%s on disk", name, path_to_disk(lower).c_str());
}

// Opens the window of the named 3DS data; false when no file could be opened.
bool open_source(const char* name, ChunkReader& file) {
    const std::string lower = path_lower(name);
    const int32_t offset = datapack_entry_offset(lower.c_str());
    struct stat info {};
    if (offset != 0) {
        const int32_t size = datapack_entry_size(lower.c_str());
        file.fd = file_read_open(datapack_tables.pack_name.c_str());
        if (file.fd < 0) return false;
        // An entry that the pack file can't hold is read as if it ended with the file.
        if (fstat(file.fd, &info) != 0 || offset < 0 || info.st_size < offset) {
            close(file.fd);
            file.fd = -1;
            return false;
        }
        file.base = info.st_size - offset;
        file.length = size < 0 ? 0 : std::min<int64_t>(size, offset);
        return true;
    }
    file.fd = open_data_file(name);
    if (file.fd < 0) {
        log_printf("Datapack 3ds not found: %s", name);
        return false;
    }
    note_disk_model(name, lower);
    if (fstat(file.fd, &info) != 0) {
        close(file.fd);
        file.fd = -1;
        return false;
    }
    file.base = 0;
    file.length = info.st_size;
    return true;
}

// A list that loads one file into many records (the model viewer: one per slot and copy)
// logs its faults once: the same lines for the same bytes as the load before stay unsaid.
void log_once(const char* name, const ChunkReader& file, bool remember) {
    static std::string last_source;
    static std::vector<std::string> last_lines;
    struct stat info {};
    std::string source = name;
    if (fstat(file.fd, &info) == 0) {
        for (const int64_t n : {int64_t(info.st_dev), int64_t(info.st_ino), int64_t(info.st_size), int64_t(info.st_mtim.tv_sec),
                                int64_t(info.st_mtim.tv_nsec), file.base, file.length})
            source += "|" + std::to_string(n);
    }
    std::vector<std::string>& lines = model3ds_state.lines;
    if (lines.empty() || source != last_source || lines != last_lines)
        for (const std::string& line : lines) log_line(line.c_str());
    last_source = lines.empty() || !remember ? std::string() : source;
    last_lines = std::move(lines);
    lines.clear();
}

// The staged meshes become the model's objects; false (nothing kept) when memory runs out.
bool build_model(Model3D& model, int32_t count) {
    Object3D* objects = nullptr;
    if (!alloc_mem(&objects, sizeof(Object3D) * size_t(count), true)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const StagedMesh& mesh = model3ds_state.meshes[i];
        const int32_t v = int32_t(mesh.vertices.size()), f = int32_t(mesh.faces.size());
        Object3D& object = objects[i];
        if (!object3d_alloc(object, v, f)) {
            for (int32_t k = 0; k < i; ++k) object3d_free(objects[k]);
            free_mem(objects, sizeof(Object3D) * size_t(count), true);
            return false;
        }
        // The file's z is the engine's up axis.
        for (int32_t j = 0; j < v; ++j) {
            const StagedVertex& s = mesh.vertices[j];
            object3d_set_vertex(object, j, s.x, s.z, s.y, std::fabs(s.u), std::fabs(s.v));
        }
        for (int32_t j = 0; j < f; ++j) object3d_set_face(object, j, mesh.faces[j].a, mesh.faces[j].b, mesh.faces[j].c);
        object3d_face_normals(object);
    }
    model.object_count = count;
    model.objects = objects;
    return true;
}

}  // namespace

void model3ds_note(const std::string& text) {
    model3ds_state.lines.push_back("3DS " + log_printable(model3ds_state.name) + ": " + text);
}

void model3ds_line(const char* text) { model3ds_state.lines.emplace_back(text); }

namespace {

std::string chunk_words(const ChunkInfo& info, int64_t start) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unsigned(info.id & 0xFFFF));
    return "chunk \"" + std::string(info.name) + "\" (0x" + hex + ") at byte " + std::to_string(start);
}

}  // namespace

int32_t model3ds_read_chunk(ChunkReader& file, int64_t end) {
    if (file.position >= end) return 1;
    for (;;) {
        const int64_t start = file.position;
        uint16_t id;
        uint32_t size;
        const bool header = file.read_u16(id) && file.read_u32(size);
        // Bytes after the main chunk that are no chunk (padding, a writer's leftovers) are
        // not part of the model.
        if (model3ds_state.depth == 0 && model3ds_state.main_read && (!header || size == 0)) {
            model3ds_note("the " + std::to_string(file.length - start) + " bytes after its main chunk are ignored");
            return 1;
        }
        if (!header) {
            if (end > file.length) {
                file.refuse("its chunks reach past the end of the file (byte " + std::to_string(end) + " of " +
                            std::to_string(file.length) + "): the file is cut short");
            } else {
                file.refuse("the file ends inside a chunk header at byte " + std::to_string(start) + ": it is cut short");
            }
            model3ds_line("3DS ChunkReader error 1");
            return -1;
        }
        if (size == 0) {
            file.refuse("a chunk of size 0 at byte " + std::to_string(start));
            model3ds_line("234234");
            return -1;
        }
        const int64_t next = start + size;
        const int32_t row = model3ds_chunk_find(id);
        if (row >= 0) {
            const ChunkInfo& info = model3ds_chunk_table[row];
            if (info.handler) {
                file.chunk_end = next;
                const int result = info.handler(file);
                if (result != 1) {
                    if (next > file.length) {
                        file.refuse(chunk_words(info, start) + " reaches past the end of the file (" +
                                    std::to_string(size) + " bytes, " + std::to_string(file.length - start) +
                                    " left): the file is cut short");
                    } else {
                        file.refuse("the file ends inside " + chunk_words(info, start) + ": it is cut short");
                    }
                    model3ds_line("3DS ChunkReader error 2");
                    return result;
                }
            }
            if (info.container) {
                // Containers nest without limit in the format; the walk does not.
                int32_t result = -1;
                if (model3ds_state.depth < CHUNK_DEPTH_MAX) {
                    ++model3ds_state.depth;
                    result = model3ds_read_chunk(file, next);
                    --model3ds_state.depth;
                } else {
                    file.refuse("chunks nested deeper than " + std::to_string(CHUNK_DEPTH_MAX) + " levels");
                    model3ds_line("3DS chunks nested too deep");
                }
                if (result != 1) {
                    model3ds_line("3DS ChunkReader error 3");
                    return result;
                }
            }
        }
        if (model3ds_state.depth == 0 && id == 0x4D4D) model3ds_state.main_read = true;
        file.seek(next);
        if (file.failed) {
            file.refuse("the file can't be read");
            return -1;
        }
        if (file.position >= end) return 1;
    }
}

int model3ds_load(const char* name, Model3D& model) {
    if (!name) name = "";
    ChunkReader* file = new ChunkReader;
    const bool opened = open_source(name, *file);
    model3d_set_name(model, name);
    if (!opened) {
        log_printf("3DS model fileread error %s", name);
        delete file;
        return 0;
    }
    reset_load_state();
    model3ds_state.name = name;
    bool remember = true;
    if (model3ds_read_chunk(*file, file->length) != 1) {
        model3ds_line("error loading 3ds");
        model3ds_note("refused: " + (file->problem.empty() ? std::string("the file can't be read") : file->problem));
    } else if (model3ds_state.current < 0) {
        model3ds_line("0 error loading 3ds");
        model3ds_note("no mesh in the file");
    } else if (!build_model(model, model3ds_state.current + 1)) {
        model3ds_line("error loading 3ds");
        model3ds_note("refused: out of memory");
        // A fault of the moment, not of the file: said each time.
        remember = false;
    }
    log_once(name, *file, remember);
    reset_load_state();
    close(file->fd);
    delete file;
    return 1;
}

void wire_edge_add(int32_t first, int32_t second) {
    for (int32_t i = 0; i < wire_edge_count; ++i)
        if (wire_edges[i][0] == first && wire_edges[i][1] == second) return;
    if (wire_edge_count >= WIRE_EDGE_CAPACITY) return;
    wire_edges[wire_edge_count][0] = first;
    wire_edges[wire_edge_count][1] = second;
    ++wire_edge_count;
}
