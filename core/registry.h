// Module registry and module protocol: every visual source and tool is one handler that
// takes a message code and a call record; the engine keeps each module's state and hands
// it back on every call.
//
// Threads: sources_load, modules_notify_picture and modules_unload_all run on the core
// thread while no render worker runs. slot_dispatch runs on the core thread and on the
// render workers at once, never twice for one slot at the same time. The registry rows
// are written only by those core-thread calls; workers only read them.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "core/picture.h"

struct InputEvent;  // core/input.h
struct GuiWindow;   // a GUI window record; the GUI owns the type, the registry only stores pointers

// Message codes. A handler switches on the low byte and ignores codes it does not handle.
enum ModuleMessage : uint8_t {
    MSG_LOAD = 0,             // once at start-up: load files, fill the own block, report it
    MSG_DEFAULTS = 1,         // put into a slot or reset: reset the own block to defaults
    MSG_TICK = 2,             // advance the animation of `state` by `tick_steps`
    MSG_INPUT = 3,            // react to `input`
    MSG_RENDER = 4,           // draw one frame of `state` into *frame
    MSG_SAVE = 5,             // call save_line once per parameter line
    MSG_PARSE = 6,            // apply the parameter line `param_line` to `state`
    MSG_CLOSE = 7,            // the slot is being emptied: release what this use holds
    MSG_OPEN = 8,             // take over a state copied from another slot
    MSG_UNLOAD = 9,           // at shutdown: free everything MSG_LOAD made
    MSG_SWAPPED = 10,         // slots swap_first and swap_second are being exchanged
    MSG_GUI = 11,             // build the GUI pages
    MSG_OVERLAY = 12,         // draw on top of the finished slot frame (after posteffects)
    MSG_POSTLOAD = 13,        // once after every row was loaded
    MSG_PICTURE_ADDED = 14,   // a picture was added to the image cache
    MSG_ROTATE = 15,          // the slots rotate
    MSG_PASTE = 16,           // take over a state pasted by the clipboard tool
};

enum : uint8_t { MODULE_SOURCE = 1, MODULE_TOOL = 2, MODULE_TOOL_MARKED = 8 };
enum : uint8_t { LOAD_OFF = 0, LOAD_LOADED = 1, LOAD_HIDDEN = 4 };

// The call record. IN fields are set by the sender, OUT fields by the handler. The record
// is a local of the sender and is never shared between threads.
struct ModuleCall {
    uint8_t tick_steps = 0;          // IN MSG_TICK: time steps to advance (ms scaled by speed, or 20 ms steps)
    InputEvent* input = nullptr;     // IN: private copy of input_event with this slot's mouse view
    uint8_t selected = 0;            // IN: 1 when the keyboard's selected row addresses this slot
    uint8_t slot = 0;                // IN: slot 0-5; for the posteffects the channel 0-3
    uint8_t result = 0;              // OUT: posteffects status byte
    uint8_t close_request = 0;       // OUT: leave the slot (cleared by the dispatcher before each call)
    uint8_t solo_request = 0;        // OUT: show the slot alone (cleared before each call)
    uint8_t load_failed = 0;         // OUT MSG_LOAD: the module cannot work
    uint8_t fixed_tick_request = 0;  // OUT MSG_DEFAULTS: count ticks in 20 ms steps
    uint8_t tool_flag = 0;           // OUT MSG_LOAD (tools): mark the tool
    uint8_t source_slot = 0;         // IN posteffects MSG_OPEN: the slot copied from
    uint8_t swap_first = 0;          // IN MSG_SWAPPED
    uint8_t swap_second = 0;         // IN MSG_SWAPPED
    uint8_t rotate_four = 0;         // IN posteffects MSG_ROTATE: four slots rotate, not three
    uint8_t gui_view1 = 0;           // IN MSG_RENDER: the GUI's first panel shows this module
    uint8_t gui_view2 = 0;           // IN MSG_RENDER: the GUI's second panel shows this module
    int32_t speed = 100;             // IN MSG_RENDER: the slot's speed, percent
    int32_t next_channel = -1;       // OUT posteffects MSG_RENDER: a further channel's set to apply; -1 none
    const char* module_name = nullptr;  // IN MSG_LOAD, MSG_POSTLOAD, MSG_PICTURE_ADDED: the row's name
    // IN MSG_SAVE: receives one parameter line (no line end) per call, with save_context.
    void (*save_line)(void* save_context, const char* line) = nullptr;
    void* save_context = nullptr;
    const char* param_line = nullptr;   // IN MSG_PARSE: one parameter line
    int32_t state_size = 0;             // OUT every call: bytes of the module's own block
    GuiWindow* gui_page = nullptr;      // OUT MSG_GUI
    GuiWindow* gui_page2 = nullptr;     // OUT MSG_GUI
    void* state_block = nullptr;        // OUT every call: the module's own block
    void* state = nullptr;              // IN: the state copy to work on (slot copy or posteffect set)
    uint32_t** frame = nullptr;         // IN MSG_RENDER, MSG_OVERLAY: where to draw; may be exchanged
    uint8_t picture_kind = 0;           // IN MSG_PICTURE_ADDED: 0 = added to the image cache
    Picture* picture = nullptr;         // IN MSG_PICTURE_ADDED
};

// A module's handler. The return value goes back to the dispatcher's caller; nothing relies on it.
using ModuleProc = int (*)(int message, ModuleCall* call);

