// Module registry rows, the dispatcher, module loading and unloading.
#include "core/registry.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"

namespace {
// The fixed rows: (name, short name, kind, start load state). The comment names the handler
// each row gets once its module is built.
struct ModuleRow {
    const char* name;
    const char* short_name;
    uint8_t kind;
    uint8_t load_state;
};

constexpr uint8_t SRC = MODULE_SOURCE;
constexpr uint8_t TOOL = MODULE_TOOL;

constexpr ModuleRow module_rows[] = {
    {"black", "black", SRC, LOAD_OFF},          // 0 black_source
    {"quimbo", "quimbo", SRC, LOAD_HIDDEN},     // 1 quimbo_source, always loaded
    {"rotozoom", "rotozum", SRC, LOAD_OFF},     // 2 rotozoom_source
    {"alfapic", "alfapic", SRC, LOAD_OFF},      // 3 alfapic_source
    {"mk-3d", "mk-3d", SRC, LOAD_OFF},          // 4 mk3d_source
    {"shaders", "shaders", TOOL, LOAD_OFF},     // 5 shaders_tool
    {"colors", "colors", TOOL, LOAD_OFF},       // 6 colors_tool
    {"launchpad", "launchp", TOOL, LOAD_OFF},   // 7 launchpad_tool
    {"painter", "painter", TOOL, LOAD_OFF},     // 8 painter_tool
    {"painter", "painter", SRC, LOAD_OFF},      // 9 painter_tool again, as a source
    {"gifmaker", "gifmake", TOOL, LOAD_OFF},    // 10 gifmaker_tool
    {"browser", "browser", TOOL, LOAD_OFF},     // 11 browser_tool
    {"clipboard", "clipbrd", TOOL, LOAD_OFF},   // 12 clipboard_tool
    {"generators", "generat", TOOL, LOAD_OFF},  // 13 generators_tool
    {"shifter", "shifter", SRC, LOAD_OFF},      // 14 shifter_source
    {"render", "render", SRC, LOAD_OFF},        // 15 render_source
    {"source", "source", SRC, LOAD_OFF},        // 16 source_source
    {"capture", "capture", SRC, LOAD_OFF},      // 17 capture_source
    {"picblur", "picblur", SRC, LOAD_OFF},      // 18 picblur_source
    {"aviplay", "aviplay", SRC, LOAD_OFF},      // 19 aviplay_source
    {"picliner", "picline", SRC, LOAD_OFF},     // 20 picliner_source
    {"picblock", "picblck", SRC, LOAD_OFF},     // 21 picblock_source
    {"picslicer", "picslic", SRC, LOAD_OFF},    // 22 picslicer_source
    {"picwave", "picwave", SRC, LOAD_OFF},      // 23 picwave_source
    {"picmaze", "picmaze", SRC, LOAD_OFF},      // 24 picmaze_source
    {"picplasma", "picplsm", SRC, LOAD_OFF},    // 25 picplasma_source
    {"mk-schm", "mk-schm", SRC, LOAD_OFF},      // 26 mkschm_source
    {"copper", "copper", SRC, LOAD_OFF},        // 27 copper_source
    {"banner", "banner", SRC, LOAD_OFF},        // 28 banner_source
    {"slider", "slider", SRC, LOAD_OFF},        // 29 slider_source
    {"mtadist", "mtadist", SRC, LOAD_OFF},      // 30 mtadist_source
    {"spectrum", "spectrm", SRC, LOAD_OFF},     // 31 spectrum_source
    {"ms-dos", "ms-dos", SRC, LOAD_OFF},        // 32 msdos_source
    {"typer", "typer", SRC, LOAD_OFF},          // 33 typer_source
    {"plasma", "plasma", SRC, LOAD_OFF},        // 34 plasma_source
    {"curves", "curves", SRC, LOAD_OFF},        // 35 curves_source
    {"poemviz", "poemviz", SRC, LOAD_OFF},      // 36 poemviz_source
    {"oltrena", "oltrena", SRC, LOAD_OFF},      // 37 oltrena_source
    {"nadrel", "nadrel", SRC, LOAD_OFF},        // 38 nadrel_source
    {"strings", "strings", SRC, LOAD_OFF},      // 39 strings_source
    {"vectvid", "vectvid", SRC, LOAD_OFF},      // 40 vectvid_source
    {"extra3d", "extra3d", SRC, LOAD_OFF},      // 41 extra3d_source
    {"scratch", "scratch", SRC, LOAD_OFF},      // 42 scratch_source
    {"ulmologo", "ulmolog", SRC, LOAD_OFF},     // 43 ulmologo_source
    {"particles", "particl", SRC, LOAD_OFF},    // 44 particles_source
    {"trombel", "trombel", SRC, LOAD_OFF},      // 45 trombel_source
    {"lumatron", "lumatrn", SRC, LOAD_OFF},     // 46 lumatron_source
    {"genetron", "genetrn", SRC, LOAD_OFF},     // 47 genetron_source
    {"crypto", "crypto", SRC, LOAD_OFF},        // 48 crypto_source
    {"geoplay", "geoplay", SRC, LOAD_OFF},      // 49 geoplay_source
    {"btcriver", "btcriver", SRC, LOAD_OFF},    // 50 btcriver_source
    {"vodrin", "vodrin", SRC, LOAD_OFF},        // 51 vodrin_source
    {"izocube", "izocube", SRC, LOAD_OFF},      // 52 izocube_source
    {"jscode", "jscode", SRC, LOAD_OFF},        // 53 jscode_source
    {"noise", "noise", SRC, LOAD_OFF},          // 54 noise_source
    {"gridconnect", "gridcon", SRC, LOAD_OFF},  // 55 gridconnect_source
    {"k77", "k77", SRC, LOAD_OFF},              // 56 k77_source
    {"k77intro", "k77intro", SRC, LOAD_OFF},    // 57 k77intro_source
    {"orvek", "orvek", SRC, LOAD_OFF},          // 58 orvek_source
};
static_assert(sizeof module_rows / sizeof module_rows[0] == MODULE_COUNT);

// The placeholder's own block: it holds nothing, but every handler reports a block.
uint8_t placeholder_block[1];

constexpr int64_t LOAD_REPORT_MB = 32;  // a load that adds more than this is logged

constexpr std::array<ModuleEntry, MODULE_COUNT + 1> registry_start() {
    std::array<ModuleEntry, MODULE_COUNT + 1> table{};
    for (int i = 0; i < MODULE_COUNT; ++i) {
        const ModuleRow& row = module_rows[i];
        table[i] = ModuleEntry{placeholder_module, row.name, row.short_name, row.kind, row.load_state,
                               nullptr,            nullptr,  nullptr,        0};
    }
    return table;  // the last row keeps its null handler
}

const char* kind_word(uint8_t kind) { return (kind & MODULE_TOOL) ? "TOOL" : "SOURCE"; }

size_t state_copy_bytes = 0;  // size the slot state copies were allocated with

void free_state_copies() {
    for (SourceSlot& s : source_slots) {
        free_mem(s.state, state_copy_bytes, true);
        s.state = nullptr;
    }
    free_mem(swap_scratch, state_copy_bytes, true);
    swap_scratch = nullptr;
    state_copy_bytes = 0;
}
}  // namespace

