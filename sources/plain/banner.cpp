// "banner": see banner.h.
#include "sources/plain/banner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/fonts/truetype.h"
#include "gfx/frame_ops.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Shows up to two text banners that appear letter by letter, each loaded from a text file named in
// a list. Loading parses an entry line, reads its file, renders the whole text once to get the
// picture, and only then raises banner_count. Keys, parameter lines and the settings pages choose
// entries by index and set times and places in a BannerState. A render works out from the clock
// how many letters are due and draws them into the slot's own buffer before blending them onto the
// frame.
BannerEntry banner_entries[BANNER_ENTRIES_MAX];
// Publishes the entries: the release store in banner_load_text pairs with the acquire loads of the
// readers, so a reader that sees an index below the count also sees that entry complete.
std::atomic<int32_t> banner_count{0};
BannerState banner_state;
GuiWindow banner_pages[2];

namespace {
constexpr int32_t TIME_MAX = 9999999;

// Each slot draws into its own copy of a banner's picture, so two render threads never write
// one buffer; the copy grows to the largest whole-text picture once and is reused.
std::vector<uint8_t> slot_pixels[FRAME_SCRATCH_COUNT];

// Only blanks are removed, not tabs. The result is a view into the argument and must not outlive
// it.
std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Text after the first comma, blanks trimmed, case kept (names and entry lines).
std::string raw_value(const char* line) {
    const std::string_view text = line ? line : "";
    // Only the first comma splits, so later ones stay in the value: "banner, A, b " gives "A, b".
    const size_t comma = text.find(',');
    return comma == std::string_view::npos ? std::string() : std::string(trim_spaces(text.substr(comma + 1)));
}

// The option's value: after its first '=' up to the next '=' or the end.
std::string option_value(std::string_view field) {
    const size_t eq = field.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view v = field.substr(eq + 1);
    v = v.substr(0, v.find('='));
    std::string out;
    for (char c : v)
        if (c != ' ') out += c;
    return out;
}

bool copy_field(char* dst, size_t size, const std::string& value, const char* what, const std::string& line) {
    // A value as long as the buffer is refused too, since the terminating zero needs a byte. The
    // test comes before the copy, so a refused value leaves the field as it was.
    if (value.size() >= size) {
        log_printf("> banner < %s too long: %s", what, line.c_str());
        return false;
    }
    std::memcpy(dst, value.c_str(), value.size() + 1);
    return true;
}

// The tests run in order and the first match wins; the keyword may stand anywhere in the field.
// Unknown fields are ignored, and a repeated option overrides the earlier one.
void option(BannerEntry& e, std::string_view field, const std::string& line) {
    const std::string v = option_value(field);
    if (field.find("name=") != std::string_view::npos) {
        copy_field(e.name, sizeof e.name, v, "name", line);
    } else if (field.find("font=") != std::string_view::npos) {
        copy_field(e.font, sizeof e.font, "fonts\\" + v, "font name", line);
    } else if (field.find("size=") != std::string_view::npos) {
        e.size = decimal_value(v);
    } else if (field.find("spacing=") != std::string_view::npos) {
        // A negative advance or line step would let a part of the text outgrow the whole
        // text's picture that every partial render reuses.
        const float f = std::strtof(v.c_str(), nullptr);
        // NaN fails both comparisons and is logged as out of range. Text that is no number reads
        // as 0 and is accepted.
        if (f >= 0.0f && f <= 100.0f) e.spacing = f;
        else log_printf("> banner < spacing out of range: %s", line.c_str());
    } else if (field.find("shift=") != std::string_view::npos) {
        const float f = std::strtof(v.c_str(), nullptr);
        if (f >= 0.0f && f <= 100.0f) e.shift = f;
        else log_printf("> banner < shift out of range: %s", line.c_str());
    } else if (field.find("unicode") != std::string_view::npos) {
        e.unicode = 1;
    }
}

// Clamped before the cast, because 300 would otherwise wrap to 44 instead of becoming 255.
uint8_t render_size(const BannerEntry& e) { return static_cast<uint8_t>(std::clamp(e.size, 0, 255)); }

// Unicode text starts with a two-byte mark that is not drawn. The loader makes sure those bytes
// exist even for a shorter file.
const uint8_t* text_start(const BannerEntry& e) { return e.text.data() + (e.unicode ? 2 : 0); }

// start is a reference into the caller's state, so restarting the cycle here lasts into later
// frames.
void draw(const BannerEntry& e, int slot, int32_t& start, int32_t time_show, int32_t time_cycle, int32_t x, int32_t y,
          uint32_t* frame) {
    if (!e.loaded || !e.picture.pixels || e.length < 0) return;
    const int32_t now = time_now.load();
    const int64_t elapsed = int64_t{now} - start;
    // elapsed keeps its old value for this frame. With time_show 5000 and time_cycle 60000, the
    // frame at 60001 still shows the whole text, and typing begins again from the next one.
    if (elapsed > time_cycle) start = now;
    const int32_t n = banner_typed_count(e.length, elapsed, time_show);
    std::vector<uint8_t>& pixels = slot_pixels[slot];
    const size_t whole = static_cast<size_t>(picture_bytes(e.picture));
    if (pixels.size() < whole) pixels.resize(whole);
    // The buffer still holds what this slot drew last, perhaps another banner of another width.
    // Only the bytes this picture uses are cleared, as the buffer may be larger.
    std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(whole), uint8_t{0});
    // The copy takes the dimensions of the whole text but points at the slot's buffer. The vector
    // owns those pixels, so p must not be passed to free_picture.
    Picture p = e.picture;
    p.pixels = pixels.data();
    if (freetype_render_text(text_start(e), e.unicode, n, e.font, render_size(e), e.spacing, e.shift, p, 0, 0, 1))
        return;
    // x = -1 asks for automatic placement and overrides y as well: a 400 x 50 picture on a 1920 x
    // 1080 screen goes to 760, 1029. A y of -1 beside any other x is an ordinary coordinate.
    if (x == -1) {
        x = (screen_width - p.width) / 2;
        y = screen_height - p.height - 1;
    }
    gfx_blit_grey_alpha(frame, x, y, p.width, p.height, p, 0, 0, 255);
}

