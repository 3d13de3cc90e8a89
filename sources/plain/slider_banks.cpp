// The slider's banks, picture table and thumbnails: see slider.h.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/dirlist.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/datapack.h"
#include "data/files.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "platform/crt_rand.h"
#include "sources/plain/slider.h"

// Builds the slider's tables from text lists and answers which picture a bank shows at a position.
// The main list names the banks and their times, and each bank's own list appends rows to one
// shared picture table, where a row remembers its bank and a successor for each slot. A position
// is counted among the bank's rows and is not a table index. Loading empties the tables, fills
// them and then fetches thumbnails, which need the rows to be there. In a random bank the shuffle
// rewrites successors and the lookup follows them.
SliderBank slider_banks[SLIDER_BANKS];
SliderPicture slider_pictures[SLIDER_PICTURES_MAX];
int32_t slider_picture_count = 0;

namespace {
constexpr int LINE_SIZE = 129;  // 128 characters and the terminator

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A list file from the data pack, else from the data folder on disk; false when neither has it.
bool read_list(const std::string& name, std::string& text) {
    std::string lower = name;
    for (char& c : lower) c = ascii_lower(c);
    char* bytes = nullptr;
    int32_t size = -1;
    // A list in the pack hides one of the same name on disk. The disk is tried only for an allowed
    // name, and its path needs the dat folder in front.
    if (datapack_find(lower.c_str()) >= 0) size = load_file(name.c_str(), &bytes, false);
    else if (data_name_allowed(name.c_str()) && disk_file_exists(name.c_str(), true))
        size = load_file(("dat\\" + name).c_str(), &bytes, true);
    if (size < 0) return false;
    text.assign(bytes, static_cast<size_t>(size));
    free_file(bytes, size);
    return true;
}

bool copy_name(char* dst, size_t size, const std::string& value) {
    // size counts the terminator, so a field of 130 holds at most 129 characters. A longer name is
    // refused whole, not cut, and dst stays as it was.
    if (value.size() >= size) {
        log_printf("!slider! name too long: %s", value.c_str());
        return false;
    }
    std::memcpy(dst, value.c_str(), value.size() + 1);
    return true;
}

// Fields split at single blanks, each trimmed; two blanks make an empty field.
std::vector<std::string> blank_fields(std::string_view line) {
    // The result has at least one field, even for an empty line, so a caller may read the first
    // without a check.
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t blank = line.find(' ', start);
        out.emplace_back(trim_spaces(line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start)));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return out;
}

int32_t c_atoi(const std::string& s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

// Rows of the bank in table order.
std::vector<int32_t> bank_rows(int32_t bank) {
    // The values are table rows and their places are positions: in {4, 7, 9}, position 1 is row 7.
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < slider_picture_count; ++i)
        if (slider_pictures[i].bank == bank) rows.push_back(i);
    return rows;
}

// The data name of a bank list's line: the file of that name in the bank's folder, else, for a
// name with a folder of its own that the bank's folder does not hold, that name as it stands,
// so a bank can show the pictures other sources share ("pictures\\screen1.tga") beside its
// own. Empty (logged) when neither exists or the name does not fit a row.
std::string bank_picture_path(const char* folder, std::string_view name, size_t size) {
    const std::string own = std::string("slider\\") + folder + "\\" + std::string(name);
    // Strictly below size, because the row also stores the terminator. A name too long with the
    // bank's folder can still fit as a shared one, so the search goes on.
    const bool own_fits = own.size() < size;
    if (own_fits && data_file_exists(own.c_str())) return own;
    if (name.find('\\') != std::string_view::npos && name.size() < size) {
        const std::string shared(name);
        if (data_file_exists(shared.c_str())) return shared;
    }
    if (own_fits) log_printf("!slider! file %s doesn't exist!", own.c_str());
    else log_printf("!slider! name too long: %s", own.c_str());
    return {};
}
}  // namespace

int32_t slider_bank_of_key(char key) {
    // '7' gives 7, 'a' is raised to 'A' and gives 10, and 'Z' gives 35, the last bank.
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key >= 'A' && key <= 'Z') return key - 'A' + 10;
    return -1;
}

// A modulus of 0 or less gives 0 instead of a division by zero. The negative branch counts down
// from m - 1, so -3 with m = 10 gives 6 and the result stays within 0..9.
int64_t slider_wrap(int64_t v, int64_t m) {
    if (m <= 0) return 0;
    return v < 0 ? m - 1 - ((-v) % m) : v % m;
}

