// "picblur": the picture table (bank lists, "load" lines, cache pictures, on-demand holds,
// browsing), the parameter lines and the input. The render is in picblur_render.cpp.
#include "sources/picture/picblur.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/dirlist.h"
#include "core/engine.h"
#include "core/generator.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"
#include "data/gif.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "guikit/core/frame.h"
#include "platform/crt_rand.h"
#include "platform/paths.h"
#include "sources/page_builder.h"

// Serves as the block handed back in call->state_block: defaults() resets this object, and
// build_pages() binds the page widgets straight to its fields.
PicblurState picblur_block;
PicblurEntry picblur_entries[PICBLUR_ENTRY_MAX];
// Doubles as the publication flag of the table. The slot at index count is filled first and the
// count raised afterwards, so a thread that reads the count sees finished entries below it.
std::atomic<int32_t> picblur_entry_count{0};
Picture picblur_work[PICBLUR_SLOTS];
std::atomic<int32_t> picblur_work_width{32}, picblur_work_height{32};
// Kept per slot outside PicblurState, so a plain copy of the state does not carry them. That is
// why swapped() exchanges them itself and save() writes them from here.
std::atomic<int32_t> picblur_scale_wid[PICBLUR_SLOTS], picblur_scale_hei[PICBLUR_SLOTS];
Picture picblur_thumbs[4];
GuiWindow picblur_pages[2];
const uint8_t picblur_cut_masks[8] = {127, 63, 31, 15, 7, 3, 1, 0};

namespace {
// Lock i guards the pixels, frames and use count of entry i. These mutexes are not recursive:
// leave the locked scope before calling picblur_release() on that entry or picblur_size_work(),
// which locks the entries in turn.
std::mutex entry_locks[PICBLUR_ENTRY_MAX];
// The image cache's records of the table's pictures (stable addresses; pixels shared with
// the entry, kept for the whole run).
Picture* cache_records[PICBLUR_ENTRY_MAX];
int32_t cache_record_count = 0;
bool full_logged = false;
// Bank lists name other bank lists: a list that names itself would never end.
constexpr int BANK_DEPTH_MAX = 8;

// One load's walk through the bank lists. A list that names one of the lists open above it
// would loop, and one read again with the same bank and noload only repeats its entries:
// without both checks a few lines naming one folder fan out into millions of reads.
struct BankWalk {
    // Works as a stack: load_list() pushes a name once its file has been read and pops it after
    // the last line, so it holds the chain from the first list down to the current one.
    std::vector<std::string> open;  // lower-cased names of the lists being read, outermost first
    std::set<std::string> read;     // every list read, with its bank and noload
    std::set<std::string> logged;   // refusals already logged
    // Logs `text` the first time it is refused for this load.
    void refuse(const std::string& text) {
        if (logged.insert(text).second) log_line(text.c_str());
    }
};

// The acquire pairs with the release in publish(), which makes the fields written before the count
// visible to whoever reads the new count.
int32_t count() { return picblur_entry_count.load(std::memory_order_acquire); }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
// A name is a GIF's by ".gif" anywhere in it, in any letter case.
bool names_gif(const std::string& name) { return contains(path_lower(name), ".gif"); }

// A text for a fixed field; false (logged) when it is over the limit.
bool fits(const std::string& text, size_t limit) {
    if (text.size() <= limit) return true;
    log_printf("Picblur: name too long, refused: %.60s", text.c_str());
    return false;
}

// Copies at most size - 1 bytes and always ends with a zero byte. The size must be at least 1, as
// size - 1 would wrap for 0.
void copy_text(char* out, const std::string& text, size_t size) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Splits on runs of white space, so "a   cat.jpg" gives two fields, "a" and "cat.jpg". A file name
// with a blank in it therefore arrives as two fields.
std::vector<std::string> blank_fields(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string field; in >> field;) out.push_back(field);
    return out;
}

// The next entry, cleared; it becomes visible with publish(). Core thread.
PicblurEntry& next_entry() {
    // There is no bounds check here: callers test count() against PICBLUR_ENTRY_MAX first. The
    // count is not raised either, so a caller that fails to load its file just returns, and the
    // next call clears and reuses the same slot.
    PicblurEntry& e = picblur_entries[count()];
    e.is_browse = e.is_gif = e.bank = e.on_demand = 0;
    e.picture = Picture{};
    e.gif = nullptr, e.frames = nullptr, e.frame_count = 0;
    e.hotkey = 0;
    e.name[0] = e.path[0] = e.title[0] = e.folder[0] = 0;
    e.browse_index = 0;
    e.acquired = e.on_disk = e.shared = 0;
    e.users.store(0), e.generation.store(0);
    return e;
}
void publish() { picblur_entry_count.fetch_add(1, std::memory_order_release); }

// Enters a loaded picture in the image cache under `name`; the entry shares its pixels.
void enter_in_cache(PicblurEntry& e, const std::string& name) {
    e.shared = 1;
    if (cache_record_count >= PICBLUR_ENTRY_MAX) return;
    // The record is a separate heap copy of the Picture struct because a browse step later
    // overwrites e.picture, while the cache goes on pointing at the record and its pixels.
    Picture* record = new Picture(e.picture);
    cache_records[cache_record_count++] = record;
    img_cache_add(record, name.c_str(), "picblur");
}

// Makes `e` a GIF entry for the file "dat\" + path, read from disk (a name a folder listing
// gave, `listed`, in its own letter case): its record is kept for the run, its frames are made
// while it is held. False when the GIF cannot be read (the codec or the line here says why).
bool open_gif(PicblurEntry& e, const std::string& path, bool listed) {
    if (!fits(path, PICBLUR_NAME_MAX)) return false;
    std::string reason;
    const std::string disk = data_disk_path(path.c_str(), true, listed, &reason);
    if (disk.empty()) {
        const std::string name = "dat\\" + (listed ? path : path_lower(path));
        log_printf("GIF %s: %s", log_printable(name).c_str(), reason.c_str());
        return false;
    }
    // The codec names the file in its lines as the engine does, with backslashes.
    std::string shown = disk;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    GifRecord* gif = gif_open(shown.c_str());
    if (!gif) return false;
    // From here on the entry is changed; the refusals above leave it as it was. on_demand makes
    // picblur_acquire() build the frames at the first hold, and the picture carries just the kind
    // and size until then.
    e.gif = gif;
    e.is_gif = 1, e.on_demand = 1;
    e.picture = Picture{};
    e.picture.kind = PICTURE_COLOR;
    e.picture.width = gif->screen->width;
    e.picture.height = gif->screen->height;
    copy_text(e.path, path, sizeof e.path);
    return true;
}

