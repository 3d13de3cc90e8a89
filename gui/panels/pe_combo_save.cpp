// Combo saving and the combo page choice.
#include "gui/panels/pe_combo_save.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "data/tga.h"
#include "gfx/picture.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"

char combo_name_text[COMBO_NAME_TEXT] = {};
char combo_desc_text[COMBO_DESC_TEXT] = {};
int combo_save_file = -1;
void (*combo_grid_redraw_fn)(int32_t cell) = nullptr;
void (*combo_fields_redraw_fn)() = nullptr;
std::string (*combo_save_stamp_fn)() = timestamp_text;

namespace {
constexpr const char* COMBO_FOLDER = "velmora\\combos\\";
constexpr int32_t ICON_W = 64, ICON_H = 24;

int32_t edited_layer() { return pe_gui_channel & 3; }

void grid_redraw(int32_t cell) {
    if (combo_grid_redraw_fn) combo_grid_redraw_fn(cell);
}

// The slot's text from a field: letters upper-cased; a comma would split the name where the
// loader reads it back, so it becomes a blank.
void slot_text(char* to, size_t size, const char* from) {
    size_t n = 0;
    for (; from[n] && n + 1 < size; ++n) {
        char ch = from[n];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch == ',') ch = ' ';
        to[n] = ch;
    }
    to[n] = '\0';
}

// The 64 x 24 block of the composed output (what the displays show, the combo at work) at the
// engine mouse, kept inside the frame on every side;
// a frame smaller than the icon leaves the rest black.
void copy_icon(Picture& icon) {
    if (!pic_alloc32(icon, ICON_W, ICON_H) || !frame_output) return;
    const int32_t w = std::min(ICON_W, screen_width), h = std::min(ICON_H, screen_height);
    if (w <= 0 || h <= 0) return;
    const int32_t x = std::clamp(input_event.pointer_x, 0, screen_width - w);
    const int32_t y = std::clamp(input_event.pointer_y, 0, screen_height - h);
    uint32_t* to = reinterpret_cast<uint32_t*>(icon.pixels);
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(to + size_t(row) * ICON_W, frame_output + (size_t(y) + row) * size_t(screen_width) + x,
                    size_t(w) * 4);
}

// The combo file's text while combo_save makes it: written whole at the end.
std::string combo_text;

void write_text(const char* text) { combo_text += text; }

// The part of a created name below the combos folder: a plain file name, or empty when the
// name left the folder.
std::string file_in_folder(const std::string& chosen) {
    const size_t folder = std::strlen(COMBO_FOLDER);
    if (chosen.size() <= folder || chosen.compare(0, folder, COMBO_FOLDER) != 0) return {};
    std::string rest = chosen.substr(folder);
    if (rest.find_first_of("/\\:") != std::string::npos || rest == "." || rest == "..") return {};
    return rest;
}

void clear_fields() {
    combo_name_text[0] = '\0';
    combo_desc_text[0] = '\0';
    if (combo_fields_redraw_fn) combo_fields_redraw_fn();
}

