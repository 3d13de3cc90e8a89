// "extra3d": the module procedure, the model set with its walk tables, the parameter lines,
// the tick and the panel.
#include "sources/scenes3d/extra3d.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Loads a set of 3D models, precomputes random walks over their vertices and moves the scene
// values that extra3d_render draws from. extra3d_source receives the messages: loading fills the
// models, walk tables and face-time arrays, a parameter line picks a scene type and sets its
// starting values, and ticks advance them. Each context has its own copy of every model, while one
// walk table per model serves them all, since it stores vertex numbers instead of pointers. A
// model that cannot be used is freed in all contexts and then counts as having 0 faces, which the
// later steps skip.
Extra3dState extra3d_defaults;
Model3D extra3d_models[EXTRA3D_CONTEXTS][EXTRA3D_MODELS];
int32_t* extra3d_paths[EXTRA3D_MODELS];
int32_t extra3d_max_faces = 0;
int32_t* extra3d_face_times[EXTRA3D_CONTEXTS][EXTRA3D_INSTANCES];
Matrix4 extra3d_camera;

namespace {

const char* const model_files[EXTRA3D_MODELS] = {
    "demos\\nadrel\\head.3ds",         "demos\\nadrel\\human_angle.3ds",  "demos\\nadrel\\human_angle2.3ds",
    "demos\\nadrel\\human_angle3.3ds", "demos\\nadrel\\human_angle4.3ds", "demos\\nadrel\\head2.3ds",
    "demos\\nadrel\\titles.3ds",
};

// extra3d_build_paths writes 3 * EXTRA3D_WALK numbers per face, so EXTRA3D_FACE_PATHS must not be
// smaller than that.
size_t path_table_bytes(int32_t faces) { return sizeof(int32_t) * static_cast<size_t>(faces) * EXTRA3D_FACE_PATHS; }
// Allocation, clearing and freeing all take their size from here, so extra3d_max_faces must not
// change while the arrays exist.
size_t face_times_bytes() { return sizeof(int32_t) * static_cast<size_t>(extra3d_max_faces); }

GuiWindow extra3d_panel;
PageBuilder extra3d_page;  // the page frame only: the scene has no controls

// Candidate faces of every vertex: the first eight that hold it, in ascending face order.
struct Candidates {
    int32_t face[EXTRA3D_CANDIDATES];
    int32_t count = 0;
};

// A face that holds the vertex twice is offered twice in a row. Because faces arrive in ascending
// order, comparing with the last entry is enough to keep it single.
void add_candidate(Candidates& c, int32_t face) {
    if (c.count < EXTRA3D_CANDIDATES && (c.count == 0 || c.face[c.count - 1] != face)) c.face[c.count++] = face;
}

// Slow twin of the index in extra3d_build_paths: it reads the faces up to the end for one vertex,
// but yields the same list in the same order. Corners are compared by address, so the vertex must
// belong to this object.
Candidates scan_candidates(const Object3D& object, const Vertex3D* p) {
    Candidates c;
    for (int32_t f = 0; f < object.face_count; ++f) {
        const Face3D& face = object.faces[f];
        if (face.v[0] == p || face.v[1] == p || face.v[2] == p) add_candidate(c, f);
    }
    return c;
}

}  // namespace

// Only the first object of a model is used. Null stands for a bad number as well as a model that
// was not loaded or was left out.
Object3D* extra3d_object(int c, int m) {
    if (c < 0 || c >= EXTRA3D_CONTEXTS || m < 0 || m >= EXTRA3D_MODELS) return nullptr;
    Model3D& model = extra3d_models[c][m];
    if (model.object_count < 1 || !model.objects) return nullptr;
    return &model.objects[0];
}

int32_t extra3d_face_count(int m) {
    const Object3D* o = extra3d_object(0, m);
    return o ? o->face_count : 0;
}