// Frees what an on-demand hold loaded. Under the entry's lock.
void free_pixels(PicblurEntry& e) {
    // The GIF record itself is not touched, so frames can be made again from e.gif at the next
    // hold; picblur_browse_step() frees the record separately when it moves to another file.
    if (e.frames) {
        gif_frames_free(e.frames, e.frame_count);
        e.frames = nullptr;
        e.frame_count = 0;
    }
    // e.shared decides who frees the pixels, so callers must change that flag after this call, not
    // before. Clearing it early would free pixels that a cache record still points to.
    if (e.shared) {
        e.picture.pixels = nullptr;  // the image cache's record keeps them
    } else {
        free_picture(e.picture);
    }
    e.acquired = 0;
}

std::string picblur_dir() { return ini_has("picblur_dir") ? ini_get_str("picblur_dir") : std::string(); }

void browse_line(const std::vector<std::string>& fields, char hotkey, int32_t bank) {
    // The third field names a subfolder: with picblur_dir "set1", the line "a <browse> cats" gives
    // "pictures\set1\cats". Without that field the folder name ends in a backslash.
    const std::string folder = "pictures\\" + picblur_dir() + "\\" + (fields.size() > 2 ? fields[2] : "");
    if (!fits(folder, PICBLUR_NAME_MAX) || !data_name_allowed(folder.c_str())) return;
    PicblurEntry& e = next_entry();
    e.is_browse = 1, e.hotkey = hotkey, e.bank = static_cast<uint8_t>(bank);
    copy_text(e.folder, folder, sizeof e.folder);
    const std::string pattern = folder + "\\*.jpg";
    if (count_dir_files(pattern, false) > 0) {
        const std::string path = folder + "\\" + dir_file_name(pattern, 0, false).value_or("");
        // The pattern lists *.jpg, yet the GIF test looks for ".gif" anywhere in the path, so a
        // file such as "cat.gif.jpg" is opened as a GIF.
        if (names_gif(path)) {
            open_gif(e, path, true);
        } else if (fits(path, PICBLUR_NAME_MAX) && load_disk_picture(path.c_str(), e.picture) == 0) {
            copy_text(e.path, path, sizeof e.path);
            // on_disk tells picblur_acquire() to reload with load_disk_picture() instead of
            // load_picture(). This first picture is loaded whole and is not on demand; after a
            // browse step the entry holds a header and loads its pixels when held.
            e.on_disk = 1;
            enter_in_cache(e, path);
        }
    }
    publish();  // also without a file: it renders black until a browse step finds one
}

void file_line(const std::string& file, char hotkey, const std::string& prefix, int32_t bank, bool noload) {
    const std::string dir = picblur_dir();
    // With picblur_dir "set1", prefix "b\" and file "cat.jpg" the path is
    // "pictures\set1\b\cat.jpg". Without the ini value the folder part is left out altogether, so
    // no empty path part appears.
    const std::string path = "pictures\\" + (ini_has("picblur_dir") ? dir + "\\" : std::string()) + prefix + file;
    if (!fits(file, PICBLUR_NAME_MAX) || !fits(path, PICBLUR_NAME_MAX)) return;
    PicblurEntry& e = next_entry();
    e.hotkey = hotkey, e.bank = static_cast<uint8_t>(bank);
    copy_text(e.name, file, sizeof e.name);
    copy_text(e.path, path, sizeof e.path);
    // GIFs are handled before noload is looked at, because open_gif() makes them on demand either
    // way.
    if (names_gif(path)) {
        if (open_gif(e, path, false)) publish();
        return;
    }
    // With noload just the header is read: the size is known for picblur_size_work(), and the
    // pixels are loaded by picblur_acquire(). Such an entry does not go into the image cache,
    // since its pixels are freed when the last holder leaves.
    if (noload) {
        if (load_picture_header(path.c_str(), e.picture) != 0) return;
        e.on_demand = 1;
    } else {
        if (load_picture(path.c_str(), e.picture, -1, -1) != 0) return;
        enter_in_cache(e, path);
    }
    publish();
}

