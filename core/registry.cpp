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
// The fixed rows: (row, name, short name, kind, start load state). The comment names the
// handler each row gets once its module is built.
struct ModuleRow {
    // Repeats the row's own index so that rows_in_enum_order can compare the two at compile time;
    // registry_start does not copy it.
    ModuleRowId row;
    const char* name;
    const char* short_name;
    uint8_t kind;
    // LOAD_OFF waits for a configuration key; LOAD_HIDDEN makes sources_load load the row whatever
    // the configuration says.
    uint8_t load_state;
};

constexpr uint8_t SRC = MODULE_SOURCE;
constexpr uint8_t TOOL = MODULE_TOOL;

// `name` is also part of the configuration key, so renaming a row changes which setting loads it.
// The two painter rows share a name and differ by kind: row 8 answers to "tool_painter", row 9 to
// "source_painter".
constexpr ModuleRow module_rows[] = {
    {MODULE_ROW_BLACK, "black", "black", SRC, LOAD_OFF},                // 0 black_source
    {MODULE_ROW_QUIMBO, "quimbo", "quimbo", SRC, LOAD_HIDDEN},          // 1 quimbo_source, always loaded
    {MODULE_ROW_ROTOZOOM, "rotozoom", "rotozum", SRC, LOAD_OFF},        // 2 rotozoom_source
    {MODULE_ROW_ALFAPIC, "alfapic", "alfapic", SRC, LOAD_OFF},          // 3 alfapic_source
    {MODULE_ROW_MK3D, "mk-3d", "mk-3d", SRC, LOAD_OFF},                 // 4 mk3d_source
    {MODULE_ROW_SHADERS, "shaders", "shaders", TOOL, LOAD_OFF},         // 5 shaders_tool
    {MODULE_ROW_COLORS, "colors", "colors", TOOL, LOAD_OFF},            // 6 colors_tool
    {MODULE_ROW_LAUNCHPAD, "launchpad", "launchp", TOOL, LOAD_OFF},     // 7 launchpad_tool
    {MODULE_ROW_PAINTER_TOOL, "painter", "painter", TOOL, LOAD_OFF},    // 8 painter_tool
    {MODULE_ROW_PAINTER_SOURCE, "painter", "painter", SRC, LOAD_OFF},   // 9 painter_tool again, as a source
    {MODULE_ROW_GIFMAKER, "gifmaker", "gifmake", TOOL, LOAD_OFF},       // 10 gifmaker_tool
    {MODULE_ROW_BROWSER, "browser", "browser", TOOL, LOAD_OFF},         // 11 browser_tool
    {MODULE_ROW_CLIPBOARD, "clipboard", "clipbrd", TOOL, LOAD_OFF},     // 12 clipboard_tool
    {MODULE_ROW_GENERATORS, "generators", "generat", TOOL, LOAD_OFF},   // 13 generators_tool
    {MODULE_ROW_SHIFTER, "shifter", "shifter", SRC, LOAD_OFF},          // 14 shifter_source
    {MODULE_ROW_RENDER, "render", "render", SRC, LOAD_OFF},             // 15 render_source
    {MODULE_ROW_SOURCE, "source", "source", SRC, LOAD_OFF},             // 16 source_source
    {MODULE_ROW_CAPTURE, "capture", "capture", SRC, LOAD_OFF},          // 17 capture_source
    {MODULE_ROW_PICBLUR, "picblur", "picblur", SRC, LOAD_OFF},          // 18 picblur_source
    {MODULE_ROW_AVIPLAY, "aviplay", "aviplay", SRC, LOAD_OFF},          // 19 aviplay_source
    {MODULE_ROW_PICLINER, "picliner", "picline", SRC, LOAD_OFF},        // 20 picliner_source
    {MODULE_ROW_PICBLOCK, "picblock", "picblck", SRC, LOAD_OFF},        // 21 picblock_source
    {MODULE_ROW_PICSLICER, "picslicer", "picslic", SRC, LOAD_OFF},      // 22 picslicer_source
    {MODULE_ROW_PICWAVE, "picwave", "picwave", SRC, LOAD_OFF},          // 23 picwave_source
    {MODULE_ROW_PICMAZE, "picmaze", "picmaze", SRC, LOAD_OFF},          // 24 picmaze_source
    {MODULE_ROW_PICPLASMA, "picplasma", "picplsm", SRC, LOAD_OFF},      // 25 picplasma_source
    {MODULE_ROW_MKSCHM, "mk-schm", "mk-schm", SRC, LOAD_OFF},           // 26 mkschm_source
    {MODULE_ROW_COPPER, "copper", "copper", SRC, LOAD_OFF},             // 27 copper_source
    {MODULE_ROW_BANNER, "banner", "banner", SRC, LOAD_OFF},             // 28 banner_source
    {MODULE_ROW_SLIDER, "slider", "slider", SRC, LOAD_OFF},             // 29 slider_source
    {MODULE_ROW_MTADIST, "mtadist", "mtadist", SRC, LOAD_OFF},          // 30 mtadist_source
    {MODULE_ROW_SPECTRUM, "spectrum", "spectrm", SRC, LOAD_OFF},        // 31 spectrum_source
    {MODULE_ROW_MSDOS, "ms-dos", "ms-dos", SRC, LOAD_OFF},              // 32 msdos_source
    {MODULE_ROW_TYPER, "typer", "typer", SRC, LOAD_OFF},                // 33 typer_source
    {MODULE_ROW_PLASMA, "plasma", "plasma", SRC, LOAD_OFF},             // 34 plasma_source
    {MODULE_ROW_CURVES, "curves", "curves", SRC, LOAD_OFF},             // 35 curves_source
    {MODULE_ROW_POEMVIZ, "poemviz", "poemviz", SRC, LOAD_OFF},          // 36 poemviz_source
    {MODULE_ROW_OLTRENA, "oltrena", "oltrena", SRC, LOAD_OFF},          // 37 oltrena_source
    {MODULE_ROW_NADREL, "nadrel", "nadrel", SRC, LOAD_OFF},             // 38 nadrel_source
    {MODULE_ROW_STRINGS, "strings", "strings", SRC, LOAD_OFF},          // 39 strings_source
    {MODULE_ROW_VECTVID, "vectvid", "vectvid", SRC, LOAD_OFF},          // 40 vectvid_source
    {MODULE_ROW_EXTRA3D, "extra3d", "extra3d", SRC, LOAD_OFF},          // 41 extra3d_source
    {MODULE_ROW_SCRATCH, "scratch", "scratch", SRC, LOAD_OFF},          // 42 scratch_source
    {MODULE_ROW_ULMOLOGO, "ulmologo", "ulmolog", SRC, LOAD_OFF},        // 43 ulmologo_source
    {MODULE_ROW_PARTICLES, "particles", "particl", SRC, LOAD_OFF},      // 44 particles_source
    {MODULE_ROW_TROMBEL, "trombel", "trombel", SRC, LOAD_OFF},          // 45 trombel_source
    {MODULE_ROW_LUMATRON, "lumatron", "lumatrn", SRC, LOAD_OFF},        // 46 lumatron_source
    {MODULE_ROW_GENETRON, "genetron", "genetrn", SRC, LOAD_OFF},        // 47 genetron_source
    {MODULE_ROW_CRYPTO, "crypto", "crypto", SRC, LOAD_OFF},             // 48 crypto_source
    {MODULE_ROW_GEOPLAY, "geoplay", "geoplay", SRC, LOAD_OFF},          // 49 geoplay_source
    {MODULE_ROW_BTCRIVER, "btcriver", "btcriver", SRC, LOAD_OFF},       // 50 btcriver_source
    {MODULE_ROW_VODRIN, "vodrin", "vodrin", SRC, LOAD_OFF},             // 51 vodrin_source
    {MODULE_ROW_IZOCUBE, "izocube", "izocube", SRC, LOAD_OFF},          // 52 izocube_source
    {MODULE_ROW_JSCODE, "jscode", "jscode", SRC, LOAD_OFF},             // 53 jscode_source
    {MODULE_ROW_NOISE, "noise", "noise", SRC, LOAD_OFF},                // 54 noise_source
    {MODULE_ROW_GRIDCONNECT, "gridconnect", "gridcon", SRC, LOAD_OFF},  // 55 gridconnect_source
    {MODULE_ROW_K77, "k77", "k77", SRC, LOAD_OFF},                      // 56 k77_source
    {MODULE_ROW_K77INTRO, "k77intro", "k77intro", SRC, LOAD_OFF},       // 57 k77intro_source
    {MODULE_ROW_ORVEK, "orvek", "orvek", SRC, LOAD_OFF},                // 58 orvek_source
};
static_assert(sizeof module_rows / sizeof module_rows[0] == MODULE_COUNT);

