// Combo slots, the combo files, the overlay picture list and the per-channel combo sequencer.
#include "posteffects/combos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dirlist.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/datapack.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "platform/paths.h"
#include "posteffects/module.h"

// Keeps named effect sets in a table of slots, fills the table from the combo files and puts a
// slot's set on a channel, either at once or through a timed fade. Loading borrows channel 0's set
// as its work area and copies the outcome into memory the slot owns. Commands and the sequencer
// tick both end in combo_apply, which copies the set or records a fade that combo_fade_tick then
// carries on. The channel's sequencer record holds the selection, the clocks and the fade state,
// so the ticks and commands must agree on it.
ComboSlot combo_slots[COMBO_SLOTS];
int32_t combo_count = 0;
PosteffectParams* combo_default = nullptr;
ComboAutochange combo_autochange[4];
int32_t overlay_pictures[OVERLAY_PICTURES_MAX];
int32_t overlay_picture_count = 0;

void combo_autochange_reset(int channel) {
    ComboAutochange& a = combo_autochange[channel & 3];
    std::memset(&a, 0, sizeof a);
    a.time = 1;
    // No real index is -1, so the first tick sees a change and applies a combo without waiting for
    // a period to pass.
    a.last_index = -1;
    a.fade_time = 5;
}

void combos_clear() {
    for (ComboSlot& s : combo_slots) {
        free_picture(s.label);
        free_picture(s.icon);
        // Each used slot owns its copy of a set, so it is released here and the pointer cleared,
        // which makes a second call harmless.
        if (s.params) free_mem(s.params, sizeof(PosteffectParams), true);
        std::memset(s.name, 0, sizeof s.name);
        std::memset(s.description, 0, sizeof s.description);
        s.params = nullptr;
        s.used = 0;
    }
    if (combo_default) free_mem(combo_default, sizeof(PosteffectParams), true);
    combo_default = nullptr;
    combo_count = 0;
}

void pe_picture_list_refresh() {
    overlay_picture_count = 0;
    const int n = img_cache_count();
    // Positions in the list are what a set stores as its overlay picture. The list stops at 512
    // entries, however many images the cache holds.
    for (int i = 0; i < n && overlay_picture_count < OVERLAY_PICTURES_MAX; ++i)
        overlay_pictures[overlay_picture_count++] = i;
    if (engine_options.gui_present) engine_hooks.gui.pe_ranges_refresh();
}