// Reads one list file and calls itself for its "bank" lines. Entries are added in file order, with
// a nested bank's entries placed where its line stands, and that order is what stepping and "first
// of the bank" searches follow.
void load_list(const std::string& prefix, int32_t bank, bool noload, int depth, BankWalk& walk) {
    const std::string file = ini_has("picblur_dir") ? "pictures\\" + picblur_dir() + "\\" + prefix + "list.txt"
                                                    : "pictures\\" + prefix + "list.txt";
    const std::string key = path_lower(file);
    if (std::find(walk.open.begin(), walk.open.end(), key) != walk.open.end()) {
        walk.refuse("picblur: bank list " + file + " names itself through its banks: not read again");
        return;
    }
    // Bank and noload are part of the key because the same list read for bank 3 and for bank 4
    // makes different entries. The name is marked before the file is opened, so a list that cannot
    // be read is tried once per combination.
    if (!walk.read.insert(key + "," + std::to_string(bank) + (noload ? ",noload" : "")).second) {
        walk.refuse("picblur: bank list " + file + " named twice for bank " + std::to_string(bank) +
                    ": read once");
        return;
    }
    char* buffer = nullptr;
    const int32_t size = load_file(file.c_str(), &buffer, false);
    if (size < 0) {
        log_printf("picblur access error: %s", file.c_str());
        return;
    }
    // Pushed after the read has succeeded, so the returns above have nothing to pop. The loop
    // below has no return either, which keeps this push matched with the pop and the buffer freed.
    walk.open.push_back(key);
    const std::string_view text(buffer, static_cast<size_t>(size));
    int32_t position = 0;
    std::string line;
    // Checking the count before each line keeps next_entry() inside the table. A nested list may
    // have filled it in the meantime, and this loop then ends as well.
    while (count() < PICBLUR_ENTRY_MAX && read_text_line(text, position, line, PICBLUR_LINE_MAX + 1, true)) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (csv_first_field(line) == "bank") {
            if (depth >= BANK_DEPTH_MAX) {
                walk.refuse("picblur: banks nested too deep in " + file);
                continue;
            }
            const int32_t n = static_cast<int32_t>(std::strtol(csv_second_field(line).c_str(), nullptr, 10));
            // The bank number is cut to eight bits to fit the entry's field: 258 becomes 2 and -1
            // becomes 255. The folder replaces the current prefix rather than extending it, and
            // noload comes from this line alone, so neither is inherited from the outer list.
            load_list(csv_third_field(line) + "\\", n & 0xFF, csv_fourth_field(line) == "noload", depth + 1, walk);
            continue;
        }
        const std::vector<std::string> fields = blank_fields(line);
        if (fields.size() < 2) continue;
        if (fields[1] == "<browse>")
            browse_line(fields, line[0], bank);
        else
            file_line(fields[1], line[0], prefix, bank, noload);
    }
    walk.open.pop_back();
    free_file(buffer, size);
}

// Gives null for an index outside the published table, so callers have to test the result before
// using it or locking by s.pic.
PicblurEntry* entry_of(const PicblurState& s) {
    return s.pic >= 0 && s.pic < count() ? &picblur_entries[s.pic] : nullptr;
}

// Moves the slot's mouse view to the state's position, so the next tick keeps it.
void move_view(const PicblurState& s, int slot) {
    if (slot < 0 || slot >= PICBLUR_SLOTS) return;
    // Positions run from 0 to 1 over the last pixel index: with a width of 1280, 0.5 gives 639.5,
    // stored as 639.
    input_event.view_x[slot + 3] = static_cast<int32_t>(static_cast<float>(screen_width - 1) * s.pos_x);
    input_event.view_y[slot + 3] = static_cast<int32_t>(static_cast<float>(screen_height - 1) * s.pos_y);
}

// ---- the table's other messages ----

void load() {
    picblur_entry_count.store(0);
    if (!ini_value_is("picblur_dir", "<none>")) picblur_load_list("", 0, false);
    picblur_size_work();
    for (Picture& work : picblur_work) pic_alloc32(work, picblur_work_width.load(), picblur_work_height.load());
}

// The new entry has no name, path or hotkey and is not on demand, so picblur_acquire() lets it
// through without counting a hold.
void take_added(const ModuleCall& call) {
    if (call.picture_kind != 0 || !call.picture || count() >= PICBLUR_ENTRY_MAX) return;
    PicblurEntry& e = next_entry();
    e.picture = *call.picture;
    e.shared = 1;  // the cache's maker owns the pixels
    publish();
    picblur_size_work();
}

void defaults(int slot) {
    PicblurState& s = picblur_block;
    s = PicblurState{};
    s.refresh = 1;
    s.pos_x = s.pos_y = 0.5f;
    s.rot_speed = 128, s.blur = 64, s.color_cut = 7;
    s.red_on = s.green_on = s.blue_on = 1;
    s.scale = s.cached_scale = 255;
    // No entry has index -1, so the cached picture cannot match a selected one. Parsing "scale"
    // uses the same value to drop the cached result.
    s.cached_pic = -1;
    s.cached_channel = static_cast<uint8_t>(slot);
    s.scale_anim_time = 1000;
    s.gif_speed = 128;
    picblur_select(s, 0);  // the fresh block holds nothing, so nothing is released
    // The bank follows the first entry, since Q, W and the hotkeys search within s.bank. With an
    // empty table it stays 0.
    if (const PicblurEntry* e = entry_of(s)) s.bank = e->bank;
    if (slot >= 0 && slot < FRAME_SCRATCH_COUNT && frame_scratch[slot])
        std::memset(frame_scratch[slot], 0, size_t{4} * screen_width * screen_height);
}

// A state copied from another slot (MSG_OPEN) or pasted from the clipboard (MSG_PASTE) holds
// the picture too: it adds its own use. The hold is dropped, for the render to load the picture
// again, when a browse step re-pointed the entry or when no holder is left (a pasted copy's
// holders may all have closed since the copy, freeing the pixels).
void open(PicblurState& s) {
    s.refresh = 1;
    PicblurEntry* e = entry_of(s);
    if (!s.held || !e) return;
    std::lock_guard<std::mutex> lock(picblur_entry_lock(s.pic));
    // A matching generation alone is not enough. If the last holder left after the copy was made,
    // users is 0 and the pixels are gone while the generation is unchanged; clearing held sends
    // picblur_acquire() down the loading path.
    if (s.held_generation == e->generation.load() && e->users.load() > 0)
        e->users.fetch_add(1);
    else
        s.held = 0;
}

void swapped(PicblurState& s, int a, int b) {
    s.refresh = 1;
    if (a < 0 || b < 0 || a >= PICBLUR_SLOTS || b >= PICBLUR_SLOTS || a == b) return;
    // These buffers and sizes are indexed by slot, not stored in the state, so they have to move
    // along with the two swapped slots.
    swap_frame_buffers(&frame_scratch[a], &frame_scratch[b]);
    std::swap(picblur_work[a], picblur_work[b]);
    // If a holds 300 and b holds 500, the exchange puts 300 into b and returns 500, which is then
    // stored in a.
    picblur_scale_wid[a].store(picblur_scale_wid[b].exchange(picblur_scale_wid[a].load()));
    picblur_scale_hei[a].store(picblur_scale_hei[b].exchange(picblur_scale_hei[a].load()));
}

