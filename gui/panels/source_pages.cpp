/*
 * Turns choices and redraws on the two source pages into work on one slot. Start-up fills the
 * lists from the registry and asks each loaded module for its pages. The getters and setters then
 * find their slot through source_page_panel, so that must name the right page before they run. A
 * setter changes the slot's module or queues an operation; source_page_text later sees that the
 * module differs from the cached one, swaps the embedded window and rebuilds the line.
 */
#include "gui/panels/source_pages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/records/records.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gui/panels/slot_frames.h"
#include "gui/panels/source_windows.h"
#include "guikit/core/window.h"

// One element more than a list may hold, so that a full list of 20 still has room for its closing
// -1.
int32_t source_list_modules[SOURCE_LIST_MAX + 1] = {-1};
int32_t tool_list_modules[SOURCE_LIST_MAX + 1] = {-1};
int32_t source_list_count = 0, tool_list_count = 0;
int32_t source_page_cache[2] = {-1, -1};
char source_title_cache[2][32] = {};
GuiWindow* source_subpage[2] = {};
uint8_t slot_op_from[2] = {}, slot_op_to[2] = {}, slot_op_with_master[2] = {}, slot_op_with_pe[2] = {};

namespace {
constexpr uint8_t BAR_CHAR = 165;

// A value other than 1 reads as page 0, so the result is a valid index into the two-element page
// arrays.
int32_t page() { return source_page_panel == 1 ? 1 : 0; }
int32_t page_slot() { return source_page_slot[page()]; }
bool slot_valid(int32_t slot) { return slot >= 0 && slot < SLOT_COUNT; }

// An invalid slot reads as -1, which row_valid rejects, so callers can test the module alone.
int32_t slot_module(int32_t slot) { return slot_valid(slot) ? source_slots[slot].module.load() : -1; }

bool row_valid(int32_t row) { return row >= 0 && row < MODULE_COUNT; }

// Matches by short name and not by row: a module that shares its short name with a listed one
// selects the first such item, even if its own row is not listed.
int32_t list_find(const int32_t* list, int32_t count) {
    const int32_t module = slot_module(page_slot());
    if (!row_valid(module)) return -1;
    const char* name = module_registry[size_t(module)].short_name;
    for (int32_t i = 0; i < count; ++i)
        if (name && std::strcmp(module_registry[size_t(list[i])].short_name, name) == 0) return i;
    return -1;
}

void put_module(int32_t slot, int32_t row) {
    if (!slot_valid(slot) || !row_valid(row)) return;
    // The close comes while the slot still names the old module, and the reset after the new row
    // is stored. Swapping these steps would run one of them against the wrong module. Putting in
    // the row already there restarts it.
    slot_close(slot);
    source_slots[slot].module = row;
    slot_reset(slot);
}
}  // namespace

void source_lists_build() {
    source_list_count = tool_list_count = 0;
    // A set that loads more than a list holds leaves the rest reachable only by states and OSC:
    // the performer is told which, once.
    std::string unlisted_sources, unlisted_tools;
    for (int32_t row = 0; row < MODULE_COUNT; ++row) {
        const ModuleEntry& entry = module_registry[size_t(row)];
        if (!entry.proc || entry.load_state != LOAD_LOADED) continue;
        // The source bit is tested first, so a module with both bits goes to the SOURCE list
        // alone, and is reported as unlisted there when that list is full.
        if (entry.kind & MODULE_SOURCE) {
            if (source_list_count < SOURCE_LIST_MAX)
                source_list_modules[source_list_count++] = row;
            else
                unlisted_sources += std::string(" ") + entry.name;
        } else if (entry.kind & MODULE_TOOL) {
            if (tool_list_count < SOURCE_LIST_MAX)
                tool_list_modules[tool_list_count++] = row;
            else
                unlisted_tools += std::string(" ") + entry.name;
        }
    }
    // The count stops at 20, so this index is at most the spare last element.
    source_list_modules[source_list_count] = -1;
    tool_list_modules[tool_list_count] = -1;
    if (!unlisted_sources.empty())
        log_printf("gui: the SOURCE lists hold %d sources; not listed:%s", int(SOURCE_LIST_MAX),
                   unlisted_sources.c_str());
    if (!unlisted_tools.empty())
        log_printf("gui: the TOOL lists hold %d tools; not listed:%s", int(SOURCE_LIST_MAX), unlisted_tools.c_str());
}

