// "vectvid": two triangle videos from the pack drawn in grey over a turning model; 5.5 s after
// a video starts its triangles slide toward the model's projected faces.
//
// A triangle video (".vec") is headerless: per frame, 7-byte records {x1, y1, x2, y2, x3, y3,
// shade} in screen-relative bytes (pixel = screen size * byte / 255), ended by seven 0xFF.
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_TICK, MSG_INPUT and MSG_PARSE on the core thread;
// MSG_RENDER on the slot's render thread. The videos are read-only after MSG_LOAD; each render
// context 0..3 has its own copy of the model (matrix, transformed vertices, face visibility),
// so slots rendering at once share nothing that is written.
#pragma once
#include <cstdint>
#include <vector>

#include "core/registry.h"
#include "gfx/model3d/matrix.h"
#include "gfx/model3d/model3d.h"

constexpr int32_t VECTVID_MAX_FRAMES = 512;  // frames an index holds
constexpr int VECTVID_VIDEOS = 2;
constexpr int VECTVID_CONTEXTS = 4;          // render contexts with a model copy
constexpr int32_t VECTVID_RECORD = 7;        // bytes of a triangle record and of the marker

struct VecFrameEntry {
    int32_t first;  // byte offset of the frame's first record
    int32_t count;  // records before the frame's marker
};

struct VectvidVideo {
    std::vector<uint8_t> bytes;  // the whole file
    int32_t size = -1;           // bytes; -1 after a failed load
    int32_t frame_count = 0;     // 0..VECTVID_MAX_FRAMES
    VecFrameEntry index[VECTVID_MAX_FRAMES] = {};
};

struct VectvidState {
    int32_t frame;     // frame shown, 0 .. frame count - 1
    int32_t video;     // 0 or 1
    float position;    // play position in frames, 0 <= position < frame count
    int32_t start;     // time_now (ms) when the video last started
};

extern VectvidState vectvid_block;
extern VectvidVideo vectvid_videos[VECTVID_VIDEOS];
extern Model3D vectvid_models[VECTVID_CONTEXTS];  // the lotus model, one copy per render context
extern Matrix4 vectvid_camera;

// Indexes the frames of `bytes`: returns the number of complete frames (at most
// VECTVID_MAX_FRAMES, the rest logged and left out); none is logged as a zero-frame video.
int32_t vectvid_index_frames(const uint8_t* bytes, int32_t size, VecFrameEntry* index);
// MSG_LOAD: both videos, their indexes, the model for every context and the camera.
void vectvid_load();
// Releases what vectvid_load built (tests and tools).
void vectvid_unload();

void vectvid_tick(VectvidState& state, int32_t steps);
// The grey level of a triangle's shade byte in video 0 or 1.
uint8_t vectvid_grey(int32_t video, uint8_t shade);
// The model's z translation and the triangles' slide factor `t` ms after the start.
int32_t vectvid_model_z(int32_t t);
float vectvid_slide(int32_t t);
// The render of `state` into `frame` in render context `context`.
void vectvid_render(const VectvidState& state, int context, uint32_t* frame);

int vectvid_source(int message, ModuleCall* call);