// ---- parameter lines ----

enum class Kind : uint8_t { real, integer, clamped, on_off, set, clear };
// One row fits one plain parameter. The kind decides which member pointer is followed: real for
// floats, integer for the integer and clamped kinds, flag for the rest. That pointer must be set
// and the others stay null; lo and hi are read for clamped alone.
struct Key {
    const char* key;
    Kind kind;
    int32_t PicblurState::*integer;
    float PicblurState::*real;
    uint8_t PicblurState::*flag;
    int32_t lo, hi;
};
// Keys with side effects, such as "scale" or "pos_y", are handled in parse() before this table is
// searched. Rows of kind integer take the value unbounded, so code that changes those fields has
// to cope with extremes.
constexpr Key keys[] = {
    {"pos_x", Kind::real, nullptr, &PicblurState::pos_x, nullptr, 0, 0},
    {"shift_size", Kind::integer, &PicblurState::shift_size, nullptr, nullptr, 0, 0},
    {"rand_size", Kind::integer, &PicblurState::rand_size, nullptr, nullptr, 0, 0},
    {"rot_size", Kind::integer, &PicblurState::rot_size, nullptr, nullptr, 0, 0},
    {"rot_pos", Kind::real, nullptr, &PicblurState::rot_pos, nullptr, 0, 0},
    {"rot_speed", Kind::clamped, &PicblurState::rot_speed, nullptr, nullptr, 0, 999},
    {"gif_speed", Kind::clamped, &PicblurState::gif_speed, nullptr, nullptr, 0, 255},
    {"scale_anim_time", Kind::clamped, &PicblurState::scale_anim_time, nullptr, nullptr, 2, 99999},
    {"scale_anim_min", Kind::clamped, &PicblurState::scale_anim_min, nullptr, nullptr, 0, 255},
    {"scale_zoom", Kind::on_off, nullptr, nullptr, &PicblurState::scale_zoom, 0, 0},
    {"blur", Kind::integer, &PicblurState::blur, nullptr, nullptr, 0, 0},
    {"blur_flash", Kind::set, nullptr, nullptr, &PicblurState::blur_flash, 0, 0},
    {"fire", Kind::set, nullptr, nullptr, &PicblurState::fire, 0, 0},
    {"flash", Kind::set, nullptr, nullptr, &PicblurState::flash, 0, 0},
    {"color_cut", Kind::integer, &PicblurState::color_cut, nullptr, nullptr, 0, 0},
    {"color_cut_type", Kind::integer, &PicblurState::color_cut_type, nullptr, nullptr, 0, 0},
    {"color_cut_rand", Kind::set, nullptr, nullptr, &PicblurState::color_cut_rand, 0, 0},
    {"red_off", Kind::clear, nullptr, nullptr, &PicblurState::red_on, 0, 0},
    {"green_off", Kind::clear, nullptr, nullptr, &PicblurState::green_on, 0, 0},
    {"blue_off", Kind::clear, nullptr, nullptr, &PicblurState::blue_on, 0, 0},
};
static_assert(std::size(keys) == 20);

int32_t to_int(const std::string& value) {
    // Text without a leading number gives 0. A value beyond 32 bits keeps its low 32 bits, so
    // "4294967297" becomes 1.
    return static_cast<int32_t>(std::strtoll(value.c_str(), nullptr, 10));
}

void parse(PicblurState& s, const char* text, int slot) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    const int k = slot >= 0 && slot < PICBLUR_SLOTS ? slot : 0;
    if (key == "load") return picblur_load_line(value.c_str());
    if (key == "pic") {
        // The first match wins, so a name that occurs twice selects the earlier entry. The
        // comparison is exact, letter case included, and s.bank is left unchanged.
        for (int32_t i = 0; i < count(); ++i)
            // An empty title matches nothing: "pic," names the first entry without a name.
            if (value == picblur_entries[i].name || (picblur_entries[i].title[0] && value == picblur_entries[i].title))
                return picblur_select(s, i);
        log_printf("Picblur: image %s not found", value.c_str());
        return;
    }
    // move_view() uses both coordinates, so "pos_x" has to be parsed before this line for the view
    // to get the right x. save() writes them in that order.
    if (key == "pos_y") {
        s.pos_y = std::strtof(value.c_str(), nullptr);
        return move_view(s, slot);
    }
    // This also resets the slot's explicit width and height to 0, so "scale_wid" and "scale_hei"
    // must follow "scale" in the text, as save() writes them.
    if (key == "scale") {
        s.scale = atoi_clamped(value, 0, 255);
        s.cached_scale = 255, s.cached_pic = -1;
        picblur_scale_wid[k].store(0), picblur_scale_hei[k].store(0);
        return;
    }
    if (key == "scale_wid") return picblur_scale_wid[k].store(to_int(value));
    if (key == "scale_hei") return picblur_scale_hei[k].store(to_int(value));
    if (key == "scale_anim") {
        s.scale_anim = static_cast<uint8_t>(to_int(value));
        // The start time is taken even when the value is 0, so a saved animation begins afresh
        // when its line is parsed.
        s.anim_start = time_now.load();
        return;
    }
    for (const Key& row : keys) {
        if (key != row.key) continue;
        switch (row.kind) {
            case Kind::real: s.*row.real = std::strtof(value.c_str(), nullptr); break;
            case Kind::integer: s.*row.integer = to_int(value); break;
            case Kind::clamped: s.*row.integer = atoi_clamped(value, row.lo, row.hi); break;
            case Kind::on_off: s.*row.flag = static_cast<uint8_t>(parse_on_off(value)); break;
            case Kind::set: s.*row.flag = 1; break;
            case Kind::clear: s.*row.flag = 0; break;
        }
    }
}