void render(BannerState& s, int slot, uint32_t* frame) {
    gfx_frame_clear(frame);
    // show = 0 hides both banners, whatever show2 says. The value 2 hides only the banner it
    // belongs to, so show = 2 with show2 = 1 draws the second alone. The frame is already cleared
    // by then.
    if (s.show == 0 || slot < 0 || slot >= FRAME_SCRATCH_COUNT) return;
    const int32_t count = banner_count.load(std::memory_order_acquire);
    if (s.banner >= 0 && s.banner < count && s.show == 1)
        draw(banner_entries[s.banner], slot, s.start, s.time_show, s.time_cycle, s.pos_x, s.pos_y, frame);
    if (s.banner2 >= 0 && s.banner2 < count && banner_entries[s.banner2].length != -1 && s.show2 == 1)
        draw(banner_entries[s.banner2], slot, s.start2, s.time2_show, s.time2_cycle, s.pos2_x, s.pos2_y, frame);
}

// Picking a banner only arms it; S then shows both and H hides both. Ctrl blocks the picking but
// not S or H. Among entries sharing a key the first loaded one wins.
void input(BannerState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN) return;
    if (!e.ctrl) {
        const int32_t count = banner_count.load(std::memory_order_acquire);
        for (int32_t i = 0; i < count; ++i) {
            if (!banner_entries[i].loaded || banner_entries[i].key != static_cast<char>(e.key)) continue;
            if (e.lalt) {
                s.banner2 = i, s.show2 = 0, s.time2_show = 5000;
            } else {
                // Clearing show also blanks the second banner, because render returns early on 0.
                // The left-Alt branch leaves the first one on screen.
                s.banner = i, s.show = 0, s.time_show = 5000, s.time2_show = 5000;
            }
            // Leaves only the loop, so the tests below still run: an entry bound to 'S' is picked
            // and shown by the same key press.
            break;
        }
    }
    if (e.key == 'S') {
        s.show = s.show2 = 1;
        s.start = s.start2 = time_now.load();
    }
    if (e.key == 'H') s.show = s.show2 = 2;
}

int32_t find_name(const std::string& name) {
    // Entries may have no name, and an empty search would match the first of them. Returning -1
    // lets parse treat an empty saved name as no change.
    if (name.empty()) return -1;
    const int32_t count = banner_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i)
        if (name == banner_entries[i].name) return i;
    return -1;
}

const char* chosen_name(int32_t index) {
    return index >= 0 && index < banner_count.load(std::memory_order_acquire) ? banner_entries[index].name : "";
}

