// The launcher list file: at start-up it assigns source states, samples and records state
// scripts to the launch pad's cells, page by page, and optionally adds the state folder's
// scripts with their thumbnails to the records pages.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "control/commands.h"
#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "core/dirlist.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/datapack.h"
#include "data/files.h"
#include "data/sample_player.h"
#include "data/tga.h"

namespace {
// Fills the pad cells from a text list. launchpad_init takes launchpad_lock, resets the tables and
// button lights, reads the list and hands it to launcher_list_apply, which carries one Cursor
// through apply_line for the whole text, so a section or row set by one line holds for the entries
// after it. Lines starting with '$' steer the cursor, and lines starting with '_' reach entry,
// which loads a target into the cell under it. The state folder comes after the list and takes
// cells still empty, so list entries keep their places. A final recount and relight close the
// start-up.
constexpr const char* LIST_NAME = "velmora\\launcher\\list.txt";
constexpr const char* SOURCES_FOLDER = "velmora\\launcher\\sources\\";
constexpr const char* RECORDS_FOLDER = "velmora\\launcher\\records\\";
constexpr int LINE_SIZE = 255;   // a line of up to 254 characters
constexpr size_t TEXT_MAX = 127;  // the working texts: a name, a path, a pattern
constexpr int RECORDS_PER_PAGE = 64;
constexpr int SAMPLES_MAX = 64;
// launchpad_handle_message plays and stops slot i + 4 with a literal 4, so a change here must be
// made there too.
constexpr int FIRST_SAMPLE_SLOT = 4;

enum class Section { sources, mixer, samples, records };

struct Cursor {
    Section section = Section::sources;
    int page = 4;  // records sections only
    // Entries before the first "$scene" line are sources, so they take the sources folder.
    std::string prefix = SOURCES_FOLDER;
    // entry accepts rows 0 to 15. In the sources section rows 8 to 15 mean the second cell page.
    int32_t row = 1;
    int32_t column = 0;
    // Moves left to right, then down: from row 1, column 7 it goes to row 2, column 0. The row has
    // no upper limit here; entry ignores rows past 15.
    void advance() {
        if (++column > 7) {
            column = 0;
            ++row;
        }
    }
};

bool too_long(const std::string& text, const char* what) {
    if (text.size() <= TEXT_MAX) return false;
    log_printf("launcher list: %s over %zu characters refused: %.60s", what, TEXT_MAX, text.c_str());
    return true;
}

// The list's text: the pack's entry read whole, else "dat\" and the name from disk.
std::optional<std::string> read_list() {
    // size starts at -1, so when neither place has the list the test below returns none without a
    // separate flag.
    char* buffer = nullptr;
    int32_t size = -1;
    if (datapack_entry_size(LIST_NAME) >= 0) {
        size = load_file(LIST_NAME, &buffer, false);
    } else {
        const std::string disk = std::string("dat\\") + LIST_NAME;
        if (disk_file_exists(LIST_NAME, true)) size = load_file(disk.c_str(), &buffer, true);
    }
    if (size < 0 || buffer == nullptr) return std::nullopt;
    // The copy goes by size and not by a terminator, and it must be made before free_file releases
    // the buffer.
    std::string text(buffer, static_cast<size_t>(size));
    free_file(buffer, size);
    return text;
}

// A target from the data pack, or none (load_file logs why).
std::optional<std::string> load_target(const std::string& path) {
    char* buffer = nullptr;
    const int32_t size = load_file(path.c_str(), &buffer, false);
    if (size < 0 || buffer == nullptr) return std::nullopt;
    std::string text(buffer, static_cast<size_t>(size));
    free_file(buffer, size);
    return text;
}

// An unknown name leaves section, prefix and page as they were, but still moves the cursor to row
// 0, column 0.
void switch_section(Cursor& cursor, const std::string& name) {
    if (name == "sources") {
        cursor.section = Section::sources;
        cursor.prefix = SOURCES_FOLDER;
    } else if (name == "mixer") {
        cursor.section = Section::mixer;
    } else if (name == "samples") {
        cursor.section = Section::samples;
    } else if (name == "records" || name == "records2" || name == "records3") {
        cursor.section = Section::records;
        cursor.prefix = RECORDS_FOLDER;
        cursor.page = name == "records" ? 4 : (name == "records2" ? 5 : 6);
        // The count is held per page while the list is read, so records2 and records3 start from
        // zero.
        if (cursor.page != 4) launchpad_records_count = 0;
    }
    cursor.row = 0;
    cursor.column = 0;
}

void entry(Cursor& cursor, const std::string& line) {
    // "$line" can set any number, so this check keeps the row within the two cell pages before it
    // is used as an index.
    if (cursor.row < 0 || cursor.row > 15) return;
    const std::string name = csv_field(line, 1, ' ', true);
    // Row 9 gives r = 1: in the sources section that is cell page 1, row 1, while records and
    // samples land on row 1 of their own page.
    const int r = cursor.row % 8;
    const int c = cursor.column;
    switch (cursor.section) {
        case Section::sources: {
            const std::string path = cursor.prefix + name;
            if (too_long(path, "target")) return;
            LaunchpadCell& cell = launchpad_cells[cursor.row < 8 ? 0 : 1][r][c];
            if (cell.filled()) {
                log_printf("launcher source: assigning %s on already taken target", path.c_str());
                return;
            }
            std::optional<std::string> text = load_target(path);
            if (!text) {
                // The cursor stays put after a failed load, so the next entry tries the same cell.
                log_printf("launcher source: error loading target %s", path.c_str());
                return;
            }
            cell.text = std::move(text);
            cursor.advance();
            return;
        }
        case Section::records: {
            // Once page 6 holds its 64 records the count stays at the limit, and further entries
            // load nothing.
            if (launchpad_records_count >= RECORDS_PER_PAGE) {
                cursor.advance();
                return;
            }
            const std::string path = cursor.prefix + name;
            if (too_long(path, "target")) return;
            const int p = cursor.page;
            LaunchpadCell& cell = launchpad_cells[p][r][c];
            if (cell.filled()) {
                log_printf("launcher records: assigning %s on already taken target", path.c_str());
                return;
            }
            std::optional<std::string> text = load_target(path);
            if (!text) {
                log_printf("launcher records: error loading target %s", path.c_str());
                return;
            }
            cell.text = std::move(text);
            // launcher_records_reload finds a cell by comparing its path with this name, so the
            // full path is stored and not just the file name.
            launchpad_cell_names[p][r][c] = path;
            if (++launchpad_records_count >= RECORDS_PER_PAGE && p < 6) {
                launchpad_records_count = 0;
                cursor.page = p + 1;
                cursor.row = 0;
                cursor.column = 0;
            }
            cursor.advance();
            return;
        }
        case Section::samples: {
            if (launchpad_sample_count >= SAMPLES_MAX) {
                cursor.advance();
                return;
            }
            if (too_long(name, "sample")) return;
            // Zero means success. After a failure the count does not move, so the next sample
            // tries the same slot.
            if (sample_open(launchpad_sample_count + FIRST_SAMPLE_SLOT, name.c_str()) != 0) {
                log_printf("launcher samples: error initializing sample %s", name.c_str());
                log_line(log_printable(sample_open_reason()).c_str());
                return;
            }
            // The slot came from the count, but the cell comes from the cursor. A press computes
            // its slot from the pad's position, so the two agree when the samples fill the page
            // without gaps from row 0.
            launchpad_cells[3][r][c].sample = LaunchpadSample{0, name};
            ++launchpad_sample_count;
            cursor.advance();
            return;
        }
        case Section::mixer:
            cursor.advance();
            return;
    }
}

void apply_line(Cursor& cursor, std::string line) {
    // Lower-casing the ASCII letters first lets "$SCENE" match below; file and sample names reach
    // entry in lower case as well.
    for (char& ch : line) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    if (line.empty() || line[0] == '#' || line[0] == ';') return;
    const std::string first = csv_field(line, 0, ',', true);
    if (first == "$scene") {
        switch_section(cursor, csv_field(line, 1, ',', true));
    } else if (first == "$line") {
        // Text that is no number gives row 0. With "$line,9" the next source goes to cell page 1,
        // row 1, column 0.
        cursor.row = static_cast<int32_t>(std::strtol(csv_field(line, 1, ',', true).c_str(), nullptr, 10));
        cursor.column = 0;
    } else if (first == "$load") {
        // accepted, nothing to do
    } else if (line[0] == '_') {
        entry(cursor, line);
    }
}

// Writes the cells without locking, because launchpad_init already holds launchpad_lock.
void load_state_folder() {
    const std::string folder = "dat\\" + (engine_folders.state_dir.empty() ? std::string("state") : engine_folders.state_dir);
    const std::string pattern = folder + "\\*.crs";
    if (too_long(pattern, "state folder")) return;
    const int n = count_dir_files(pattern, true);
    for (int k = 0; k < n; ++k) {
        const std::optional<std::string> file = dir_file_name(pattern, k, true);
        if (!file) continue;
        const std::string path = folder + "\\" + *file;
        if (too_long(path, "state")) continue;
        LaunchpadCell* free_cell = nullptr;
        int fp = 0, fr = 0, fc = 0;
        // Searches again from page 4 for each file, so a cell left empty by a failed read is
        // offered to the next file.
        for (int p = 4; p <= 6 && !free_cell; ++p)
            for (int r = 0; r < 8 && !free_cell; ++r)
                for (int c = 0; c < 8 && !free_cell; ++c)
                    if (!launchpad_cells[p][r][c].filled()) free_cell = &launchpad_cells[p][r][c], fp = p, fr = r, fc = c;
        // No free cell for this file means none for the later ones either, hence return and not
        // continue.
        if (free_cell == nullptr) return;
        char* buffer = nullptr;
        const int32_t size = load_file(path.c_str(), &buffer, true);
        if (size < 0 || buffer == nullptr) continue;
        free_cell->text = std::string(buffer, static_cast<size_t>(size));
        free_file(buffer, size);
        launchpad_cell_names[fp][fr][fc] = path;
        std::string thumb = path;
        replace_extension_in_place(thumb, ".tga");
        Picture& picture = launchpad_cell_thumbs[fp][fr][fc];
        // A script without a readable thumbnail keeps its cell; the picture is put back to empty
        // in case the load left something in it.
        if (tga_load(thumb.c_str(), 0, picture) != 0) picture = Picture{};
    }
}
}  // namespace

