// The clip player's clip table: list lines, the list files, the signature and the thumbnails.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/dirlist.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/datapack.h"
#include "data/files.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "platform/paths.h"
#include "sources/aviplay/aviplay.h"

// Fills the clip table from list text and gives the clips their thumbnails. aviplay_load_lists
// empties the table, reads up to two lists and hashes their lines into aviplay_list_signature
// while each clip line is parsed into the slot at aviplay_clip_count. A clip joins the table when
// that count is raised, so a refused line leaves a slot that the next line resets and reuses.
// Thumbnails come last, because their cache is accepted only when both the finished signature and
// the finished count agree with it.
AviplayClip aviplay_clips[AVIPLAY_MAX_CLIPS];
int32_t aviplay_clip_count = 0;
// Clips with an accepted file in each bank. Automatic placement uses it to skip full banks; a line
// that names no file doesn't raise it.
int32_t aviplay_bank_fill[AVIPLAY_BANKS] = {};
// -1 lets automatic placement search the banks from aviplay_bank_free_start on; any other value
// pins it to that one bank.
int32_t aviplay_into_bank = -1;
int32_t aviplay_bank_free_start = 0;
// Also the order in which automatic placement hands out keys: Q first, M last.
const char aviplay_bank_keys[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
std::mutex aviplay_clip_lock;
// Running hash over the lines of all lists read, in reading order. The thumbnail cache stores it
// to tell whether it still belongs to these lists.
uint32_t aviplay_list_signature = 0;
int32_t aviplay_bank_start = 0;
int32_t aviplay_xfd = 0;
int32_t aviplay_xfd_time = 1000;

namespace {

constexpr int LIST_LINE_SIZE = 511;   // the reader's buffer: 510 characters a line
constexpr int32_t THUMB_W = 36, THUMB_H = 27;
// 36 * 27 pixels of 4 bytes, 3888 bytes a thumbnail; the cache file's blocks have this size.
constexpr size_t THUMB_BYTES = THUMB_W * THUMB_H * 4;
// Clips are opened by the path with "dat\" in front, while existence checks and folder listings
// take the path below it. Both must be built from the same file word.
constexpr const char* CLIP_FOLDER = "dat\\aviplay\\";
constexpr const char* LOOKUP_FOLDER = "aviplay\\";

// Gives every option its default, so that a slot keeps nothing of an earlier or refused line. -1
// stands for "not given" in the frame, time and midi fields, and looping is on unless the line
// says noloop.
void reset_clip(AviplayClip& c) {
    c.file.clear();
    c.opened = c.bad = 0;
    c.width = c.height = 0;
    c.fps = 0;
    c.frame_count = 0;
    c.position = 0;
    c.bank = 0;
    c.key = 0;
    c.midi_controller = c.midi_note = -1;
    c.use_count = 0;
    c.preload = 0;
    c.loop = 1;
    c.pingpong = 0;
    c.start_frame = c.end_frame = c.start_time = c.end_time = -1;
    c.loop_in_frame = c.loop_out_frame = -1;
    c.name.clear();
    c.group.clear();
    c.next.clear();
    c.prev.clear();
    c.has_sound = 0;
    c.sound_file.clear();
    c.direct_stream = c.deinterlace = c.field_order = c.zoom_all = c.nostretch = c.timeline = 0;
    c.scale_map.reset();
    c.thumb_file.clear();
    c.thumb_not_written = 0;
    // The pixels are released before the empty Picture overwrites the struct, which would
    // otherwise lose the pointer to them.
    free_picture(c.thumb);
    c.thumb = Picture{};
    avi_clip_close(&c.preload_avi);
}

// Names from list lines and parameters stay inside the data folders.
bool outside_data_folders(std::string_view name) {
    // Refuses a colon, a leading slash of either kind and two dots in a row anywhere, so even
    // "a..b.avi" fails. An empty name passes. Callers test the typed word before putting a folder
    // in front, as the prefix would hide a leading slash.
    return name.find(':') != std::string_view::npos || name.find("..") != std::string_view::npos ||
           (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

// Looks at counted clips only, so the slot being filled doesn't block its own key. The comparison
// is exact, which works because typed keys are stored in upper case.
bool key_taken(int32_t bank, char key) {
    for (int32_t i = 0; i < aviplay_clip_count; ++i)
        if (aviplay_clips[i].bank == bank && aviplay_clips[i].key == key) return true;
    return false;
}

// Automatic placement: false when no place is free (the line is dropped).
bool place_automatically(AviplayClip& c, const char* key_order) {
    const size_t keys = std::strlen(key_order);
    if (keys == 0) return false;
    // A pinned bank never refuses a clip: when every key is taken, the clip shares the last key of
    // the order.
    if (aviplay_into_bank != -1) {
        c.bank = static_cast<uint8_t>(aviplay_into_bank);
        c.key = key_order[keys - 1];
        for (size_t k = 0; k < keys; ++k) {
            if (!key_taken(aviplay_into_bank, key_order[k])) {
                c.key = key_order[k];
                break;
            }
        }
        return true;
    }
    // Takes the first free key of the first bank that has one. With bank_free=5 and Q and W taken
    // in bank 5, the clip gets E there. A bank below its fill limit can still have no free key,
    // since clips without a file hold keys too; the search then goes on to the next bank.
    for (int32_t b = std::max(aviplay_bank_free_start, 0); b < AVIPLAY_BANKS; ++b) {
        if (aviplay_bank_fill[b] >= AVIPLAY_KEYS) continue;
        for (size_t k = 0; k < keys; ++k) {
            if (!key_taken(b, key_order[k])) {
                c.bank = static_cast<uint8_t>(b);
                c.key = key_order[k];
                return true;
            }
        }
    }
    return false;
}

// hh:mm:ss.mmm in milliseconds, the digits taken from their fixed places (a short text reads
// zeros past its end).
int32_t timestamp_ms(const std::string& text) {
    // Separators are never looked at and digits aren't checked: a character counts as its code
    // less that of '0'. "00:01:02.500" gives 60000 + 2000 + 500 = 62500.
    auto d = [&](size_t k) { return int64_t{k < text.size() ? static_cast<signed char>(text[k]) : '0'} - '0'; };
    const int64_t ms = (10 * d(0) + d(1)) * 3600000 + (10 * d(3) + d(4)) * 60000 + (10 * d(6) + d(7)) * 1000 +
                       100 * d(9) + 10 * d(10) + d(11);
    // Real digits stay well in range, 99 hours being 356400000 ms. Other characters can exceed it,
    // and then the low 32 bits are kept.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

// Always returns false, so that a caller can log and give up in one return statement. At most 80
// characters of the offending text are logged.
bool refuse(const char* why, std::string_view what) {
    log_printf("AVIPLAY: %s: %s", why, log_printable(what.substr(0, 80)).c_str());
    return false;
}

// A text option's value into its field; false (logged) when it is too long.
bool set_text(std::string& field, const std::string& value, size_t width) {
    // The longest accepted value is width - 1 characters. A longer one costs the whole line
    // instead of being cut, and the field keeps its old value.
    if (value.size() >= width) return refuse("value too long, line refused", value);
    field = value;
    return true;
}

// The option words from the fourth on; false when the line is refused.
bool read_options(AviplayClip& c, std::string_view line) {
    // Reads until the first empty word. Plain switches must equal the whole word, while options
    // with a value are searched for inside it; an unknown word is passed over. When a switch is
    // repeated or contradicted, the later word wins, as with odd_field and even_field.
    for (int w = 3;; ++w) {
        const std::string word = csv_field(line, w, ' ', true);
        if (word.empty()) return true;
        const std::string value = csv_field(word, 1, '=', true);
        auto has = [&](const char* option) { return word.find(option) != std::string::npos; };
        if (word == "midi") c.midi_controller = 0;
        if (has("midi_note=")) c.midi_note = decimal_value(value);
        if (word == "nostretch") c.nostretch = 1;
        if (word == "preload") c.preload = 1;
        if (word == "noloop") c.loop = 0;
        if (word == "pingpong") c.pingpong = 1;
        if (has("start_frame=")) c.start_frame = decimal_value(value);
        if (has("start_time=")) c.start_time = timestamp_ms(value);
        if (has("end_frame=")) c.end_frame = decimal_value(value);
        if (has("end_time=")) c.end_time = timestamp_ms(value);
        if (has("name=") && !set_text(c.name, value, AVIPLAY_NAME_WIDTH)) return false;
        if (has("group=") && !set_text(c.group, value, AVIPLAY_NAME_WIDTH)) return false;
        if (has("next=") && !set_text(c.next, value, AVIPLAY_NAME_WIDTH)) return false;
        if (has("prev=") && !set_text(c.prev, value, AVIPLAY_NAME_WIDTH)) return false;
        if (has("sound=")) {
            // Tested before CLIP_FOLDER is added. has_sound is set last, so that it's never on
            // without an accepted path.
            if (outside_data_folders(value)) return refuse("sound outside the data folders, line refused", value);
            if (!set_text(c.sound_file, CLIP_FOLDER + value, AVIPLAY_PATH_WIDTH)) return false;
            c.has_sound = 1;
        }
        if (word == "direct_stream") c.direct_stream = 1;
        if (word == "deinterlace") c.deinterlace = 1;
        if (word == "odd_field") c.field_order = 0;
        if (word == "even_field") c.field_order = 1;
        if (word == "zoom_all") c.zoom_all = 1;
        if (word == "timeline") c.timeline = 1;
    }
}

// Keeps everything up to the last backslash: "dat\aviplay\set\*.avi" with "a.avi" becomes
// "dat\aviplay\set\a.avi". A path without a backslash is replaced whole.
void replace_last_component(std::string& path, const char* with) {
    const size_t slash = path.rfind('\\');
    path = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + with;
}

// The file word into the clip; false when the clip is not added.
bool read_file_word(AviplayClip& c, const std::string& word, const char* file_override) {
    // The word is tested as the list has it, with any wildcard still in place; the override
    // replaces just its last component afterwards.
    if (outside_data_folders(word)) return refuse("clip outside the data folders, line refused", word);
    std::string file = CLIP_FOLDER + word;
    std::string lookup = LOOKUP_FOLDER + word;
    if (file_override) {
        replace_last_component(file, file_override);
        replace_last_component(lookup, file_override);
    }
    // Measured after the override is in, because a matched name can be longer than its wildcard.
    if (file.size() >= AVIPLAY_PATH_WIDTH) return refuse("clip name too long, line refused", file);
    // A wildcard's match is looked for as the folder holds it, so that two names that differ
    // only in letter case are two clips.
    if (!data_file_exists(lookup.c_str(), file_override != nullptr)) {
        log_printf("AVIPLAY: %s does not exists!", log_printable(lookup).c_str());
        return false;
    }
    c.file = file;
    // Counted as soon as the file is accepted, before the options are read. A caller that drops
    // the clip later has to take this back.
    ++aviplay_bank_fill[c.bank];
    c.thumb_file = replace_extension(file, ".tga");
    // A file without an extension would otherwise name its own thumbnail.
    if (c.thumb_file == file) c.thumb_file = file + ".tga";
    return true;
}

}  // namespace

// Does nothing for a clip without a thumbnail path or pixels. The picture is written as 36 by 27
// whatever its own size fields say, so the caller must have made it that size. A refusal is logged
// once per clip, and the flag stays up until reset_clip.
void aviplay_save_thumbnail(AviplayClip& c) {
    if (c.thumb_file.empty() || !c.thumb.pixels) return;
    std::string path = c.thumb_file;  // as tga_save names it on disk
    std::replace(path.begin(), path.end(), '\\', '/');
    // A folder that is a link is followed, as every save's is; the name itself only when it
    // holds a plain file of its own.
    if (const std::string refusal = atomic_refusal(path); !refusal.empty()) {
        if (!c.thumb_not_written)
            log_line(("AVIPLAY: thumbnail " + log_printable(c.thumb_file) + " not written: " + refusal).c_str());
        c.thumb_not_written = 1;
        return;
    }
    tga_save(c.thumb_file.c_str(), c.thumb.pixels, THUMB_W, THUMB_H, 2, 0);
}

void aviplay_clear_clips() {
    for (int32_t i = 0; i < AVIPLAY_MAX_CLIPS; ++i) {
        // Slots past the count are checked as well, since a refused line or an earlier load may
        // have left a file name, pixels or an open clip there. Slots with none of these are
        // skipped.
        if (i >= aviplay_clip_count && aviplay_clips[i].file.empty() && !aviplay_clips[i].thumb.pixels &&
            !aviplay_clips[i].preload_avi.opened)
            continue;
        reset_clip(aviplay_clips[i]);
    }
    aviplay_clip_count = 0;
    aviplay_into_bank = -1;
    std::fill(std::begin(aviplay_bank_fill), std::end(aviplay_bank_fill), 0);
}

// Handles one line: a placement setting or a clip. file_override, when given, stands in for the
// last component of the file word, which is how one wildcard line yields many clips. Every early
// return leaves the count alone, so the half-filled slot isn't part of the table.
void aviplay_parse_list_line(std::string_view line, const char* file_override, const char* key_order) {
    if (aviplay_clip_count >= AVIPLAY_MAX_CLIPS) return;
    AviplayClip& c = aviplay_clips[aviplay_clip_count];
    reset_clip(c);

    const std::string keyword = csv_field(line, 0, '=', true);
    if (keyword == "into_bank" || keyword == "bank_free") {
        const std::string value = csv_field(line, 1, '=', true);
        const int32_t v = decimal_value(value);
        if (keyword == "into_bank") {
            // into_bank wraps where bank_free refuses: 105 selects bank 5, and a negative number
            // selects bank 0.
            aviplay_into_bank = v < 0 ? 0 : v % AVIPLAY_BANKS;
        } else if (v < 0 || v >= AVIPLAY_BANKS) {
            refuse("bank out of 0..99, line refused", line);
        } else {
            // Also ends an earlier into_bank, so later automatic clips search the banks again.
            aviplay_into_bank = -1;
            aviplay_bank_free_start = v;
        }
        return;
    }

    // Automatic lines look like "_ _ file.avi". The two underscores keep the file at word 2 and
    // the options from word 3, as on a line with a typed bank and key.
    const bool automatic = line.size() >= 3 && line[0] == '_' && line[2] == '_';
    if (automatic && !place_automatically(c, key_order)) return;

    // Finishes an accepted clip. Without a name= option the name comes from the file:
    // "dat\aviplay\Intro.avi" gives "intro". The cut is four characters, not a search for the dot,
    // so "clip.mpeg" gives "clip.".
    auto complete = [&] {
        if (c.name.empty()) {
            const size_t slash = c.file.rfind('\\');
            std::string base = slash == std::string::npos ? c.file : c.file.substr(slash + 1);
            // A name no longer than the extension cut stays whole.
            if (base.size() > 4) base.resize(base.size() - 4);
            if (base.size() >= AVIPLAY_NAME_WIDTH) base.resize(AVIPLAY_NAME_WIDTH - 1);
            // Lower case as a typed name= is, so that next= and prev= find it.
            c.name = path_lower(base);
        }
        ++aviplay_clip_count;
    };

    const std::string bank_word = csv_field(line, 0, ' ', true);
    // A line that ends before its file word still adds a clip, with whatever bank and key it has
    // and an empty file.
    if (bank_word.empty()) return complete();
    if (!automatic) {
        const int32_t bank = decimal_value(bank_word);
        if (bank < 0 || bank >= AVIPLAY_BANKS) {
            refuse("bank out of 0..99, line refused", line);
            return;
        }
        c.bank = static_cast<uint8_t>(bank);
    }
    const std::string key_word = csv_field(line, 1, ' ', true);
    if (key_word.empty()) return complete();
    if (!automatic) c.key = static_cast<char>(std::toupper(static_cast<unsigned char>(key_word[0])));
    // Quotes let the file name hold spaces, which the plain split on the next line would break
    // apart.
    const std::string file_word = csv_field_quoted(line, 2, ' ', '"');
    if (file_word.empty() || csv_field(line, 2, ' ', true).empty()) return complete();
    if (!read_file_word(c, file_word, file_override)) return;
    if (!read_options(c, line)) {
        // Undoes the increment made in read_file_word; the clip count hasn't been raised yet, so
        // nothing else needs undoing.
        --aviplay_bank_fill[c.bank];
        return;
    }
    complete();
}

// Matches either the complete stored path, "dat\aviplay\" included, or the clip's name, without
// regard to letter case.
bool aviplay_clip_named(const AviplayClip& clip, std::string_view text) {
    const std::string lower = path_lower(text);
    return path_lower(clip.file) == lower || path_lower(clip.name) == lower;
}

// Continues from the value passed in, so the order of bytes matters but their division into calls
// doesn't. Changing the arithmetic makes existing thumbnail caches mismatch, and every thumbnail
// is then gathered again.
void aviplay_signature_add(uint32_t& signature, const uint8_t* bytes, size_t count) {
    uint32_t h = signature;
    for (size_t i = 0; i < count; ++i) {
        // The byte enters at the bottom and the byte pushed out at the top is folded back in. From
        // 0, 0x41 gives t = 0x41 and then 0x20 ^ 0x82 = 0xA2. The right shift is done on a signed
        // value, so the top bit is repeated.
        const uint32_t t = ((h << 8) | bytes[i]) ^ (h >> 24);
        h = static_cast<uint32_t>(static_cast<int32_t>(t) >> 1) ^ (t << 1);
    }
    signature = h;
}

void aviplay_read_list(std::string_view text) {
    bool comment = false;
    std::string line;
    int32_t position = 0;
    while (read_text_line(text, position, line, LIST_LINE_SIZE, true)) {
        if (aviplay_clip_count >= AVIPLAY_MAX_CLIPS) return;
        // Hashed before comments are skipped, so editing a comment also outdates the thumbnail
        // cache.
        aviplay_signature_add(aviplay_list_signature, reinterpret_cast<const uint8_t*>(line.data()), line.size());
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.rfind("/*", 0) == 0) {
            comment = true;
            continue;
        }
        if (line.rfind("*/", 0) == 0) {
            comment = false;
            continue;
        }
        if (comment) continue;
        const std::string word = csv_field(line, 2, ' ', true);
        if (word.find('*') == std::string::npos) {
            aviplay_parse_list_line(line, nullptr, aviplay_bank_keys);
            continue;
        }
        // Tested here as well as in read_file_word, because the pattern is used to list a folder
        // before any line is parsed.
        if (outside_data_folders(word)) {
            refuse("clip outside the data folders, line refused", word);
            continue;
        }
        const std::string pattern = LOOKUP_FOLDER + word;
        // The same line is parsed once per match, so its options apply to every clip. "_ _ *.avi"
        // spreads three matches over three free keys, while a typed bank and key are shared by all
        // matches.
        const int matches = count_dir_files(pattern, false);
        for (int i = 0; i < matches && aviplay_clip_count < AVIPLAY_MAX_CLIPS; ++i) {
            // The name as the folder holds it: a lower-cased one would miss a file that differs
            // from another only in letter case.
            const std::optional<std::string> name = dir_file_name(pattern, i, false);
            if (!name) break;
            aviplay_parse_list_line(line, name->c_str(), aviplay_bank_keys);
        }
    }
}

namespace {

// Reads one list from the pack, else from "dat\" on disk; false when neither has it.
bool read_list_file(const std::string& path) {
    char* text = nullptr;
    int32_t size = -1;
    // The pack wins when both places have the list.
    if (datapack_find(path.c_str()) >= 0) {
        size = load_file(path.c_str(), &text, false);
    } else if (data_file_exists(path.c_str())) {
        std::string disk = "dat/" + path;
        std::replace(disk.begin(), disk.end(), '\\', '/');
        size = load_file(disk.c_str(), &text, true);
    }
    // size starts at -1, so a list found in neither place ends here as well as a failed load. An
    // empty file that did load counts as read.
    if (size < 0 || !text) return false;
    // The view borrows the loaded buffer, so parsing has to finish before free_file.
    aviplay_read_list(std::string_view(text, static_cast<size_t>(size)));
    free_file(text, size);
    return true;
}

// The cache's signature and thumbnails, when its clip count is the table's.
bool load_thumb_cache(const std::string& cache_name) {
    // The cache is one picture 36 wide: a header row, then a block of 27 rows per clip in table
    // order. Any mismatch returns false, and the caller then makes the thumbnails one by one.
    if (!data_file_exists(cache_name.c_str())) return false;
    Picture cache;
    const std::string path = "dat\\" + cache_name;
    if (tga_load(path.c_str(), 0, cache) != 0) return false;
    bool used = false;
    // Size is tested before the header bytes are read, and the height must agree with the stored
    // count: 3 clips need 82 rows, and (82 - 1) / 27 = 3. This keeps the block copies below inside
    // the picture.
    if (cache.kind == PICTURE_COLOR && cache.width == THUMB_W && cache.height > 0 &&
        (cache.height - 1) / THUMB_H == [&] {
            const uint8_t* p = cache.pixels;
            return static_cast<int32_t>(p[16] | p[20] << 8);
        }()) {
        const uint8_t* p = cache.pixels;
        // The header uses the first byte of each pixel: four pixels for the signature, lowest byte
        // first, then two for the count.
        const uint32_t signature = uint32_t{p[0]} | uint32_t{p[4]} << 8 | uint32_t{p[8]} << 16 | uint32_t{p[12]} << 24;
        const int32_t count = p[16] | p[20] << 8;
        // A cache of another clip count (a wildcard folder changed) holds other blocks.
        if (signature == aviplay_list_signature && count == aviplay_clip_count) {
            log_line("aviplay: thumb cache loading");
            for (int32_t i = 0; i < aviplay_clip_count; ++i) {
                Picture& thumb = aviplay_clips[i].thumb;
                if (pic_alloc32(thumb, THUMB_W, THUMB_H))
                    std::memcpy(thumb.pixels, p + THUMB_W * 4 + THUMB_BYTES * static_cast<size_t>(i), THUMB_BYTES);
            }
            used = true;
        }
    }
    free_picture(cache);
    return used;
}

// Prefers the .tga beside the clip and decodes a frame only when that is missing or has another
// size or kind. A decoded thumbnail is saved to that .tga, so the next run can skip the decoding.
void make_thumbnail(AviplayClip& c) {
    Picture file_thumb;
    if (tga_load(c.thumb_file.c_str(), 0, file_thumb) == 0) {
        if (file_thumb.kind == PICTURE_COLOR && file_thumb.width == THUMB_W && file_thumb.height == THUMB_H) {
            free_picture(c.thumb);
            // The struct copy hands the pixels over to the clip, so file_thumb must not be freed
            // on this path.
            c.thumb = file_thumb;
            return;
        }
        free_picture(file_thumb);
    }
    AviClip avi;
    bool made = false;
    const int opened = avi_clip_open(c.file.c_str(), &avi);
    if (opened == 0) {
        // A clip of 101 frames shows its frame 50. For length 0 the middle is 0 as well, which the
        // test against the length turns away.
        const uint32_t middle = avi.length / 2;
        // Held until the scaling is done, because the frame's bitmap is still being read there.
        std::lock_guard g(aviplay_clip_lock);
        if (middle < avi.length) {
            if (const uint8_t* bitmap = avi_clip_get_frame(&avi, avi.start + middle)) {
                uint32_t header;
                // The bitmap opens with its header's own size; a 40-byte header puts the pixels at
                // byte 40.
                std::memcpy(&header, bitmap, 4);
                pic_thumb36x27(reinterpret_cast<const uint32_t*>(bitmap + header), avi.width, avi.height, c.thumb, 1);
                made = c.thumb.pixels != nullptr;
            }
        }
    }
    // Reached whether or not the open succeeded, so whatever it left in avi is released.
    avi_clip_close(&avi);
    if (!made) {
        aviplay_log_no_thumbnail(c, opened);
        return;
    }
    aviplay_save_thumbnail(c);
}

void save_thumb_cache(const std::string& cache_name) {
    if (aviplay_clip_count > AVIPLAY_THUMBCACHE_MAX_CLIPS) {
        log_printf("aviplay: %d clips, too many for the thumb cache", aviplay_clip_count);
        return;
    }
    Picture cache;
    // One extra row for the header; load_thumb_cache expects exactly this layout.
    if (!pic_alloc32(cache, THUMB_W, THUMB_H * aviplay_clip_count + 1)) return;
    uint8_t* p = cache.pixels;
    for (int k = 0; k < 4; ++k) p[4 * k] = static_cast<uint8_t>(aviplay_list_signature >> (8 * k));
    p[16] = static_cast<uint8_t>(aviplay_clip_count);
    p[20] = static_cast<uint8_t>(aviplay_clip_count >> 8);
    for (int32_t i = 0; i < aviplay_clip_count; ++i) {
        // A clip without a usable thumbnail leaves its block uncopied but keeps its place, so
        // later blocks still match their clip index.
        const Picture& thumb = aviplay_clips[i].thumb;
        if (thumb.pixels && thumb.width == THUMB_W && thumb.height == THUMB_H)
            std::memcpy(p + THUMB_W * 4 + THUMB_BYTES * static_cast<size_t>(i), thumb.pixels, THUMB_BYTES);
    }
    // Only the cache's own plain file is replaced: anything else at its name stays.
    if (const std::string refusal = atomic_refusal(path_to_disk("dat\\" + cache_name)); !refusal.empty()) {
        log_line(("aviplay: thumb cache " + log_printable(cache_name) + " not saved: " + refusal).c_str());
        free_picture(cache);
        return;
    }
    tga_save(cache_name.c_str(), cache.pixels, cache.width, cache.height, 2, 1);
    free_picture(cache);
    log_line("aviplay: thumb cache saving");
}

// A usable cache ends the work at once. Otherwise every clip gets its thumbnail before the cache
// is written. Lists holding nothing but comments still give a cache, one row high.
void thumbnails(const std::string& cache_name) {
    if (load_thumb_cache(cache_name)) return;
    // No cache, and none needed when the lists gave nothing at all.
    if (aviplay_list_signature == 0 && aviplay_clip_count == 0) {
        log_line("aviplay: thumb cache loading");
        return;
    }
    for (int32_t i = 0; i < aviplay_clip_count; ++i) make_thumbnail(aviplay_clips[i]);
    save_thumb_cache(cache_name);
}

// "aviplay\<value>" for a list key, or "" when the value leaves the data folders.
std::string list_path(const char* value) {
    if (outside_data_folders(value)) {
        refuse("list outside the data folders", value);
        return "";
    }
    return std::string(LOOKUP_FOLDER) + value;
}

}  // namespace

// Order matters: the library is started before thumbnails open clips, and the table and signature
// are cleared before the first list adds to them. The HD list is read first, so its clips take the
// lower table indexes and the first automatic places.
void aviplay_load_lists() {
    avi_library_init();
    aviplay_clear_clips();
    aviplay_list_signature = 0;

    std::string hd_path;
    if (ini_has("aviplay_hd_list") && std::strcmp(ini_get_str("aviplay_hd_list"), "<none>") != 0) {
        hd_path = list_path(ini_get_str("aviplay_hd_list"));
        if (!hd_path.empty()) {
            log_printf("AVIPLAY loading HD list %s", log_printable(hd_path).c_str());
            if (!read_list_file(hd_path)) log_printf("AVIPLAY_HD_LIST file %s NOT found!", log_printable(hd_path).c_str());
        }
    }
    std::string main_path;
    const bool main_none = ini_has("aviplay_list") && std::strcmp(ini_get_str("aviplay_list"), "<none>") == 0;
    if (!main_none) {
        main_path = ini_has("aviplay_list") ? list_path(ini_get_str("aviplay_list")) : "aviplay\\list.txt";
        if (!main_path.empty() && !read_list_file(main_path))
            log_printf("AVIPLAY_LIST file %s NOT found!", log_printable(main_path).c_str());
    }
    // Without any list path there is nothing to name the cache after.
    const std::string cache_list = main_none ? hd_path : main_path;
    if (engine_options.gui_present && !cache_list.empty()) thumbnails(cache_list + ".thumbcache");

    if (ini_has("aviplay_bank_start")) aviplay_bank_start = ini_get_int("aviplay_bank_start");
    // The key's presence turns this on, whatever its value. Keys that are absent leave the current
    // settings as they are.
    if (ini_has("aviplay_xfd")) aviplay_xfd = 1;
    if (ini_has("aviplay_xfd_time")) aviplay_xfd_time = std::clamp(ini_get_int("aviplay_xfd_time"), 0, 5000);
}