// The order of the lines matters: parsing a banner name resets its position to -1, so the names
// must be written before the pos lines.
void save(const BannerState& s, const ModuleCall& call) {
    // A banner not chosen is saved with an empty name, which parses back as no change.
    param_save_line(call, std::string("banner,") + chosen_name(s.banner));
    param_save_line(call, std::string("banner2,") + chosen_name(s.banner2));
    const std::pair<const char*, int32_t> numbers[] = {
        {"time_show", s.time_show}, {"time2_show", s.time2_show}, {"time_cycle", s.time_cycle},
        {"time2_cycle", s.time2_cycle}, {"pos_x", s.pos_x}, {"pos_y", s.pos_y},
        {"pos2_x", s.pos2_x}, {"pos2_y", s.pos2_y},
    };
    for (const auto& [key, value] : numbers) param_save_line(call, std::string(key) + "," + std::to_string(value));
    // Written whatever the current show values are. On parsing, both banners are switched on and
    // their clocks start afresh.
    param_save_line(call, "show");
    param_save_line(call, "show2");
}

void parse(BannerState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "banner" || key == "banner2") {
        // The name is taken from the raw text to keep its case, as find_name compares exactly. An
        // unknown name leaves both the choice and the position alone.
        const int32_t i = find_name(raw_value(text));
        if (i < 0) return;
        if (key == "banner") s.banner = i, s.pos_x = s.pos_y = -1;
        else s.banner2 = i, s.pos2_x = s.pos2_y = -1;
        return;
    }
    const std::pair<const char*, int32_t BannerState::*> times[] = {
        {"time_show", &BannerState::time_show}, {"time2_show", &BannerState::time2_show},
        {"time_cycle", &BannerState::time_cycle}, {"time2_cycle", &BannerState::time2_cycle}};
    for (const auto& [k, field] : times)
        if (key == k) s.*field = atoi_clamped(value, 0, TIME_MAX);
    const std::pair<const char*, int32_t BannerState::*> places[] = {
        {"pos_x", &BannerState::pos_x}, {"pos_y", &BannerState::pos_y},
        {"pos2_x", &BannerState::pos2_x}, {"pos2_y", &BannerState::pos2_y}};
    for (const auto& [k, field] : places)
        if (key == k) s.*field = decimal_value(value);
    if (key == "show") s.show = 1, s.start = time_now.load();
    if (key == "show2") s.show2 = 1, s.start2 = time_now.load();
    // Adds an entry while the program runs; renders cannot see it until banner_load_text has
    // finished and raised the count.
    if (key == "load" && banner_count.load() < BANNER_ENTRIES_MAX) banner_load_text(raw_value(text));
}

// The show flags and start times are not touched and keep their values.
void defaults(BannerState& s) {
    s.banner = s.banner2 = -1;
    s.time_show = s.time2_show = 5000;
    s.pos_x = s.pos_y = s.pos2_x = s.pos2_y = -1;
    s.time_cycle = s.time2_cycle = 60000;
}
}  // namespace

// Grows evenly from 1 letter at elapsed 0 to the full length at time_show. Length 11 at 2500 of
// 5000 gives 10 * 2500 / 5000 + 1 = 6. If the clock is behind the start, the clamp keeps the count
// from going below 0.
int32_t banner_typed_count(int32_t length, int64_t elapsed, int32_t time_show) {
    if (length <= 0) return 0;
    if (elapsed >= time_show) return length;
    const int64_t n = (int64_t{length} - 1) * elapsed / time_show + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, length));
}

void banner_load_text(const std::string& line) {
    const int32_t index = banner_count.load();
    if (index >= BANNER_ENTRIES_MAX) return;
    // The entry at index is still outside the count, so readers do not look at it while it is
    // filled. A failed load returns without raising the count, and the next load reuses the place.
    BannerEntry& e = banner_entries[index];
    // Freed before the reset, which would otherwise lose the only pointer to the old pixels.
    free_picture(e.picture);
    e = BannerEntry{};
    // Fields end at the first empty one: two blanks in a row end the line.
    std::vector<std::string_view> fields;
    // "A hello.txt size=40" splits into the key, the file and one option. The views point into
    // line, which outlives them here.
    std::string_view rest = line;
    while (true) {
        const size_t blank = rest.find(' ');
        const std::string_view field = rest.substr(0, blank);
        if (field.empty()) break;
        fields.push_back(field);
        if (blank == std::string_view::npos) break;
        rest = rest.substr(blank + 1);
    }
    if (!fields.empty()) {
        e.key = fields[0][0];
        if (fields.size() > 1) {
            const std::string path = "banner\\" + std::string(fields[1]);
            if (!copy_field(e.path, sizeof e.path, path, "file name", line)) return;
            // The path, cut to fit, serves as the name until a name= option replaces it, so this
            // must come before the options are applied.
            std::memcpy(e.name, path.c_str(), std::min<size_t>(path.size(), BANNER_NAME_SIZE - 1));
        }
        for (size_t i = 2; i < fields.size(); ++i) option(e, fields[i], line);
    }
    uint8_t* bytes = nullptr;
    // A line without a file name takes the same failure path as an unreadable file. An empty file
    // has size 0 and is accepted.
    const int32_t size = e.path[0] ? load_file(e.path, &bytes, false) : -1;
    if (size < 0) {
        log_printf("> banner < error loading text file: %s", e.path);
        return;
    }
    e.text.assign(bytes, bytes + size);
    e.text.push_back(0);
    free_file(bytes, size);
    // Counted in bytes, without the two of the mark and without the zero appended above: a 12-byte
    // unicode file gives 10.
    e.length = e.unicode ? std::max(0, size - 2) : size;
    if (e.unicode && size < 2) e.text.resize(3, 0);  // the mark's two bytes read as missing
    // This render of the whole text fixes the picture size that draw copies for every partial
    // text. Its result is not tested here; draw skips an entry that has no pixels.
    freetype_render_text(text_start(e), e.unicode, e.length, e.font, render_size(e), e.spacing, e.shift, e.picture, 0, 0,
                         0);
    e.loaded = 1;
    // Must stay the last step: once the count is raised, other threads may read the entry.
    banner_count.store(index + 1, std::memory_order_release);
}