namespace {
constexpr const char* COMBO_FOLDER = "velmora\\combos\\";
constexpr const char* NO_ICON = "velmora\\gui\\wpe_combo_noicon.tga";

void copy_text(char* to, size_t size, const std::string& from) {
    // Room is kept for the closing NUL, so size must be at least 1: a 70 character text in a 64
    // byte field keeps 63.
    const size_t n = from.size() < size - 1 ? from.size() : size - 1;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// An icon name names a file in the combos folder, nothing else.
bool plain_file_name(const std::string& name) {
    // The dot names contain no separator, so the search below would let them through although they
    // name folders.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

// The bytes of the combo file `path` open as `fd`, or false with *refusal saying why it is no
// combo: a file larger than any combo (its size taken before any byte is read: a pack entry's
// stored size, else the open file's), or one holding a NUL, which no combo's text has. A read
// error ends the bytes, as the end of the file does.
bool read_combo_bytes(int fd, const std::string& path, std::string& text, std::string& refusal) {
    text.clear();
    const std::string lower = path_lower(path);
    // A pack entry lies inside a larger file, so fstat on the handle would give the size of the
    // pack and not that of the entry.
    const bool entry = datapack_entry_offset(lower.c_str()) != 0;  // the handle reads on past it
    int64_t size = entry ? datapack_entry_size(lower.c_str()) : -1;
    struct stat info {};
    if (!entry && ::fstat(fd, &info) == 0) size = info.st_size;
    const std::string larger =
        "larger than any combo file (over " + std::to_string(COMBO_FILE_MAX) + " bytes)";
    if (size < 0) {
        refusal = "its size cannot be read";
        return false;
    }
    // The cast is sound only after the test for a negative size: -1 would turn into a huge number.
    if (static_cast<uint64_t>(size) > COMBO_FILE_MAX) {
        refusal = larger;
        return false;
    }
    // A disk file is read to its end, which a file growing meanwhile may put past the bound.
    const size_t most = entry ? static_cast<size_t>(size) : COMBO_FILE_MAX + 1;
    char block[16384];
    while (text.size() < most) {
        const ssize_t got = ::read(fd, block, std::min(sizeof block, most - text.size()));
        // A read broken off by a signal is no end of file, so it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(block, static_cast<size_t>(got));
    }
    if (text.size() > COMBO_FILE_MAX) {
        refusal = larger;
        return false;
    }
    // Any other byte may stand in a combo the program saved: its lines name pictures by their
    // files' names, which hold any byte but a NUL.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        refusal = "no combo's text (a NUL byte at byte " + std::to_string(nul) + ")";
        return false;
    }
    // The end byte ends the text, the lines after it unread.
    if (const size_t end = text.find(TEXT_END_BYTE); end != std::string::npos) text.resize(end);
    return true;
}

PosteffectParams& channel_set(int channel) { return posteffect_set(channel); }

const PosteffectParams* combo_set(int slot) {
    // The default's number equals COMBO_SLOTS, so it has to be recognised before the range test
    // turns it away. The result is null until a default has been loaded.
    if (slot == COMBO_DEFAULT) return combo_default;
    if (slot < 0 || slot >= COMBO_SLOTS || !combo_slots[slot].used) return nullptr;
    return combo_slots[slot].params;
}

int32_t wrap_into(int64_t v, int32_t size) {
    if (size <= 0) return 0;
    v %= size;
    // The remainder takes the sign of v: -10 in a width of 640 gives -10 and becomes 630 here.
    if (v < 0) v += size;
    return static_cast<int32_t>(v);
}

// A fade time of 5 gives 50 tick steps. Zero or less counts as 1, so the length is at least 10 and
// can serve as a divisor.
int32_t fade_length(const ComboAutochange& a) { return (a.fade_time > 0 ? a.fade_time : 1) * 10; }
}  // namespace

void pe_gui_name_label(int slot) {
    ComboSlot& c = combo_slots[slot];
    int32_t w = 0, h = 0;
    font_measure(&w, &h, 0, "%s", c.name);
    free_picture(c.label);
    // Freeing keeps the sizes: an empty name must not leave the last name's width behind.
    c.label.width = c.label.height = 0;
    if (w > 0 && pic_alloc8(c.label, w, 7)) font_print_pic(c.label, 255, 0, 0, 0, "%s", c.name);
}

void combos_load() {
    // The files are read through channel 0's set: without the sets there is nothing to read into.
    if (!posteffect_sets_ready()) {
        log_line("> combos < no posteffect sets to read the combos into");
        return;
    }
    const std::string pattern = std::string(COMBO_FOLDER) + "*.cmb";
    const int count = count_dir_files(pattern, false);
    for (int i = 0; i < count; ++i) {
        const std::optional<std::string> file = dir_file_name(pattern, i, false);
        if (!file) continue;
        const std::string path = std::string(COMBO_FOLDER) + *file;
        const int fd = open_data_file(path.c_str(), true);
        if (fd < 0) {
            log_printf("> error loading %.100s combo", path.c_str());
            continue;
        }
        std::string text, refusal;
        const bool taken = read_combo_bytes(fd, path, text, refusal);
        // The text is in memory by now, so the handle is closed before either outcome is handled.
        close(fd);
        if (!taken) {
            // Whole, however long the name: the reason comes last.
            log_line(("> combo " + log_printable(path) + " refused: " + refusal).c_str());
            continue;
        }
        std::string name, description, icon;
        int32_t position = -1;
        std::string line;
        int32_t at = 0;
        while (read_text_line(text, at, line, 128, true)) {
            if (line.empty() || line[0] == '#' || line[0] == ';') continue;
            if (line[0] == '$') {
                const std::string keyword = csv_first_field(line);
                const std::string value = csv_second_field(line);
                if (keyword == "$combo_name") {
                    name = value;
                    for (char& ch : name)
                        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
                } else if (keyword == "$combo_desc") {
                    description = value;
                } else if (keyword == "$combo_pos") {
                    // -1 asks for the first unused slot, which is searched for once the whole file
                    // has been read.
                    position = value == "<free>" ? -1 : decimal_value(value);
                } else if (keyword == "$combo_icon") {
                    icon = value;
                }
                continue;
            }
            ModuleCall parse;
            parse.param_line = line.c_str();
            pe_send(0, MSG_PARSE, &parse);
        }
        if (position == -1)
            for (int s = 0; s < COMBO_SLOTS && position == -1; ++s)
                if (!combo_slots[s].used) position = s;
        // A full table leaves position at -1. When two files claim the same slot, the one listed
        // first keeps it and the other is dropped.
        if (position < 0 || position >= COMBO_SLOTS || combo_slots[position].used) continue;
        ComboSlot& slot = combo_slots[position];
        // Without its own copy of a set the slot would name nothing: it stays unused.
        PosteffectParams* params = nullptr;
        if (!alloc_mem(&params, sizeof(PosteffectParams), true)) continue;
        slot.used = 1;
        copy_text(slot.name, sizeof slot.name, name);
        copy_text(slot.description, 64, description);
        // The label is drawn from the slot's name, so the name must be in place first.
        pe_gui_name_label(position);
        bool have_icon = false;
        if (!icon.empty()) {
            if (!plain_file_name(icon))
                log_printf("> combo %.60s: icon %.40s is no file name of the combos folder", file->c_str(), icon.c_str());
            else
                have_icon = load_picture((std::string(COMBO_FOLDER) + icon.substr(0, 127)).c_str(), slot.icon, -1, -1) == 0;
        }
        // Reached when the file names no icon, when the name is refused and when the picture fails
        // to load.
        if (!have_icon) load_picture(NO_ICON, slot.icon, -1, -1);
        channel_set(0).zoom = 100;
        std::memcpy(params, &channel_set(0), sizeof *params);
        slot.params = params;
    }
    // Channel 0's set still holds the last file's settings. The defaults are built in
    // pe_edit_block and copied over it, and that same state becomes the default combo.
    posteffects_defaults(0);
    std::memcpy(&channel_set(0), &pe_edit_block, sizeof(PosteffectParams));
    if (alloc_mem(&combo_default, sizeof(PosteffectParams), true))
        std::memcpy(combo_default, &channel_set(0), sizeof(PosteffectParams));
    combo_count = 0;
    // Counted over the whole table, so slots that were in use before this load are included.
    for (const ComboSlot& s : combo_slots) combo_count += s.used ? 1 : 0;
}

void combo_apply(int channel, int slot) {
    channel &= 3;
    const PosteffectParams* target = combo_set(slot);
    if (!target) return;
    ComboAutochange& a = combo_autochange[channel];
    PosteffectParams& set = channel_set(channel);
    if (a.fade) {
        // The fade starts from the set as it stands, so a combo applied in the middle of a fade
        // continues from the mixed state.
        std::memcpy(&a.from, &set, sizeof set);
        a.target = slot;
        a.fading = 1;
        a.fade_count = 0;
        a.level = 0;
        const int64_t d = fade_length(a);
        // Where the target's own drift would have carried it by the end of the fade. With pos_x
        // 100, shift_x 2, shift_delay 128 and 50 steps this is 100 + 2 * 128 * 50 / 256 = 150,
        // wrapped into the screen width.
        a.end_pos_x = wrap_into(target->pos_x + int64_t(target->shift_x) * (256 - target->shift_delay) * d / 256, screen_width);
        a.end_pos_y = wrap_into(target->pos_y + int64_t(target->shift_y) * (256 - target->shift_delay) * d / 256, screen_height);
    } else {
        std::memcpy(&set, target, sizeof set);
        // Must follow the copy, which replaces the whole set and would undo whatever this call
        // changes in it.
        pe_invalidate_caches(set);
    }
    pe_load_channel(channel);
}

void combos_command(ModuleCall* call) {
    const int channel = call->slot & 3;
    const std::string text = call->param_line ? call->param_line : "";
    const std::string word = csv_first_field(text);
    const std::string value = csv_second_field(text);
    const std::string third = csv_third_field(text);
    ComboAutochange& a = combo_autochange[channel];
    if (word == "select") {
        const uint8_t on = static_cast<uint8_t>(parse_on_off(third));
        if (value == "all") {
            for (int s = 0; s < COMBO_SLOTS; ++s)
                if (combo_slots[s].used) a.selected[s] = on;
        } else {
            // Numbers reach slots 0 to 49 only, while "all" covers the full table.
            const int n = atoi_clamped(value, 0, COMBO_PAGE - 1);
            if (combo_slots[n].used) a.selected[n] = on;
        }
    } else if (word == "apply") {
        if (value.empty()) return;
        if (value == "rnd" || value == "rnd_sel") {
            // Draws among every slot of the table, not only the first page.
            int s = -1;
            // A hundred misses end the search, so a sparse table or an empty selection may lead to
            // no change at all.
            for (int tries = 0; tries < 100; ++tries) {
                s = std::rand() % COMBO_SLOTS;
                if (combo_slots[s].used && (value == "rnd" || a.selected[s])) break;
                // Clears the failed draw, or the last miss would be applied after the loop.
                s = -1;
            }
            if (s >= 0) combo_apply(channel, s);
        } else if (value == "def") {
            combo_apply(channel, COMBO_DEFAULT);
        } else {
            const int n = atoi_clamped(value, 0, COMBO_PAGE - 1);
            if (combo_slots[n].used) combo_apply(channel, n);
        }
    } else if (word == "autochange") {
        a.enabled = static_cast<uint8_t>(parse_on_off(value));
    } else if (word == "autochange_time") {
        a.time = atoi_clamped(value, 1, 255);
    } else if (word == "autochange_mode") {
        static constexpr const char* modes[4] = {"upward", "downward", "pingpong", "rand"};
        // The order of the words matches the COMBO_ mode numbers. An unknown word keeps the
        // current mode.
        for (int m = 0; m < 4; ++m)
            if (value == modes[m]) a.mode = m;
    } else if (word == "autochange_fade") {
        a.fade = static_cast<uint8_t>(parse_on_off(value));
    } else if (word == "autochange_fade_delux") {
        a.delux = static_cast<uint8_t>(parse_on_off(value));
    }
}

void combo_autochange_tick(ModuleCall* call) {
    const int channel = call->slot & 3;
    ComboAutochange& a = combo_autochange[channel];
    a.time_count += call->tick_steps;
    int n = 0;
    for (uint8_t s : a.selected) n += s ? 1 : 0;
    if (n == 0) return;
    const int32_t time = a.time > 0 ? a.time : 1;
    // A combo holds for 50 * time steps. Ping-pong runs through 2n - 1 periods: with 3 selected
    // and time 2 that is 500 steps in periods of 100, and the indices 0 to 4 pick 0, 1, 2, 2, 1.
    const int64_t cycle = a.mode == COMBO_PINGPONG ? int64_t(100 * n - 50) * time : int64_t(50) * time * n;
    // Restarting here keeps the index inside the cycle, also when the selection or the time has
    // just become smaller.
    if (cycle <= a.time_count) a.time_count = 0;
    const int32_t index = a.time_count / (50 * time);
    // The tick runs many times within a period, but a combo is applied only when the index moves
    // on.
    if (index == a.last_index) return;
    a.last_index = index;
    int k = 0;
    switch (a.mode) {
    case COMBO_UPWARD: k = index; break;
    case COMBO_DOWNWARD: k = n - 1 - index; break;
    case COMBO_PINGPONG: k = index < n ? index : 2 * n - 1 - index; break;
    default: k = std::rand() % n; break;
    }
    for (int s = 0; s < COMBO_SLOTS; ++s) {
        if (!a.selected[s]) continue;
        // k counts down over the selected slots in table order. With 3, 7 and 9 selected and k at
        // 1, slot 3 brings it to 0 and slot 7 matches.
        if (k-- == 0) {
            if (combo_slots[s].used && combo_slots[s].params) combo_apply(channel, s);
            return;
        }
    }
}

void combo_fade_tick(ModuleCall* call) {
    const int channel = call->slot & 3;
    ComboAutochange& a = combo_autochange[channel];
    PosteffectParams& set = channel_set(channel);
    const int32_t d = fade_length(a);
    // By hand the level leads and the count follows, otherwise the count leads. With 50 steps,
    // count 25 gives level 127.
    if (a.manual)
        a.fade_count = a.level * d / 255;
    else
        a.level = a.fade_count * 255 / d;
    if (a.delux) set.combo_fade_pos = a.level;
    combos_crossfade(channel);
    a.fade_count += call->tick_steps;
    const PosteffectParams* target = combo_set(a.target);
    // A fade driven by hand does not end here, even at level 255.
    if (d <= a.fade_count && !a.manual) {
        if (target) std::memcpy(&set, target, sizeof set);
        pe_invalidate_caches(set);
        // These replace the target's stored position, so they must come after the copy. The
        // picture then goes on from where the drift had brought it.
        set.pos_x = a.end_pos_x;
        set.pos_y = a.end_pos_y;
        a.fading = 0;
        a.level = 0;
        set.combo_fade_pos = 0;
        return;
    }
    for (Generator& g : set.gens) gen_step(g, call->tick_steps, 1);
}
