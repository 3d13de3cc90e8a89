// Source slots, slot rendering, slot operations and the posteffects channels.
#include "core/slots.h"

#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"

// The initialiser list zeroes both name arrays and strncpy copies at most size - 1 characters, so
// a name that is too long is cut and still ends in a zero. Module -1 marks the slot as empty, and
// speed 100 is percent.
SourceSlot::SourceSlot(const char* name, const char* short_name)
    : row_name{}, short_row_name{}, module{-1}, pending_name{}, state{nullptr}, pe_result{0}, solo{0}, speed{100},
      fixed_tick{0} {
    std::strncpy(row_name, name, sizeof row_name - 1);
    std::strncpy(short_row_name, short_name, sizeof short_row_name - 1);
}

// The atomic members rule out a default copy, so this builds a blank slot and lets operator= fill
// it.
SourceSlot::SourceSlot(const SourceSlot& other) : SourceSlot("", "") { *this = other; }

// Copies the state pointer, not the bytes behind it, so both slots refer to one state buffer until
// the caller gives one of them another. The atomics are copied one by one with relaxed order, so a
// concurrent reader could see a half-copied slot; no worker may run meanwhile.
SourceSlot& SourceSlot::operator=(const SourceSlot& other) {
    if (this == &other) return *this;
    std::memcpy(row_name, other.row_name, sizeof row_name);
    std::memcpy(short_row_name, other.short_row_name, sizeof short_row_name);
    module.store(other.module.load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::memcpy(pending_name, other.pending_name, sizeof pending_name);
    state = other.state;
    pe_result.store(other.pe_result.load(std::memory_order_relaxed), std::memory_order_relaxed);
    solo.store(other.solo.load(std::memory_order_relaxed), std::memory_order_relaxed);
    speed = other.speed;
    fixed_tick = other.fixed_tick;
    return *this;
}

SourceSlot source_slots[SLOT_COUNT] = {
    {"down", "s1"}, {"up", "s2"}, {"right", "s3"}, {"master", "mst"}, {"tool", "tl"}, {"tool2", "tl"},
};
// slot_swap moves a whole state copy through this buffer, so it must hold max_state_size bytes.
uint8_t* swap_scratch = nullptr;
PosteffectSets posteffect_sets = {};
SlotOpRequest slot_op_request[2] = {};
uint8_t slot_op_index = 0;
std::atomic<uint8_t> gui_shown{0};
// Registry rows shown by the two GUI panels. -1 matches no module, because slot_render_into
// compares against rows of 0 and up.
std::atomic<int32_t> gui_panel_module[2] = {-1, -1};

namespace {
// Also the length of each copy between a set and the edit block, so it must not change while sets
// are allocated.
size_t pe_set_bytes = 0;  // size the channel sets were allocated with

bool valid_slot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }
bool valid_channel(int channel) { return channel >= 0 && channel < SOURCE_SLOT_COUNT; }

// Does no range check; callers validate the slot first.
int32_t slot_module(int slot) { return source_slots[slot].module.load(std::memory_order_relaxed); }

// Leaves the state pointer in place, because the buffer stays with the slot and serves the next
// module put there.
void empty_slot(SourceSlot& s) {
    s.module.store(-1, std::memory_order_relaxed);
    s.pending_name[0] = '\0';
}

// Four bytes per pixel: a 640 x 480 frame clears 1,228,800 bytes. Widening before the
// multiplication keeps the product out of int range limits.
void clear_frame(uint32_t* frame) {
    if (frame) std::memset(frame, 0, static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
}

// Calls the posteffects handler with channel `view_channel`'s input view; the caller set
// slot, state and the message's fields.
int call_posteffects(int view_channel, uint8_t message, ModuleCall& call) {
    InputEvent input = input_event;
    // The posteffects views follow three places after the channel number: channel 0 uses view 3,
    // channel 3 uses view 6.
    input_fill_view(input, view_channel + 3);
    call.input = &input;
    const int result = engine_hooks.posteffects.posteffects_handler(message, &call);
    // The input copy is a local of this function, so the pointer is removed before the caller gets
    // its record back.
    call.input = nullptr;
    return result;
}

// Posteffects MSG_RENDER of channel `channel` on *frame, and the one further pass the set may
// ask for. The further pass works with the set of the channel it names, on this channel's
// buffers: that channel may be rendering on another thread at the same time.
uint8_t render_posteffects(int channel, uint32_t** frame) {
    // One pass with the set of `set_channel`, always on this channel's buffers.
    const auto pass = [&](int set_channel, int32_t* next_channel) {
        ModuleCall call;
        call.slot = static_cast<uint8_t>(channel);
        // The parameters come from set_channel while call.slot and the input view stay with the
        // channel being drawn.
        call.state = posteffect_sets.set[set_channel];
        call.frame = frame;
        call.next_channel = -1;
        call_posteffects(channel, MSG_RENDER, call);
        // The status goes to the slot that owns the set, which in the further pass is not the slot
        // being rendered.
        source_slots[set_channel].pe_result.store(call.result, std::memory_order_relaxed);
        if (next_channel) *next_channel = call.next_channel;
        return call.result;
    };
    int32_t next = -1;
    const uint8_t result = pass(channel, &next);
    // -1 fails valid_channel and ends here. If channel 0 asks for 2, set 2 is applied to channel
    // 0's frame and its status is returned. The null argument drops any request made by that
    // second pass, so passes cannot chain.
    return valid_channel(next) ? pass(next, nullptr) : result;
}

// The sets are freed with the size they were allocated with, so pe_set_bytes is cleared after the
// loop. The edit block was reported by the posteffects handler and is merely forgotten here.
void free_pe_sets() {
    for (uint8_t*& set : posteffect_sets.set) {
        free_mem(set, pe_set_bytes, true);
        set = nullptr;
    }
    pe_set_bytes = 0;
    posteffect_sets.set_size = 0;
    posteffect_sets.edit_block = nullptr;
}
}  // namespace

// Rows 0 to 3 address the slot of the same number, row 4 addresses slots 0 and 1 together, and row
// 8 the tool slot.
uint8_t slot_selected(int slot) {
    const int32_t row = selected_row;
    if (slot >= 0 && slot < SOURCE_SLOT_COUNT && row == slot) return 1;
    if (slot == SLOT_TOOL && row == 8) return 1;
    if ((slot == 0 || slot == 1) && row == 4) return 1;
    return 0;
}

// Draws in three stages on the same frame: module, posteffects, overlay. A handler may exchange
// the buffer behind `frame`, so the finished picture is whatever *frame points to on return. The
// result is that of the last stage that ran.
int slot_render(int slot, uint32_t** frame) {
    if (!frame) frame = &frame_current;
    if (slot < 0 || slot > SLOT_TOOL) {
        clear_frame(*frame);
        return 0;
    }
    SourceSlot& s = source_slots[slot];
    ModuleCall call;
    call.selected = slot_selected(slot);
    call.slot = static_cast<uint8_t>(slot);
    call.speed = s.speed;
    call.frame = frame;
    int result = 0;
    // An empty slot starts from a cleared frame but still goes through its posteffects.
    if (slot_module(slot) < 0) {
        clear_frame(*frame);
    } else {
        result = slot_dispatch(slot, MSG_RENDER, &call);
    }

    // Slots 0 to 2 get posteffects unconditionally, the master slot when its option is on, and the
    // tool slot not at all.
    if (slot < 3 || (slot == 3 && engine_options.master_with_fx_on)) result = render_posteffects(slot, frame);

    // The module is looked up again because a close request during MSG_RENDER can have emptied the
    // slot.
    if (slot_module(slot) >= 0) {
        ModuleCall overlay;
        overlay.selected = call.selected;
        overlay.speed = s.speed;
        overlay.frame = frame;
        result = slot_dispatch(slot, MSG_OVERLAY, &overlay);
    }
    return result;
}

// Draws the bare module picture, without posteffects or overlay, and tells the module whether a
// GUI panel is showing it. Slots outside the four source slots just get a cleared frame.
int slot_render_into(int slot, uint32_t** frame) {
    if (!frame) frame = &frame_current;
    if (slot < 0 || slot >= SOURCE_SLOT_COUNT) {
        clear_frame(*frame);
        return 0;
    }
    SourceSlot& s = source_slots[slot];
    const int32_t row = slot_module(slot);
    if (row < 0) {
        clear_frame(*frame);
        return 0;
    }
    ModuleCall call;
    call.selected = slot_selected(slot);
    call.speed = s.speed;
    call.frame = frame;
    // With the GUI hidden both flags stay 0, even if a panel still names this row.
    if (gui_shown.load(std::memory_order_relaxed)) {
        call.gui_view1 = row == gui_panel_module[0].load(std::memory_order_relaxed);
        call.gui_view2 = row == gui_panel_module[1].load(std::memory_order_relaxed);
    }
    return slot_dispatch(slot, MSG_RENDER, &call);
}

void slot_copy(int from, int to, bool with_pe) {
    // Copying a slot onto itself would close its module and leave it empty.
    if (!valid_slot(from) || !valid_slot(to) || from == to) return;
    SourceSlot& src = source_slots[from];
    SourceSlot& dst = source_slots[to];
    // The old module is closed while its row and state are still in the target slot, since
    // MSG_CLOSE is delivered through them.
    slot_close(to);

    const int32_t row = slot_module(from);
    // slot_dispatch finds the handler through the slot's row, so the row must be stored before
    // MSG_OPEN is sent. Copying an empty slot stores -1 and leaves the target empty.
    dst.module.store(row, std::memory_order_relaxed);
    if (row >= 0 && src.state && dst.state)
        std::memcpy(dst.state, src.state, static_cast<size_t>(module_registry[row].block_size));
    if (row >= 0) {
        ModuleCall open;
        // Sent after the bytes have arrived, so the handler sees the copied state and can take it
        // over for the new slot.
        slot_dispatch(to, MSG_OPEN, &open);
    }

    if (with_pe && valid_channel(from) && valid_channel(to)) {
        if (posteffect_sets.set[from] && posteffect_sets.set[to])
            std::memcpy(posteffect_sets.set[to], posteffect_sets.set[from], pe_set_bytes);
        ModuleCall open;
        open.source_slot = static_cast<uint8_t>(from);
        pe_send(to, MSG_OPEN, &open);
    }
}

void slot_swap(int a, int b, bool with_pe) {
    if (!valid_slot(a) || !valid_slot(b)) return;
    ModuleCall notify;
    notify.swap_first = static_cast<uint8_t>(a);
    notify.swap_second = static_cast<uint8_t>(b);
    // One message is enough when both slots hold the same module, because the record names both
    // slots. Different modules are told separately. Both cases come before the exchange, so
    // handlers still find their state in the old slot.
    if (slot_module(a) == slot_module(b)) {
        slot_dispatch(a, MSG_SWAPPED, &notify);
    } else {
        slot_dispatch(a, MSG_SWAPPED, &notify);
        ModuleCall second;
        second.swap_first = static_cast<uint8_t>(a);
        second.swap_second = static_cast<uint8_t>(b);
        slot_dispatch(b, MSG_SWAPPED, &second);
    }

    if (a != b) {
        SourceSlot& sa = source_slots[a];
        SourceSlot& sb = source_slots[b];
        if (sa.state && sb.state && swap_scratch) {
            // The two modules may have blocks of different sizes, so the full buffer size is
            // exchanged. The bytes move here and the pointers stay, unlike in slots_rotate.
            const size_t size = static_cast<size_t>(max_state_size);
            std::memcpy(swap_scratch, sa.state, size);
            std::memcpy(sa.state, sb.state, size);
            std::memcpy(sb.state, swap_scratch, size);
        }
        const int32_t module_a = sa.module.load(std::memory_order_relaxed);
        sa.module.store(sb.module.load(std::memory_order_relaxed), std::memory_order_relaxed);
        sb.module.store(module_a, std::memory_order_relaxed);
        char pending[sizeof sa.pending_name];
        std::memcpy(pending, sa.pending_name, sizeof pending);
        std::memcpy(sa.pending_name, sb.pending_name, sizeof pending);
        std::memcpy(sb.pending_name, pending, sizeof pending);
        const uint8_t pe_a = sa.pe_result.load(std::memory_order_relaxed);
        sa.pe_result.store(sb.pe_result.load(std::memory_order_relaxed), std::memory_order_relaxed);
        sb.pe_result.store(pe_a, std::memory_order_relaxed);
        const uint8_t solo_a = sa.solo.load(std::memory_order_relaxed);
        sa.solo.store(sb.solo.load(std::memory_order_relaxed), std::memory_order_relaxed);
        sb.solo.store(solo_a, std::memory_order_relaxed);
        std::swap(sa.speed, sb.speed);
        std::swap(sa.fixed_tick, sb.fixed_tick);
    }

    if (with_pe && valid_channel(a) && valid_channel(b)) {
        ModuleCall pe;
        pe.swap_first = static_cast<uint8_t>(a);
        pe.swap_second = static_cast<uint8_t>(b);
        pe_send(a, MSG_SWAPPED, &pe);
        // Exchanging the pointers moves the parameter sets without copying them. It follows the
        // message, which therefore carries the set channel a had before the swap.
        std::swap(posteffect_sets.set[a], posteffect_sets.set[b]);
    }
}

void slots_rotate(int count, bool with_pe) {
    // `count` is a selector, not a number of slots: 0 rotates three slots, anything else rotates
    // four, including the master.
    const int n = count == 0 ? 3 : 4;
    for (int i = 0; i < n; ++i) {
        if (slot_module(i) < 0) continue;
        ModuleCall rotate;
        slot_dispatch(i, MSG_ROTATE, &rotate);
    }

    const SourceSlot last = source_slots[n - 1];
    // Runs from the top down so that a slot is read before it is overwritten. With three slots: 2
    // takes 1, 1 takes 0, and 0 takes the saved old 2. State pointers travel along, so no state
    // bytes are copied.
    for (int k = n - 1; k > 0; --k) source_slots[k] = source_slots[k - 1];
    source_slots[0] = last;

    if (with_pe) {
        for (int i = 0; i < n; ++i) {
            ModuleCall rotate;
            pe_send(i, MSG_ROTATE, &rotate);
        }
        // The sets rotate in the same direction as the slots, after all channels were notified, so
        // the effects stay with their source.
        uint8_t* last_set = posteffect_sets.set[n - 1];
        for (int k = n - 1; k > 0; --k) posteffect_sets.set[k] = posteffect_sets.set[k - 1];
        posteffect_sets.set[0] = last_set;
    }
}

// The message must go out before the slot is emptied, as dispatch needs the row. An already empty
// slot sends nothing but still loses its pending name.
void slot_close(int slot) {
    if (!valid_slot(slot)) return;
    ModuleCall close;
    slot_dispatch(slot, MSG_CLOSE, &close);
    empty_slot(source_slots[slot]);
}

// Works in two steps: the module resets its own block, then that block is copied over the slot's
// state. Returns 1 when a module is still in the slot afterwards, otherwise 0.
int slot_reset(int slot) {
    if (!valid_slot(slot) || slot_module(slot) < 0) return 0;
    SourceSlot& s = source_slots[slot];
    ModuleCall defaults;
    defaults.fixed_tick_request = 0;
    slot_dispatch(slot, MSG_DEFAULTS, &defaults);
    s.fixed_tick = defaults.fixed_tick_request;
    // Read again because dispatch may act on a close request and empty the slot.
    const int32_t row = slot_module(slot);
    if (row < 0) return 0;  // the module left the slot during its reset
    const ModuleEntry& entry = module_registry[row];
    if (s.state && entry.default_block && entry.block_size > 0)
        std::memcpy(s.state, entry.default_block, static_cast<size_t>(entry.block_size));
    return 1;
}

// Row -1 just empties the slot: the close runs and slot_reset then finds no module. For rows 0 to
// 58 the reset gives the new module its default state.
void slot_assign(int slot, int module_row) {
    if (!valid_slot(slot) || module_row < -1 || module_row >= MODULE_COUNT) return;
    slot_close(slot);
    source_slots[slot].module.store(module_row, std::memory_order_relaxed);
    slot_reset(slot);
}

// Overwrites the record's slot and state, so callers fill in just the fields specific to the
// message. The handler's status byte is kept in the slot and returned.
uint8_t pe_send(int channel, uint8_t message, ModuleCall* call) {
    if (!valid_channel(channel)) return 0;
    call->slot = static_cast<uint8_t>(channel);
    call->state = posteffect_sets.set[channel];
    call_posteffects(channel, message, *call);
    source_slots[channel].pe_result.store(call->result, std::memory_order_relaxed);
    return call->result;
}

// Brings a channel's set into the edit block, replacing what was there; pe_store_channel copies
// the other way.
void pe_load_channel(int n) {
    if (!valid_channel(n) || !posteffect_sets.edit_block || !posteffect_sets.set[n]) return;
    std::memcpy(posteffect_sets.edit_block, posteffect_sets.set[n], pe_set_bytes);
}

void pe_store_channel(int n) {
    if (!valid_channel(n) || !posteffect_sets.edit_block || !posteffect_sets.set[n]) return;
    std::memcpy(posteffect_sets.set[n], posteffect_sets.edit_block, pe_set_bytes);
}

// MSG_DEFAULTS resets the handler's own block, so the result has to be stored into the channel's
// set. The edit block holds these defaults afterwards.
void pe_reset_channel(int n) {
    if (!valid_channel(n)) return;
    ModuleCall defaults;
    pe_send(n, MSG_DEFAULTS, &defaults);
    pe_store_channel(n);
}

bool posteffects_init() {
    log_line("> posteffects < init");
    // Releases sets from an earlier run, so a repeated init does not leak them.
    free_pe_sets();
    ModuleCall load;
    call_posteffects(0, MSG_LOAD, load);
    if (load.load_failed) {
        log_line("> posteffects < load failed");
        return false;
    }

    bool ok = true;
    int32_t size = 0;
    void* edit_block = nullptr;
    for (int channel = 0; channel < SOURCE_SLOT_COUNT; ++channel) {
        ModuleCall defaults;
        defaults.slot = static_cast<uint8_t>(channel);
        // Called directly rather than through pe_send, because the channel has no set yet.
        call_posteffects(channel, MSG_DEFAULTS, defaults);
        size = defaults.state_size > 0 ? defaults.state_size : 0;
        edit_block = defaults.state_block;
        if (channel == 0) pe_set_bytes = static_cast<size_t>(size);
        // Channel 0 fixes the size for all four. If it reports 400 bytes and channel 2 reports
        // 416, channel 2 gets no set and the function returns false, while the loop goes on with
        // channel 3.
        if (static_cast<size_t>(size) != pe_set_bytes || !alloc_mem(&posteffect_sets.set[channel], pe_set_bytes, true)) {
            ok = false;
            continue;
        }
        if (edit_block && pe_set_bytes) std::memcpy(posteffect_sets.set[channel], edit_block, pe_set_bytes);
    }
    posteffect_sets.set_size = size;
    // Must be set before pe_store_channel below, which does nothing without an edit block.
    posteffect_sets.edit_block = edit_block;
    if (!ok) log_line("> posteffects < no memory for the parameter sets");

    log_line(". loading combos");
    engine_hooks.posteffects.combos_load();
    ModuleCall defaults;
    defaults.slot = 0;
    // Defaults are taken once more after the combos are loaded, and stored for channel 0; the
    // other channels keep the sets from the loop.
    call_posteffects(0, MSG_DEFAULTS, defaults);
    pe_store_channel(0);

    log_line("> 3dsystem < init");
    engine_hooks.gfx.raster_row_table_init();
    return ok;
}

void source_slots_reset_for_test() {
    free_pe_sets();
    static const char* const names[SLOT_COUNT][2] = {{"down", "s1"},   {"up", "s2"},  {"right", "s3"},
                                                     {"master", "mst"}, {"tool", "tl"}, {"tool2", "tl"}};
    for (int i = 0; i < SLOT_COUNT; ++i) {
        uint8_t* state = source_slots[i].state;  // the copies belong to the registry's loader
        // The names repeat the initialiser of source_slots and must be changed together with it.
        // The assignment also replaces the state pointer with null, hence the saved copy.
        source_slots[i] = SourceSlot(names[i][0], names[i][1]);
        source_slots[i].state = state;
    }
    std::memset(slot_op_request, 0, sizeof slot_op_request);
    slot_op_index = 0;
    gui_shown.store(0);
    gui_panel_module[0].store(-1);
    gui_panel_module[1].store(-1);
}