constinit std::array<ModuleEntry, MODULE_COUNT + 1> module_registry = registry_start();

int32_t max_state_size = 0;
uint8_t tool_count = 0;
int32_t overcontrol_module = 0;

int placeholder_module(int message, ModuleCall* call) {
    call->state_block = placeholder_block;
    call->state_size = 0;
    if ((message & 0xff) == MSG_LOAD) call->load_failed = 1;
    return 0;
}

void module_registry_set_proc(int row, ModuleProc proc) {
    if (row < 0 || row >= MODULE_COUNT || !proc) return;
    module_registry[row].proc = proc;
}

int slot_send(int slot, uint8_t message, ModuleCall* call) { return slot_dispatch(slot, message, call); }

int slot_dispatch(int slot, uint8_t message, ModuleCall* call) {
    call->close_request = 0;
    call->solo_request = 0;
    if (slot < 0 || slot >= SLOT_COUNT) return 0;
    SourceSlot& s = source_slots[slot];
    const int32_t row = s.module.load(std::memory_order_relaxed);
    if (row < 0 || row >= MODULE_COUNT) return 0;

    InputEvent input = input_event;  // private copy: one slot's mouse view never leaks into another
    input_fill_view(input, slot + 3);
    call->slot = static_cast<uint8_t>(slot);
    call->input = &input;
    call->state = s.state;
    const int result = module_registry[row].proc(message, call);
    call->input = nullptr;

    // A close request while closing is already being answered; following it would recurse.
    if (call->close_request && message != MSG_CLOSE) {
        call->close_request = 0;
        ModuleCall close_call;
        slot_dispatch(slot, MSG_CLOSE, &close_call);
        s.module.store(-1, std::memory_order_relaxed);
        s.pending_name[0] = '\0';
    }
    if (call->solo_request) s.solo.store(1, std::memory_order_relaxed);
    return result;
}