// One registry row.
struct ModuleEntry {
    ModuleProc proc;            // the handler; null ends the table
    const char* name;           // registry name, lower case
    const char* short_name;     // up to 8 characters
    uint8_t kind;               // MODULE_SOURCE or MODULE_TOOL, plus MODULE_TOOL_MARKED
    uint8_t load_state;         // LOAD_OFF, LOAD_LOADED; LOAD_HIDDEN in the table for always-loaded rows
    GuiWindow* gui_page;        // first GUI page (MSG_GUI), null at start
    GuiWindow* gui_page2;       // second GUI page
    void* default_block;        // the module's own block, reported at MSG_LOAD
    int32_t block_size;         // bytes of that block
};

constexpr int MODULE_COUNT = 59;

// The registry's rows by name, in table order (core/registry.cpp's module_rows is checked
// against it). The painter has two rows: as a tool and as a source.
enum ModuleRowId : uint8_t {
    MODULE_ROW_BLACK,  // 0
    MODULE_ROW_QUIMBO,
    MODULE_ROW_ROTOZOOM,
    MODULE_ROW_ALFAPIC,
    MODULE_ROW_MK3D,
    MODULE_ROW_SHADERS,
    MODULE_ROW_COLORS,
    MODULE_ROW_LAUNCHPAD,
    MODULE_ROW_PAINTER_TOOL,
    MODULE_ROW_PAINTER_SOURCE,
    MODULE_ROW_GIFMAKER,
    MODULE_ROW_BROWSER,
    MODULE_ROW_CLIPBOARD,
    MODULE_ROW_GENERATORS,
    MODULE_ROW_SHIFTER,
    MODULE_ROW_RENDER,
    MODULE_ROW_SOURCE,
    MODULE_ROW_CAPTURE,
    MODULE_ROW_PICBLUR,
    MODULE_ROW_AVIPLAY,
    MODULE_ROW_PICLINER,
    MODULE_ROW_PICBLOCK,
    MODULE_ROW_PICSLICER,
    MODULE_ROW_PICWAVE,
    MODULE_ROW_PICMAZE,
    MODULE_ROW_PICPLASMA,
    MODULE_ROW_MKSCHM,
    MODULE_ROW_COPPER,
    MODULE_ROW_BANNER,
    MODULE_ROW_SLIDER,
    MODULE_ROW_MTADIST,
    MODULE_ROW_SPECTRUM,
    MODULE_ROW_MSDOS,
    MODULE_ROW_TYPER,
    MODULE_ROW_PLASMA,
    MODULE_ROW_CURVES,
    MODULE_ROW_POEMVIZ,
    MODULE_ROW_OLTRENA,
    MODULE_ROW_NADREL,
    MODULE_ROW_STRINGS,
    MODULE_ROW_VECTVID,
    MODULE_ROW_EXTRA3D,
    MODULE_ROW_SCRATCH,
    MODULE_ROW_ULMOLOGO,
    MODULE_ROW_PARTICLES,
    MODULE_ROW_TROMBEL,
    MODULE_ROW_LUMATRON,
    MODULE_ROW_GENETRON,
    MODULE_ROW_CRYPTO,
    MODULE_ROW_GEOPLAY,
    MODULE_ROW_BTCRIVER,
    MODULE_ROW_VODRIN,
    MODULE_ROW_IZOCUBE,
    MODULE_ROW_JSCODE,
    MODULE_ROW_NOISE,
    MODULE_ROW_GRIDCONNECT,
    MODULE_ROW_K77,
    MODULE_ROW_K77INTRO,
    MODULE_ROW_ORVEK,
};
static_assert(MODULE_ROW_ORVEK + 1 == MODULE_COUNT);

// The rows in their fixed order (rows keep their numbers for the whole run) and a null row.
extern std::array<ModuleEntry, MODULE_COUNT + 1> module_registry;

extern int32_t max_state_size;     // largest state_size reported at MSG_LOAD; sizes the slot state copies
extern uint8_t tool_count;         // tools loaded
extern int32_t overcontrol_module; // row named by "source_<name>_overcontrol"; 0 = none

// The handler every row has until its module is built: it reports an empty block and fails
// MSG_LOAD, so an unbuilt module is skipped with the usual log line.
int placeholder_module(int message, ModuleCall* call);

// Installs the handler of a row (a null handler or a row out of range changes nothing).
// Tests register mock modules this way.
void module_registry_set_proc(int row, ModuleProc proc);

// One row of a library's handler table: a registry row and the handler it gets.
struct ModuleHandler {
    ModuleRowId row;
    ModuleProc proc;
};
// Installs every row of a handler table. The sources and the tools install theirs in
// sources_install_hooks and tools_install_hooks, before sources_load.
void module_handlers_install(std::span<const ModuleHandler> handlers);

// Sends `message` to the module of `slot` (slot_dispatch). Returns the handler's result.
int slot_send(int slot, uint8_t message, ModuleCall* call);
// Calls the handler of the module in `slot` with the slot's state copy and a private input
// copy; acts on close and solo requests. An empty slot returns 0 and sends nothing.
int slot_dispatch(int slot, uint8_t message, ModuleCall* call);

// MSG_PICTURE_ADDED to every loaded module (no slot, no state copy).
void modules_notify_picture(uint8_t picture_kind, Picture* picture);

// Loads every row the configuration enables ("source_<name>", "tool_<name>", unless
// "sources_off"), always-loaded rows in any case; then MSG_POSTLOAD, the slot state copies
// and the image cache. Returns false when the state copies could not be allocated.
bool sources_load();

// MSG_UNLOAD to every loaded module, then to the posteffects.
void modules_unload_all();

// Back to the table's start values, placeholder handlers and no state copies (tests only).
void module_registry_reset_for_test();
