// The faders' fetch callbacks: input A and input B of the fader being rendered, rendering
// slots inline on the core thread when no render thread has, and leaving a fader's result
// where the composition goes on. "Done" means the slot's picture stands in its channel
// buffer (or, for slot 0 with render threads, in frame_current).
#include "core/mixer_state.h"
#include "core/slots.h"
#include "mixer/mixer_local.h"

uint32_t* fader_fetch_none() { return nullptr; }

FaderFetch fader_fetch_a = fader_fetch_none;
FaderFetch fader_fetch_b = fader_fetch_none;

namespace {
// Each callback answers a second call within one kernel call with its first frame, so a
// kernel that fetches twice neither renders a slot twice nor undoes an exchange.
uint32_t fetch_call = 0;
struct Memo {
    uint32_t call = 0;
    uint32_t* frame = nullptr;
};
Memo memo_slot[4], memo_result;

template <typename F>
uint32_t* once(Memo& memo, F fetch) {
    if (memo.call == fetch_call) return memo.frame;
    memo.frame = fetch();
    memo.call = fetch_call;
    return memo.frame;
}

bool done(int slot) { return mixer_frame.slot_done_flags[slot].load(std::memory_order_acquire) != 0; }
void set_done(int slot) { mixer_frame.slot_done_flags[slot].store(1, std::memory_order_release); }

// The slot's module (and, except slot 3 without master_with_fx, its posteffects) into
// frame_current.
void render_inline(int slot) {
    if (slot == 3 && !engine_options.master_with_fx_on)
        slot_render_into(3, &frame_current);
    else
        slot_render(slot, nullptr);
}

// Renders the slot into its channel buffer by exchanging it with the work frame around
// the render, so the work frame keeps what it held.
uint32_t* render_into_buffer(int slot) {
    swap_frame_buffers(&frame_current, &channel_buffers[slot]);
    render_inline(slot);
    swap_frame_buffers(&frame_current, &channel_buffers[slot]);
    set_done(slot);
    return channel_buffers[slot];
}

bool previews(int slot) {
    return screen_mode == slot + 1 || (screen_mode == 7 && slot < 3);
}

// Slot 1 or 2 as input B of a fader at value v.
uint32_t* fetch_b(int slot, int32_t v) {
    if (done(slot)) {
        if (v != 255) return channel_buffers[slot];
        frame_copy(frame_current, channel_buffers[slot]);
        return frame_current;
    }
    if (v != 255) return render_into_buffer(slot);
    // Alone: straight into the frame the composition goes on with.
    render_inline(slot);
    if (previews(slot)) {
        frame_copy(channel_buffers[slot], frame_current);
        set_done(slot);
    }
    return frame_current;
}

bool mix_parked = false;
}  // namespace

void (*mixer_slice_runner)(int32_t pieces, SliceFn fn, void* ctx) = nullptr;

void mixer_slices(int32_t pieces, SliceFn fn, void* ctx) {
    if (mixer_slice_runner) {
        mixer_slice_runner(pieces, fn, ctx);
        return;
    }
    for (int32_t k = 0; k < pieces; ++k) fn(ctx, k, pieces);
}

bool render_threads_on() { return engine_options.render_thread_count != 0; }

void fetch_call_begin() {
    if (++fetch_call == 0) fetch_call = 1;
}

uint32_t mixer_park_count = 0;

void mixer_park_mix() {
    ++mixer_park_count;
    swap_frame_buffers(&frame_current, &channel_buffers[0]);
    mix_parked = true;
}

void mixer_unpark_mix() {
    if (!mix_parked) return;
    swap_frame_buffers(&frame_current, &channel_buffers[0]);
    mix_parked = false;
}

uint32_t* mixer_fetch_slot0() {
    return once(memo_slot[0], [] {
        // With render threads the core thread rendered slot 0 into the work frame.
        if (render_threads_on() && done(0)) return frame_current;
        render_inline(0);
        if (screen_mode == 1 || screen_mode == 7) frame_copy(channel_buffers[0], frame_current);
        set_done(0);
        return frame_current;
    });
}

uint32_t* mixer_fetch_slot1() {
    return once(memo_slot[1], [] { return fetch_b(1, mixer_frame.fader_effective[0]); });
}

uint32_t* mixer_fetch_result() {
    return once(memo_result, [] {
        mixer_unpark_mix();
        return frame_current;
    });
}

uint32_t* mixer_fetch_slot2() {
    return once(memo_slot[2], [] { return fetch_b(2, mixer_frame.fader_effective[1]); });
}

uint32_t* mixer_slot_picture(int slot) { return done(slot) ? channel_buffers[slot] : render_into_buffer(slot); }

uint32_t* mixer_fetch_work() { return frame_current; }

uint32_t* mixer_fetch_output() { return frame_output; }

uint32_t* mixer_fetch_slot3() {
    return once(memo_slot[3], [] {
        const int32_t v = mixer_frame.fader_effective[2];
        if (v != 255) return done(3) ? channel_buffers[3] : render_into_buffer(3);
        // Alone: both frames the composition may go on with (either order) hold slot 3.
        if (done(3)) {
            frame_copy(frame_current, channel_buffers[3]);
        } else {
            render_inline(3);
            if (screen_mode == 4) {
                frame_copy(channel_buffers[3], frame_current);
                set_done(3);
            }
        }
        frame_copy(frame_output, frame_current);
        return frame_current;
    });
}