// Every row stands at the place its ModuleRowId names.
constexpr bool rows_in_enum_order() {
    for (int i = 0; i < MODULE_COUNT; ++i)
        if (module_rows[i].row != i) return false;
    return true;
}
static_assert(rows_in_enum_order(), "module_rows and ModuleRowId disagree");

// The placeholder's own block: it holds nothing, but every handler reports a block.
uint8_t placeholder_block[1];

constexpr int64_t LOAD_REPORT_MB = 32;  // a load that adds more than this is logged

// Modules the setup pages offer that this system builds no row for: a configuration line
// naming one loads nothing, and the log says why.
constexpr struct {
    // The complete key with its prefix, unlike module_rows, where sources_load builds the key from
    // kind and name.
    const char* key;
    const char* name;
    const char* reason;
} rowless_modules[] = {
    {"source_swfplay", "swfplay", "no Flash player is available"},
};

// Gives each named row placeholder_module as its handler, so a null handler occurs only in the
// extra last row. The loops over the registry stop at that null and need no count.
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

// Kept apart from max_state_size, which may already have grown by the time the old copies are
// freed; mem_counter must lose exactly what it gained.
size_t state_copy_bytes = 0;  // size the slot state copies were allocated with

// The pointers become null and the size 0, so a second call changes nothing, and slots whose
// allocation failed pass through free_mem as null.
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

