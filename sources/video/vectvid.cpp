// "vectvid": see vectvid.h.
#include "sources/video/vectvid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/files.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"

// Plays films made of grey triangles over a turning 3D model and, as time passes, slides each
// triangle toward a visible face of that model. Loading indexes each film by frame and gives every
// render context its own model. Two clocks run side by side: the tick moves the film position by
// steps, while the model's turn, its depth and the slide follow the time since s.start. Choosing a
// film resets both. Each render must place, cull and project the model before the triangles, which
// read its visible faces and screen points.
VectvidState vectvid_block;
VectvidVideo vectvid_videos[VECTVID_VIDEOS];
// One model per context, because a render writes its matrix, visibility and screen points into it.
Model3D vectvid_models[VECTVID_CONTEXTS];
// Shared by all contexts; set while loading and only passed along by the renders.
Matrix4 vectvid_camera;

namespace {

const char* const video_files[VECTVID_VIDEOS] = {"demos\\nadrel\\aviplay.vec", "demos\\nadrel\\aviplay3.vec"};
const char* const model_file = "demos\\nadrel\\lotus.3d";

GuiWindow vectvid_panel;
PageBuilder vectvid_builder;

// Per render context: the next face in view at or after each face (wrapping), rebuilt by
// every render of that context.
std::vector<int32_t> next_in_view[VECTVID_CONTEXTS];

// A record made up entirely of 0xff bytes ends a frame; a single other byte makes it a triangle.
bool is_marker(const uint8_t* p) {
    for (int k = 0; k < VECTVID_RECORD; ++k)
        if (p[k] != 0xff) return false;
    return true;
}

// Rewinds the film and also the clock, so the model and the slide begin again as well.
void restart(VectvidState& s) {
    s.frame = 0;
    s.position = 0.0f;
    s.start = time_now.load();
}

// Videos 0 and 1 exist: a larger number plays the last one.
int32_t video_of(int32_t value) { return std::clamp(value, 0, VECTVID_VIDEOS - 1); }

// Lines whose first field isn't "vid" are ignored. A second field of 7 selects film 1, the last
// one. Naming the film already playing restarts it.
void parse(VectvidState& s, const char* text) {
    if (!text) return;
    const std::string line = text;
    if (csv_first_field(line) != "vid") return;
    s.video = video_of(atoi_clamped(csv_second_field(line), 0, 255));
    restart(s);
}

void input(VectvidState& s, const InputEvent* e) {
    if (!e || e->event_type != INPUT_KEY_DOWN || e->ctrl) return;
    if (e->key != '1' && e->key != '2') return;
    s.video = e->key - '1';
    restart(s);
}

// Maps 0..255 onto 0..size: with a size of 640, 128 gives 321 and 255 gives 640.
int32_t scaled(uint8_t v, int32_t size) { return static_cast<int32_t>(static_cast<uint32_t>(size) * v / 255u); }

// Corners of face `i` of `object` toward which a triangle of this shade slides; -1 with no
// face in view.
int32_t target_face(int context, uint8_t shade, const Object3D& object) {
    // The shade picks a face by remainder, so equal shades share a target: with 60 faces, shade
    // 200 starts at face 20 and takes the next one in view. The caller must not index with the -1.
    const std::vector<int32_t>& next = next_in_view[context];
    if (object.face_count <= 0 || next.empty()) return -1;
    return next[static_cast<size_t>(shade % object.face_count)];
}

// next_in_view of `context` from the faces' visibility; empty when no face is in view.
void find_faces_in_view(int context, const Object3D& object) {
    // With five faces of which 1 and 3 are in view, the result is 1, 1, 3, 3, 1.
    std::vector<int32_t>& next = next_in_view[context];
    next.assign(static_cast<size_t>(std::max(object.face_count, 0)), -1);
    // The loop runs downward, so the last assignment leaves the lowest face in view.
    int32_t first = -1;
    for (int32_t i = object.face_count - 1; i >= 0; --i)
        if (object.faces[i].state != 0) first = i;
    if (first < 0) {
        next.clear();
        return;
    }
    // Walking down from the last face, the next one in view is the last in-view face seen,
    // and past the end it wraps to the first.
    int32_t following = first;
    for (int32_t i = object.face_count - 1; i >= 0; --i) {
        if (object.faces[i].state != 0) following = i;
        next[static_cast<size_t>(i)] = following;
    }
}

// Null for a context out of range or a model without objects; the render then draws the triangles
// alone.
Object3D* context_object(int context) {
    if (context < 0 || context >= VECTVID_CONTEXTS) return nullptr;
    Model3D& m = vectvid_models[context];
    return m.object_count > 0 && m.objects ? &m.objects[0] : nullptr;
}

}  // namespace

