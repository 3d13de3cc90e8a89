// The clipboard tool: one button takes a snapshot of the mixer state, the four source slots
// (module and state) and the four posteffect sets; another asks the engine tick to put chosen
// parts of it back, each into its own or another slot, between two frames.
//
// Threads: the copy runs in the GUI input pass, the paste in the engine tick, both on the
// core thread; clipboard_paste_pending is the only hand-over between them.
#pragma once
#include <cstdint>

#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"

struct GuiWindow;

// The tool's block: one byte per value. Index i stands for source slot i.
struct ClipboardState {
    uint8_t unused;                             // cleared with the defaults; nothing reads it
    uint8_t src_choice[SOURCE_SLOT_COUNT];      // the stored slot a paste puts into slot i
    uint8_t pfx_choice[SOURCE_SLOT_COUNT];      // the stored posteffect set a paste puts into channel i
    uint8_t paste_mixer;                        // a paste restores the stored mixer state
    uint8_t paste_src[SOURCE_SLOT_COUNT];       // a paste fills slot i
    uint8_t paste_pfx[SOURCE_SLOT_COUNT];       // a paste fills channel i's set
};

// The one held copy, shared by every slot that shows the tool. The buffers are made by the
// first copy and kept for the run.
struct ClipboardStore {
    uint8_t have_copy;                          // 1 once a copy was made: the buffers exist
    int32_t modules[SOURCE_SLOT_COUNT];         // registry rows at the copy, -1 empty
    uint8_t* states[SOURCE_SLOT_COUNT];         // max_state_size bytes each
    uint8_t* posteffects[SOURCE_SLOT_COUNT];    // posteffect_sets.set_size bytes each
    MixerState* mixer;
};
extern ClipboardStore clipboard_store;
extern ClipboardState clipboard_state;
extern GuiWindow clipboard_pages[2];

int clipboard_tool(int message, ModuleCall* call);
// The page's button row: 0 copies at once, 1 asks for a paste (only once a copy exists).
void clipboard_button(int32_t item);
// The paste; the engine tick calls it while clipboard_paste_pending is set.
void clipboard_tool_tick();

// Frees the store's buffers and empties it (tests only).
void clipboard_store_reset_for_test();
