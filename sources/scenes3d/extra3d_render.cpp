// "extra3d": the scene renderer. Each scene places a model from the clock and the slot's
// state, runs it through the software 3D pipeline in the slot's render context and fills its
// faces once per callback pass, farthest first.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/render3d.h"
#include "gfx/pixel_ops.h"
#include "gfx/shaders/glshaders.h"
#include "mixer/mixer.h"
#include "sources/scenes3d/extra3d.h"

namespace {

// Turns the clock and a slot's Extra3dState into one frame. extra3d_render_bands picks a branch by
// state type, stores the values the face callbacks need in extra3d_shading[s], sets clip planes
// and the model's matrix, then has the model prepared once and its faces walked once per callback.
// The callbacks receive only frame, slot and face, so the shading entry must be filled before the
// pass that reads it. Types 1 and 4 draw into two scratch frames and combine them with the target,
// while type 5 can record its faces first and draw them by bands.
constexpr int HEAD = 0, FIGURE = 1, HEAD2 = 5, TITLES = 6;
// Each side runs from its outermost copy inward and the centre comes last, because place_copy
// gives a larger |p| a larger z and later copies paint over earlier ones. The position in this
// list, not the offset, selects a copy's sweep_pos and face_times row.
constexpr int copy_offsets[7] = {-3, -2, -1, 3, 2, 1, 0};

void clip(int s, int32_t near, int32_t far) {
    soft3d_set_near_clip(s, near);
    soft3d_set_far_clip(s, far);
}

// Needs the matrix and clip planes already set, and has to run again whenever either changes,
// since the passes work on the transformed and projected results.
void prepare(int s, Object3D& object) {
    object3d_cull(s, object, extra3d_camera);
    object3d_transform(object, extra3d_camera, nullptr);
    object3d_project(object);
}

void pass(uint32_t* target, int s, Object3D& object, FaceFiller filler) {
    object3d_set_filler(s, filler);
    object3d_draw_sorted(target, s, object);
}

// One filler finishes all faces before the next starts, so a later filler in the list lies over an
// earlier one across the whole model.
void draw(uint32_t* target, int s, Object3D& object, std::initializer_list<FaceFiller> fillers) {
    prepare(s, object);
    for (FaceFiller f : fillers) pass(target, s, object, f);
}

// For p = -3 the copy lands at (-27, 11.5, 60), for p = 0 at (0, -2, -30). Neighbours start an
// eighth of a turn apart, and outer copies spin slower: a full turn takes 6400 clock units at p =
// 0 and 16000 at |p| = 3.
void place_copy(Object3D& object, int p, int32_t t) {
    const int a = std::abs(p);
    matrix_identity(object.matrix);
    matrix_translate(object.matrix, static_cast<float>(9 * p), static_cast<float>(4.5 * a - 2),
                     static_cast<float>(30 * a - 30));
    matrix_rotate_y(object.matrix,
                    static_cast<float>(p * 0.78539816325 + t * 0.1963495408125 / (100 * a + 200)));
}

// A filler that only notes the faces in the order they come, those turned from the camera left
// out: the swinging head's callbacks draw nothing for them, and the chunks, cut by face count,
// then carry even work.
void collect_face(uint32_t*, int s, Face3D* face) {
    // extra3d_shade_band_to and extra3d_paths_spin_to return on the same test, so the three
    // conditions have to change together.
    if (!(face->normal->tz < 0)) extra3d_bands[s & 3].faces.push_back(face);
}

size_t frame_bytes() { return sizeof(uint32_t) * static_cast<size_t>(screen_width) * screen_height; }

// Types 1 and 4: the seven heads into the displacement frame and the overlay frame.
void seven_heads(uint32_t* frame, int s, Extra3dState& state, bool bursting, int32_t t) {
    uint32_t* displacement = frame_scratch[s];
    uint32_t* overlay = frame_scratch2[s];
    // Without both scratch frames the target stays untouched and render_count does not advance.
    if (!displacement || !overlay) return;
    std::memset(displacement, 0, frame_bytes());
    std::memset(overlay, 0, frame_bytes());
    mixer_frame.slot_refs[s][0] = 1;
    clip(s, 0, 1000);
    Object3D* head = extra3d_object(s, HEAD);
    Extra3dShading& sh = extra3d_shading[s];
    if (head) {
        sh.object = head;
        for (int i = 0; i < 7; ++i) {
            const int p = copy_offsets[i];
            const int a = std::abs(p);
            if (bursting) {
                sh.paths = extra3d_paths[HEAD];
                // Every copy has its own row of start times, so the same face can burst at
                // different moments on different heads.
                sh.face_times = extra3d_face_times[s][i];
                sh.window_first = static_cast<int32_t>(state.sweep_pos[i]);
                sh.window_span = 5;
                sh.burst_ms = 200;
                sh.burst_shrink = 1;
                sh.spread = static_cast<float>(0.25 * a + 0.25);
            }
            place_copy(*head, p, t);
            // The copies share one Object3D, so each is placed, prepared and fully drawn before
            // the next one overwrites the matrix.
            prepare(s, *head);
            if (a <= 1) pass(displacement, s, *head, extra3d_fill_normal);
            // The black fill blots out what farther heads left in the overlay, so the curves that
            // follow stand on a dark body. The outermost pair gets curves only.
            if (a <= 2) pass(overlay, s, *head, extra3d_fill_black);
            if (bursting) {
                // The burst runs before extra3d_paths_start stamps new faces, so a face stamped in
                // this frame is still drawn at rest here and starts moving in the next.
                pass(overlay, s, *head, extra3d_midcurve_burst);
                pass(overlay, s, *head, extra3d_paths_start);
            } else {
                pass(overlay, s, *head, extra3d_midcurve);
            }
        }
    }
    // The first type 1 render sees a render_count of 0 and skips the displacement; the count goes
    // up only after this test.
    const bool displace = bursting || state.render_count != 0;
    if (displace && channel_buffers[4]) gfx_frame_displace(frame, channel_buffers[4], displacement, 128);
    if (!bursting) state.render_count += 1;
    gfx_frame_xfade_add(frame, overlay, 128, -1);
}

}  // namespace