// An entry holds the byte offset of a frame's first triangle and the number of triangles. A frame
// counts only once its marker is read, so records after the last marker are dropped, as is a tail
// shorter than a record. Two triangles, a marker, one triangle and a marker give {0, 2} and {3
// records, 1}. Two markers in a row give a frame with no triangles.
int32_t vectvid_index_frames(const uint8_t* bytes, int32_t size, VecFrameEntry* index) {
    int32_t frames = 0, count = 0, first = 0, pos = 0;
    while (bytes && size - pos >= VECTVID_RECORD) {
        if (is_marker(bytes + pos)) {
            // Tested before the write, so `index` needs room for VECTVID_MAX_FRAMES entries and no
            // more.
            if (frames == VECTVID_MAX_FRAMES) {
                log_printf("vector video: more than %d frames, the rest left out", VECTVID_MAX_FRAMES);
                break;
            }
            pos += VECTVID_RECORD;
            index[frames++] = {first, count};
            first = pos;
            count = 0;
        } else {
            pos += VECTVID_RECORD;
            ++count;
        }
    }
    if (frames == 0) log_line("vector video: 0 frames");
    return frames;
}

// Leaves each film as a failed load would: size -1, no bytes, no frames. vectvid_load calls this
// first, so loading again starts from an empty state.
void vectvid_unload() {
    for (VectvidVideo& v : vectvid_videos) {
        v.bytes.clear();
        v.bytes.shrink_to_fit();
        v.size = -1;
        v.frame_count = 0;
    }
    for (Model3D& m : vectvid_models) model3d_free(m);
    for (auto& next : next_in_view) next.clear();
}

void vectvid_load() {
    vectvid_unload();
    for (int v = 0; v < VECTVID_VIDEOS; ++v) {
        VectvidVideo& video = vectvid_videos[v];
        uint8_t* bytes = nullptr;
        video.size = load_file(video_files[v], &bytes, false);
        if (video.size == -1) {
            log_line("error loading vector video");
        } else {
            // The film keeps its own copy, so the loaded buffer can be released at once. A failed
            // file leaves the bytes empty and doesn't stop the other film from loading.
            video.bytes.assign(bytes, bytes + video.size);
            free_file(bytes, video.size);
        }
    }
    // Indexes by the vector's size rather than video.size, which is -1 after a failure; such a
    // film ends up with 0 frames.
    for (VectvidVideo& video : vectvid_videos)
        video.frame_count = vectvid_index_frames(video.bytes.data(), static_cast<int32_t>(video.bytes.size()), video.index);
    for (Model3D& m : vectvid_models) model3d_load(model_file, m);
    matrix_identity(vectvid_camera);
    matrix_translate(vectvid_camera, 0, 0, -70);
}

void vectvid_tick(VectvidState& s, int32_t steps) {
    const int32_t count = vectvid_videos[video_of(s.video)].frame_count;
    // A video without frames has nowhere to go: it stays at its start.
    if (count <= 0) {
        s.position = 0.0f;
        s.frame = 0;
        return;
    }
    // Frames per step: film 0 needs 20 steps for a frame, the other about 29.
    const double rate = s.video == 0 ? 0.05 : 0.035;
    float position = static_cast<float>(s.position + steps * rate);
    // Written as a negation so that NaN is caught along with negative positions. The loop below
    // wraps at the end: with 100 frames, 100.03 becomes 0.03.
    if (!(position >= 0.0f)) position = 0.0f;
    while (position >= static_cast<float>(count)) position -= static_cast<float>(count);
    s.position = position;
    s.frame = std::clamp(static_cast<int32_t>(position), 0, count - 1);
}

// Film 0 keeps its shade; the other is brightened by the root of 2.5, about 1.58. Shade 100 gives
// 158, and from 162 upward the result is 255.
uint8_t vectvid_grey(int32_t video, uint8_t shade) {
    if (video == 0) return shade;
    const int32_t square = int32_t{shade} * shade;
    return static_cast<uint8_t>(std::min(255, static_cast<int32_t>(std::sqrt(square * 2.5))));
}

// Stays at 10 until 7500 ms, then jumps to 25 and grows by 1 every 500 ms.
int32_t vectvid_model_z(int32_t t) { return 10 + (t < 7500 ? 0 : t) / 500; }

// Share of the way to the target face: 0 up to 5500 ms, 0.5 at 14250 and 0.95 from 22125 on. It
// stays below 1, so triangles don't quite reach their faces.
float vectvid_slide(int32_t t) {
    if (t <= 5500) return 0.0f;
    const float r = static_cast<float>(t - 5500) / 17500.0f;
    return r > 0.95f ? 0.95f : r;
}