// Writes lines that parse() reads back, and the order is part of the format: pos_x before pos_y,
// and scale before scale_wid and scale_hei.
void save(const PicblurState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    const int k = call.slot < PICBLUR_SLOTS ? call.slot : 0;
    auto put = [&](const char* format, auto... values) {
        // The longest line is "pic," plus an entry name, which fits() held to PICBLUR_NAME_MAX on
        // the way in; the extra 64 bytes leave room for the key.
        char text[PICBLUR_NAME_MAX + 64];
        if constexpr (sizeof...(values) == 0) {
            std::snprintf(text, sizeof text, "%s", format);  // a bare key
        } else {
            std::snprintf(text, sizeof text, format, values...);
        }
        call.save_line(call.save_context, text);
    };
    const PicblurEntry* e = entry_of(s);
    put("pic,%s", e ? e->name : "");
    put("pos_x,%f", static_cast<double>(s.pos_x));
    put("pos_y,%f", static_cast<double>(s.pos_y));
    put("scale,%d", s.scale);
    put("scale_wid,%d", picblur_scale_wid[k].load());
    put("scale_hei,%d", picblur_scale_hei[k].load());
    put("scale_anim,%d", s.scale_anim);
    put("scale_anim_time,%d", s.scale_anim_time);
    put("scale_anim_min,%d", s.scale_anim_min);
    put("scale_zoom,%d", s.scale_zoom);
    put("shift_size,%d", s.shift_size);
    put("rand_size,%d", s.rand_size);
    put("rot_size,%d", s.rot_size);
    put("rot_pos,%f", static_cast<double>(s.rot_pos));
    put("rot_speed,%d", s.rot_speed);
    put("gif_speed,%d", s.gif_speed);
    put("blur,%d", s.blur);
    // A bare key can turn its flag on but not off, so an inactive flag is shown by the line's
    // absence. Reading the lines back therefore relies on a state that defaults() has reset.
    if (s.blur_flash) put("blur_flash");
    if (s.fire) put("fire");
    if (s.flash) put("flash");
    put("color_cut,%d", s.color_cut);
    put("color_cut_type,%d", s.color_cut_type);
    if (s.color_cut_rand) put("color_cut_rand");
    // The colour channels are on by default, so here it is the off state that gets a line.
    if (!s.red_on) put("red_off");
    if (!s.green_on) put("green_off");
    if (!s.blue_on) put("blue_off");
}

// ---- input ----

// One step forward or back to the next entry of the state's bank; false at the bank's end.
bool step_in_bank(PicblurState& s, bool forward) {
    // Entries of one bank need not be neighbours: with banks 0, 1, 0 and pic 0, a step forward
    // selects entry 2. There is no wrap at the end, and the selection then stays as it is.
    const int32_t n = count();
    for (int32_t i = forward ? s.pic + 1 : s.pic - 1; i >= 0 && i < n; i += forward ? 1 : -1)
        if (picblur_entries[i].bank == s.bank) {
            picblur_select(s, i);
            return true;
        }
    return false;
}

// v + d, held inside the field's range (a parsed extreme stays put).
void nudge(int32_t& v, int32_t d) {
    // The sum is made in 64 bits, since adding 2 to a parsed 2147483647 would overflow a 32-bit
    // int.
    v = static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

// The letter keys, each a change of one state field.
void letter(PicblurState& s, uint8_t key, int slot) {
    switch (key) {
        case 'A': if (s.rand_size != 0) nudge(s.rand_size, -2); break;
        case 'S': nudge(s.rand_size, 2); break;
        case 'D': if (s.rot_size != 0) nudge(s.rot_size, -2); break;
        case 'F': nudge(s.rot_size, 2); break;
        case 'G': if (s.shift_size != 0) nudge(s.shift_size, -1); break;
        case 'H': nudge(s.shift_size, 1); break;
        // These two keys keep the default 64 on multiples of four from 4 to 124: at 4 the first
        // test fails, and at 124 the second. The guards also rule out overflow for parsed
        // extremes.
        case 'Z': if (s.blur > 4) s.blur -= 4; break;
        case 'X': if (s.blur < 123) s.blur += 4; break;
        case 'C': s.blur_flash ^= 1; break;
        case 'E': s.fire ^= 1; break;
        case 'I': s.flash ^= 1; break;
        case 'J': s.red_on ^= 1; break;
        case 'K': s.green_on ^= 1; break;
        case 'L': s.blue_on ^= 1; break;
        case 'N': if (s.color_cut != 0) nudge(s.color_cut, -1); break;
        case 'M': if (s.color_cut < 7) s.color_cut += 1; break;
        // Cycles 0, 1, 2 and back to 0. The 64-bit sum covers a parsed maximum, which plus 1 would
        // not fit the field.
        case 'B': s.color_cut_type = static_cast<int32_t>((int64_t{s.color_cut_type} + 1) % 3); break;
        case 'V': s.color_cut_rand ^= 1; break;
        case 'Q': step_in_bank(s, false); break;
        case 'W': step_in_bank(s, true); break;
        case 'R':
            // 255 / 320 + 0.1 is about 0.897, so the random position lies between 0.1 and 0.9 on
            // both axes and keeps clear of the screen edges.
            s.pos_x = static_cast<float>(crt_rand() % 256) / 320.0f + 0.1f;
            s.pos_y = static_cast<float>(crt_rand() % 256) / 320.0f + 0.1f;
            move_view(s, slot);
            break;
        case 'T':
            s.rand_size = s.rot_size = s.shift_size = 0;
            s.pos_x = s.pos_y = 0.5f;
            move_view(s, slot);
            break;
        default: break;
    }
}

void key_down(PicblurState& s, const InputEvent& e, int slot) {
    if (e.rctrl || e.ralt) return;
    const int32_t n = count();
    // Left Ctrl selects by hotkey, within the current bank only; the first entry with that key
    // wins. Both sides are lowered, so the case used in a list does not matter.
    if (e.lctrl) {
        // Lists write their hotkeys in lower case; a letter key comes as its upper case.
        const char key = ascii_lower(static_cast<char>(e.key));
        for (int32_t i = 0; i < n; ++i)
            if (ascii_lower(picblur_entries[i].hotkey) == key && picblur_entries[i].bank == s.bank) {
                picblur_select(s, i);
                break;
            }
    }
    // Read after the hotkey search, which may have changed s.pic.
    const PicblurEntry* selected = entry_of(s);
    if (e.lalt && (e.key == 'W' || e.key == 'Q') && selected && selected->is_browse) picblur_browse_step(s, e.key == 'W');
    // Left out under Ctrl or left Alt; otherwise Alt+W would step the browse folder and then the
    // bank as well.
    if (!e.ctrl && !e.lalt) letter(s, e.key, slot);
    if (e.key >= '0' && e.key <= '9') {
        // Ctrl adds 10 and Alt adds 20, so 3 means bank 3, Ctrl+3 bank 13, Alt+3 bank 23 and both
        // with 3 bank 33. A bank without entries changes neither the bank nor the picture.
        const int32_t bank = (e.key - '0') + (e.lctrl ? 10 : 0) + (e.lalt ? 20 : 0);
        for (int32_t i = 0; i < n; ++i)
            if (picblur_entries[i].bank == bank) {
                s.bank = static_cast<uint8_t>(bank);
                picblur_select(s, i);
                break;
            }
    }
}

void midi(PicblurState& s, const InputEvent& e, int slot) {
    if (slot < 0 || slot >= PICBLUR_SLOTS) return;
    const MidiRelative* group = e.midi_relative[slot];
    if (group[0].changed) {
        const int d = group[0].step;
        // A step of -3 walks up to three entries back and stops early at the bank's start, so a
        // fast turn costs no more searches than needed.
        for (int i = 0; i < (d < 0 ? -d : d); ++i)
            if (!step_in_bank(s, d > 0)) break;
    }
    // With scale 250 and a step of 2 the sum is 258, which is held at 255. Left Ctrl makes a step
    // four times as coarse.
    if (group[2].changed) s.scale = std::clamp(s.scale + group[2].step * (e.lctrl ? 16 : 4), 0, 255);
    if (midi_touchpad_state.on.load() && midi_touchpad_state.channel.load() == slot) {
        s.pos_x = static_cast<float>(midi_touchpad_state.x.load()) / 127.0f;
        // The pad's y grows upwards and the screen's downwards, so pad value 127 becomes 0.0, the
        // top, and 0 becomes 1.0.
        s.pos_y = 1.0f - static_cast<float>(midi_touchpad_state.y.load()) / 127.0f;
    }
}

void input(PicblurState& s, const InputEvent& e, int slot) {
    if (e.event_type == INPUT_KEY_DOWN) key_down(s, e, slot);
    if (e.event_type == INPUT_MIDI_CC) midi(s, e, slot);
    // The two size tests keep the divisions below from dividing by zero.
    if (e.event_type == INPUT_MOUSE && e.button0 && screen_width > 0 && screen_height > 0) {
        s.pos_x = static_cast<float>(static_cast<uint16_t>(e.pointer_x)) / static_cast<float>(screen_width);
        s.pos_y = static_cast<float>(static_cast<uint16_t>(e.pointer_y)) / static_cast<float>(screen_height);
    }
}
}  // namespace

