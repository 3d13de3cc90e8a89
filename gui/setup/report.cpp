// The configuration error report (page 4), the page frame that every setup page draws in and
// the report box that rises on page 4, and the option lookups by key.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/gui_shared.h"
#include "data/files.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "guikit/widgets/widget_types.h"
#include "platform/paths.h"
#include "core/timing.h"

// Checks the files and folders named by the options that are on, writes the result as report text,
// and shows it on page 4 in a box that rises from the bottom. The switch to page 4 runs
// setup_config_report, which also resets the row count and start time; each cell refresh then
// draws the box and the text over it, and works out the next row count from the elapsed time. The
// pixel drawing of borders, column bars and group frames runs apart from that and reads the groups
// the page builder stored. The key lookups at the end serve the report too.
std::string setup_report_text;
uint8_t setup_report_errors = 0;
uint8_t setup_report_rows = 0;
int32_t setup_report_time = 0;
uint8_t setup_report_shown = 0;

namespace {
constexpr size_t MESSAGE_CUT = 109;
// 2800 / 40 gives 70 steps, so the box covers at most 70 rows: at 2799 ms the count is 69 + 1.
constexpr int32_t RISE_MS = 2800, ROW_MS = 40;
// The row end is exclusive: row 70 is the last one the box and the text use.
constexpr int32_t REPORT_LINES_MAX = 70, REPORT_ROW_END = 71;

// Where a checked name lives: a folder of the working folder (AVI files), one there that the
// first snapshot or GIF makes when its parent exists, a folder below the data folder (state
// saves), or a file the engine reads.
enum class Where { disk_folder, made_disk_folder, data_folder, data_file };

struct ReportCheck {
    const char* key;
    Where where;
    const char* message;
};
// Report lines follow this order. Each message goes to snprintf as the format with one string
// argument, so it must hold exactly one %s and no other conversion.
constexpr ReportCheck checks[] = {
    {"avi_dir", Where::disk_folder, "INVALID OUTPUT DIRECTORY for saving AVI video files: %s"},
    {"snap_dir", Where::made_disk_folder, "INVALID OUTPUT DIRECTORY for saving TGA image snapshots: %s"},
    {"state_dir", Where::data_folder, "INVALID OUTPUT DIRECTORY for saving CRS files (velmora's presents): %s"},
    {"replay", Where::data_file, "MISSING REPLAY FILE for CTL timeline script recordings: dat\\%s"},
    {"output_shader", Where::data_file, "MISSING IMAGE FILE for output shader: dat\\%s"},
    {"gui_wallpaper", Where::data_file, "MISSING IMAGE FILE for gui wallpaper (higher than 1024x768 mode): dat\\%s"},
};

bool folder_found(const std::string& value, bool dat) {
    // The configuration keeps names in lower case while the folder on disk may not be: the
    // name as shown or in lower case, as the engine opens names below the data folder.
    return disk_file_exists(value.c_str(), dat) != 0 || disk_file_exists(path_lower(value).c_str(), dat) != 0;
}

// Only made_disk_folder gets a second chance through its parent. For "shots\tga\" the trailing
// separator goes, the cut falls at 5 and "shots" must exist. A plain "shots" has no separator and
// passes; a name made of separators alone fails.
bool check_found(Where where, const std::string& value) {
    if (where == Where::data_file) return data_file_exists(value.c_str()) != 0;
    if (folder_found(value, where == Where::data_folder)) return true;
    if (where != Where::made_disk_folder) return false;
    // The save makes the last folder only: its parent must be there (none: the working folder).
    std::string parent = value;
    while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    const size_t cut = parent.find_last_of("\\/");
    if (cut == std::string::npos) return !parent.empty();
    parent.resize(cut);
    return parent.empty() || folder_found(parent, false);
}

void upper_ascii(std::string& text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

std::string format_one(const char* format, const char* value) {
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    return text;
}

// Out-of-range pages get the colour of page 0. The values equal PAGE_COLOURS in the page builder,
// so a change must be made in both for tabs and frames to match.
const uint8_t* page_colour(int32_t page) {
    static const uint8_t colours[5][3] = {
        {255, 241, 83}, {255, 206, 143}, {190, 235, 255}, {178, 251, 255}, {255, 165, 133}};
    return colours[page >= 0 && page < 5 ? page : 0];
}
}  // namespace

// ---- report ----
void setup_config_report() {
    setup_report_errors = 0;
    setup_report_text.clear();
    setup_report_rows = 1;
    setup_report_time = time_now.load();
    std::string header = "*** config #F1#" + setup_config_path() + "#F7# error report ***\n \n";
    upper_ascii(header);
    setup_report_text += header;
    for (const ReportCheck& check : checks) {
        // The main table wins: a record found there but switched off ends the check, even if the
        // sources table has the same key.
        const SetupOption* option = setup_option_find_in(setup_options_main.data(), check.key);
        if (!option) option = setup_option_find_in(setup_options_sources.data(), check.key);
        if (!option || !option->on) continue;
        const std::string value = setup_option_text(*option);
        if (check_found(check.where, value)) continue;
        const std::string message = format_one(check.message, value.c_str());
        // The cut is applied to the finished message, value included, so a long path loses its
        // end; the "* " comes on top of the 109 characters.
        setup_report_text += "* " + message.substr(0, MESSAGE_CUT) + "\n";
        ++setup_report_errors;
    }
    setup_report_text += "\n";
    char closing[128];
    if (setup_report_errors == 0)
        std::snprintf(closing, sizeof closing, "#F3#NO ERRORS FOUND\n");
    else
        std::snprintf(closing, sizeof closing, "#fd#[! ^O%d^o error%s found !]\n", setup_report_errors,
                      setup_report_errors > 1 ? "s" : "");
    std::string line = closing;
    upper_ascii(line);
    setup_report_text += line;
}

void setup_report_print(int32_t x, int32_t r, int32_t n) {
    const bool double_spaced = setup_report_errors < 25;
    int32_t i = 0;
    size_t start = 0;
    while (i < n && i < REPORT_LINES_MAX) {
        const size_t end = setup_report_text.find('\n', start);
        if (end == std::string::npos) break;  // a last line without "\n" is not printed
        const std::string line = setup_report_text.substr(start, std::min<size_t>(end - start, 151));
        const int32_t row = r + i + 68 - n + (double_spaced ? i : 0);
        if (row < REPORT_ROW_END) gui_print_at(x, row, "#F7# %s", line.c_str());
        start = end + 1;
        ++i;
    }
}

// ---- page frame ----
void setup_page_frame_draw(int32_t x, int32_t y) {
    static const uint8_t black[3] = {0, 0, 0};
    if (setup_page_redraw) {
        // This draw only clears and returns; bars and groups come with the next one.
        tgt_box(x + 4, y + 4, 952, 568, black);
        setup_page_redraw = 0;
        return;
    }
    const int32_t page = setup_page;
    const int32_t pattern = 11 + (page >= 0 && page < 5 ? page : 0);
    const uint8_t* colour = page_colour(page);
    tgt_pattern_fill(x, y, SETUP_FRAME_W, 4, pattern);
    tgt_pattern_fill(x, y + SETUP_FRAME_H - 4, SETUP_FRAME_W, 4, pattern);
    tgt_pattern_fill(x, y, 4, SETUP_FRAME_H, pattern);
    tgt_pattern_fill(x + SETUP_FRAME_W - 4, y, 4, SETUP_FRAME_H, pattern);
    if (page == 4) return;
    if (page == 2 || page == 3) {
        // The bar lies in the gap between columns: the first group spans pixels 10 to 341 and the
        // second starts at 370.
        tgt_pattern_fill(x + 358, y, 4, SETUP_FRAME_H, pattern);
        tgt_pattern_fill(x + 718, y, 4, SETUP_FRAME_H, pattern);
    } else {
        tgt_pattern_fill(x + 478, y, 4, SETUP_FRAME_H, pattern);
    }
    // Borders fall back to page 0 for a bad page number, but the group arrays must not be indexed
    // with it.
    if (page < 0 || page >= SETUP_PAGES) return;
    for (int32_t i = 0; i < setup_layout_group_count[page] && i < SETUP_GROUPS_MAX; ++i) {
        const SetupLayoutGroup& g = setup_layout_groups[page][i];
        if (g.title && g.title->pixels) tgt_pic_grey(x + g.x, y + g.y - 6, -1, -1, g.title, 0, 0);
        tgt_rect(x + g.x, y + g.y, g.w, g.h, colour);
        tgt_rect(x + g.x + 1, y + g.y + 1, g.w - 2, g.h - 2, colour);
        // Separator heights count from the frame origin, not from the group's top.
        for (int32_t s = 0; s < g.separators && s < 8; ++s)
            tgt_line_dotted(x + g.x, y + g.separator_y[s], x + g.x + g.w - 1, y + g.separator_y[s], 2, colour);
    }
}

void setup_report_box_draw(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        gui_print_at(1, REPORT_ROW_END - n + i, "#F7# ~147~| ");
        gui_print_at(115, REPORT_ROW_END - n + i, "#F7# |~147~ ");
    }
    gui_set_fg_colour(13, 0xb02010);
    gui_grid_fill_rect(gui_cell_x + 5, gui_cell_y + REPORT_ROW_END - n, 110, n, ' ', 0xF7);
}