bool slider_bank_playable(int32_t bank) {
    if (bank < 0 || bank >= SLIDER_BANKS) return false;
    const SliderBank& b = slider_banks[bank];
    // The tick divides by this period and wraps by count, so both must be above zero. The sum is
    // taken in 64 bits so that two large times cannot overflow.
    return b.count > 0 && int64_t{b.still} + b.fade > 0;
}

void slider_load_bank_list(int32_t bank, const char* folder) {
    SliderBank& b = slider_banks[bank];
    b.count = 0;
    std::string text;
    if (!read_list(std::string("slider\\") + folder + "\\list.txt", text)) return;
    int32_t position = 0;
    std::string line;
    // The table is shared by the banks, so a full one ends this list early and leaves no room for
    // later banks.
    while (slider_picture_count < SLIDER_PICTURES_MAX && read_text_line(text, position, line, LINE_SIZE, false)) {
        const std::string_view name = trim_spaces(line);
        if (name.empty()) break;  // an empty line ends the list
        if (name[0] == '#' || name[0] == ';') continue;
        SliderPicture& row = slider_pictures[slider_picture_count];
        const std::string path = bank_picture_path(folder, name, sizeof row.path);
        if (path.empty()) continue;
        row.bank = static_cast<uint8_t>(bank);
        std::memcpy(row.path, path.c_str(), path.size() + 1);
        // A row starts as its own successor in every slot, so a random bank follows list order
        // until its first shuffle.
        for (int32_t& s : row.successor) s = slider_picture_count;
        ++slider_picture_count;
        ++b.count;
    }
}

int slider_load_bank_thumb(int32_t bank) {
    SliderBank& b = slider_banks[bank];
    Picture thumb;
    const std::string path = std::string("dat\\") + b.thumb_name;
    if (!data_name_allowed(b.thumb_name) || tga_load(path.c_str(), 0, thumb) != 0) return 0;
    // The loaded pixels either pass to the bank, after its old ones are freed, or are freed below
    // when size or kind differs; the 0 then makes the caller build a new thumbnail.
    if (thumb.width == 36 && thumb.height == 27 && thumb.kind == PICTURE_COLOR) {
        free_picture(b.thumb);
        b.thumb = thumb;
        return 1;
    }
    free_picture(thumb);
    return 0;
}

void slider_make_bank_thumb(int32_t bank) {
    SliderBank& b = slider_banks[bank];
    const std::vector<int32_t> rows = bank_rows(bank);
    if (rows.empty()) return;
    // The bank's first picture stands for it, the same row that slider_bank_thumbs takes the file
    // name from.
    const char* path = slider_pictures[rows[0]].path;
    Picture full;
    if (load_picture(path, full, -1, -1) != 0 || !full.pixels) {
        log_printf("SLIDER PIC %s CORRUPTED ? can't create thumbnail..", path);
        free_picture(full);
        return;
    }
    pic_grey_to_32(full);
    if (full.kind == PICTURE_COLOR) {
        pic_thumb36x27(reinterpret_cast<const uint32_t*>(full.pixels), full.width, full.height, b.thumb, 0);
        // A bank from the pack has no folder of its own below "dat/" yet: make it, so the
        // thumbnail is kept for later starts.
        if (b.thumb.pixels) tga_save_making(b.thumb_name, b.thumb.pixels, 36, 27, 2);
    }
    free_picture(full);
}