// Constant-initialised, so the table is complete before any dynamic initialiser of the program
// runs.
constinit std::array<ModuleEntry, MODULE_COUNT + 1> module_registry = registry_start();

int32_t max_state_size = 0;
uint8_t tool_count = 0;
// Row index of the loaded module whose "_overcontrol" key is configured; stays 0 when there is
// none.
int32_t overcontrol_module = 0;

// Stands in for a row without its own handler. It refuses MSG_LOAD through load_failed, so
// sources_load puts the row back to LOAD_OFF and goes on; every other message gets an empty block
// and 0.
int placeholder_module(int message, ModuleCall* call) {
    call->state_block = placeholder_block;
    call->state_size = 0;
    if ((message & 0xff) == MSG_LOAD) call->load_failed = 1;
    return 0;
}

// A null handler is refused because it would end every registry loop at that row, and row
// MODULE_COUNT is refused because it is the end mark.
void module_registry_set_proc(int row, ModuleProc proc) {
    if (row < 0 || row >= MODULE_COUNT || !proc) return;
    module_registry[row].proc = proc;
}

// Has to run before sources_load: a row still on the placeholder then fails its load. When a row
// is listed twice, the later handler stays.
void module_handlers_install(std::span<const ModuleHandler> handlers) {
    for (const ModuleHandler& h : handlers) module_registry_set_proc(h.row, h.proc);
}

int slot_send(int slot, uint8_t message, ModuleCall* call) { return slot_dispatch(slot, message, call); }

// Sends one message to the module in a slot and then carries out what the module asked for in
// `call`. The request flags are cleared before the range checks, so a caller never reads old
// requests even when the slot is empty (row -1) and 0 comes back. The return value is the answer
// to the original message, also when a close followed it.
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
    // `input` is a local of this call; the pointer must not outlive it in the caller's record.
    call->input = nullptr;

    // A close request while closing is already being answered; following it would recurse.
    if (call->close_request && message != MSG_CLOSE) {
        call->close_request = 0;
        // A separate record keeps the module's answers to the first message intact for the caller.
        // The row is set to -1 only after MSG_CLOSE, since the nested dispatch finds the handler
        // through it.
        ModuleCall close_call;
        slot_dispatch(slot, MSG_CLOSE, &close_call);
        s.module.store(-1, std::memory_order_relaxed);
        s.pending_name[0] = '\0';
    }
    if (call->solo_request) s.solo.store(1, std::memory_order_relaxed);
    return result;
}

// Offers the picture to each row that is not LOAD_OFF, with a fresh record each time so that no
// module sees another's answers. A hidden row is LOAD_OFF once sources_load has run, so it is
// skipped from then on.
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