// For each corner of each face, records a walk of EXTRA3D_WALK vertices that starts at the corner
// and moves along random faces. Both ways of finding candidates give equal lists and so draw the
// same random numbers; use_index only changes the speed.
void extra3d_build_paths(int32_t* table, const Object3D& object, bool use_index) {
    const int32_t f = object.face_count;
    if (!table || f <= 0) return;  // no faces: no walk, no random number drawn
    std::vector<Candidates> index;
    if (use_index) {
        index.resize(static_cast<size_t>(object.vertex_count));
        for (int32_t i = 0; i < f; ++i)
            for (const Vertex3D* v : object.faces[i].v) add_candidate(index[static_cast<size_t>(v - object.vertices)], i);
    }
    size_t o = 0;
    for (int32_t i = 0; i < f; ++i) {
        for (int k = 0; k < 3; ++k) {
            const Vertex3D* p = object.faces[i].v[k];
            // The start is the walk's first entry, and the steps below add EXTRA3D_WALK - 1 more
            // on either route. Readers can rely on that fixed length to find a walk by its number.
            table[o++] = static_cast<int32_t>(p - object.vertices);
            int32_t previous = -1;
            for (int step = 0; step < EXTRA3D_WALK - 1; ++step) {
                const Candidates c = use_index ? index[static_cast<size_t>(p - object.vertices)]
                                               : scan_candidates(object, p);
                // The count is at least 1: p is a corner of face i at the start and of the face
                // just walked over later, so some face holds it.
                int32_t s = c.face[crt_rand() % c.count];
                // Tries to avoid going back over the face just used. A vertex with a single face
                // can offer no other, so after seven more draws the repeat is accepted. On the
                // first step previous is -1 and nothing is drawn again.
                for (int again = 0; again < 7 && s == previous; ++again) s = c.face[crt_rand() % c.count];
                const Face3D& face = object.faces[s];
                // This test also protects the draw below, which repeats until it hits another
                // corner and would never end on such a face.
                if (face.v[0] == p && face.v[1] == p && face.v[2] == p) {
                    // No other corner to move to: the walk stays here to its end.
                    for (; step < EXTRA3D_WALK - 1; ++step) table[o++] = static_cast<int32_t>(p - object.vertices);
                    break;
                }
                const Vertex3D* q = p;
                while (q == p) q = face.v[crt_rand() % 3];
                table[o++] = static_cast<int32_t>(q - object.vertices);
                p = q;
                previous = s;
            }
        }
    }
}

// The order matters: the size of a walk table comes from its model's face count, so the tables go
// before the models, and extra3d_max_faces is cleared only after the face-time arrays are freed by
// it.
void extra3d_unload_models() {
    for (int m = 0; m < EXTRA3D_MODELS; ++m) {
        if (extra3d_paths[m]) free_mem(extra3d_paths[m], path_table_bytes(extra3d_face_count(m)), true);
        extra3d_paths[m] = nullptr;
    }
    for (auto& slot : extra3d_face_times)
        for (int32_t*& times : slot) {
            if (times) free_mem(times, face_times_bytes(), true);
            times = nullptr;
        }
    for (auto& context : extra3d_models)
        for (Model3D& model : context) model3d_free(model);
    extra3d_max_faces = 0;
}

void extra3d_load_models() {
    for (int m = 0; m < EXTRA3D_MODELS; ++m) {
        for (int c = 0; c < EXTRA3D_CONTEXTS; ++c) model3ds_load(model_files[m], extra3d_models[c][m]);
        // Every context needs its own copy with the same faces, else the model is left out.
        bool complete = extra3d_object(0, m) != nullptr;
        for (int c = 1; c < EXTRA3D_CONTEXTS && complete; ++c) {
            const Object3D* o = extra3d_object(c, m);
            complete = o && o->face_count == extra3d_object(0, m)->face_count;
        }
        if (!complete) {
            log_printf("extra3d: %s has no object, its scenes stay empty", model_files[m]);
            // Freeing every context's copy makes extra3d_face_count return 0, so the steps below
            // pass this model by.
            for (int c = 0; c < EXTRA3D_CONTEXTS; ++c) model3d_free(extra3d_models[c][m]);
        }
    }
    for (int m = 0; m < EXTRA3D_MODELS; ++m) {
        const int32_t f = extra3d_face_count(m);
        extra3d_paths[m] = nullptr;
        if (f > 0 && !alloc_mem(&extra3d_paths[m], path_table_bytes(f), true)) {
            log_printf("extra3d: no memory for the paths of %s, its scenes stay empty", model_files[m]);
            for (int c = 0; c < EXTRA3D_CONTEXTS; ++c) model3d_free(extra3d_models[c][m]);
        }
    }
    extra3d_max_faces = 0;
    // Model 6 is not counted, so a face-time array may be shorter than that model's face list.
    for (int m = 0; m < 6; ++m) extra3d_max_faces = std::max(extra3d_max_faces, extra3d_face_count(m));
    for (auto& slot : extra3d_face_times)
        for (int32_t*& times : slot) {
            times = nullptr;
            if (extra3d_max_faces > 0 && !alloc_mem(&times, face_times_bytes(), true))
                log_line("extra3d: no memory for a face-time array, its scenes draw without bursts");
        }
    // Runs last, once it is settled which models have both an object and a table. Context 0
    // supplies the vertex numbers for all contexts.
    for (int m = 0; m < EXTRA3D_MODELS; ++m)
        if (const Object3D* o = extra3d_object(0, m)) extra3d_build_paths(extra3d_paths[m], *o);
    matrix_identity(extra3d_camera);
    matrix_translate(extra3d_camera, 0, 0, -70);
}

// ---- parameter lines and tick ----