void modules_build_gui_pages() {
    for (int32_t row = 0; row < MODULE_COUNT; ++row) {
        ModuleEntry& entry = module_registry[size_t(row)];
        if (!entry.proc || entry.load_state != LOAD_LOADED) continue;
        ModuleCall call;
        // Cleared before each call, so a module that does not fill them in counts as having no
        // page.
        call.gui_page = call.gui_page2 = nullptr;
        entry.proc(MSG_GUI, &call);
        entry.gui_page = call.gui_page;
        entry.gui_page2 = call.gui_page2;
        // The page is fixed by the callback pair: gui_page swaps the state of the left page's slot
        // and gui_page2 that of the right page's.
        if (entry.gui_page) gui_window_set_callbacks(entry.gui_page, panel0_restore_slot, panel0_backup_slot);
        if (entry.gui_page2) gui_window_set_callbacks(entry.gui_page2, panel1_restore_slot, panel1_backup_slot);
    }
}

int32_t source_list_get() { return list_find(source_list_modules, source_list_count); }
int32_t tool_list_get() { return list_find(tool_list_modules, tool_list_count); }

void source_list_set(int32_t item) {
    const int32_t slot = page_slot();
    if (!slot_valid(slot) || item < 0 || item >= source_list_count) return;
    const int32_t row = source_list_modules[item];
    // Takes the slot's row name, a comma and the module's name; a longer text is cut at 63
    // characters.
    char args[64];
    std::snprintf(args, sizeof args, "%s,%s", source_slots[slot].row_name, module_registry[size_t(row)].name);
    // Marked as played: the replay keeps the line for the saved records without running it.
    records_append(time_now.load(), "source", args, 1);
    put_module(slot, row);
}

// Appends no record, unlike source_list_set, and leaves the slot check to put_module.
void tool_list_set(int32_t item) {
    if (item < 0 || item >= tool_list_count) return;
    put_module(page_slot(), tool_list_modules[item]);
}

void source_none_init(int32_t button) {
    const int32_t slot = page_slot();
    if (!slot_valid(slot)) return;
    if (button == 0) {
        slot_close(slot);
    } else if (button == 1) {
        // Puts the slot's own module in again. An empty slot has no valid row, so put_module
        // returns before it closes anything.
        put_module(slot, slot_module(slot));
    }
}

void source_slot_ops(int32_t button) {
    const int32_t p = page();
    uint8_t op = SLOT_OP_NONE;
    if (button == 0 || button == 1) {
        // Copy and swap need two different slots, so equal choices queue nothing. Roll skips this
        // test.
        if (slot_op_from[p] == slot_op_to[p]) return;
        op = button == 0 ? SLOT_OP_COPY : SLOT_OP_SWAP;
    } else if (button == 2) {
        op = SLOT_OP_ROTATE;
    } else {
        return;
    }
    // Each page has one request entry, so a second press before the first is taken replaces it.
    // slot_op_index then names the page that asked last.
    slot_op_request[p] = SlotOpRequest{op, slot_op_with_pe[p], slot_op_with_master[p], slot_op_from[p], slot_op_to[p]};
    slot_op_index = static_cast<uint8_t>(p);
}

const char* source_page_title() {
    static const char* const empty[] = {"~152~source 1  ", "~152~source 2  ", "~152~source 3  ",
                                        "~152~source 4  ", "~152~tool      ", "~152~tool      "};
    static const char* const held[] = {"~152~source 1~165~~165~", "~152~source 2~165~~165~",
                                       "~152~source 3~165~~165~", "~152~source 4~165~~165~",
                                       "~152~tool~165~~165~~165~~165~~165~~165~",
                                       "~152~tool~165~~165~~165~~165~~165~~165~"};
    const int32_t slot = page_slot();
    if (!slot_valid(slot)) return "???";
    return row_valid(slot_module(slot)) ? held[slot] : empty[slot];
}