// The mask keeps any index inside the array, even a negative one. It maps an entry to its own lock
// provided that PICBLUR_ENTRY_MAX is a power of two.
std::mutex& picblur_entry_lock(int32_t index) { return entry_locks[index & (PICBLUR_ENTRY_MAX - 1)]; }

void picblur_load_list(const char* prefix, int32_t bank, bool noload) {
    // Each call gets its own walk, so the checks for loops and repeats cover one load, and a later
    // call may read the same lists again.
    BankWalk walk;
    load_list(prefix ? prefix : "", bank, noload, 0, walk);
}

void picblur_load_line(const char* value) {
    if (count() >= PICBLUR_ENTRY_MAX) {
        if (!full_logged) log_printf("Picblur: max files reached (%d)", PICBLUR_ENTRY_MAX);
        full_logged = true;
        return;
    }
    const std::vector<std::string> fields = blank_fields(value ? value : "");
    if (fields.size() < 2) {
        log_printf("Picblur: load line without a file: %.60s", value ? value : "");
        return;
    }
    std::string title;
    for (size_t i = 2; i < fields.size(); ++i)
        if (const size_t at = fields[i].find("name="); at != std::string::npos) title = fields[i].substr(at + 5);
    const std::string& name = fields[1];
    if (!fits(name, PICBLUR_NAME_MAX) || !fits(title, PICBLUR_TITLE_MAX) || !data_name_allowed(name.c_str())) return;
    PicblurEntry& e = next_entry();
    const bool gif = names_gif(name);
    // A failed load returns before publish(), so the half-filled slot stays invisible and is used
    // again.
    if (gif ? !open_gif(e, name, false) : load_picture(name.c_str(), e.picture, -1, -1) != 0) return;
    e.hotkey = fields[0][0];
    copy_text(e.name, name, sizeof e.name);
    copy_text(e.path, name, sizeof e.path);
    copy_text(e.title, title, sizeof e.title);
    // A GIF leaves here because it has no still pixels to cache, and picblur_size_work() skips
    // GIFs anyway.
    if (gif) return publish();
    enter_in_cache(e, name);
    publish();
    picblur_size_work();
}

// Stores the wanted size without allocating anything. It locks the entries one after another, so
// the caller must not hold an entry lock.
void picblur_size_work() {
    int64_t width = 32, height = 32;
    const int64_t W = screen_width, H = screen_height;
    for (int32_t i = 0; i < count(); ++i) {
        const PicblurEntry& e = picblur_entries[i];
        std::lock_guard<std::mutex> lock(entry_locks[i]);
        const int64_t w = e.picture.width, h = e.picture.height;
        // Skipping widths of zero or less also protects the division by w below.
        if (e.is_gif || w <= 0) continue;
        width = std::max(width, w), height = std::max(height, h);
        // A picture smaller than the screen in either direction needs room to be scaled to full
        // width. On a 1280 by 720 screen, a 640 by 480 picture asks for 1280 wide and 480 * 1280 /
        // 640 = 960 high, more than the screen itself.
        if (w < W || h < H) {
            width = std::max(width, W);
            height = std::max({height, h * W / w, H});
        }
    }
    // A picture too large to hold is drawn black rather than sized past 16 bits a side.
    picblur_work_width.store(static_cast<int32_t>(std::min<int64_t>(width, 32767)));
    picblur_work_height.store(static_cast<int32_t>(std::min<int64_t>(height, 32767)));
}