// Takes no lock itself: launchpad_init calls it with launchpad_lock held, and a std::mutex must
// not be locked twice by one thread. read_text_line moves position forward and ends the loop by
// returning 0.
void launcher_list_apply(std::string_view text) {
    Cursor cursor;
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, LINE_SIZE, true) != 0) apply_line(cursor, line);
}

void launchpad_init() {
    // Held to the end of the function, which is why the code below uses launchpad_reset_tables and
    // not launchpad_reset, which would lock again.
    std::lock_guard lock(launchpad_lock);
    log_line("> midi < launch pad init");
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            midi_out_short(midi_out_handle, 0x90u | static_cast<uint32_t>(r * 16 + c) << 8 | uint32_t{LAUNCHPAD_LED_FLAGS} << 16);
    const int32_t records = launchpad_records_count;
    const int32_t samples = launchpad_sample_count;
    const uint8_t page = launchpad_page;
    launchpad_reset_tables();
    // The reset sets the page to 0, so the saved page has to be back before launchpad_page_buttons
    // reads it.
    launchpad_page = page;
    launchpad_records_count = records;  // the reader keeps the counts it finds
    launchpad_sample_count = samples;
    launchpad_page_buttons();
    launchpad_group_buttons();
    const std::optional<std::string> list = read_list();
    if (!list) {
        log_line("launcher list access error");
        return;
    }
    launcher_list_apply(*list);
    if (ini_has("launchpad_load_states")) load_state_folder();
    // Replaces the per-page count used during reading with the total over pages 4 to 6, state
    // folder scripts included.
    int32_t filled = 0;
    for (int p = 4; p <= 6; ++p)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) filled += launchpad_cells[p][r][c].text ? 1 : 0;
    launchpad_records_count = filled;
    launchpad_leds_update();
}
