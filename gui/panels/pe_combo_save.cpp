// Combo saving and the combo page choice.
#include "gui/panels/pe_combo_save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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

// The icon `name` not written, with the reason when there is one; the combo goes on without it.
void icon_failed(const AtomicFile& icon, const std::string& name) {
    std::string line = "ERROR (combo_save) >> can't write dat\\" + log_printable(name);
    if (icon.error != 0)
        line +=
            ": " + (icon.error == EEXIST ? std::string("the name was taken meanwhile") : atomic_reason(icon));
    log_line(line.c_str());
}

// Writes the combo file of slot s and its icon; failures are logged. The combos folder is
// opened once, by the combo's open: both names are chosen and both files made in that one, so
// that a folder swapped for a link meanwhile neither parts them nor puts a file elsewhere. The
// icon's name is chosen before the combo's lines are written (they name it): the first free one
// of the combo's own name with ".tga". Each file takes its name whole, in one step that never
// replaces a file: a full disk leaves neither a cut combo nor an empty file behind.
void write_files(int32_t s, const std::string& stamp) {
    ComboSlot& slot = combo_slots[s];
    const std::string wanted = std::string(COMBO_FOLDER) + "velm-" + stamp + ".cmb";
    const int error = file_in_folder(wanted).empty() ? EINVAL : 0;
    AtomicFile out;
    // A combos folder not there yet is made by the open, the combo made in the folder the
    // making ended with.
    if (error != 0 || !data_save_open_making(out, wanted.c_str(), true, false)) {
        const std::string why =
            error != 0 ? data_save_reason(wanted.c_str(), true, error) : atomic_reason(out);
        log_line(
            ("ERROR (combo_save) >> can't create dat\\" + log_printable(wanted) + " file: " + why).c_str());
        note_save_failure();
        return;
    }
    // Without icon pixels there is no icon line: the loader then shows its stand-in.
    const std::string planned = data_save_free_name(out, wanted.c_str(), true);
    AtomicFile icon;
    std::string icon_name, icon_file;  // the data name, and the file's name in the combos folder
    if (slot.icon.pixels && !planned.empty()) {
        icon_name = data_save_free_name(out, (planned.substr(0, planned.size() - 4) + ".tga").c_str(), true);
        icon_file = file_in_folder(icon_name);
        std::vector<uint8_t> bytes;
        if (icon_file.empty() || !tga_encode(bytes, slot.icon.pixels, ICON_W, ICON_H, 2) ||
            !atomic_open_beside(icon, out, icon_file, false, 0666) ||
            !atomic_write(icon, bytes.data(), bytes.size())) {
            atomic_abort(icon);
            icon_failed(icon, icon_name);
            icon_file.clear();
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
    std::string cmb_name = wanted;
    const bool saved = atomic_write(out, combo_text.data(), combo_text.size()) &&
                       data_save_new_commit(out, wanted.c_str(), true, &cmb_name);
    combo_text.clear();
    const std::string shown = "dat\\" + log_printable(cmb_name);
    if (!saved) {
        atomic_abort(out);
        atomic_abort(icon);
        log_line(("ERROR (combo_save) >> can't write " + shown + ": " + atomic_reason(out)).c_str());
        note_save_failure();
        return;
    }
    // An icon that could not take its name leaves no file: the loader shows its stand-in.
    const std::string icon_path = icon.target;
    if (!icon_file.empty() && !atomic_commit_new(icon, icon_path)) {
        atomic_abort(icon);
        icon_failed(icon, icon_name);
    }
    log_line(("> COMBO SAVE < " + shown).c_str());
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