const char* source_page_text() {
    static const char none_line[] = "~151~#05#~174~none~175~    ";
    const int32_t p = page();
    const int32_t slot = page_slot();
    const int32_t module = slot_module(slot);
    // The module rows the pages show steer the modules' own GUI views while they render.
    gui_panel_module[p].store(row_valid(module) ? module : -1, std::memory_order_relaxed);
    // A page without a slot changes no window.
    if (!slot_valid(slot)) return none_line;
    if (!row_valid(module)) {
        // The switch to the NONE window runs once, when the page last showed a module; later calls
        // find -1 in the cache and return at once.
        if (source_page_cache[p] != -1) {
            source_subpage_switch(p, source_windows_built(p) ? &none_windows[p] : nullptr);
            source_buttons_show(p, false);
            source_page_cache[p] = -1;
        }
        return none_line;
    }
    if (module == source_page_cache[p]) {
        // The enabled state belongs to each window, so after a change to another slot with the
        // same module the new window still needs its buttons. When the module itself has changed,
        // they come on at the next call, which takes this branch.
        source_buttons_show(p, true);
        return source_title_cache[p];
    }
    const ModuleEntry& entry = module_registry[size_t(module)];
    GuiWindow* shown = p == 0 ? entry.gui_page : entry.gui_page2;
    if (!entry.gui_page && source_windows_built(p)) shown = &nogui_windows[p];
    source_subpage_switch(p, shown);
    char name[11] = {};
    char fill[11] = {};
    const char* short_name = entry.short_name ? entry.short_name : "";
    std::strncpy(name, short_name, 10);
    const size_t used = std::strlen(name);
    // Pads the name to ten characters: a name of 5 gets 5 bars. With the leading byte and two
    // four-character colour codes the line is 1 + 4 + 4 + 10 = 19 characters, well inside the 32
    // bytes.
    std::memset(fill, BAR_CHAR, 10 - used);
    char line[32];
    std::snprintf(line, sizeof line, "%c#01#%s#00#%s", 151, name, fill);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::memcpy(source_title_cache[p], line, sizeof line);
    source_page_cache[p] = module;
    return source_title_cache[p];
}

int32_t source_speed_get() {
    const int32_t slot = page_slot();
    // 0 lies outside the 1 to 255 that the setter stores, so it can only mean that the page has no
    // slot.
    return slot_valid(slot) ? source_slots[slot].speed : 0;
}

void source_speed_set(int32_t percent) {
    const int32_t slot = page_slot();
    if (!slot_valid(slot)) return;
    // The speed is stored in one byte: without the clamp 256 would wrap to 0, while here 0 becomes
    // 1 and 300 becomes 255.
    if (percent < 1) percent = 1;
    if (percent > 255) percent = 255;
    source_slots[slot].speed = static_cast<uint8_t>(percent);
}

int32_t source_mark_get() {
    const int32_t slot = page_slot();
    return slot_valid(slot) && source_slots[slot].solo.load(std::memory_order_relaxed) ? 1 : 0;
}

void source_mark_set(int32_t mark) {
    const int32_t slot = page_slot();
    // Keeps the lowest bit alone, so 2 clears the mark and 3 sets it.
    if (slot_valid(slot)) source_slots[slot].solo.store(mark & 1, std::memory_order_relaxed);
}

void source_pages_reset_for_test() {
    source_list_count = tool_list_count = 0;
    // A -1 in the first element is enough to end an empty list; the old rows behind it stay.
    source_list_modules[0] = tool_list_modules[0] = -1;
    for (int32_t p = 0; p < 2; ++p) {
        source_page_cache[p] = -1;
        source_title_cache[p][0] = 0;
        source_subpage[p] = nullptr;
        slot_op_from[p] = slot_op_to[p] = slot_op_with_master[p] = slot_op_with_pe[p] = 0;
        slot_op_request[p] = SlotOpRequest{};
        gui_panel_module[p].store(-1);
    }
}
