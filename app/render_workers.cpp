// Render workers and the per-frame hand-over. Each worker pairs with the core thread through
// a mutex and a condition variable: the core thread posts a frame, the worker renders it
// and reports it done, and in the same step declares itself ready for the next one, so no
// scheduling order can make it miss a frame.
//
// A slot whose render gives a black picture and leaves nothing behind (no source, no
// posteffect but a move) is not rendered again once both of its channel buffers hold that
// black picture: the buffers are exchanged, not written, so they stay black, and the slot is
// marked done as if it had rendered. A worker with no slot left to render is not woken.
//
// Row slices (mixer_slices) go through a board of one entry per rendering thread: the
// poster publishes its kernel, takes pieces itself and waits for the pieces others took;
// an idle worker, and the core thread while it waits for a worker, take pieces of any
// entry. One atomic word per entry holds the generation, the piece count and the next
// piece, so a late helper can never take a piece of a job that is already done.
#include "app/render_workers.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/engine.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "mixer/mixer.h"
#include "posteffects/module.h"

namespace {
constexpr int WORKER_MAX = 3;

// ---- the slice board ----
struct SliceJob {
    // generation << 32 | pieces << 16 | next piece; a job with next >= pieces has none left.
    std::atomic<uint64_t> word{0};
    std::atomic<int32_t> finished{0};  // pieces run to the end
    std::atomic<SliceFn> fn{nullptr};
    std::atomic<void*> ctx{nullptr};
    uint32_t generation = 0;  // the posting thread's own
};
constexpr int BOARD_SIZE = WORKER_MAX + 1;
SliceJob board[BOARD_SIZE];
// Bumped with each posted job; an idle worker waits for it to move.
std::atomic<uint32_t> board_epoch{0};
// The calling thread's board entry: 0 the core thread, 1-3 the workers, -1 any other thread
// (its slices run inline).
thread_local int board_entry = -1;

// Takes the next piece of `job` and runs it; false when it has none left.
bool run_piece(SliceJob& job) {
    uint64_t v = job.word.load(std::memory_order_acquire);
    for (;;) {
        const auto pieces = static_cast<int32_t>((v >> 16) & 0xFFFF), next = static_cast<int32_t>(v & 0xFFFF);
        if (next >= pieces) return false;
        if (job.word.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            // The poster writes fn and ctx again only once this piece is counted finished.
            job.fn.load(std::memory_order_relaxed)(job.ctx.load(std::memory_order_relaxed), next, pieces);
            job.finished.fetch_add(1, std::memory_order_release);
            return true;
        }
    }
}

// Runs one piece of any job on the board; false when there was none.
bool help_once() {
    for (SliceJob& job : board)
        if (run_piece(job)) return true;
    return false;
}

void announce_job();

struct Worker {
    int slots[2] = {0, 0};  // the slots it renders, in order
    int slot_count = 0;
    std::thread thread;
    uint8_t render_mask = 0;  // bit i: render slots[i] in the posted frame (guarded by lock)
    std::mutex lock;
    std::condition_variable wake;
    uint64_t posted = 0;   // frames handed over (guarded by lock)
    uint64_t done = 0;     // frames finished (guarded by lock)
    bool waiting = false;  // ready for the next frame (guarded by lock)
    bool stop = false;     // leave the loop (guarded by lock)
    bool running = false;  // core thread only: the thread was started
    bool handed = false;   // core thread only: handed this frame
    uint32_t epoch_seen = 0;  // board_epoch when it last looked for pieces (guarded by lock)
};

Worker workers[WORKER_MAX];
int worker_count = 0;
int32_t thread_mode = 0;  // render_thread_count the workers were started for
bool strict_mode = false;

// Per slot: the two channel buffers known to hold the slot's black picture (its last two
// renders, both black), null when unknown.
struct BlankFrames {
    uint32_t* frames[2] = {nullptr, nullptr};
};
BlankFrames blank[SOURCE_SLOT_COUNT];
uint32_t park_count_seen = 0;
int32_t woken = 0;  // workers handed the last frame

void forget_blanks() {
    for (BlankFrames& b : blank) b = BlankFrames{};
}

// Whether slot `slot`'s render gives the black picture and leaves nothing behind; when so its
// posteffect pass's bookkeeping is done and the slot's posteffect result stored.
bool renders_blank(int slot) {
    if (source_slots[slot].module.load(std::memory_order_relaxed) >= 0) return false;
    if (slot == 3 && !engine_options.master_with_fx_on) return true;
    uint8_t result = 0;
    if (!posteffects_blank_pass(slot, &result)) return false;
    source_slots[slot].pe_result.store(result, std::memory_order_relaxed);
    return true;
}

// Both of the slot's channel buffers (this frame's target and the previous picture) hold the
// black picture.
bool buffers_blank(int slot) {
    const BlankFrames& b = blank[slot];
    if (!b.frames[0] || !b.frames[1]) return false;
    uint32_t* const target = channel_buffers[slot];
    uint32_t* const previous = channel_buffers[slot + 4];
    return (target == b.frames[0] && previous == b.frames[1]) || (target == b.frames[1] && previous == b.frames[0]);
}

// After this frame's render of the slot: its picture is `frame`; `black` when it is the
// black picture.
void note_render(int slot, bool black) {
    BlankFrames& b = blank[slot];
    if (!black) {
        b = BlankFrames{};
        return;
    }
    uint32_t* const frame = channel_buffers[slot];
    if (b.frames[0] == frame || b.frames[1] == frame) return;
    b.frames[1] = b.frames[0];
    b.frames[0] = frame;
}

void worker_main(Worker* w, int entry) {
    board_entry = entry;
    std::unique_lock<std::mutex> hold(w->lock);
    w->waiting = true;
    w->wake.notify_all();
    for (;;) {
        w->wake.wait(hold, [w] {
            return w->stop || w->posted != w->done || board_epoch.load(std::memory_order_acquire) != w->epoch_seen;
        });
        if (w->stop) return;
        if (w->posted == w->done) {
            // Between frames: help with the pieces on the board.
            w->epoch_seen = board_epoch.load(std::memory_order_acquire);
            hold.unlock();
            while (help_once()) {
            }
            hold.lock();
            continue;
        }
        const uint8_t mask = w->render_mask;
        hold.unlock();
        for (int i = 0; i < w->slot_count; ++i) {
            if (!(mask & (1u << i))) continue;
            const int slot = w->slots[i];
            slot_render(slot, &channel_buffers[slot]);
            mixer_frame.slot_done_flags[slot].store(1, std::memory_order_release);
        }
        hold.lock();
        w->done = w->posted;
        w->waiting = true;
        w->wake.notify_all();
    }
}

void start_worker(Worker& w, int entry, int first, int second) {
    w.slots[0] = first;
    w.slots[1] = second;
    w.slot_count = second >= 0 ? 2 : 1;
    w.posted = w.done = 0;
    w.waiting = w.stop = w.handed = false;
    try {
        w.thread = std::thread(worker_main, &w, entry);
        w.running = true;
    } catch (const std::system_error& e) {
        // Its slots are rendered by the mixer instead.
        log_printf("> core < render worker for slot %d not started: %s", first, e.what());
        w.running = false;
    }
}

// Hands the worker the slots of `mask` (bit i: its slot i); with none it is not woken.
void hand_over(Worker& w, uint8_t mask) {
    w.handed = false;
    if (!w.running || mask == 0) return;
    std::unique_lock<std::mutex> hold(w.lock);
    if (strict_mode) w.wake.wait(hold, [&w] { return w.waiting; });
    if (!w.waiting) return;
    w.waiting = false;
    w.render_mask = mask;
    ++w.posted;
    w.handed = true;
    w.wake.notify_all();
}

// Waits for the worker's frame, meanwhile helping with the pieces other workers post.
void wait_done(Worker& w) {
    if (!w.handed) return;
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        const uint32_t epoch = board_epoch.load(std::memory_order_acquire);
        if (w.done == w.posted) break;
        hold.unlock();
        while (help_once()) {
        }
        hold.lock();
        w.wake.wait(hold, [&w, epoch] {
            return w.done == w.posted || board_epoch.load(std::memory_order_acquire) != epoch;
        });
    }
    w.handed = false;
}

