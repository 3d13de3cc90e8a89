// Source slots: the four source slots the mixer composes ("down", "up", "right", "master",
// channels 0-3) and the two tool slots, each holding a registry row and its own copy of
// that module's state; slot rendering, the slot operations and the per-channel calls to
// the posteffects module.
//
// Threads: slot_render runs for different slots at once on the core thread and the render
// workers; a renderer writes only its own slot's row (a close or solo request) and its own
// channel. Every other operation here runs on the core thread while no worker renders.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/registry.h"

constexpr int SLOT_COUNT = 6;        // four source slots and two tool slots
constexpr int SOURCE_SLOT_COUNT = 4; // slots 0-3, the mixer's channels
constexpr int SLOT_TOOL = 4;

struct SourceSlot {
    char row_name[16];                // slot name in state scripts and keys
    char short_row_name[16];          // line prefix in state scripts
    std::atomic<int32_t> module;      // registry row, -1 = empty; a renderer may empty its own slot
    char pending_name[32];            // module kept by the hotkeys for assignment; cleared when the slot empties
    uint8_t* state;                   // the slot's state copy, max_state_size bytes (sources_load)
    std::atomic<uint8_t> pe_result;   // result byte of the last posteffects call of this channel
    std::atomic<uint8_t> solo;        // 1 = the mixer shows this slot alone; set by its renderer or the GUI
    uint8_t speed;                    // percent, start 100
    uint8_t fixed_tick;               // 1 = ticks count 20 ms steps

    SourceSlot(const char* name, const char* short_name);
    SourceSlot(const SourceSlot& other);
    SourceSlot& operator=(const SourceSlot& other);
};

extern SourceSlot source_slots[SLOT_COUNT];
extern uint8_t* swap_scratch;  // max_state_size bytes, used only by slot_swap

// The posteffect parameter sets of channels 0-3, their size and the posteffects module's
// own block (the edit block), all reported by its handler.
struct PosteffectSets {
    uint8_t* set[SOURCE_SLOT_COUNT];  // one parameter set per channel (posteffects_init)
    int32_t set_size;                 // bytes of one set
    void* edit_block;                 // the posteffects module's own block
};
extern PosteffectSets posteffect_sets;

// Queued slot operations, written by the hotkeys and the GUI, run by engine_tick.
enum : uint8_t { SLOT_OP_NONE = 0, SLOT_OP_COPY = 1, SLOT_OP_SWAP = 2, SLOT_OP_ROTATE = 3 };
struct SlotOpRequest {
    uint8_t op;            // SLOT_OP_*
    uint8_t with_pe;       // also move the posteffect sets
    uint8_t rotate_count;  // 0: slots 0-2, else 0-3
    uint8_t from;          // slot
    uint8_t to;            // slot
};
extern SlotOpRequest slot_op_request[2];  // core thread
extern uint8_t slot_op_index;             // the entry to execute next

// What the GUI shows, for the render flags of slot_render_into: written by the GUI panels.
extern std::atomic<uint8_t> gui_shown;         // the GUI is on screen
extern std::atomic<int32_t> gui_panel_module[2];  // registry rows shown by the first and second panel, -1 none

// Renders slot 0-4: the module (MSG_RENDER), the channel's posteffects, the module's overlay.
// `frame` is where to draw (null = &frame_current). A slot above 4 clears the frame.
int slot_render(int slot, uint32_t** frame);
// Renders only the module of slot 0-3 into a caller's frame (no posteffects, no overlay).
int slot_render_into(int slot, uint32_t** frame);
// Puts the module of `from` with a copy of its state into `to`; with_pe copies the set too.
void slot_copy(int from, int to, bool with_pe);
// Exchanges two slots (state contents, module and settings; names stay).
void slot_swap(int a, int b, bool with_pe);
// count 0 rotates slots 0-2, else 0-3: the row of the last slot goes to slot 0.
void slots_rotate(int count, bool with_pe);
// MSG_CLOSE and empties slot 0-5; other values do nothing.
void slot_close(int slot);
// MSG_DEFAULTS and the module's defaults into the slot's state. 0 for an empty slot or a slot above 5.
int slot_reset(int slot);
// Assignment of a registry row to a slot: close, set, reset.
void slot_assign(int slot, int module_row);

// Message to the posteffects module for channel 0-3 with that channel's set; returns the
// result byte, also kept in the slot's pe_result. Other channels return 0.
uint8_t pe_send(int channel, uint8_t message, ModuleCall* call);
void pe_load_channel(int n);   // channel n's set into the edit block
void pe_store_channel(int n);  // the edit block into channel n's set
void pe_reset_channel(int n);  // posteffects MSG_DEFAULTS for channel n, then the edit block into its set
// Posteffects start-up: load, the four channel sets, combos, the rasterizer's row table.
// Returns false when the load step failed (its tables) or a parameter set could not be allocated.
bool posteffects_init();

// The selected flag of a slot for the current selected_row.
uint8_t slot_selected(int slot);

// Slots back to their start rows, no state copies or sets (tests only).
void source_slots_reset_for_test();