void picblur_select(PicblurState& s, int32_t index) {
    // Must come before s.pic changes, because the release finds the held entry through the old
    // index. Nothing is loaded here; picblur_acquire() does that later.
    picblur_release(s);
    s.pic = index;
    s.is_gif = 0;
    if (const PicblurEntry* e = entry_of(s)) {
        std::lock_guard<std::mutex> lock(entry_locks[index]);  // a browse step may be re-pointing it
        s.is_gif = e->is_gif;
    }
    if (s.is_gif) s.gif_pos = 0, s.gif_frame = 0;
    s.refresh = 1;
    // Gives a picture that failed earlier a fresh try, as picblur_acquire() refuses to load while
    // this flag is set.
    s.picture_failed = 0;
}

// True means there is nothing left to wait for: the entry is held, needs no hold, or does not
// exist. False means the load failed. The entry's lock stays taken during the load, so two slots
// wanting the same picture load it once.
bool picblur_acquire(PicblurState& s) {
    PicblurEntry* e = entry_of(s);
    if (!e) return true;
    std::lock_guard<std::mutex> lock(entry_locks[s.pic]);
    if (!e->on_demand) return true;
    const int32_t generation = e->generation.load();
    if (s.held && s.held_generation == generation) return true;
    if (s.held) s.held = 0, s.refresh = 1;  // a browse step re-pointed the entry under this hold
    // Without this a broken file would be read and logged again on every call; selecting or
    // browsing clears the flag.
    if (s.picture_failed) return false;
    if (e->users.load() == 0 && !e->acquired && e->is_gif) {
        int32_t frame_count = 0;
        Picture** frames = gif_to_frames(&frame_count, e->gif);
        if (frame_count == 0) {
            gif_frames_free(frames, 0);
            log_printf("picblur: load error %s", e->path);
            s.picture_failed = 1;
            return false;
        }
        free_pixels(*e);
        e->frames = frames;
        e->frame_count = frame_count;
        e->acquired = 1;
    } else if (e->users.load() == 0 && !e->acquired) {
        // Loaded into a local first, so a failure leaves the entry untouched.
        Picture loaded;
        const int failed = e->on_disk ? load_disk_picture(e->path, loaded) : load_picture(e->path, loaded, -1, -1);
        if (failed != 0 || !loaded.pixels) {
            log_printf("picblur: load error %s", e->path);
            s.picture_failed = 1;
            return false;
        }
        free_pixels(*e);
        // Comes after free_pixels(), which reads the old flag. From now on the pixels belong to
        // this entry and are freed with its last hold.
        e->shared = 0;
        e->picture = loaded;
        e->acquired = 1;
    }
    e->users.fetch_add(1);
    s.held = 1, s.held_generation = generation;
    return true;
}

void picblur_release(PicblurState& s) {
    if (!s.held) return;
    // Cleared before anything else, so a second call for the same state returns at once and cannot
    // take another slot's use away.
    s.held = 0;
    PicblurEntry* e = entry_of(s);
    if (!e) return;
    std::lock_guard<std::mutex> lock(entry_locks[s.pic]);
    if (s.held_generation != e->generation.load() || e->users.load() <= 0) return;  // lapsed, or never below 0
    // fetch_sub() returns the value before the subtraction, so 1 means this was the last holder.
    // With two holders the first release goes from 2 to 1 and keeps the pixels, the second goes to
    // 0 and frees them.
    if (e->users.fetch_sub(1) == 1 && e->on_demand) free_pixels(*e);
}

void picblur_browse_step(PicblurState& s, bool forward) {
    PicblurEntry* e = entry_of(s);
    if (!e || !e->is_browse) return;
    const std::string pattern = std::string(e->folder) + "\\*.jpg";
    const int n = count_dir_files(pattern, false);
    if (n <= 0) return;
    {
        std::lock_guard<std::mutex> lock(entry_locks[s.pic]);
        // Wraps both ways: with three files, forward from 2 gives 0 and back from 0 gives 2. If
        // the folder has shrunk below the index, the step lands on file 0.
        int32_t index = e->browse_index + (forward ? 1 : -1);
        if (index >= n) index = 0;
        if (index < 0) index = n - 1;
        e->browse_index = index;
        // Runs while shared still describes the old picture; the flags are reset further down. A
        // picture held by a cache record survives, one loaded on demand is freed.
        free_pixels(*e);
        gif_record_free(e->gif);
        e->gif = nullptr;
        e->picture = Picture{};
        e->shared = e->on_demand = e->is_gif = 0;
        const std::string path = std::string(e->folder) + "\\" + dir_file_name(pattern, index, false).value_or("");
        if (names_gif(path)) {
            open_gif(*e, path, true);
        } else if (fits(path, PICBLUR_NAME_MAX) && load_disk_picture_header(path.c_str(), e->picture) == 0) {
            copy_text(e->path, path, sizeof e->path);
            e->on_demand = 1, e->on_disk = 1;
        } else {
            // Drops whatever a failed header read may have left, so the entry has no size and
            // picblur_size_work() passes over it.
            e->picture = Picture{};
        }
        // The users are zeroed because their holds end here. Raising the generation as well keeps
        // a later release with the old number from lowering the count of the new file's holders.
        e->users.store(0);
        e->generation.fetch_add(1);  // every slot's hold on the old file lapses
    }
    s.held = 0;
    s.is_gif = e->is_gif;
    if (s.is_gif) s.gif_pos = 0, s.gif_frame = 0;
    s.refresh = 1;
    s.picture_failed = 0;
    // Called after the locked scope has closed, since it takes this entry's lock again.
    picblur_size_work();
}