namespace {

// The mask keeps the slot within 0 to 3, which needs at least four contexts. An array that could
// not be allocated is null and is skipped.
void clear_times(int slot, int instance) {
    int32_t* times = extra3d_face_times[slot & 3][instance];
    if (times) std::memset(times, 0, face_times_bytes());
}

// Takes off one round at most, so a single step must stay below the face count. With 100 faces
// 100.5 becomes 0.5, while exactly 100 stays.
float wrap(float value, int32_t faces) {
    const float f = static_cast<float>(faces);
    return value > f ? value - f : value;
}

}  // namespace

// A "type" line also restarts the chosen scene, even if that type was already running; "phase"
// only stores its number. Values are held to 0 to 255 and other keys are ignored.
void extra3d_parse_line(Extra3dState& state, int slot, const char* line) {
    if (!line) return;
    const std::string key = csv_first_field(line);
    const std::string value = csv_second_field(line);
    if (key == "type") {
        state.type = atoi_clamped(value, 0, 255);
        switch (state.type) {
            case 2: {
                const float depths[4] = {-75, -375, -675, -975};
                for (int a = 0; a < 4; ++a) {
                    state.figure_depth[a] = depths[a];
                    // Figure a uses model 1 + a and starts a quarter round after the one before:
                    // with 1000 faces each, 0, 250, 500 and 750. The division is in whole numbers.
                    state.sweep_pos[a] = static_cast<float>(a * extra3d_face_count(1 + a) / 4);
                    clear_times(slot, a);
                }
                break;
            }
            case 3:
                clear_times(slot, 0);
                state.sweep_pos[0] = 0;
                break;
            case 4:
                for (int a = 0; a < 7; ++a) {
                    // Seven sweeps share model 0, evenly spaced: with 700 faces they start at 0,
                    // 100, 200 and so on up to 600.
                    state.sweep_pos[a] = static_cast<float>(a * extra3d_face_count(0) / 7);
                    clear_times(slot, a);
                }
                break;
            case 5:
                // Starts below the range that the tick swings in, so the first rise is longer: 150
                // units at 0.05 a step, about 3000 steps, against about 2000 for each later swing.
                state.swing = -100;
                state.swing_falling = 0;
                break;
            default: break;
        }
    } else if (key == "phase") {
        state.phase = atoi_clamped(value, 0, 255);
    }
}

// Advances only the values of the current type. Sweeps move at 0.5, 2 or 0.035 faces a step and
// wrap at their model's face count; at 0.035 a round of 700 faces takes 20000 steps. Depths only
// grow here.
void extra3d_tick(Extra3dState& state, int32_t step) {
    const double s = step;
    switch (state.type) {
        case 2:
            for (int a = 0; a < 4; ++a) {
                state.figure_depth[a] = static_cast<float>(state.figure_depth[a] + 0.1 * s);
                state.sweep_pos[a] = wrap(static_cast<float>(state.sweep_pos[a] + 0.5 * s), extra3d_face_count(1 + a));
            }
            break;
        case 3:
            state.sweep_pos[0] = wrap(state.sweep_pos[0] + static_cast<float>(2 * step), extra3d_face_count(5));
            break;
        case 4:
            for (int a = 0; a < 7; ++a)
                state.sweep_pos[a] = wrap(static_cast<float>(state.sweep_pos[a] + 0.035 * s), extra3d_face_count(0));
            break;
        default: break;
    }
    if (state.type == 5) {
        const float v = static_cast<float>(state.swing_falling == 1 ? state.swing - 0.05 * s : state.swing + 0.05 * s);
        state.swing = v;
        // The direction turns only once a limit is passed. During the first rise from -100 this
        // line just confirms the upward direction.
        if (v < -50) state.swing_falling = 0;
        if (v > 50) state.swing_falling = 1;
    }
}

int extra3d_source(int message, ModuleCall* call) {
    if (!call) return 0;
    Extra3dState* state = static_cast<Extra3dState*>(call->state);
    switch (message & 0xff) {
        case MSG_LOAD: extra3d_load_models(); break;
        case MSG_DEFAULTS:
            // The defaults are built afresh and stamped with the current time, so start_time tells
            // when they were last reset.
            extra3d_defaults = Extra3dState{};
            extra3d_defaults.start_time = time_now.load();
            break;
        case MSG_TICK:
            if (state) extra3d_tick(*state, call->tick_steps);
            break;
        case MSG_RENDER: extra3d_render(call); break;
        case MSG_PARSE:
            if (state) extra3d_parse_line(*state, call->slot, call->param_line);
            break;
        case MSG_GUI:
            extra3d_page.build(extra3d_panel, "EXTRA3D", {}, false);
            call->gui_page = &extra3d_panel;
            break;
        default: break;
    }
    // Set for every message, so the caller learns the state block's address and size whichever one
    // it sends first.
    call->state_block = &extra3d_defaults;
    call->state_size = sizeof(Extra3dState);
    return 0;
}
