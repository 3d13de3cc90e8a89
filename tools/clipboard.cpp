// The clipboard tool: copy at once from the page, paste between two frames.
#include "tools/clipboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"

ClipboardStore clipboard_store{};
ClipboardState clipboard_state{};
GuiWindow clipboard_pages[2];

namespace {

size_t state_bytes() { return static_cast<size_t>(std::max<int32_t>(max_state_size, 0)); }
size_t set_bytes() { return static_cast<size_t>(std::max<int32_t>(posteffect_sets.set_size, 0)); }

// The bytes a module's row keeps in a slot, never more than a state copy holds.
size_t module_bytes(int32_t row) {
    if (row < 0 || row >= MODULE_COUNT) return 0;
    return std::min(static_cast<size_t>(std::max<int32_t>(module_registry[row].block_size, 0)), state_bytes());
}

void free_store() {
    ClipboardStore& s = clipboard_store;
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) {
        free_mem(s.posteffects[i], set_bytes(), true);
        free_mem(s.states[i], state_bytes(), true);
    }
    free_mem(s.mixer, sizeof(MixerState), true);
    s = ClipboardStore{};
}

// The buffers, in the order posteffect set then state per slot, then the mixer. On a failed
// allocation nothing stays allocated, so a later copy starts over and no copy writes into a
// buffer that does not exist.
bool allocate_store() {
    ClipboardStore& s = clipboard_store;
    bool ok = true;
    for (int i = 0; i < SOURCE_SLOT_COUNT && ok; ++i) {
        ok = alloc_mem(&s.posteffects[i], set_bytes(), true) && alloc_mem(&s.states[i], state_bytes(), true);
    }
    if (ok) ok = alloc_mem(&s.mixer, sizeof(MixerState), true);
    if (!ok) {
        free_store();
        log_line("clipboard: no memory for the copy");
    }
    return ok;
}

void clipboard_copy() {
    ClipboardStore& s = clipboard_store;
    if (!s.have_copy && !allocate_store()) return;
    std::memcpy(s.mixer, &mixer_state, sizeof(MixerState));
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) {
        const int32_t row = source_slots[i].module.load(std::memory_order_relaxed);
        s.modules[i] = row;
        if (row >= 0 && source_slots[i].state) std::memcpy(s.states[i], source_slots[i].state, module_bytes(row));
    }
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) {
        if (posteffect_sets.set[i]) std::memcpy(s.posteffects[i], posteffect_sets.set[i], set_bytes());
    }
    s.have_copy = 1;
}

// Slot i takes stored slot k: the module leaving gets MSG_CLOSE, the one put there MSG_OPEN on
// a cleared state (never on bytes of another module), then the stored bytes and MSG_PASTE.
// A state that owns buffers takes fresh ones on MSG_PASTE, so no two slots share them.
void paste_slot(int i, int k) {
    slot_close(i);
    const int32_t row = clipboard_store.modules[k];
    if (row < 0 || row >= MODULE_COUNT) return;
    SourceSlot& slot = source_slots[i];
    if (!slot.state) return;
    slot.module.store(row, std::memory_order_relaxed);
    std::memset(slot.state, 0, state_bytes());
    ModuleCall open{};
    slot_send(i, MSG_OPEN, &open);
    std::memcpy(slot.state, clipboard_store.states[k], module_bytes(row));
    ModuleCall paste{};
    slot_send(i, MSG_PASTE, &paste);
}

void paste_set(int i, int k) {
    if (!posteffect_sets.set[i]) return;
    std::memcpy(posteffect_sets.set[i], clipboard_store.posteffects[k], set_bytes());
    ModuleCall paste{};
    pe_send(i, MSG_PASTE, &paste);
}

void defaults(ClipboardState& st) {
    st = ClipboardState{};
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) {
        st.src_choice[i] = static_cast<uint8_t>(i);
        st.pfx_choice[i] = static_cast<uint8_t>(i);
    }
}

// ---- page ----
constexpr const char* HELP = "^HELP^";
constexpr const char* SRC_CHOICES[] = {"#00#src1", "#00#src2", "#00#src3", "#00#src4"};
constexpr const char* PFX_CHOICES[] = {"#00#pfx1", "#00#pfx2", "#00#pfx3", "#00#pfx4"};
constexpr GuiPlacedItem BUTTONS[] = {{0, 0, "#09#~133~copy~134~", ""}, {10, 0, "#09#~133~paste~134~", ""}};

PageBuilder builders[2];  // one per page: binding copies their records

void build_page(int n) {
    static const char* src_words[4] = {"src1", "src2", "src3", "src4"};
    static const char* pfx_words[4] = {"pfx1", "pfx2", "pfx3", "pfx4"};
    ClipboardState& st = clipboard_state;
    std::vector<PageWidget> rows = {
        PageButtonRow{1, 1, clipboard_button, BUTTONS},
        PageToggle{11, 3, "mixer", &st.paste_mixer, HELP},
        PageText{1, 3, "paste src"},
    };
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) {
        rows.push_back(PageSpinner{1, 5 + 3 * i, &st.src_choice[i], SRC_CHOICES});
        rows.push_back(PageToggle{13, 5 + 3 * i, src_words[i], &st.paste_src[i], HELP});
        rows.push_back(PageSpinner{1, 6 + 3 * i, &st.pfx_choice[i], PFX_CHOICES});
        rows.push_back(PageToggle{13, 6 + 3 * i, pfx_words[i], &st.paste_pfx[i], HELP});
    }
    builders[n].build(clipboard_pages[n], "CLIPBOARD", rows, true);
}

}  // namespace

int clipboard_tool(int message, ModuleCall* call) {
    switch (message) {
        case MSG_LOAD: clipboard_store = ClipboardStore{}; break;
        case MSG_DEFAULTS: defaults(clipboard_state); break;
        case MSG_GUI:
            build_page(0);
            build_page(1);
            call->gui_page = &clipboard_pages[0];
            call->gui_page2 = &clipboard_pages[1];
            break;
        default: break;
    }
    call->state_block = &clipboard_state;
    call->state_size = sizeof(ClipboardState);
    return 0;
}

void clipboard_button(int32_t item) {
    if (item == 0) {
        clipboard_copy();
    } else if (item == 1 && clipboard_store.have_copy) {
        clipboard_paste_pending = 1;
    }
}

// The settings of the tool slot that shows the clipboard (the page edits that slot's copy);
// the own block when no tool slot holds it.
static const ClipboardState& paste_settings() {
    for (int slot = SLOT_TOOL; slot < SLOT_COUNT; ++slot) {
        if (source_slots[slot].module.load(std::memory_order_relaxed) == MODULE_ROW_CLIPBOARD &&
            source_slots[slot].state)
            return *reinterpret_cast<const ClipboardState*>(source_slots[slot].state);
    }
    return clipboard_state;
}

void clipboard_tool_tick() {
    ClipboardStore& s = clipboard_store;
    if (!s.have_copy) return;
    const ClipboardState st = paste_settings();
    if (st.paste_mixer) std::memcpy(&mixer_state, s.mixer, sizeof(MixerState));
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) {
        // A choice out of range (a hand-edited block) falls back to the slot's own copy.
        if (st.paste_src[i]) paste_slot(i, st.src_choice[i] < SOURCE_SLOT_COUNT ? st.src_choice[i] : i);
        if (st.paste_pfx[i]) paste_set(i, st.pfx_choice[i] < SOURCE_SLOT_COUNT ? st.pfx_choice[i] : i);
    }
}

void clipboard_store_reset_for_test() { free_store(); }