void picblur_reset_for_test() {
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        PicblurEntry& e = picblur_entries[i];
        // Shared pixels that were not loaded by a hold are skipped, because the cache records
        // below free them; freeing both would release the same memory twice.
        if (!e.shared || e.acquired) free_pixels(e);
        gif_record_free(e.gif);
        e.gif = nullptr;
    }
    for (int32_t i = 0; i < cache_record_count; ++i) {
        free_picture(*cache_records[i]);
        delete cache_records[i];
    }
    cache_record_count = 0;
    picblur_entry_count.store(0);
    for (Picture& work : picblur_work) free_picture(work), work = Picture{};
    for (Picture& thumb : picblur_thumbs) free_picture(thumb), thumb = Picture{};
    for (int k = 0; k < PICBLUR_SLOTS; ++k) picblur_scale_wid[k].store(0), picblur_scale_hei[k].store(0);
    picblur_work_width.store(32), picblur_work_height.store(32);
    full_logged = false;
}

namespace {
PageBuilder picblur_builders[2];

// The pair's buttons are numbered 0 for "prev" and 1 for "next".
void bank_buttons(int32_t index) { step_in_bank(picblur_block, index == 1); }

// The preview shows the slot the page is served for, rendered again on every refresh.
void preview_refresh(GuiPictureDesc* d) {
    const int32_t slot = page_shown_slot();
    // There are four thumbnails, so any other slot is left without a preview.
    if (slot < 0 || slot > 3) return;
    d->picture = &picblur_thumbs[slot];
    page_render_thumb(slot, picblur_thumbs[slot]);
    d->countdown = 1;
}

// The wheel over the preview steps within the bank.
void preview_input(GuiPictureDesc*) {
    // The rectangle matches the 80 by 60 thumbnail. The sign of the wheel gives the direction, one
    // entry per event whatever the amount.
    if (gui_event_kind != GUI_EVENT_POINTER || gui_mouse_wheel == 0 || !gui_mouse_in_rect(0, 0, 79, 59)) return;
    step_in_bank(picblur_block, gui_mouse_wheel > 0);
}

void build_pages(ModuleCall& call) {
    // The thumbnails are allocated before the rows point to them. The rows themselves are local,
    // but the fields and pictures they point to are static, so those pointers stay valid after the
    // call.
    for (Picture& thumb : picblur_thumbs) pic_alloc32(thumb, 80, 60);
    PicblurState& s = picblur_block;
    const PageWidget rows[] = {
        PagePicture{.x = 1, .y = 0, .picture = &picblur_thumbs[0], .input = preview_input, .refresh = preview_refresh},
        PagePair{1, 9, "prev", "next", bank_buttons},
        PageFader{12, 0, 2, "blur", &s.blur, 0, 127},
        PageFader{15, 0, 2, "rand size", &s.rand_size, 0, 999},
        PageFader{18, 0, 2, "rot size", &s.rot_size, 0, 999},
        PageFader{21, 0, 2, "rot speed", &s.rot_speed, 0, 999},
        PageFader{24, 0, 2, "shift", &s.shift_size, -99, 99},
        PageFader{27, 0, 2, "color cut", &s.color_cut, 0, 7},
        PageFader{30, 0, 2, "cut type", &s.color_cut_type, 0, 2},
        PageToggle{34, 0, "fire", &s.fire},
        PageToggle{34, 2, "flash", &s.flash},
        PageToggle{34, 4, "red", &s.red_on},
        PageToggle{34, 6, "green", &s.green_on},
        PageToggle{34, 8, "blue", &s.blue_on},
        PageToggle{34, 10, "cut rand", &s.color_cut_rand},
        PageKnob{1, 12, "SCL", &s.scale, 0, 255},
        PageKnob{6, 12, "scM", &s.scale_anim_min, 0, 255},
        PageKnob{11, 12, "gif", &s.gif_speed, 0, 255},
        PageKnob{16, 12, "scT", &s.scale_anim_time, 2, 10000},
        PageToggle{21, 12, "sc anim", &s.scale_anim},
        PageToggle{21, 14, "sc zoom", &s.scale_zoom},
        PageKnob{31, 12, "rot", &s.rot_speed, 0, 512},
    };
    // Both pages are built from the same rows and so change the same state fields.
    for (int p = 0; p < 2; ++p) picblur_builders[p].build(picblur_pages[p], "PICBLUR", rows, true);
    call.gui_page = &picblur_pages[0];
    call.gui_page2 = &picblur_pages[1];
}
}  // namespace

int picblur_source(int message, ModuleCall* call) {
    // The state may be null, so the cases that use it test it first. Loading, defaults, added
    // pictures and page building work on the globals instead and run without one.
    auto* state = static_cast<PicblurState*>(call->state);
    const int slot = call->slot;
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(); break;
        case MSG_DEFAULTS: defaults(slot); break;
        case MSG_TICK: if (state) picblur_tick(*state, call->tick_steps, call->input); break;
        case MSG_INPUT: if (state && call->input) input(*state, *call->input, slot); break;
        case MSG_RENDER: if (state && call->frame && *call->frame) picblur_render(*state, slot, *call->frame); break;
        case MSG_SAVE: if (state) save(*state, *call); break;
        case MSG_PARSE: if (state) parse(*state, call->param_line, slot); break;
        case MSG_CLOSE: if (state) picblur_release(*state); break;
        case MSG_OPEN: if (state) open(*state); break;
        case MSG_PASTE: if (state) open(*state); break;
        case MSG_SWAPPED: if (state) swapped(*state, call->swap_first, call->swap_second); break;
        case MSG_PICTURE_ADDED: take_added(*call); break;
        case MSG_GUI: build_pages(*call); break;
        default: break;
    }
    // Filled in after every message, also an unknown one, so the caller learns the block's address
    // and size from whichever call comes first.
    call->state_block = &picblur_block;
    call->state_size = static_cast<int32_t>(sizeof(PicblurState));
    return 0;
}