bool slider_load_lists() {
    slider_picture_count = 0;
    for (SliderBank& b : slider_banks) {
        // Freed before the bank is blanked, or the reference to the pixels would be lost.
        free_picture(b.thumb);
        b = SliderBank{};
    }
    std::string text;
    if (!read_list("slider\\list.txt", text)) {
        log_line("!slider! can't open slider\\list.txt file");
        return false;
    }
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, LINE_SIZE, false)) {
        const std::string_view trimmed_line = trim_spaces(line);
        // Unlike in a bank's own list, an empty line is skipped here and does not end the reading.
        if (trimmed_line.empty() || trimmed_line[0] == '#' || trimmed_line[0] == ';') continue;
        const std::vector<std::string> f = blank_fields(trimmed_line);
        // Only the first character of the first field is the key. "A sky 4000 1000 rand" sets bank
        // 10 with folder sky, still 4000, fade 1000 and random order.
        const int32_t bank = f[0].empty() ? -1 : slider_bank_of_key(f[0][0]);
        if (bank < 0) continue;
        SliderBank& b = slider_banks[bank];
        const std::string folder = f.size() > 1 ? f[1] : "";
        if (!copy_name(b.folder, sizeof b.folder, folder)) continue;
        b.key = static_cast<uint8_t>(bank < 10 ? '0' + bank : 'A' + bank - 10);
        b.still = f.size() > 2 ? c_atoi(f[2]) : 0;
        b.fade = f.size() > 3 ? c_atoi(f[3]) : 0;
        // No field gives the transition, so the bank keeps the 0 it was blanked to, SLIDER_CRS.
        b.random = f.size() > 4 && f[4] == "rand" ? 1 : 0;
        b.count = 0;
        slider_load_bank_list(bank, b.folder);
        b.used = b.count > 0 ? 1 : 0;
    }
    slider_bank_thumbs();
    return true;
}

void slider_bank_thumbs() {
    if (!gui_shown.load()) return;
    for (int32_t bank = 0; bank < SLIDER_BANKS; ++bank) {
        SliderBank& b = slider_banks[bank];
        // A bank that has its thumbnail is passed over, so repeated calls do little; one whose
        // thumbnail failed has no pixels and is tried again.
        if (!b.used || b.thumb.pixels) continue;
        const std::vector<int32_t> rows = bank_rows(bank);
        if (rows.empty()) continue;
        const std::string name = replace_extension(slider_pictures[rows[0]].path, "_t.tga");
        if (!copy_name(b.thumb_name, sizeof b.thumb_name, name)) continue;
        if (!slider_load_bank_thumb(bank)) slider_make_bank_thumb(bank);
    }
}

// Counts the bank's rows up to the position. A random bank returns that row's successor for the
// slot: if row 7 at position 1 has successor 9, the answer is 9. In list order, or for a slot
// outside 0..3, it is row 7 itself.
int32_t slider_picture_at(int32_t bank, int32_t position, int32_t slot) {
    int32_t j = 0;
    for (int32_t i = 0; i < slider_picture_count; ++i) {
        if (slider_pictures[i].bank != bank) continue;
        if (j++ != position) continue;
        const bool random = bank >= 0 && bank < SLIDER_BANKS && slider_banks[bank].random;
        return random && slot >= 0 && slot < SLIDER_SLOTS ? slider_pictures[i].successor[slot] : i;
    }
    return 0;
}

void slider_shuffle(int32_t bank, int32_t kept, int32_t slot) {
    if (slot < 0 || slot >= SLIDER_SLOTS) return;
    const std::vector<int32_t> rows = bank_rows(bank);
    // One picture has nothing to draw from; the picture on show is never its own successor.
    if (rows.size() < 2 || kept < 0 || kept >= static_cast<int32_t>(rows.size())) return;
    // kept is a position, not a table row. The picture it shows is left out of the draw: with rows
    // 4, 7 and 9 and 9 on show, the other positions draw from 4 and 7.
    const int32_t shown = slider_pictures[rows[size_t(kept)]].successor[slot];
    std::vector<int32_t> others;
    for (int32_t r : rows)
        if (r != shown) others.push_back(r);
    if (others.empty()) return;
    for (size_t j = 0; j < rows.size(); ++j) {
        if (static_cast<int32_t>(j) == kept) continue;
        // Draws are independent, so two positions can get the same picture.
        slider_pictures[rows[j]].successor[slot] = others[size_t(crt_rand()) % others.size()];
    }
}

void slider_swap_successors(int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= SLIDER_SLOTS || b >= SLIDER_SLOTS) return;
    // The successors trade places along with the slots, so each random order stays with the state
    // that was playing it.
    for (int32_t i = 0; i < slider_picture_count; ++i)
        std::swap(slider_pictures[i].successor[a], slider_pictures[i].successor[b]);
}

void slider_log_pictures() {
    for (int32_t i = 0; i < slider_picture_count; ++i)
        log_printf("%s %d (%d)", slider_pictures[i].path, slider_pictures[i].bank, i);
}

void slider_reset_for_test() {
    for (SliderBank& b : slider_banks) {
        free_picture(b.thumb);
        b = SliderBank{};
    }
    slider_picture_count = 0;
}
