// The picture sources' shared frame: lists, cache scans and picture choices.
#include "sources/picture/picture_frame.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "mixer/mixer.h"

namespace {
// Keeps the picture lists of the sources and turns picture choices into saved text, indices and
// frames. Pictures enter a list from a list file, a cache scan or a message about an added
// picture, and all three go through PictureList::append. Lists only grow in normal use, so an
// index stays valid once it is handed out. The rest are the shared picture filters, the sine used
// for timed motion and the key handling for picture pairs.
constexpr int LIST_LINE_SIZE = 511;
constexpr double TWO_PI = 6.283185306;

// A null filter accepts any colour picture that has pixels.
bool takes(const Picture* p, PictureFilter filter) {
    return p && p->pixels && p->kind == PICTURE_COLOR && (!filter || filter(*p));
}
}  // namespace

Picture* PictureList::at(int32_t index) const {
    return index >= 0 && index < size() ? pictures[index] : nullptr;
}

int32_t PictureList::index_of(const Picture* picture) const {
    const int32_t n = size();
    for (int32_t i = 0; i < n; ++i)
        if (pictures[i] == picture) return i;
    return -1;
}

bool PictureList::append(Picture* picture, int32_t limit) {
    // The relaxed load is enough while one thread at a time appends; two at once would write the
    // same slot.
    const int32_t n = count.load(std::memory_order_relaxed);
    if (n >= limit || n >= PICTURE_LIST_MAX) return false;
    pictures[n] = picture;
    // The entry is written first and the count released after it, so a reader that acquires the
    // new count also sees the pointer.
    count.store(n + 1, std::memory_order_release);
    return true;
}

int32_t PictureList::find(const Picture* picture) const {
    const int32_t n = size();
    for (int32_t i = 0; i < n; ++i)
        if (pictures[i] == picture) return i;
    return -1;
}

void PictureList::reset_for_test() {
    const int32_t n = size();
    for (int32_t i = 0; i < n; ++i) {
        // Only pictures loaded by load_picture_list are owned. Those taken from the cache belong
        // to others and are just forgotten here.
        if (owned[i] && pictures[i]) {
            free_picture(*pictures[i]);
            delete pictures[i];
        }
        pictures[i] = nullptr;
        owned[i] = false;
    }
    count.store(0);
}

int32_t load_picture_list(const PictureListFile& file, PictureAccept accept, PictureList& list, int32_t limit) {
    std::string name = std::string(file.folder) + "\\";
    // The ini value replaces only the file name; the folder stays in front of it.
    if (file.config_key && ini_has(file.config_key))
        name += ini_get_str(file.config_key);
    else
        name += "list.txt";
    char* buffer = nullptr;
    const int32_t size = load_file(name.c_str(), &buffer, false);
    if (size < 0) {
        if (file.access_line) log_printf(file.access_line, name.c_str());
        return 0;
    }
    int32_t added = 0, position = 0;
    std::string line;
    while (list.size() < limit && read_text_line(std::string_view(buffer, static_cast<size_t>(size)), position, line,
                                                 LIST_LINE_SIZE, true)) {
        if (file.skip_comments && (line.empty() || line[0] == '#' || line[0] == ';')) continue;
        const std::string path = std::string(file.folder) + "\\" + line;
        Picture picture;
        // A picture that fails to load costs only its own line: it is logged and the next line is
        // read.
        if (load_picture(path.c_str(), picture, -1, -1) != 0) {
            log_printf(file.load_line, path.c_str());
            continue;
        }
        if (accept && !accept(picture, path.c_str())) {
            free_picture(picture);
            continue;
        }
        // The kept copy takes over the pixels, so the local picture is freed only on the paths
        // that drop it.
        Picture* kept = new (std::nothrow) Picture(picture);
        if (!kept) {
            free_picture(picture);
            continue;
        }
        const int32_t index = list.size();
        // Set before append raises the count, so the entry is never visible without its ownership
        // mark.
        list.owned[index] = true;
        list.append(kept, limit);
        img_cache_add(kept, path.c_str(), file.owner);  // a full cache leaves it nameless
        ++added;
    }
    free_file(buffer, size);
    return added;
}

