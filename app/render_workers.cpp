// Render workers and the per-frame hand-over. Each worker pairs with the core thread through
// a mutex and a condition variable: the core thread posts a frame, the worker renders it
// and reports it done, and in the same step declares itself ready for the next one, so no
// scheduling order can make it miss a frame.
#include "app/render_workers.h"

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
#include "gfx/glshaders.h"

namespace {
constexpr int WORKER_MAX = 3;

struct Worker {
    int slots[2] = {0, 0};  // the slots it renders, in order
    int slot_count = 0;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    uint64_t posted = 0;   // frames handed over (guarded by lock)
    uint64_t done = 0;     // frames finished (guarded by lock)
    bool waiting = false;  // ready for the next frame (guarded by lock)
    bool stop = false;     // leave the loop (guarded by lock)
    bool running = false;  // core thread only: the thread was started
    bool handed = false;   // core thread only: handed this frame
};

Worker workers[WORKER_MAX];
int worker_count = 0;
int32_t thread_mode = 0;  // render_thread_count the workers were started for
bool strict_mode = false;

void worker_main(Worker* w) {
    std::unique_lock<std::mutex> hold(w->lock);
    w->waiting = true;
    w->wake.notify_all();
    for (;;) {
        w->wake.wait(hold, [w] { return w->stop || w->posted != w->done; });
        if (w->stop) return;
        hold.unlock();
        for (int i = 0; i < w->slot_count; ++i) {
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

void start_worker(Worker& w, int first, int second) {
    w.slots[0] = first;
    w.slots[1] = second;
    w.slot_count = second >= 0 ? 2 : 1;
    w.posted = w.done = 0;
    w.waiting = w.stop = w.handed = false;
    try {
        w.thread = std::thread(worker_main, &w);
        w.running = true;
    } catch (const std::system_error& e) {
        // Its slots are rendered by the mixer instead.
        log_printf("> core < render worker for slot %d not started: %s", first, e.what());
        w.running = false;
    }
}

void hand_over(Worker& w) {
    w.handed = false;
    if (!w.running) return;
    std::unique_lock<std::mutex> hold(w.lock);
    if (strict_mode) w.wake.wait(hold, [&w] { return w.waiting; });
    if (!w.waiting) return;
    w.waiting = false;
    ++w.posted;
    w.handed = true;
    w.wake.notify_all();
}

void wait_done(Worker& w) {
    if (!w.handed) return;
    std::unique_lock<std::mutex> hold(w.lock);
    w.wake.wait(hold, [&w] { return w.done == w.posted; });
    w.handed = false;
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
    strict_mode = strict;
    thread_mode = render_thread_count;
    if (render_thread_count == 4) {
        worker_count = 3;
        for (int k = 0; k < 3; ++k) start_worker(workers[k], k + 1, -1);
    } else if (render_thread_count == 2) {
        worker_count = 1;
        start_worker(workers[0], 1, 3);
    } else {
        thread_mode = 0;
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

    for (int k = 0; k < worker_count; ++k) hand_over(workers[k]);

    slot_render(0, &frame_current);
    if (engine_options.gl_output_on) glshaders_apply(MIX_POINT_SRC1, time_now, frame_current, 0);
    if (frame_current && channel_buffers[0])
        std::memcpy(channel_buffers[0], frame_current, size_t(screen_width) * size_t(screen_height) * 4);
    m.slot_done_flags[0].store(1, std::memory_order_release);
    if (thread_mode == 2 && slot2_rule(m.slot_referenced[2], mixer_state.cross_fade2, screen_mode)) {
        slot_render(2, &channel_buffers[2]);
        m.slot_done_flags[2].store(1, std::memory_order_release);
    }

    for (int k = 0; k < worker_count; ++k) wait_done(workers[k]);
}

void render_workers_stop() {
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
}

int32_t render_workers_running() {
    int32_t n = 0;
    for (int k = 0; k < worker_count; ++k)
        if (workers[k].running) ++n;
    return n;
}