// Wakes every worker (and the core thread waiting on one) to look at the board.
void announce_job() {
    board_epoch.fetch_add(1, std::memory_order_acq_rel);
    for (int k = 0; k < worker_count; ++k) {
        Worker& w = workers[k];
        if (!w.running) continue;
        std::lock_guard<std::mutex> hold(w.lock);
        w.wake.notify_all();
    }
}

void run_slices(int32_t pieces, SliceFn fn, void* ctx) {
    const int entry = board_entry;
    if (entry < 0 || entry >= BOARD_SIZE || pieces < 2 || pieces > 0xFFFF) {
        for (int32_t k = 0; k < pieces; ++k) fn(ctx, k, pieces);
        return;
    }
    SliceJob& job = board[entry];
    job.fn.store(fn, std::memory_order_relaxed);
    job.ctx.store(ctx, std::memory_order_relaxed);
    job.finished.store(0, std::memory_order_relaxed);
    ++job.generation;
    job.word.store(uint64_t{job.generation} << 32 | uint64_t(pieces) << 16, std::memory_order_release);
    announce_job();
    while (run_piece(job)) {
    }
    // The pieces other threads took: help elsewhere meanwhile.
    while (job.finished.load(std::memory_order_acquire) != pieces)
        if (!help_once()) std::this_thread::yield();
}
}  // namespace

bool slot2_rule(uint8_t slot2_needed, int32_t fader2, uint8_t screen_mode) {
    if (slot2_needed != 0) return true;
    if (fader2 > 0 && fader2 < 255) return true;
    if (fader2 == 0) return screen_mode == 3 || screen_mode == 7;
    if (fader2 == 255) return screen_mode == 1 || screen_mode == 3 || screen_mode == 7;
    return false;
}

