// The vodrin scene grid in blocks, the first scene, item lookup, the diagonal walk and the
// scene text file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/datapack.h"
#include "data/files.h"
#include "platform/crt_rand.h"
#include "sources/scenes3d/vodrin/vodrin.h"

// One grid for the whole program. Its methods take no lock and hand out references and pointers
// straight into the blocks, so callers must hold vodrin_grid_lock for as long as they use them;
// clear() ends their life.
VodrinGrid vodrin_grid;
// Not recursive: the functions in this file do not take it, since the editor's buttons call save
// and load while already holding it.
std::shared_mutex vodrin_grid_lock;

namespace {
// Stands in for the cells of absent blocks: at() returns a reference to it, and store() compares
// against it.
const VodrinCell empty_cell{};
constexpr const char* load_name = "izoload.dat";
constexpr const char* save_name = "izosave.dat";
constexpr int32_t LINE_SIZE = 1024;  // a scene line holds at most 1023 characters
}  // namespace

VodrinGrid::VodrinGrid() = default;
VodrinGrid::~VodrinGrid() { clear(); }

// Uses the upper four bits of each coordinate. Cell (200, 17, 35) is in block 12 + 1 * 16 + 2 *
// 256 = 540. The masks drop everything above 24 bits, so any index gives a block from 0 to 4095.
int32_t VodrinGrid::block_of(int32_t index) {
    const int32_t x = index & 255, y = (index >> 8) & 255, z = (index >> 16) & 255;
    return (x >> 4) | (y >> 4) << 4 | (z >> 4) << 8;
}

// Uses the lower four bits: the same cell (200, 17, 35) sits at 8 + 1 * 16 + 3 * 256 = 792 of its
// block.
int32_t VodrinGrid::cell_of(int32_t index) {
    const int32_t x = index & 15, y = (index >> 8) & 15, z = (index >> 16) & 15;
    return x | y << 4 | z << 8;
}

const VodrinCell& VodrinGrid::at(int32_t index) const {
    const VodrinCell* block = blocks_[block_of(index)];
    return block ? block[cell_of(index)] : empty_cell;
}

VodrinCell* VodrinGrid::write(int32_t index) {
    // A reference to the table entry, so the allocation below lands in the grid itself.
    VodrinCell*& block = blocks_[block_of(index)];
    if (!block) {
        alloc_mem(&block, sizeof(VodrinCell) * BLOCK_CELLS, true);
        if (!block) {
            if (!failure_logged_) log_printf("vodrin: no memory for a scene block, the cell stays empty");
            failure_logged_ = true;
            return nullptr;
        }
        // A success re-arms the message, so the next run of failures is logged again.
        failure_logged_ = false;
    }
    return &block[cell_of(index)];
}

void VodrinGrid::store(int32_t index, const VodrinCell& cell) {
    // An empty cell in an absent block is already there.
    if (cell.object == 0 && !block_present(index) && std::memcmp(&cell, &empty_cell, sizeof cell) == 0) return;
    // When no block can be made the cell is dropped; write() has reported it.
    if (VodrinCell* c = write(index)) *c = cell;
}

void VodrinGrid::clear() {
    for (VodrinCell*& block : blocks_) {
        free_mem(block, sizeof(VodrinCell) * BLOCK_CELLS, true);
        // The grid is used again after a clear, so the entries must read as absent, not point to
        // freed memory.
        block = nullptr;
    }
}

bool VodrinGrid::row_present(int32_t y, int32_t z) const {
    // The block's x part fills the low four bits of its number, so the 16 blocks of a row lie side
    // by side in the table.
    const int32_t first = block_of(vodrin_index(0, y, z));
    for (int32_t b = 0; b < 256 / BLOCK_SIDE; ++b)
        if (blocks_[first + b]) return true;
    return false;
}

bool VodrinGrid::block_present(int32_t index) const { return blocks_[block_of(index)] != nullptr; }

int32_t VodrinGrid::blocks_in_use() const {
    int32_t n = 0;
    for (const auto& block : blocks_) n += block ? 1 : 0;
    return n;
}

void vodrin_scene_create() {
    vodrin_grid.clear();
    crt_srand(4919);
    for (int i = 0; i < 200; ++i) {
        // Two numbers are drawn and dropped in each round. They are part of the sequence: without
        // them the same seed would put the tiles elsewhere.
        crt_rand();
        crt_rand();
        const int32_t a = crt_rand(), b = crt_rand();
        const int32_t index = vodrin_index(a % 256, b % 256, 0);
        // A repeated position is skipped and not drawn again, which is why the scene can have
        // fewer than 200 tiles.
        if (vodrin_grid.at(index).object == 1) continue;
        if (VodrinCell* c = vodrin_grid.write(index)) {
            // Colour, shade and id remain 0, because the grid was just cleared and new blocks are
            // zero-filled.
            c->object = 1;
            c->size_x = 27;
            c->size_y = 20;
            c->size_z = 1;
        }
    }
}