void setup_page_frame_refresh(int32_t cx, int32_t cy, GuiCanvasDesc* frame) {
    if (setup_page != 4) {
        setup_report_shown = 0;
        // 79 rows leave row 79 alone, where the tabs and buttons sit.
        gui_grid_fill_rect(cx, cy, 120, 79, ' ', 0);
        return;
    }
    // One clearing per visit is enough, since the box only grows and repaints its own rows.
    if (!setup_report_shown) {
        gui_grid_fill_rect(cx, cy, 120, 79, ' ', 0);
        setup_report_shown = 1;
    }
    // The box must come before the text, because its fill blanks the cells the text is printed in.
    setup_report_box_draw(setup_report_rows);
    setup_report_print(4, 2, int32_t{setup_report_rows} - 3);
    const int64_t elapsed = int64_t{time_now.load()} - setup_report_time;
    if (elapsed >= 0 && elapsed < RISE_MS) {
        // The new count shows at the next refresh, which the raised countdown asks for. At 100 ms
        // it is 100 / 40 + 1 = 3.
        setup_report_rows = static_cast<uint8_t>(elapsed / ROW_MS + 1);
        if (frame) frame->cell_countdown = gui_redraw_count;
    }
}

void setup_side_clear(int32_t cx, int32_t cy) { gui_grid_fill_rect(cx, cy, 20, 74, ' ', 0); }

// ---- lookups ----
SetupOption* setup_option_find_in(SetupOption* table, const char* key) {
    if (!table || !key) return nullptr;
    // The table must end with a record whose key is null. Reserved records, where the page builder
    // stops, are searched as well.
    for (SetupOption* o = table; o->key; ++o)
        if (std::strcmp(o->key, key) == 0) return o;
    return nullptr;
}

SetupOption* setup_option_find(const char* key) {
    SetupOption* o = setup_option_find_in(setup_options_main.data(), key);
    if (!o) o = setup_option_find_in(setup_options_sources.data(), key);
    return o && o->on ? o : nullptr;
}