void vectvid_render(const VectvidState& s, int context, uint32_t* frame) {
    if (!frame) return;
    gfx_frame_clear(frame);
    const int32_t video_number = video_of(s.video);
    const VectvidVideo& video = vectvid_videos[video_number];
    // A video without frames shows black: no model, no triangles.
    if (video.frame_count <= 0) return;
    // In 64 bits: a start read from a line or a seek may lie far from the clock.
    const auto t = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{time_now.load()} - s.start, INT32_MIN, INT32_MAX));
    const int32_t W = screen_width, H = screen_height;

    Object3D* obj = context_object(context);
    bool slide = false;
    if (obj) {
        soft3d_set_near_clip(context, 0);
        soft3d_set_far_clip(context, 1000);
        // The matrix is rebuilt from identity every frame, so turns and moves don't add up between
        // frames.
        matrix_identity(obj->matrix);
        matrix_scale_w(obj->matrix, 1.25f);
        matrix_translate(obj->matrix, 0, 0, static_cast<float>(vectvid_model_z(t)));
        matrix_rotate_x(obj->matrix, 1.5707964f);
        // One radian per 5 seconds, a full turn in about 31 seconds.
        matrix_rotate_y(obj->matrix, static_cast<float>(t) / 5000.0f);
        object3d_cull(context, *obj, vectvid_camera);
        object3d_transform(*obj, vectvid_camera, nullptr);
        object3d_project(*obj);
        object3d_draw_sorted(frame, context, *obj);
        // Has to follow the cull, whose visibility it reads, and come before the slide is decided.
        find_faces_in_view(context, *obj);
        slide = !next_in_view[context].empty();
    }
    // With no face in view (or no model) the triangles stay where the file puts them.
    const float R = slide ? vectvid_slide(t) : 0.0f;

    // The clamp covers a state whose frame number lies beyond this film's index. An empty frame
    // shows the model alone.
    const VecFrameEntry& entry = video.index[std::clamp(s.frame, 0, video.frame_count - 1)];
    if (entry.count <= 0) return;
    const uint8_t* record = video.bytes.data() + entry.first;
    // Bytes 0 to 5 of a record are three x, y pairs and byte 6 is the shade.
    for (int32_t n = 0; n < entry.count; ++n, record += VECTVID_RECORD) {
        int32_t x[3], y[3];
        for (int k = 0; k < 3; ++k) x[k] = scaled(record[2 * k], W), y[k] = scaled(record[2 * k + 1], H);
        const uint8_t g = vectvid_grey(video_number, record[6]);
        const uint8_t colour[3] = {g, g, g};
        // R is nonzero only when the model exists and has a face in view, so obj is set and
        // target_face can't return -1 here. The face is chosen by the raw shade, not the
        // brightened grey.
        if (R != 0.0f) {
            const int32_t i = target_face(context, record[6], *obj);
            const Face3D& face = obj->faces[i];
            for (int k = 0; k < 3; ++k) {
                // Moves each corner by the share R toward the matching corner of the face: from
                // 100 toward 300 with R = 0.5 gives 200.
                x[k] = static_cast<int32_t>(static_cast<float>(x[k]) + static_cast<float>(face.v[k]->sx - x[k]) * R);
                y[k] = static_cast<int32_t>(static_cast<float>(y[k]) + static_cast<float>(face.v[k]->sy - y[k]) * R);
            }
        }
        // Zeroed temporaries that carry only screen positions; f points into v, so both are valid
        // for this one fill.
        Vertex3D v[3]{};
        Face3D f{};
        for (int k = 0; k < 3; ++k) {
            v[k].sx = x[k], v[k].sy = y[k];
            f.v[k] = &v[k];
        }
        triangle_fill(frame, context, &f, colour);
    }
}

int vectvid_source(int message, ModuleCall* call) {
    if (!call) return 0;
    VectvidState* state = static_cast<VectvidState*>(call->state);
    switch (message & 0xff) {
        case MSG_LOAD: vectvid_load(); break;
        case MSG_DEFAULTS:
            vectvid_block = VectvidState{};
            // Starts the clock now, so the elapsed time begins near 0 instead of at the full value
            // of time_now.
            vectvid_block.start = time_now.load();
            break;
        case MSG_TICK:
            if (state) vectvid_tick(*state, call->tick_steps);
            break;
        case MSG_INPUT:
            if (state) input(*state, call->input);
            break;
        case MSG_RENDER:
            if (state && call->frame) vectvid_render(*state, call->slot, *call->frame);
            break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_GUI:
            vectvid_builder.build(vectvid_panel, "VETVID", {}, false);  // the page frame alone
            call->gui_page = &vectvid_panel;
            break;
        default: break;
    }
    call->state_block = &vectvid_block;
    call->state_size = sizeof(VectvidState);
    return 0;
}