// Bands cost more work in all than the straight draw: worth it only with idle render threads
// to share them.
void extra3d_render(ModuleCall* call) { extra3d_render_bands(call, mixer_slice_runner ? EXTRA3D_BANDS : 0); }

void extra3d_render_bands(ModuleCall* call, int32_t bands) {
    if (!call || !call->state || !call->frame || !*call->frame) return;
    Extra3dState& state = *static_cast<Extra3dState*>(call->state);
    if (state.type < 0 || state.type > 7) return;
    uint32_t* frame = *call->frame;
    const int s = call->slot & 3;
    // Screens beyond the band limit fall back to the straight draw. Only type 5 looks at bands.
    if (screen_width > EXTRA3D_BANDS_SIDE || screen_height > EXTRA3D_BANDS_SIDE) bands = 0;
    // One reading places everything in this frame. Callbacks that depend on time load the clock
    // again themselves.
    const int32_t t = time_now.load();
    const int32_t e = t - state.start_time;
    Extra3dShading& sh = extra3d_shading[s];

    switch (state.type) {
        case 0: {
            gfx_frame_clear(frame);
            sh.reveal = static_cast<float>(e) / 200.0f;
            clip(s, 0, 1000);
            Object3D* head = extra3d_object(s, HEAD);
            if (!head) break;
            matrix_identity(head->matrix);
            matrix_scale_w(head->matrix, 0.5f);
            matrix_translate(head->matrix, 0, -0.5f, 0);
            matrix_rotate_x(head->matrix, static_cast<float>(0.005 - static_cast<float>(e) / 5000.0f));
            // Spikes go first so that the filled faces cover their inner ends.
            draw(frame, s, *head, {extra3d_shade_spikes, extra3d_shade_reveal});
            break;
        }
        case 1: seven_heads(frame, s, state, false, t); break;
        case 2:
            gfx_frame_clear(frame);
            for (int i = 3; i >= 0; --i) {
                Object3D* figure = extra3d_object(s, FIGURE + i);
                if (!figure) continue;
                sh.paths = extra3d_paths[FIGURE + i];
                sh.object = figure;
                sh.face_times = extra3d_face_times[s][i];
                sh.window_first = static_cast<int32_t>(state.sweep_pos[i]);
                sh.window_span = 15;
                sh.burst_ms = 60;
                sh.burst_shrink = 0;
                clip(s, 0, 1000);
                const float z = state.figure_depth[i] - 75;
                // A negative figure_depth wipes the figure's start times, so its faces are whole
                // again and can burst anew on the next approach.
                if (z < -75 && sh.face_times)
                    std::memset(sh.face_times, 0, sizeof(int32_t) * static_cast<size_t>(figure->face_count));
                // Testing the sign first keeps the square root away from negative values. The
                // walks spread more with depth: z = 250 gives 2, and z = 750 gives about 2.73 + 2
                // = 4.73.
                const float f = z < 0 ? 1.0f : std::sqrt(z / 250) + 1;
                sh.spread = z <= 550 ? f : f + (z - 550) / 100;
                matrix_identity(figure->matrix);
                matrix_translate(figure->matrix, 0, -0.5f, z);
                matrix_rotate_y(figure->matrix, 3.1415927f);
                matrix_rotate_z(figure->matrix, static_cast<float>(static_cast<float>(e) / 10000.0f - 0.392699081625));
                draw(frame, s, *figure, {extra3d_midcurve_burst});
                // The walks use a near plane of 100 instead of 0, so the figure goes through draw,
                // and with it prepare, a second time.
                clip(s, 100, 1000);
                draw(frame, s, *figure, {extra3d_paths_start});
            }
            break;
        case 3: {
            gfx_frame_clear(frame);
            Object3D* head2 = extra3d_object(s, HEAD2);
            if (head2) {
                sh.object = head2;
                sh.paths = extra3d_paths[HEAD2];
                sh.spread = static_cast<float>(e) / 10000.0f;
                sh.face_times = extra3d_face_times[s][0];
                sh.window_first = static_cast<int32_t>(state.sweep_pos[0]);
                sh.window_span = 15;
                sh.burst_ms = 800;
                sh.burst_shrink = 0;
                clip(s, 0, 1000);
                // u falls steadily from -2.025 at the start. The tilt below uses the same wave a
                // quarter period ahead, so the head's nose circles instead of swinging along a
                // line.
                const float u = static_cast<float>(state.start_time - t - 4050) / 2000.0f;
                matrix_identity(head2->matrix);
                matrix_translate(head2->matrix, 0, -0.25f, static_cast<float>(e) / 300.0f - 10);
                matrix_rotate_y(head2->matrix, std::sin(u) * 0.125f);
                matrix_rotate_x(head2->matrix,
                                static_cast<float>(std::sin(u + 1.5707963265) * 0.0625 + 0.09817477040625));
                // The needles have to precede the burst, which flips the signs of the normals' tx
                // and ty in place; afterwards they would point elsewhere.
                draw(frame, s, *head2, {extra3d_needles, extra3d_midcurve_burst_one_sided, extra3d_paths_start});
            }
            glshaders_select_request(3);  // a worker may render this: the core thread selects it
            state.render_count += 1;
            break;
        }
        case 4: seven_heads(frame, s, state, true, t); break;
        case 5: {
            Object3D* head = extra3d_object(s, HEAD);
            // The banded route leaves the frame uncleared here, so a new early exit further down
            // would have to clear it itself.
            if (bands <= 0 || !head) gfx_frame_clear(frame);
            if (!head) break;
            sh.paths = extra3d_paths[HEAD];
            sh.object = head;
            sh.band = state.swing;
            // Counts down to start_time: 20 until 400 units before it, 10 at 200 before, 0 on it,
            // and negative afterwards, which pulls the walks in instead of spreading them.
            sh.spread = std::min(20.0f, static_cast<float>(state.start_time - t) / 20.0f);
            clip(s, 0, 1000);
            float x = 0, b = 0;
            if (state.phase == 1) x = -3, b = -1.5707964f;
            else if (state.phase == 2) x = 3, b = 1.5707964f;
            else if (state.phase == 3) b = 3.1415927f;
            const float tf = static_cast<float>(t);
            matrix_identity(head->matrix);
            matrix_scale_w(head->matrix, 0.5f);
            matrix_translate(head->matrix, x, -0.5f, 10);
            matrix_rotate_x(head->matrix, static_cast<float>(static_cast<double>(std::sin(tf / 1000.0f) / 24.0f) + 0.005));
            matrix_rotate_y(head->matrix, static_cast<float>(b + std::sin(tf / 1500.0f + 1.5707963265) / 24));
            if (bands <= 0) {
                draw(frame, s, *head, {extra3d_shade_band, extra3d_paths_spin});
                break;
            }
            // The faces in painted order once; their pieces kept by runs of faces side by side,
            // then drawn by bands of rows.
            Extra3dBands& kept = extra3d_bands[s];
            extra3d_bands_begin(kept, bands, EXTRA3D_CHUNKS);
            prepare(s, *head);
            pass(frame, s, *head, collect_face);
            constexpr Extra3dPass passes[2] = {extra3d_shade_band_to, extra3d_paths_spin_to};
            // The pass order matches the filler list of the straight draw above, band shading
            // below and walks on top. Recording calls for the shading values, so they are all set
            // by now.
            extra3d_bands_record(kept, s, passes, 2);
            extra3d_bands_draw(frame, kept);
            break;
        }
        case 6:
        case 7: {
            gfx_frame_clear(frame);
            Object3D* titles = extra3d_object(s, TITLES);
            if (!titles) break;
            sh.paths = extra3d_paths[TITLES];
            sh.object = titles;
            // The far plane moves out to 10000 because type 6 puts the titles at z = 1000, right
            // on the limit the other scenes use.
            clip(s, 0, 10000);
            matrix_identity(titles->matrix);
            if (state.type == 6) {
                sh.spread = 0;
                matrix_translate(titles->matrix, -5, -125, 1000);
                draw(frame, s, *titles, {extra3d_path_blink});
            } else {
                sh.spread = 1.25f;
                // Moves on by one face every 16 clock units and wraps after 254; at t = 1600 it is
                // 100, and extra3d_paths_band then draws faces whose index ends in the byte values
                // 100 to 105.
                sh.window_first = (t >> 4) % 255;
                sh.window_span = 5;
                sh.band = static_cast<float>(t) / 100.0f - 75;
                matrix_translate(titles->matrix, 0, 0, 155);
                draw(frame, s, *titles, {extra3d_paths_band});
            }
            break;
        }
        default: break;
    }
}