void modules_notify_picture(uint8_t picture_kind, Picture* picture) {
    for (int i = 0; module_registry[i].proc; ++i) {
        ModuleEntry& row = module_registry[i];
        if (row.load_state == LOAD_OFF) continue;
        ModuleCall call;
        call.module_name = row.name;
        call.picture_kind = picture_kind;
        call.picture = picture;
        row.proc(MSG_PICTURE_ADDED, &call);
    }
}

bool sources_load() {
    const bool off = ini_has("sources_off") != 0;
    for (int i = 0; module_registry[i].proc; ++i) {
        ModuleEntry& row = module_registry[i];
        const std::string key = std::string((row.kind & MODULE_TOOL) ? "tool_" : "source_") + row.name;
        const bool hidden = row.load_state == LOAD_HIDDEN;
        if (!hidden && (off || !ini_has(key.c_str()))) continue;

        if (row.load_state == LOAD_OFF) {
            log_printf("%s > %s < loading", kind_word(row.kind), row.name);
            row.load_state = LOAD_LOADED;
        } else if (hidden) {
            row.load_state = LOAD_OFF;  // loaded, but never offered to slots
        }

        ModuleCall call;
        call.module_name = row.name;
        const int64_t mem_before = mem_counter.load();
        row.proc(MSG_LOAD, &call);
        const int64_t grown_mb = (mem_counter.load() - mem_before) / 1048576;
        if (row.load_state != LOAD_OFF && grown_mb > LOAD_REPORT_MB)
            log_printf("%s > %s < use %d MB", kind_word(row.kind), row.name, static_cast<int>(grown_mb));

        if (call.state_size > max_state_size) max_state_size = call.state_size;
        if (call.load_failed) {
            row.load_state = LOAD_OFF;
            log_printf("source > %s < skipping due to error", row.name);
        } else {
            row.default_block = call.state_block;
            row.block_size = call.state_size;
            if (row.kind & MODULE_TOOL) {
                if (call.tool_flag) row.kind |= MODULE_TOOL_MARKED;
                ++tool_count;
            }
            const std::string overcontrol = "source_" + std::string(row.name) + "_overcontrol";
            if (ini_has(overcontrol.c_str())) overcontrol_module = i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    for (int i = 0; module_registry[i].proc; ++i) {
        ModuleEntry& row = module_registry[i];
        if (row.load_state == LOAD_OFF) continue;
        ModuleCall call;
        call.module_name = row.name;
        row.proc(MSG_POSTLOAD, &call);
    }

    free_state_copies();
    bool ok = true;
    const size_t size = static_cast<size_t>(max_state_size);
    state_copy_bytes = size;
    for (SourceSlot& s : source_slots) ok = alloc_mem(&s.state, size, true) && ok;
    ok = alloc_mem(&swap_scratch, size, true) && ok;
    if (!ok) log_line("sources: no memory for the slot state copies");

    engine_hooks.gfx.img_cache_init();
    return ok;
}

void modules_unload_all() {
    ModuleCall call;
    for (int i = 0; module_registry[i].proc; ++i) {
        ModuleEntry& row = module_registry[i];
        if (row.load_state == LOAD_OFF) continue;
        row.load_state = LOAD_OFF;
        row.proc(MSG_UNLOAD, &call);
        row.default_block = nullptr;
        row.block_size = 0;
    }
    engine_hooks.posteffects.posteffects_handler(MSG_UNLOAD, &call);
}

void module_registry_reset_for_test() {
    free_state_copies();
    module_registry = registry_start();
    max_state_size = 0;
    tool_count = 0;
    overcontrol_module = 0;
}