// Writes the combo file of slot s and its icon; failures are logged. Both names are taken
// first (the combo's lines name the icon), then each file is written whole over its empty
// stand-in, so a full disk leaves neither a cut combo nor an empty file behind.
void write_files(int32_t s, const std::string& stamp) {
    ComboSlot& slot = combo_slots[s];
    const std::string wanted = std::string(COMBO_FOLDER) + "velm-" + stamp;
    std::string cmb_name, icon_name;
    int cmb_fd = -1;
    if (create_data_folders((wanted + ".cmb").c_str()) == 0)
        cmb_fd = create_data_file((wanted + ".cmb").c_str(), false, true, &cmb_name);
    if (cmb_fd >= 0) ::close(cmb_fd);
    const std::string cmb_file = file_in_folder(cmb_name);
    if (cmb_fd >= 0 && cmb_file.empty()) {
        delete_data_file(cmb_name.c_str(), true);
        cmb_fd = -1;
    }
    if (cmb_fd < 0) {
        log_printf("ERROR (combo_save) >> can't create %s file", ("dat\\" + wanted + ".cmb").c_str());
        note_save_failure();
        return;
    }
    // The icon's name is taken now, next to the combo's own, so that the icon line names the
    // file that is written, also when a same-second save already took the plain name.
    // Without icon pixels there is no icon line: the loader then shows its stand-in.
    std::string icon_file;
    if (slot.icon.pixels) {
        const std::string icon_base = cmb_name.substr(0, cmb_name.size() - 4) + ".tga";
        const int icon_fd = create_data_file(icon_base.c_str(), false, true, &icon_name);
        if (icon_fd >= 0) {
            ::close(icon_fd);
            icon_file = file_in_folder(icon_name);
            if (icon_file.empty()) delete_data_file(icon_name.c_str(), true);
        }
    }

    combo_text.clear();
    combo_save_file = 0;
    write_text((std::string("$combo_name,") + slot.name + "\r\n").c_str());
    write_text((std::string("$combo_desc,") + slot.description + "\r\n").c_str());
    write_text(("$combo_pos," + std::to_string(s) + "\r\n").c_str());
    if (!icon_file.empty()) write_text(("$combo_icon," + icon_file + "\r\n").c_str());
    // The lines of the slot's own copy, so that the file reads back into what the slot holds.
    ModuleCall call;
    call.slot = static_cast<uint8_t>(edited_layer());
    call.state = slot.params;
    call.save_line = combo_save_line;
    posteffects_save(&call);
    combo_save_file = -1;
    const std::string shown = "dat\\" + cmb_name;
    AtomicFile out;
    if (!data_save_open(out, cmb_name.c_str(), true) || !atomic_write(out, combo_text.data(), combo_text.size()) ||
        !atomic_commit(out)) {
        atomic_abort(out);
        delete_data_file(cmb_name.c_str(), true);
        if (!icon_file.empty()) delete_data_file(icon_name.c_str(), true);
        log_printf("ERROR (combo_save) >> can't write %s: %s", shown.c_str(), atomic_reason(out).c_str());
        note_save_failure();
        combo_text.clear();
        return;
    }
    combo_text.clear();

    // An icon that could not be written leaves no empty file behind for the loader to trip on.
    if (!icon_file.empty() && tga_save(icon_name.c_str(), slot.icon.pixels, ICON_W, ICON_H, 2, 1) != 0)
        delete_data_file(icon_name.c_str(), true);
    log_printf("> COMBO SAVE < %s", shown.c_str());
}
}  // namespace

void combo_save_line(void* /*context*/, const char* line) {
    if (combo_save_file < 0) return;
    write_text(line);
    write_text("\r\n");
}

int32_t combo_page_get() { return combo_autochange[edited_layer()].page; }

void combo_page_set(int32_t page) {
    combo_autochange[edited_layer()].page = static_cast<uint8_t>(std::clamp(page, 0, COMBO_PAGES - 1));
    grid_redraw(COMBO_GRID_FULL);
}

void combo_save() {
    if (combo_name_text[0] == '\0') return;
    int32_t s = 0;
    while (s < COMBO_SLOTS && combo_slots[s].used) ++s;
    if (s == COMBO_SLOTS) {
        log_printf("ERROR (combo_save) >> maximum %d combos", COMBO_SLOTS);
        return;
    }
    // Without its own copy the slot would name no parameters: nothing is saved then.
    PosteffectParams* params = nullptr;
    if (!alloc_mem(&params, sizeof(PosteffectParams), true)) {
        log_printf("ERROR (combo_save) >> no memory for combo %.13s", combo_name_text);
        return;
    }
    ComboSlot& slot = combo_slots[s];
    slot.used = 1;
    slot_text(slot.name, sizeof slot.name, combo_name_text);
    slot_text(slot.description, sizeof slot.description, combo_desc_text);
    pe_gui_name_label(s);
    ++combo_count;

    const int32_t page = s / COMBO_PAGE;
    if (combo_page_get() == page) {
        grid_redraw(s % COMBO_PAGE);
    } else {
        combo_page_set(page);
    }

    std::memcpy(params, &pe_edit_block, sizeof *params);
    slot.params = params;
    copy_icon(slot.icon);

    write_files(s, combo_save_stamp_fn());
    clear_fields();
}