void render_workers_start(int32_t render_thread_count, bool strict) {
    render_workers_stop();
    forget_blanks();
    park_count_seen = mixer_park_count;
    strict_mode = strict;
    thread_mode = render_thread_count;
    if (render_thread_count == 4) {
        worker_count = 3;
        for (int k = 0; k < 3; ++k) start_worker(workers[k], k + 1, k + 1, -1);
    } else if (render_thread_count == 2) {
        worker_count = 1;
        start_worker(workers[0], 1, 1, 3);
    } else {
        thread_mode = 0;
    }
    if (render_workers_running() > 0) {
        board_entry = 0;
        mixer_slice_runner = run_slices;
    }
}

void render_handover() {
    MixerFrame& m = mixer_frame;
    for (int k = 0; k < SOURCE_SLOT_COUNT; ++k) {
        int sum = 0;
        for (int r = 0; r < SOURCE_SLOT_COUNT; ++r) sum += m.slot_refs[r][k];
        m.slot_referenced[k] = static_cast<uint8_t>(sum);
    }
    // Without workers too: the previous pictures (a "map" over slot 2's, a source reading
    // another channel) must be the same whoever renders the slots.
    for (int k = 0; k < SOURCE_SLOT_COUNT; ++k)
        swap_frame_buffers(&channel_buffers[k], &channel_buffers[k + 4]);
    if (thread_mode == 0) return;

    // What another thread (the GL path, fader 2's mix in slot 0's buffer) may have written
    // over a black picture is no longer known.
    if (engine_options.gl_output_on) forget_blanks();
    if (park_count_seen != mixer_park_count) blank[0] = BlankFrames{};
    park_count_seen = mixer_park_count;

    woken = 0;
    const bool slot2_here =
        thread_mode == 4 || slot2_rule(m.slot_referenced[2], mixer_state.cross_fade2, screen_mode);
    bool black[SOURCE_SLOT_COUNT] = {};
    bool skip[SOURCE_SLOT_COUNT] = {};
    for (int k = 0; k < SOURCE_SLOT_COUNT; ++k) {
        // Two-thread mode's slot 2 left to the mixer is not rendered here: nothing of its pass.
        if (k == 2 && !slot2_here) continue;
        black[k] = renders_blank(k);
        skip[k] = k != 0 && black[k] && buffers_blank(k);
    }
    for (int k = 0; k < worker_count; ++k) {
        Worker& w = workers[k];
        uint8_t mask = 0;
        for (int i = 0; i < w.slot_count; ++i)
            if (!skip[w.slots[i]]) mask = static_cast<uint8_t>(mask | (1u << i));
        hand_over(w, mask);
        if (w.handed) ++woken;
    }

    slot_render(0, &frame_current);
    if (engine_options.gl_output_on) glshaders_apply(MIX_POINT_SRC1, time_now, frame_current, 0);
    // Slot 0's picture goes to its channel buffer too, unless that already holds it.
    const bool keep_copy = black[0] && buffers_blank(0);
    if (!keep_copy && frame_current && channel_buffers[0])
        std::memcpy(channel_buffers[0], frame_current, size_t(screen_width) * size_t(screen_height) * 4);
    note_render(0, black[0]);
    m.slot_done_flags[0].store(1, std::memory_order_release);
    if (thread_mode == 2 && slot2_here) {
        if (!skip[2]) slot_render(2, &channel_buffers[2]);
        note_render(2, black[2]);
        m.slot_done_flags[2].store(1, std::memory_order_release);
    } else if (thread_mode == 2) {
        blank[2] = BlankFrames{};  // the mixer renders it, or nobody does
    }

    for (int k = 0; k < worker_count; ++k) {
        Worker& w = workers[k];
        wait_done(w);
        for (int i = 0; i < w.slot_count; ++i) {
            const int slot = w.slots[i];
            if (skip[slot]) {
                m.slot_done_flags[slot].store(1, std::memory_order_release);
            } else if (m.slot_done_flags[slot].load(std::memory_order_acquire)) {
                note_render(slot, black[slot]);
            } else {
                blank[slot] = BlankFrames{};  // passed over: the mixer renders it
            }
        }
    }
}

void render_workers_stop() {
    mixer_slice_runner = nullptr;
    board_entry = -1;
    for (int k = 0; k < worker_count; ++k) {
        Worker& w = workers[k];
        if (!w.running) continue;
        {
            std::lock_guard<std::mutex> hold(w.lock);
            w.stop = true;
            w.wake.notify_all();
        }
        w.thread.join();
        w.running = false;
    }
    worker_count = 0;
    thread_mode = 0;
    woken = 0;
}

int32_t render_workers_woken() { return woken; }

int32_t render_workers_running() {
    int32_t n = 0;
    for (int k = 0; k < worker_count; ++k)
        if (workers[k].running) ++n;
    return n;
}