void scan_cache_pictures(const char* owner, PictureFilter filter, PictureList& list, int32_t limit) {
    const int n = img_cache_count_except(owner);
    for (int i = 0; i < n && list.size() < limit; ++i) {
        Picture* p = img_cache_nth_except(i, owner);
        // Added without the owned mark and without a check for duplicates: scanning again into the
        // same list would append the same pictures a second time.
        if (takes(p, filter)) list.append(p, limit);
    }
}

void take_added_picture(const ModuleCall& call, PictureFilter filter, PictureList& list, int32_t limit) {
    if (call.picture_kind != 0 || !takes(call.picture, filter)) return;
    list.append(call.picture, limit);
}

int32_t parse_picture_choice(std::string_view value, const PictureList& list, int32_t old, const char* not_found_line) {
    const std::string text(value);
    // Numbers are held within -4 .. size - 1, so 7 in a list of three becomes 2, and an empty list
    // leaves only the live channels -4 .. -1.
    if (is_int_text(text)) return atoi_clamped(text, -4, list.size() - 1);
    if (const Picture* p = img_cache_find(text.c_str())) {
        // A cached picture counts only if it is in this list too; one that the source's filter
        // turned away is reported as not found and the old choice stays.
        const int32_t found = list.find(p);
        if (found >= 0) return found;
    }
    log_printf(not_found_line, text.c_str());
    return old;
}

std::string picture_choice_line(const char* key, int32_t choice, const PictureList& list) {
    const Picture* p = choice >= 0 ? list.at(choice) : nullptr;
    if (choice >= 0 && p) return std::string(key) + "," + img_cache_name_of(p);
    if (choice >= 0) return std::string(key) + ",unknown";
    return std::string(key) + "," + std::to_string(choice);
}

int picture_choice_resolve(int32_t slot, int32_t choice, const PictureList& list, Picture* out) {
    const int32_t n = list.size();
    // Stays null for live channels and for indices outside the list; mixer_channel_frame gets the
    // raw choice as well and settles the result.
    const Picture* given = choice >= 0 && choice < n ? list.pictures[choice] : nullptr;
    return mixer_channel_frame(slot, choice, out, given, n);
}

bool picture_is_color(const Picture& picture) { return picture.kind == PICTURE_COLOR; }

bool picture_is_screen_wide(const Picture& picture) {
    return picture.kind == PICTURE_COLOR && picture.width >= screen_width;
}

bool picture_is_screen_size(const Picture& picture) {
    return picture.kind == PICTURE_COLOR && picture.width == screen_width && picture.height == screen_height;
}

double picture_time_sine(int64_t t, int64_t period) {
    if (period < 1) period = 1;
    // Reducing t before the conversion keeps the float exact enough at large times. A negative t
    // gives a negative remainder, which still fits the wave: -250 in a period of 1000 yields -1,
    // the same as 750. A period raised to 1 always yields 0.
    const float r = static_cast<float>(t % period);
    return std::sin(static_cast<double>(r) * TWO_PI / period);
}

void picture_pair_keys(const InputEvent& event, int32_t count, int32_t& pic1, int32_t& pic2, bool wrap_on_count) {
    if (event.event_type != INPUT_KEY_DOWN || event.ctrl) return;
    auto down = [count](int32_t pic) { return pic - 1 < -4 ? count - 1 : pic - 1; };
    auto up = [count, wrap_on_count](int32_t pic) {
        // The two modes differ only for a choice already at or past the end of the list: the exact
        // test lets it go on counting, the other sends it back to -4.
        const bool wraps = wrap_on_count ? pic + 1 == count : pic + 1 >= count;
        return wraps ? -4 : pic + 1;
    };
    switch (event.key) {
        case 'Q': pic1 = down(pic1); break;
        case 'W': pic1 = up(pic1); break;
        case 'A': pic2 = down(pic2); break;
        case 'S': pic2 = up(pic2); break;
        // Both choices are set from pic1, so a pic2 that differed is pulled level with it.
        case 'Z': pic2 = pic1 = down(pic1); break;
        case 'X': pic2 = pic1 = up(pic1); break;
        default: break;
    }
}
