// "capture": the live picture of a video capture device (data/capture.h). One device and one
// ring of its last N converted frames for the whole engine; each slot showing the source
// picks the ring entry it draws (newest, delayed, frozen, stepped or random) and draws it
// through one of the display paths, with the module-wide finishing options (flip, 16:9
// letterbox, wide zoom). The finished frame is offered to other modules as the cache picture
// "<live-capture>".
//
// Threads: capture_frame_receiver runs on the device's reader thread and converts under
// capture_lock; every render holds capture_lock for its whole drawing, so renders of several
// slots run one after the other. Everything else runs on the core thread (the panel on the
// GUI pass).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

struct InputEvent;

// Per slot.
struct CaptureState {
    int32_t display_mode;   // 320x240 on 640x480: 0 norm, 1 smooth, 2 mesh 2x2, 3 mesh 4x4
    int32_t frame_delay;    // entries back from the base entry; any value, wraps around the ring
    uint8_t random_frame;   // base entry random at each render
    uint8_t step_back;      // base entry one back at each render
    uint8_t step_forward;   // base entry one on at each render
    uint8_t pan_crop;       // a capture at least screen size shown 1:1, following the mouse
    int32_t step_position;  // base entry while stepping, 0..N-1
};

enum : uint8_t { CAPPATH_DOUBLE = 0, CAPPATH_DIRECT = 1, CAPPATH_TABLE = 3 };
constexpr int32_t CAPTURE_RING_MAX = 128;
constexpr int32_t CAPTURE_SLOTS = 4;

// The device side, module-wide. The reader thread reads the flags without the lock; the
// ring, its index and field_frame change only under capture_lock.
struct CaptureFeed {
    std::atomic<uint8_t> feed_ready{0};   // set once the setup has built everything
    std::atomic<int32_t> user_count{0};   // slot instances; frames are dropped while 0
    int32_t frame_width = 0;              // pixels, as the device reports them
    int32_t frame_height = 0;
    int32_t frame_bits = 0;
    int32_t frame_pixels = 0;             // width x height
    int32_t frame_format = 0;             // CAPFMT_*
    uint8_t display_path = 0;             // CAPPATH_*
    int32_t ring_size = 0;                // N, 1..128
    std::atomic<uint8_t> hold_frames{0};  // frames dropped, the ring kept
    std::atomic<uint8_t> flip_vert{0};
    std::atomic<uint8_t> letterbox_16_9{0};
    std::atomic<uint8_t> no_scale{0};
    std::atomic<uint8_t> wide_full{0};
    std::atomic<uint8_t> deinterlace_on{0};
    uint32_t* capture_ring[CAPTURE_RING_MAX] = {};  // entries 0..N-1 of w x h pixels, first stored row the bottom
    std::atomic<int32_t> ring_index{0};   // the newest entry
    uint32_t* scale_table = nullptr;      // per screen pixel: byte offset into a ring frame
    uint32_t* crop_table = nullptr;       // 1:1 onto the lower left corner (capture >= screen)
    uint32_t* field_frame = nullptr;      // the deinterlaced frame
};

extern CaptureFeed capture_feed;
extern std::mutex capture_lock;
extern Picture capture_picture;             // screen size, "<live-capture>" in the image cache
extern int32_t capture_picture_time;        // time_now of its last rewrite, -1 at start (under the lock)
extern CaptureState capture_defaults;
extern GuiWindow capture_panel;
extern Picture capture_thumbs[CAPTURE_SLOTS];  // 80 x 60 per source slot
extern std::atomic<uint8_t> capture_thumb_fresh[CAPTURE_SLOTS];

// MSG_LOAD: opens the device and builds the ring, tables and picture; false (and the call's
// load-failed flag) on failure.
bool capture_setup(ModuleCall* call);
// The setup's work after the device is open, for a device that reports this format (tests
// use it as a device of their own): the keys, the format check, the tables, the ring and
// the cache picture. False (logged) on a refused format or a failed allocation.
bool capture_setup_feed(int32_t width, int32_t height, int32_t bits, int32_t format);
// Reader thread: one delivered frame into the next ring entry, or dropped.
void capture_frame_receiver(const uint8_t* frame, size_t length);
// MSG_UNLOAD: closes the device (the reader thread is joined).
void capture_shutdown();
// Bytes a whole frame of the negotiated format takes (0 for a format the source refuses).
size_t capture_frame_bytes();
// Gives back what the setup allocated (tests; the engine keeps it to the end).
void capture_release_for_test();

int capture_source(int message, ModuleCall* call);