// Works in passes: MSG_LOAD to the configured rows, MSG_POSTLOAD once all loads are done, then one
// state copy per slot and the swap scratch, sized for the largest state reported. A module that
// fails to load is only logged and switched off; false means that a state copy could not be
// allocated.
bool sources_load() {
    // Despite its name the key holds back tools as well as sources; only a hidden row still loads.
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
            // Set before MSG_LOAD is sent, so the memory report and the MSG_POSTLOAD pass below
            // leave this row out.
            row.load_state = LOAD_OFF;  // loaded, but never offered to slots
        }

        ModuleCall call;
        call.module_name = row.name;
        const int64_t mem_before = mem_counter.load();
        row.proc(MSG_LOAD, &call);
        // Whole mebibytes, rounded down: growth of 32.9 MB gives 32 and is not logged, 33 MB is.
        // Only allocations made with the count flag show up here.
        const int64_t grown_mb = (mem_counter.load() - mem_before) / 1048576;
        if (row.load_state != LOAD_OFF && grown_mb > LOAD_REPORT_MB)
            log_printf("%s > %s < use %d MB", kind_word(row.kind), row.name, static_cast<int>(grown_mb));

        // Every slot copy gets the largest size, so any module's state fits in any slot.
        if (call.state_size > max_state_size) max_state_size = call.state_size;
        if (call.load_failed) {
            row.load_state = LOAD_OFF;
            log_printf("source > %s < skipping due to error", row.name);
        } else {
            row.default_block = call.state_block;
            row.block_size = call.state_size;
            if (row.kind & MODULE_TOOL) {
                // `kind` is a bit mask; the mark is added beside MODULE_TOOL, so later tests for
                // that bit still hold.
                if (call.tool_flag) row.kind |= MODULE_TOOL_MARKED;
                ++tool_count;
            }
            // The prefix is "source_" for tools too, and the last loaded row with a key wins: with
            // both painter rows loaded, "source_painter_overcontrol" selects row 9.
            const std::string overcontrol = "source_" + std::string(row.name) + "_overcontrol";
            if (ini_has(overcontrol.c_str())) overcontrol_module = i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const auto& m : rowless_modules)
        if (!off && ini_has(m.key)) log_printf("SOURCE > %s < not loaded: %s", m.name, m.reason);

    for (int i = 0; module_registry[i].proc; ++i) {
        ModuleEntry& row = module_registry[i];
        if (row.load_state == LOAD_OFF) continue;
        ModuleCall call;
        call.module_name = row.name;
        row.proc(MSG_POSTLOAD, &call);
    }

    // Must come before state_copy_bytes takes the new size, because the old copies are freed with
    // the size stored there.
    free_state_copies();
    bool ok = true;
    const size_t size = static_cast<size_t>(max_state_size);
    state_copy_bytes = size;
    // alloc_mem stands left of && so that it runs for every slot even after one has failed; the
    // other way round, the remaining slots would be left null. With no state at all the size is 0
    // and alloc_mem still returns a real block.
    for (SourceSlot& s : source_slots) ok = alloc_mem(&s.state, size, true) && ok;
    ok = alloc_mem(&swap_scratch, size, true) && ok;
    if (!ok) log_line("sources: no memory for the slot state copies");

    // Runs whether or not the state copies were allocated.
    engine_hooks.gfx.img_cache_init();
    return ok;
}

// Rows whose load failed are LOAD_OFF without a block and get no MSG_UNLOAD, so a module that
// reports load_failed has to release what it made by itself. A second call skips every row
// unloaded here, but the posteffects and model calls at the end run each time.
void modules_unload_all() {
    ModuleCall call;
    for (int i = 0; module_registry[i].proc; ++i) {
        ModuleEntry& row = module_registry[i];
        // An always-loaded row is LOAD_OFF once loaded (never offered to slots); its kept
        // default block says that its MSG_LOAD ran and made what MSG_UNLOAD frees.
        if (row.load_state == LOAD_OFF && !row.default_block) continue;
        row.load_state = LOAD_OFF;
        row.proc(MSG_UNLOAD, &call);
        row.default_block = nullptr;
        row.block_size = 0;
    }
    engine_hooks.posteffects.posteffects_handler(MSG_UNLOAD, &call);
    engine_hooks.gfx.model3d_release();
}

// Sends no MSG_UNLOAD and puts the placeholder back into every row, so handlers have to be
// installed again before the next sources_load.
void module_registry_reset_for_test() {
    free_state_copies();
    module_registry = registry_start();
    max_state_size = 0;
    tool_count = 0;
    overcontrol_module = 0;
}