int32_t vodrin_find_item(int32_t object, int32_t n) {
    int32_t found = -1, count = 0;
    if (n < 0) return -1;
    for (int32_t z = 0; z < 256 && found < 0; ++z)
        for (int32_t y = 0; y < 256 && found < 0; ++y)
            for (int32_t xb = 0; xb < 256 && found < 0; xb += VodrinGrid::BLOCK_SIDE) {
                const int32_t first = vodrin_index(xb, y, z);
                if (!vodrin_grid.block_present(first)) continue;
                for (int32_t x = 0; x < VodrinGrid::BLOCK_SIDE; ++x)
                    if (vodrin_grid.at(first + x).object == object && count++ == n) {
                        found = first + x;
                        break;
                    }
            }
    return found;
}

int32_t vodrin_walk(int32_t object, int32_t x0, int32_t y0, int32_t z0, int32_t dir_a, int32_t dir_b, int32_t dir_z,
                    int32_t* steps) {
    // On entry steps holds the limit, on success the steps taken; when the walk ends with -1 it is
    // left unchanged.
    const int32_t limit = steps ? *steps : 0;
    int64_t taken = 0;
    // Wide coordinates: any start and step leave the grid without overflowing.
    int64_t x = x0, y = y0, z = z0;
    for (;;) {
        // Odd rows are drawn half a cell to the side, so a straight diagonal changes x on every
        // second row only. With dir_a = 1 the walk from (10, 4) visits (9, 5), (9, 6), (8, 7);
        // with dir_b = 1 it visits (10, 5), (11, 6), (11, 7).
        if (dir_a != 0) {
            y += dir_a;
            if (dir_a > 0 && (y & 1)) x -= 1;
            if (dir_a < 0 && !(y & 1)) x += 1;
        } else if (dir_b != 0) {
            y += dir_b;
            if (dir_b > 0 && !(y & 1)) x += 1;
            if (dir_b < 0 && (y & 1)) x -= 1;
        } else {
            z += dir_z;
        }
        ++taken;
        // Checked before the index is built, because a coordinate outside 0..255 would spill into
        // the bits of the next one and name another cell.
        if (x < 0 || x > 255 || y < 0 || y > 255 || z < 0 || z > 255) return -1;
        const int32_t index = vodrin_index(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
        // The step comes before the look, so the starting cell is not tested unless all directions
        // are 0.
        if (vodrin_grid.at(index).object == object) {
            if (steps) *steps = static_cast<int32_t>(taken);
            return index;
        }
        if (limit > 0 && taken >= limit) return -1;
        // No direction at all never leaves its cell: one look is all it can give.
        if (dir_a == 0 && dir_b == 0 && dir_z == 0) return -1;
    }
}

int vodrin_save_scene(const VodrinState& s) {
    // Written whole or not at all: a full disk leaves no cut scene to load back.
    AtomicFile file;
    if (!data_save_new_open(file, save_name, true)) {
        log_printf("vodrin: the scene could not be saved as %s: %s", save_name, atomic_reason(file).c_str());
        note_save_failure();
        return 0;
    }
    bool ok = true;
    char line[256];
    std::string pending;  // lines go out in large writes
    const auto flush = [&] {
        // Once a write fails, ok stays false: later text is discarded and the commit below is
        // skipped.
        ok = ok && atomic_write(file, pending.data(), pending.size());
        pending.clear();
    };
    const auto put = [&] {
        pending += line;
        if (pending.size() >= 65536) flush();
    };
    // Scratch entry 32 is left out, as the drawing rebuilds it.
    for (int i = 0; i < 32; ++i) {
        std::snprintf(line, sizeof line, "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i, s.palettes[0][i][0],
                      s.palettes[0][i][1], s.palettes[0][i][2], s.palettes[1][i][0], s.palettes[1][i][1],
                      s.palettes[1][i][2], s.palettes[2][i][0], s.palettes[2][i][1], s.palettes[2][i][2]);
        put();
    }
    const auto extent = [](float v) {
        // A size no page can set still saves as a number.
        if (!(v == v)) return 0;
        // 2147483520 is the largest float below 2^31; converting anything larger to int32_t would
        // be undefined.
        if (v >= 2147483520.0f) return 2147483647;
        if (v <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<int32_t>(v);
    };
    // One pass sorts the cells by object; each object then goes out in linear-index order.
    std::vector<int32_t> cells[VODRIN_OBJECTS + 1];
    vodrin_grid.each([&](int32_t index, VodrinCell& c) {
        // Cells with an object number outside 1..33 are not written to the file.
        if (c.object >= 1 && c.object <= VODRIN_OBJECTS) cells[c.object].push_back(index);
    });
    for (int32_t object = 1; object <= VODRIN_OBJECTS; ++object) {
        if (cells[object].empty()) continue;
        // The reader knows only lines starting with c, o and i, so this one is just for people.
        std::snprintf(line, sizeof line, "; ---------------- obj %d\r\n", object);
        put();
        std::snprintf(line, sizeof line, "o,%d\r\n", object);
        put();
        for (const int32_t index : cells[object]) {
            const VodrinCell& c = vodrin_grid.at(index);
            // The order of these eight fields is the one vodrin_read_scene_text reads by number,
            // so both must change together. Shade has no field; a cell read back has mode 0.
            std::snprintf(line, sizeof line, "i,%d,%d,%d,%d,%d,%d,%d,%d\r\n", index & 255, (index >> 8) & 255,
                          (index >> 16) & 255, extent(c.size_x), extent(c.size_y), extent(c.size_z), c.colour, c.id);
            put();
        }
    }
    flush();
    std::string chosen;
    if (!ok || !data_save_new_commit(file, save_name, true, &chosen)) {
        atomic_abort(file);
        log_printf("vodrin: the scene could not be saved as %s: %s", save_name, atomic_reason(file).c_str());
        note_save_failure();
        return 0;
    }
    // The name can differ from save_name, as a numbered one is taken when that exists.
    log_printf("vodrin: scene saved as %s", chosen.c_str());
    return 1;
}

void vodrin_read_scene_text(VodrinState& s, const char* text, int32_t size) {
    vodrin_grid.clear();
    const std::string_view all(text, static_cast<size_t>(size > 0 ? size : 0));
    int32_t position = 0, refused = 0, object = 0;
    std::string line;
    while (read_text_line(all, position, line, LINE_SIZE, false)) {
        if (line.empty()) continue;
        const char kind = line[0];
        if (kind == 'c') {
            // Field 1 is the entry, then come red, green and blue for each table: field 7 is the
            // blue of the left table (2 + 3 * 1 + 2).
            const int32_t i = csv_field_int(line, 1, ',');
            if (i < 0 || i >= VODRIN_PALETTE_ENTRIES) {
                ++refused;
                continue;
            }
            for (int t = 0; t < 3; ++t)
                for (int c = 0; c < 3; ++c)
                    s.palettes[t][i][c] = static_cast<uint8_t>(csv_field_int(line, 2 + 3 * t + c, ',') & 255);
            // The entry being edited must follow, or the next vodrin_palette_get would copy the
            // old edit_colour over the loaded colour.
            if (i == s.palette_index)
                for (int t = 0; t < 3; ++t)
                    for (int c = 0; c < 3; ++c) s.edit_colour[t][2 - c] = s.palettes[t][i][c];
        } else if (kind == 'o') {
            // Holds for the item lines that follow, up to the next object line.
            object = csv_field_int(line, 1, ',');
        } else if (kind == 'i') {
            // Items before the first object line belong to nothing and are passed over without
            // being counted as refused.
            if (object == 0) continue;
            const int32_t x = csv_field_int(line, 1, ','), y = csv_field_int(line, 2, ','), z = csv_field_int(line, 3, ',');
            if (x < 0 || x > 255 || y < 0 || y > 255 || z < 0 || z > 255) {
                ++refused;
                continue;
            }
            // The cell is reset before its fields are filled, so when two lines name the same cell
            // the later one wins entirely.
            VodrinCell* c = vodrin_grid.write(vodrin_index(x, y, z));
            if (!c) continue;
            *c = VodrinCell{};
            c->size_x = static_cast<float>(csv_field_int(line, 4, ','));
            c->size_y = static_cast<float>(csv_field_int(line, 5, ','));
            c->size_z = static_cast<float>(csv_field_int(line, 6, ','));
            c->object = object;
            c->colour = csv_field_int(line, 7, ',');
            c->id = csv_field_int(line, 8, ',');
        }
    }
    if (refused > 0) log_printf("vodrin: %d scene lines out of range were skipped", refused);
}

int vodrin_load_scene(VodrinState& s) {
    const int handle = open_data_file(load_name);
    // Returns before the parser runs, since the parser clears the grid first.
    if (handle < 0) {
        log_printf("vodrin: %s could not be opened, the scene stays", load_name);
        return 0;
    }
    // A pack entry's handle reads on past the entry: stop at its size.
    const int32_t entry = datapack_entry_size(load_name);
    std::string text;
    char buffer[65536];
    for (;;) {
        size_t want = sizeof buffer;
        // A negative size means no pack entry; the file is then read to its end.
        if (entry >= 0) {
            if (text.size() >= static_cast<size_t>(entry)) break;
            want = std::min(want, static_cast<size_t>(entry) - text.size());
        }
        const ssize_t got = read(handle, buffer, want);
        // End of file and a read error both stop here, and the text gathered so far is parsed.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(handle);
    // The parser takes the size as int32_t, so longer text is cut to the largest value that fits.
    if (text.size() > 0x7fffffff) text.resize(0x7fffffff);
    vodrin_read_scene_text(s, text.data(), static_cast<int32_t>(text.size()));
    log_printf("vodrin: scene loaded from %s", load_name);
    return 1;
}
