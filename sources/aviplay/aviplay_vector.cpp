// The clip player's vector recorder: what the painter draws goes to a triangle video (".vec")
// or a line video (".vcv") in "dat/", one unbuffered write a record, a frame end after each
// drawn frame; the file takes its name (the next numbered one when taken) when it is closed. One file for the whole program: every slot that records shares it, so the
// file, the last segment end and the frame count sit under one lock that every closing path
// takes too.
#include <unistd.h>

#include <mutex>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "data/files.h"
#include "sources/aviplay/aviplay.h"

int aviplay_vec_file = -1;

namespace {
std::mutex vec_lock;
AtomicFile vec_file;                       // written whole: the file takes its name when closed
std::string vec_name;                      // the name asked for ("aviplay.vec", "dorvan.vcv")
int32_t last_end_x = -1, last_end_y = -1;  // screen position where the last segment ended
int32_t vec_frames = 0;                    // frame ends written to the open file
bool vec_lines = false;                    // the open file is a line video
bool write_failed_logged = false;

uint8_t scaled(int32_t v, int32_t size) { return size > 0 ? static_cast<uint8_t>(v * 255 / size) : 0; }

// A file the disk could not take whole is dropped, logged once: the next record starts a new one.
void failed_locked() {
    if (!write_failed_logged)
        log_printf("vector save: can't write dat\\%s: %s, file dropped", vec_name.c_str(), atomic_reason(vec_file).c_str());
    write_failed_logged = true;
    atomic_abort(vec_file);
    aviplay_vec_file = -1;
    note_save_failure();
}

void close_locked() {
    if (aviplay_vec_file == -1) return;
    aviplay_vec_file = -1;
    if (!data_save_new_commit(vec_file, vec_name.c_str(), true)) failed_locked();
}

bool open_locked(const char* base, bool lines) {
    if (aviplay_vec_file != -1) return true;
    if (!data_save_new_open(vec_file, base, true)) return false;
    aviplay_vec_file = vec_file.fd;
    vec_name = base;
    vec_frames = 0;
    vec_lines = lines;
    return true;
}

void write_locked(const void* bytes, size_t size) {
    if (!atomic_write(vec_file, bytes, size)) failed_locked();
}
}  // namespace

void aviplay_vector_record(int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const uint8_t* colour, int32_t level) {
    if (mode != 1 && mode != 4) return;
    const int32_t w = screen_width, h = screen_height;
    std::lock_guard g(vec_lock);
    if (mode == 1) {
        if (!open_locked("aviplay.vec", false)) return;
        const uint8_t record[7] = {scaled(x0, w), scaled(y0, h), scaled(x1, w), scaled(y1, h),
                                   scaled(x2, w), scaled(y2, h), colour[0]};
        write_locked(record, sizeof record);
        return;
    }
    if (!open_locked("dorvan.vcv", true)) return;
    if (x0 == last_end_x && y0 == last_end_y) {
        const uint8_t item[2] = {scaled(x1, w), scaled(y1, h)};
        write_locked(item, sizeof item);
    } else {
        const uint8_t item[10] = {0xff, 0xff, scaled(x0, w), scaled(y0, h), scaled(x1, w), scaled(y1, h),
                                  colour[0], colour[1], colour[2], static_cast<uint8_t>(level)};
        write_locked(item, sizeof item);
    }
    last_end_x = x1;
    last_end_y = y1;
}

void aviplay_vector_frame_end(const uint32_t* picture, int32_t width, int32_t height) {
    static const uint8_t frame_end[7] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    // The colour grid a line video's reader draws under the lines: the frame's mean colour
    // in each of 30 x 17 cells, blue, green, red. Made before the lock: it reads only the
    // caller's picture.
    uint8_t grid[2 + AVIPLAY_VEC_GRID_W * AVIPLAY_VEC_GRID_H * 3] = {AVIPLAY_VEC_GRID_W, AVIPLAY_VEC_GRID_H};
    if (picture && width >= AVIPLAY_VEC_GRID_W && height >= AVIPLAY_VEC_GRID_H) {
        uint8_t* out = grid + 2;
        for (int32_t cy = 0; cy < AVIPLAY_VEC_GRID_H; ++cy) {
            const int32_t y0 = cy * height / AVIPLAY_VEC_GRID_H, y1 = (cy + 1) * height / AVIPLAY_VEC_GRID_H;
            for (int32_t cx = 0; cx < AVIPLAY_VEC_GRID_W; ++cx) {
                const int32_t x0 = cx * width / AVIPLAY_VEC_GRID_W, x1 = (cx + 1) * width / AVIPLAY_VEC_GRID_W;
                uint64_t sum[3] = {};
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x) {
                        const uint32_t p = picture[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                        for (int k = 0; k < 3; ++k) sum[k] += p >> (8 * k) & 0xff;
                    }
                const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
                for (int k = 0; k < 3; ++k) *out++ = static_cast<uint8_t>(sum[k] / n);
            }
        }
    }
    int32_t count = 0;
    {
        std::lock_guard g(vec_lock);
        if (aviplay_vec_file == -1) return;
        write_locked(frame_end, sizeof frame_end);
        // Only a line video's reader takes the grid; a triangle video stays as its reader knows it.
        if (aviplay_vec_file != -1 && vec_lines) write_locked(grid, sizeof grid);
        count = ++vec_frames;
    }
    log_printf("frame %d", count);
}

void aviplay_vector_close() {
    std::lock_guard g(vec_lock);
    close_locked();
}

bool aviplay_vector_open() {
    std::lock_guard g(vec_lock);
    return aviplay_vec_file != -1;
}

void aviplay_vector_reset_for_test() {
    std::lock_guard g(vec_lock);
    close_locked();
    last_end_x = last_end_y = -1;
    vec_frames = 0;
    write_failed_logged = false;
}

std::string aviplay_vector_writing_for_test() {
    std::lock_guard g(vec_lock);
    return aviplay_vec_file != -1 ? vec_file.temp : std::string();
}