bool banner_load_list() {
    // Entries are refilled from index 0, and banner_load_text frees the old picture of each place
    // it reuses. If the list cannot be read, the count stays at 0.
    banner_count.store(0);
    char* text = nullptr;
    const int32_t size = load_file("banner\\list.txt", &text, false);
    if (size < 0) {
        log_line("Banner: error load dat\\banner\\list.txt");
        return false;
    }
    const std::string_view all(text, static_cast<size_t>(size));
    int32_t position = 0;
    std::string line;
    while (banner_count.load() < BANNER_ENTRIES_MAX && read_text_line(all, position, line, 1023, false)) {
        const std::string trimmed_line(trim_spaces(line));
        if (!trimmed_line.empty() && (trimmed_line[0] == ';' || trimmed_line[0] == '#')) continue;
        banner_load_text(trimmed_line);
    }
    free_file(text, size);
    return true;
}

void banner_reset_for_test() {
    for (BannerEntry& e : banner_entries) {
        free_picture(e.picture);
        e = BannerEntry{};
    }
    banner_count.store(0);
    // Swapping with an empty vector gives the memory back, which clear would not do. No render may
    // be running, since it could be using these buffers.
    for (std::vector<uint8_t>& p : slot_pixels) std::vector<uint8_t>().swap(p);
}

namespace {
PageBuilder banner_builders[2];

// Two pages with the same widgets, bound to the module's own block.
void build_pages(ModuleCall& call) {
    BannerState& s = banner_state;
    // Taken when the pages are built. With no entries the range is -1 to -1, which leaves only
    // "none" to choose.
    const int32_t last = banner_count.load() - 1;
    const PageWidget rows[] = {
        PageValue{1, 0, "-banner", &s.banner, -1, last, "^HELP^"},
        PageValue{1, 1, "-banner2", &s.banner2, -1, last, "^HELP^"},
        PageFader{13, 0, 2, "x ", &s.pos_x, -100, 1920},
        PageFader{16, 0, 2, "y ", &s.pos_y, -100, 1080},
        PageFader{13, 11, 2, "x2", &s.pos2_x, -100, 1920},
        PageFader{16, 11, 2, "y2", &s.pos2_y, -100, 1080},
        PageFader{20, 0, 2, "t1", &s.time_show, 0, 30000},
        PageFader{20, 11, 2, "t2", &s.time2_show, 0, 30000},
        PageFader{24, 0, 2, "c1", &s.time_cycle, 1000, 60000},
        PageFader{24, 11, 2, "c2", &s.time2_cycle, 1000, 60000},
    };
    for (int p = 0; p < 2; ++p) banner_builders[p].build(banner_pages[p], "BANNER", rows, true);
    call.gui_page = &banner_pages[0];
    call.gui_page2 = &banner_pages[1];
}
}  // namespace

// call must not be null, as it is read before the switch. Messages that need the slot's state are
// ignored when it is null, while defaults, close and the pages work on banner_state itself.
int banner_source(int message, ModuleCall* call) {
    auto* state = static_cast<BannerState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD:
            if (!banner_load_list()) call->load_failed = 1;
            break;
        case MSG_DEFAULTS:
        case MSG_CLOSE: defaults(banner_state); break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_GUI: build_pages(*call); break;
        default: break;
    }
    call->state_block = &banner_state;
    call->state_size = static_cast<int32_t>(sizeof(BannerState));
    return 0;
}
