// "mk-3d": the render pass, the vertex stage, the transform, the face fillers, the dots and the
// merge lines.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/picture.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/model3d/matrix.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/model3d/render3d.h"
#include "gfx/tables.h"
#include "gfx/frame_ops.h"
#include "mixer/mixer.h"
#include "sources/model3d/mk3d.h"
#include "sources/model3d/mk3d_local.h"

// Draws one frame for a slot: restore or clear the background, pose and draw model 1, then model
// 2, join their vertices, and tint the result. For each model, vertex_stage returns either the
// model's own mesh or a work copy changed by sequence, morph and spectrum; transform_model then
// places, clips, projects and draws it. The triangle code calls a filler per face with just frame,
// context and face, so the settings of a pass travel through the per-slot tables here and must be
// written before the draw call. Dots and merge lines read screen positions, so they come after the
// transform of their objects.
Mk3dFillParams mk3d_fill_params[MK3D_SLOTS];
// mk3d_dot_filler fills a slot's list during the face walk and mk3d_dots_pass draws and empties
// it, so entries do not outlive a pass.
Mk3dDotList mk3d_dot_list[MK3D_SLOTS];

namespace {
constexpr double TWO_PI = 6.283185306;
constexpr double PI = 3.141592653;

// The style copy that mk3d_dot_filler reads. It is taken once per pass, so the faces of one pass
// share a style even if the atomics change meanwhile.
DotValues dot_pass_params[MK3D_SLOTS];

// A period of 0 gives a wave of 0, as the default period 1 does.
double wave(int32_t now, int32_t period) {
    if (period == 0) return 0.0;
    // The remainder is taken in integers before the float conversion, so a large clock value loses
    // no precision for ordinary periods. With a period of 1000, now = 2250 leaves 250, a quarter
    // period, and the wave is 1.
    const int64_t r = int64_t{now} % int64_t{period};
    return std::sin(TWO_PI * static_cast<double>(static_cast<float>(r)) / period);
}

// Spin angle in radians, one full turn per period. At now = 2500 a period of 10000 gives a quarter
// turn; -10000 gives the same quarter turn backwards, since the remainder keeps the clock's sign
// and the divisor is negative. A period of 0 means no spin.
double turn(int32_t now, int32_t period) {
    if (period == 0) return 0.0;
    const int64_t r = int64_t{now} % int64_t{period};
    return static_cast<double>(static_cast<float>(r) * 2.0f) * PI / period;
}

// Converting NaN or an out-of-range double to int is undefined in C++, so NaN becomes 0 and large
// values stop at the int limits first. The fraction is dropped towards zero: -2.7 gives -2.
int32_t trunc_int(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), double{INT_MIN}, double{INT_MAX}));
}

// Mesh vertices of an object (its normal vertices follow them).
int32_t mesh_count(const Object3D& o) { return std::max(0, o.vertex_count - o.face_count); }

// Returns null for a line outside the list and for a record without objects, so callers can pass a
// model key unchecked. The copy and the slot are not checked and must already be in range.
Object3D* first_object(int copy, int32_t line, int slot) {
    if (line < 0 || line >= mk3d_model_count) return nullptr;
    Model3D& m = mk3d_models[copy][line].slot[slot];
    return m.object_count > 0 && m.objects ? &m.objects[0] : nullptr;
}

// Remainder that stays in 0..n-1 for negative values too: -1 with n = 16 gives 15, where % alone
// gives -1. n must be positive.
int32_t wrap_mod(int32_t v, int32_t n) {
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace

// Slots outside the frame channels give null as well, so callers test the result before copying.
uint32_t* mk3d_kept_frame(int slot) { return slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr; }

// ---- vertex stage ----

void mk3d_sequence_time(int32_t q, int32_t now, int32_t& entry, int32_t& local) {
    Mk3dSequence& s = mk3d_sequences[q];
    int32_t expected = -1;
    // Renders on several slots can reach a fresh sequence together. The exchange succeeds for one
    // of them, and the load after it gives the others that same start, so the slots run in step.
    s.start.compare_exchange_strong(expected, now);
    const int32_t start = s.start.load();
    const int32_t n = std::clamp(s.line_count, 1, MK3D_MAX_SEQUENCE_LINES);
    int64_t total = 0;
    // The last entry's duration is left out: the last line is where the final blend ends.
    // Durations 1000, 500 and x give a total of 1500.
    for (int i = 0; i < n - 1; ++i) total += s.durations[i];
    const int64_t e = int64_t{now} - start;
    int64_t t;
    if (total <= 0) {
        t = 0;  // a single entry, or durations that add up to nothing: the first line
    } else if (s.repeat) {
        // With a total of 1500, an elapsed time of 1700 wraps to 200, which is entry 0 at 200 ms.
        t = e % total;
    } else {
        // Without repeat the time stops one ms before the end. With durations 1000 and 500, that
        // is 1499, so entry 1 stays at 499 of 500 and the walk below does not run past the final
        // blend.
        t = e < total ? e : total - 1;
    }
    int32_t k = 0;
    while (k < n - 1 && t >= s.durations[k]) {
        t -= s.durations[k];
        ++k;
    }
    entry = k;
    local = static_cast<int32_t>(t);
}

void mk3d_sequence_lerp(int32_t slot, int32_t out_line, int32_t from_line, int32_t to_line, int32_t t, int32_t d) {
    // Both ends of the blend come from copy 0, for model 2 as well, and the result goes to the
    // work copy, so the loaded meshes stay unchanged.
    Object3D* f = first_object(0, from_line, slot);
    Object3D* to = first_object(0, to_line, slot);
    Object3D* w = first_object(2, out_line, slot);
    if (!f || !to || !w) return;
    // Meshes of different size are blended over the vertices they share by position; work vertices
    // beyond that count keep what they held.
    const int32_t n = std::min({mesh_count(*f), mesh_count(*to), mesh_count(*w)});
    // A duration of 0 divides by 1 instead. With x going from 10 to 20, t = 250 of d = 1000 gives
    // 12.5.
    const float tf = static_cast<float>(t), df = d == 0 ? 1.0f : static_cast<float>(d);
    for (int32_t i = 0; i < n; ++i) {
        const Vertex3D& a = f->vertices[i];
        const Vertex3D& b = to->vertices[i];
        Vertex3D& o = w->vertices[i];
        o.x = a.x + ((b.x - a.x) * tf) / df;
        o.y = a.y + ((b.y - a.y) * tf) / df;
        o.z = a.z + ((b.z - a.z) * tf) / df;
    }
}

void mk3d_morph_twist(const Mk3dState& st, int source_copy, int32_t line, int32_t slot, bool in_place) {
    Object3D* d = first_object(2, line, slot);
    // In place, source and target are the same object, so the effect builds on what an earlier
    // step left in the work copy.
    Object3D* s = in_place ? d : first_object(source_copy == 0 ? 0 : 1, line, slot);
    if (!d || !s) return;
    // The level counts thousandths of a full turn between the lowest and highest vertex: 250 gives
    // a quarter turn.
    const float a_total = static_cast<float>(st.obj_morph_level * TWO_PI / 1000.0);
    const int32_t n = std::min(mesh_count(*s), mesh_count(*d));
    float ymin = 1e9f, ymax = -1e9f;
    for (int32_t i = 0; i < n; ++i) {
        ymin = std::min(ymin, s->vertices[i].y);
        ymax = std::max(ymax, s->vertices[i].y);
    }
    // A mesh without height has range 0; the check in the vertex loop then gives height 0 instead
    // of dividing by it.
    const float range = ymax - ymin;
    // At least 1, because the period is the divisor of the remainder below.
    const int32_t speed = std::max(1, st.obj_morph_speed);
    int32_t r = static_cast<int32_t>((int64_t{time_now.load()} - st.obj_morph_start) % speed);
    const int32_t h = speed / 2, q = speed / 4;
    float sigma = 1.0f;
    if (r > h) {
        r -= h;
        sigma = -1.0f;
    }
    // Folds each half period into a rise and a fall, with sigma reversing the second half. For a
    // period of 4000, r = 500 and r = 1500 both give 500, and r = 3000 gives 1000 with sigma -1.
    if (r > q) r = h - r;
    // The fold peaks at a quarter period and is divided by a fixed 1000, so slow morphs also twist
    // further: a period of 4000 reaches 1, a period of 2000 reaches 0.5.
    const float w = static_cast<float>(r) / 1000.0f;
    for (int32_t i = 0; i < n; ++i) {
        // The three coordinates are read before the write, since in place o is the same vertex and
        // the new x would otherwise spoil z.
        const float x = s->vertices[i].x, y = s->vertices[i].y, z = s->vertices[i].z;
        const float height = range > 0.0f ? ((y - ymin) * (sigma * a_total) / range) : 0.0f;
        // Half the total angle is taken off, which centres the twist at w = 1: with a quarter turn
        // in total, the bottom turns by -45 degrees and the top by +45.
        const double a = height * w - a_total / 2.0f;
        Vertex3D& o = d->vertices[i];
        o.x = static_cast<float>(x * std::cos(a) + z * std::sin(a));
        o.y = y;
        o.z = static_cast<float>(z * std::cos(a) - x * std::sin(a));
    }
}

void mk3d_morph_pulse(const Mk3dState& st, int source_copy, int32_t line, int32_t slot, bool in_place) {
    Object3D* d = first_object(2, line, slot);
    Object3D* s = in_place ? d : first_object(source_copy == 0 ? 0 : 1, line, slot);
    if (!d || !s) return;
    const int32_t speed = std::max(1, st.obj_morph_speed);
    int32_t r = static_cast<int32_t>((int64_t{time_now.load()} - st.obj_morph_start) % speed);
    const int32_t h = speed / 2;
    // The second half period counts down from 0, so the factor is negative there and the mesh
    // shrinks. With a period of 1000, r = 250 gives 0.25 and x = 8 becomes 10; r = 750 gives -0.25
    // and x = 8 becomes 6.
    if (r > h) r = h - r;
    // h = 0 (a period of 1): the factor is 0 and the source passes unchanged.
    const float factor = h == 0 ? 0.0f : (0.5f * static_cast<float>(r)) / static_cast<float>(h);
    const int32_t n = std::min(mesh_count(*s), mesh_count(*d));
    for (int32_t i = 0; i < n; ++i) {
        // v and o may be the same vertex. Each coordinate depends on itself alone, so no local
        // copy is needed here.
        const Vertex3D& v = s->vertices[i];
        Vertex3D& o = d->vertices[i];
        o.x = v.x + factor * v.x;
        o.y = v.y + factor * v.y;
        o.z = v.z + factor * v.z;
    }
}

void mk3d_spectrum_distort(const Mk3dState& st, int model, int32_t line, int32_t slot, bool in_place) {
    Object3D* d = first_object(2, line, slot);
    Object3D* s = in_place ? d : first_object(model == 0 ? 0 : 1, line, slot);
    if (!d || !s) return;
    const bool second = model != 0;
    const int32_t level = second ? st.distort2_level : st.distort_level;
    const int32_t type = second ? st.distort2_type : st.distort_type;
    const int32_t style = second ? st.distort2_style : st.distort_style;
    const uint8_t component = second ? st.distort2_component : st.distort_component;
    const uint8_t dir = second ? st.distort2_dir : st.distort_dir;
    // Kept at 1 or more because bins is a divisor below, and no larger than the spectrum it
    // indexes.
    const int32_t bins = std::clamp(st.fft_bins, 1, SPECTRUM_SIZE);
    const int32_t n = std::min(mesh_count(*s), mesh_count(*d));
    float ymin = 1e9f, ymax = -1e9f;
    for (int32_t i = 0; i < n; ++i) {
        ymin = std::min(ymin, s->vertices[i].y);
        ymax = std::max(ymax, s->vertices[i].y);
    }
    const float height = ymax - ymin;
    const float* spectrum = get_spectrum();
    float smin = 1e9f, smax = -1e9f;
    for (int i = 0; i < SPECTRUM_SIZE; ++i) {
        smin = std::min(smin, spectrum[i]);
        smax = std::max(smax, spectrum[i]);
    }
    const float range = smax - smin;
    // With hardly any range the threshold is the maximum, so no bin exceeds it and noise in a
    // nearly flat spectrum moves nothing. Otherwise the floor counts 256ths of the range: 64 puts
    // the threshold a quarter of the way up.
    const float threshold = range < 0.005f ? smax : smin + (static_cast<float>(st.fft_floor) * 0.00390625f) * range;
    // The product is formed in 64 bits before the division. A gain of 64 passes the level through;
    // gain 128 with level 50 gives 100.
    const int32_t k = static_cast<int32_t>(int64_t{st.fft_gain} * level / 64);
    if (n <= 0 || type < 0 || type > 3) return;
    // Direction and component share one bit order: 4 for x, 2 for y, 1 for z. A set direction bit
    // gives a positive sign, a clear one a negative sign.
    const int32_t signs[3] = {(dir & 4) ? 1 : -1, (dir & 2) ? 1 : -1, (dir & 1) ? 1 : -1};
    const uint8_t masks[3] = {4, 2, 1};
    // The scrolling styles move on by one bin every 2 ms.
    const int32_t t = (time_now.load() / 2) % 4000;
    for (int32_t i = 0; i < n; ++i) {
        const Vertex3D& v = s->vertices[i];
        // Height picks the bin: the lowest vertex gives 0 and the highest gives bins itself, one
        // past the last.
        const int32_t h = height > 0.0f ? trunc_int(((v.y - ymin) * static_cast<float>(bins)) / height) : 0;
        // Folds the upper half back so that both ends of the mesh read the low bins: with 100
        // bins, h = 30 stays 30 and h = 80 becomes 20.
        const int32_t mirror = h <= bins / 2 ? h : bins - h;
        int32_t bin;
        switch (style) {
            case 1: bin = mirror; break;
            case 2: bin = (h + t) % bins; break;
            case 3: bin = (mirror + t) % bins; break;
            // Uses the vertex number instead of the height, so the pattern follows the order of
            // the mesh data.
            case 4: bin = wrap_mod(v.index, bins); break;
            default: bin = h; break;  // styles outside 0..4 read by height, as style 0
        }
        // Catches h equal to the spectrum size at the top vertex, and keeps the array access in
        // range for every style.
        bin = std::clamp(bin, 0, SPECTRUM_SIZE - 1);
        const float value = spectrum[bin];
        // The threshold decides whether a bin counts, but the amplitude is measured from the
        // minimum, so a bin that just passes it starts with a step rather than at 0.
        const float a = value > threshold ? value - smin : 0.0f;
        const float in[3] = {v.x, v.y, v.z};
        float out[3];
        for (int axis = 0; axis < 3; ++axis) {
            const float c = in[axis];
            if (!(component & masks[axis])) {
                out[axis] = c;
                continue;
            }
            // A flat spectrum has no range: every amplitude is 0 and so is every term.
            const float sk = static_cast<float>(signs[axis] * k);
            float term;
            if (type == 0 || type == 2) {
                // Types 0 and 2 scale with the coordinate. For c = 10, k = 1, a at half the range
                // and a positive sign, the term is 5: type 0 then gives 15 and type 2 gives 5.
                term = range > 0.0f ? ((c * static_cast<float>(k)) * a) * static_cast<float>(signs[axis]) / range : 0.0f;
            } else {
                // Types 1 and 3 leave the coordinate out of the term, so vertices that read the
                // same bin shift by the same amount.
                term = range > 0.0f ? (static_cast<float>(k) * a) * sk / range : 0.0f;
            }
            // Types 0 and 1 add the term to the coordinate; 2 and 3 replace the coordinate with
            // it.
            out[axis] = (type == 0 || type == 1) ? c + term : term;
        }
        Vertex3D& o = d->vertices[i];
        o.x = out[0];
        o.y = out[1];
        o.z = out[2];
    }
}

namespace {

void morph(const Mk3dState& st, int32_t type, int32_t line, int slot, bool in_place) {
    if (type == MORPH_TWIST) mk3d_morph_twist(st, 1, line, slot, in_place);
    if (type == MORPH_PULSE) mk3d_morph_pulse(st, 1, line, slot, in_place);
}

// The object a model draws this frame, or null when its line has no first object.
Object3D* vertex_stage(const Mk3dState& st, int model, int slot) {
    const int32_t line = model == 0 ? st.model : st.model2;
    // The model number doubles as the copy number: 0 and 1 are the models' own meshes, 2 is the
    // work copy.
    Object3D* own = first_object(model, line, slot);
    Object3D* work = first_object(2, line, slot);
    if (!own || !work) return nullptr;
    const bool distort = (model == 0 ? st.fft_distort : st.fft2_distort) != 0;
    const bool morph_on = (model == 0 ? st.obj_morph : st.obj2_morph) != 0;
    const int32_t type = model == 0 ? st.obj_morph_type : st.obj2_morph_type;
    // The line is in range here, because first_object returned an object for it.
    const int32_t q = mk3d_line_sequence[line];
    if (q >= 0) {
        int32_t k = 0, t = 0;
        mk3d_sequence_time(q, time_now.load(), k, t);
        const Mk3dSequence& s = mk3d_sequences[q];
        // The last entry has no successor and blends into itself, which leaves its line unchanged.
        const int32_t next = k + 1 < s.line_count ? k + 1 : k;
        mk3d_sequence_lerp(slot, line, s.lines[k], s.lines[next], t, s.durations[k]);
        // The blend has already filled the work copy, so morph and distortion both run in place on
        // top of it. Reading the source mesh here would discard the sequence pose.
        if (morph_on) morph(st, type, line, slot, true);
        if (distort) mk3d_spectrum_distort(st, model, line, slot, true);
        // The vertices have moved, so the face normals are computed again; the flat and tint fills
        // would otherwise shade by the old shape.
        object3d_face_normals(*work);
        return work;
    }
    if (distort) mk3d_spectrum_distort(st, model, line, slot, false);
    // After a distortion the morph continues on the work copy; alone, it reads the source mesh.
    // The order is the reverse of the sequence branch.
    if (morph_on) morph(st, type, line, slot, distort);
    if (distort || morph_on) {
        object3d_face_normals(*work);
        return work;
    }
    // With no effect on, the model's own mesh is drawn and no vertices are copied.
    return own;
}

// ---- transform and faces ----

struct ModelKeys {
    const int32_t* txt;
    uint8_t tmap, flat, on;
    int32_t flat_level, alfa, line_step;
    const uint8_t* flat_colour;
    const uint8_t* wire_colour;
    int32_t effect, effect_level;
    uint8_t master;
    int32_t motion[MK3D_MORPH_VALUES];  // scale .. rot_zadd
    bool drift;
};

// Indices into ModelKeys::motion. The order must match the run of fields from scale to rot_zadd in
// Mk3dState, and the same run for model 2, because transform_model copies them as one block.
enum Motion { SCALE, SCALE_TIME, SCALE_AMP, HOR_S, HOR_E, PX, PXS, PXA, PY, PYS, PYA, PZ, PZS, PZA,
              RX, RXS, RXA, RXADD, RY, RYS, RYA, RYADD, RZ, RZS, RZA, RZADD };

void transform_model(uint32_t* frame, int slot, Mk3dState& st, Object3D& object, int model) {
    const bool second = model == 1;
    const int32_t now = time_now.load();
    ModelKeys k{};
    k.txt = second ? &st.model2_txt : &st.model_txt;
    k.tmap = second ? st.model2_tmap : st.model_tmap;
    k.flat = second ? st.model2_flat : st.model_flat;
    k.on = second ? st.model2_on : st.model_on;
    k.flat_level = second ? st.model2_flat_level : st.model_flat_level;
    k.alfa = second ? st.model2_alfa : st.model_alfa;
    k.line_step = second ? st.model2_line : st.model_line;
    k.flat_colour = second ? &st.col5_r : &st.col4_r;
    k.wire_colour = second ? &st.col2_r : &st.col1_r;
    k.effect = second ? st.render2_effect : st.render_effect;
    k.effect_level = second ? st.render2_effect_level : st.render_effect_level;
    k.master = second ? st.master_obj2_on : st.master_obj1_on;
    // A local copy lets the master morph below alter the values without writing to the keys. The
    // 26 fields must stay adjacent int32_t members.
    std::memcpy(k.motion, second ? &st.scale2 : &st.scale, sizeof k.motion);

    // 1. texture choice; a choice outside -4..count-1 turns the texture off for the frame
    Picture frame_picture;
    // texture may point to frame_picture, which is therefore declared outside the branches and
    // lives until the passes below are done.
    Picture* texture = nullptr;
    if (k.tmap) {
        const int32_t txt = *k.txt;
        if (txt >= 0) {
            if (txt < mk3d_texture_count) texture = mk3d_textures[txt];
        } else if (txt >= -4) {
            // Maps -1 to slot 0 and -4 to slot 3.
            const int other = -1 - txt;
            if (other == slot) {
                uint32_t* kept = mk3d_kept_frame(slot);
                if (kept && frame) {
                    // The slot's own picture is the frame being drawn into, so a snapshot serves
                    // as the texture; sampling the frame itself would pick up faces already drawn.
                    // For model 2 the snapshot includes model 1.
                    std::memcpy(kept, frame, size_t{4} * screen_width * screen_height);
                    frame_picture.kind = PICTURE_COLOR;
                    frame_picture.width = screen_width;
                    frame_picture.height = screen_height;
                    frame_picture.pixels = reinterpret_cast<uint8_t*>(kept);
                    texture = &frame_picture;
                }
            } else {
                mixer_frame.slot_refs[slot][other] = 1;
                mixer_channel_picture(other, &frame_picture);
                if (frame_picture.pixels) texture = &frame_picture;
            }
        }
        if (texture) object3d_set_texture(object, texture);
    }

    Matrix4 camera;
    matrix_identity(camera);
    matrix_identity(object.matrix);

    // 3. master morph: from the stored pose to the keys over master_morph_time ms
    const int32_t m = k.master ? 1 : 0;
    int32_t* v = k.motion;
    // A start of -1 means no morph. The end time is added in 64 bits so that a late start cannot
    // overflow.
    if (st.master_morph_start != -1 && st.master_morph_time > 0 &&
        int64_t{now} < int64_t{st.master_morph_start} + st.master_morph_time) {
        const int64_t e = int64_t{now} - st.master_morph_start;
        const int32_t* stored = mk3d_morph_store[slot][model];
        // The base position, scale, angles and clip distances move; periods and amplitudes take
        // their new value at once. From a stored 0 to a key of 1000 over 2000 ms, 500 ms gives
        // 250.
        for (int i : {PX, PY, PZ, SCALE, RX, RY, RZ, HOR_S, HOR_E}) {
            v[i] = static_cast<int32_t>(stored[i] + (int64_t{v[i]} - stored[i]) * e / st.master_morph_time);
        }
    }

    // 4. translation
    double drift[3] = {0, 0, 0};
    // Drift belongs to model 1. A value of 100 moves it one unit per 100 ms, so 50 units after
    // 5000 ms; 0 means no drift.
    if (!second) {
        const int32_t adds[3] = {st.pos_x_add, st.pos_y_add, st.pos_z_add};
        const int32_t starts[3] = {st.pos_x_add_start, st.pos_y_add_start, st.pos_z_add_start};
        for (int i = 0; i < 3; ++i)
            if (adds[i] != 0) drift[i] = static_cast<float>(now - starts[i]) / static_cast<float>(adds[i]);
    }
    // The position key counts tenths of a unit, so 250 is 25, while the sway amplitude and the
    // master offset are whole units. m is 0 when the master is off for this model, which removes
    // its share.
    const float x = static_cast<float>(v[PX] / 10.0f + drift[0] + wave(now, v[PXS]) * v[PXA] + m * st.master_pos_x);
    const float y = static_cast<float>(v[PY] / 10.0f + drift[1] + wave(now, v[PYS]) * v[PYA] + m * st.master_pos_y);
    const float z = static_cast<float>(v[PZ] / 10.0f + drift[2] + wave(now, v[PZS]) * v[PZA] + m * st.master_pos_z);
    matrix_translate(object.matrix, x, y, z);

    // 5. scale
    const double pulse = v[SCALE_TIME] != 0 ? v[SCALE_AMP] * wave(now, v[SCALE_TIME]) / 2048.0 : 0.0;
    // 2048 is a scale of 1. A key of 1024 gives 0.5, and a pulse amplitude of 1024 swings the
    // scale by 0.5 either way.
    matrix_scale_w(object.matrix, static_cast<float>(static_cast<float>(v[SCALE] + m * st.master_scale) / 2048.0f + pulse));

    // 6. rotations
    auto angle = [&](int add, int base, int period, int amp, int32_t master) {
        // The base angle has 1024 steps per turn, so 256 is a quarter turn, but the sway amplitude
        // counts 1024ths of a radian. The master angle is finer, with 8192 steps per turn.
        return static_cast<float>(turn(now, v[add]) + (v[base] * TWO_PI + wave(now, v[period]) * v[amp]) * (1.0 / 1024.0) +
                                  m * master * (PI / 4096.0));
    };
    // Matrix products depend on their order, so translation, scale and the x, y, z turns must stay
    // in this sequence or the same keys give another pose.
    matrix_rotate_x(object.matrix, angle(RXADD, RX, RXS, RXA, st.master_rot_x));
    matrix_rotate_y(object.matrix, angle(RYADD, RY, RYS, RYA, st.master_rot_y));
    matrix_rotate_z(object.matrix, angle(RZADD, RZ, RZS, RZA, st.master_rot_z));

    // 7.-8. clip band, cull, transform, project
    int32_t near = v[HOR_S];
    // The master can push the near distance out but not pull it in: the larger of the two is used.
    if (m && near <= st.master_hor_s) near = st.master_hor_s;
    // The clip band is set before the cull that uses it. The transform and projection then work on
    // the vertices that stayed visible, and mk3d_merge_pass later reads that same visible list.
    soft3d_set_near_clip(slot, near);
    soft3d_set_far_clip(slot, v[HOR_E]);
    object3d_cull_clip(slot, object, camera);
    object3d_transform_visible(object, camera);
    object3d_project_visible(object);

    // 9. reveal progress
    uint8_t& mode = second ? st.show_effect_obj2 : st.show_effect_obj1;
    const int32_t reveal_start = second ? st.show_effect_obj2_start : st.show_effect_obj1_start;
    const int32_t reveal_time = second ? st.show_effect_obj2_time : st.show_effect_obj1_time;
    int32_t progress = 0;
    if (mode != 0) {
        // A length of 0 ends the effect at once; a clock before the start shows no face yet.
        if (reveal_time > 0 && int64_t{now} < int64_t{reveal_start} + reveal_time) {
            // Progress runs from 0 to 9999 over the effect: 500 ms of 2000 gives 2500.
            progress = static_cast<int32_t>(std::clamp<int64_t>((int64_t{now} - reveal_start) * 10000 / reveal_time, 0, 9999));
        } else {
            // mode refers to the state field, so the effect is switched off there and later frames
            // draw the whole model.
            mode = 0;
        }
    }
    const int draw_mode = mode;

    // 10.-11. passes
    Mk3dFillParams& fill = mk3d_fill_params[slot];
    // This record is shared by both models and by the dots pass, so it is set again for each model
    // before its first draw.
    fill.opacity = k.alfa;
    fill.effect = k.effect;
    fill.effect_level = k.effect_level;
    if (k.tmap && texture) {
        object3d_set_filler(slot, mk3d_fill_textured);
        object3d_draw_clipped(frame, slot, object, draw_mode, progress);
    }
    if (k.flat) {
        fill.flat_level = k.flat_level;
        fill.colour = k.flat_colour;
        // Over a drawn texture the flat colour is applied as a tint. If the texture choice gave no
        // picture, the faces get the plain fill instead.
        object3d_set_filler(slot, texture && k.tmap ? mk3d_fill_tint : mk3d_fill_flat);
        object3d_draw_clipped(frame, slot, object, draw_mode, progress);
    }
    // Wire comes last so that its lines lie over the filled faces.
    if (k.on) {
        fill.colour = k.wire_colour;
        fill.line_step = k.line_step;
        object3d_set_filler(slot, mk3d_fill_wire);
        object3d_draw_clipped(frame, slot, object, draw_mode, progress);
    }
}

}  // namespace

// ---- fillers ----

void mk3d_shade(const uint8_t* colour, float normal_x, int32_t flat_level, uint8_t out[3]) {
    const float product = 255.0f * normal_x;
    const uint32_t a = static_cast<uint32_t>(std::abs(trunc_int(product)));
    // For a unit normal a is 0..255, so the xor equals 255 - a: faces turned either way along x
    // darken alike.
    const uint32_t k = a ^ 255u;
    const uint32_t level = static_cast<uint32_t>(flat_level);
    // The level sets how strongly the normal counts; 0 gives f = 255 for every face. At level 255
    // a normal x of 0 gives f = 254, turning 200 into 198, and a normal x of 1 gives f = 0, black.
    const uint32_t f = 255u - level + ((level * k) >> 8);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>((colour[i] * f) >> 8);
}

void mk3d_fill_flat(uint32_t* frame, int context, Face3D* face) {
    const Mk3dFillParams& p = mk3d_fill_params[context & 3];
    // Without a colour or a face normal there is nothing to shade, and the face is left out.
    if (!p.colour || !face->normal) return;
    uint8_t shaded[3];
    mk3d_shade(p.colour, face->normal->tx, p.flat_level, shaded);
    triangle_fill(frame, context, face, shaded);
}

void mk3d_fill_tint(uint32_t* frame, int context, Face3D* face) {
    const Mk3dFillParams& p = mk3d_fill_params[context & 3];
    if (!p.colour || !face->normal) return;
    uint8_t shaded[3];
    mk3d_shade(p.colour, face->normal->tx, p.flat_level, shaded);
    triangle_fill_tint(frame, context, face, shaded);
}

void mk3d_fill_textured(uint32_t* frame, int context, Face3D* face) {
    const Mk3dFillParams& p = mk3d_fill_params[context & 3];
    if (p.effect != RENDER_EFFECT_FACE_SCATTER) {
        triangle_fill_textured(frame, context, face, 0);
        return;
    }
    // The face and its corners are copied because neighbouring faces share vertices, and the later
    // flat, wire and dots passes read the unscattered positions.
    Face3D copy = *face;
    Vertex3D corners[3] = {*face->v[0], *face->v[1], *face->v[2]};
    for (int i = 0; i < 3; ++i) copy.v[i] = &corners[i];
    const float level = static_cast<float>(p.effect_level) / 10.0f;
    const int32_t index = face->index;
    // Kept before the loop, which changes the first corner's x; all three corners must use the
    // same value in their y shift.
    const int32_t x0 = corners[0].sx;
    // The + 2 keeps the divisor above zero for face 0. The angle gets smaller with higher face
    // numbers.
    const double s = std::sin(static_cast<double>(5.0f * level / static_cast<float>(index + 2)));
    for (Vertex3D& c : corners) {
        c.sx = trunc_int(c.sx + s * (level + index / 128));
        c.sy = trunc_int((static_cast<float>(c.sy) - level / 8.0f) -
                         (static_cast<float>(x0) + static_cast<float>(index) * level) * (1.0f / 512.0f));
    }
    // The shifted face is then turned about its own centre, by an angle that grows with the face
    // number: face 1024 at a level of 20 turns by 0.1 radian.
    const int32_t cx = (corners[0].sx + corners[1].sx + corners[2].sx) / 3;
    const int32_t cy = (corners[0].sy + corners[1].sy + corners[2].sy) / 3;
    const double a = static_cast<double>(static_cast<float>(index) * level / 204800.0f);
    const double ca = std::cos(a), sa = std::sin(a);
    for (Vertex3D& c : corners) {
        // Both offsets are taken before sx is overwritten, since the new sy needs the old dx.
        const double dx = static_cast<float>(c.sx - cx), dy = static_cast<float>(c.sy - cy);
        c.sx = trunc_int(cx + static_cast<float>(dx * ca - dy * sa));
        c.sy = trunc_int(cy + static_cast<float>(dx * sa + dy * ca));
    }
    triangle_fill_textured(frame, context, &copy, 0);
}

void mk3d_fold_points(int32_t* xs, int32_t* ys, int32_t level) {
    // Level 0 would divide by zero: the points stay.
    if (level == 0) return;
    const float e = static_cast<float>(level);
    float d[3];
    // The distances from the point (1000, 500) are measured before any point moves, so the tests
    // on y still see the original distance after x has changed.
    for (int i = 0; i < 3; ++i) {
        const float dx = static_cast<float>(xs[i] - 1000), dy = static_cast<float>(ys[i] - 500);
        d[i] = std::sqrt(dx * dx + dy * dy);
    }
    // At level 4 an x of 1200 is beyond 1200 / 50 + 1000 = 1024 and folds back to 1000 - 200 / 4 =
    // 950.
    if (xs[0] > xs[0] / 50 + 1000 || d[0] < 150) xs[0] = trunc_int(1000 - (xs[0] - 1000) / e);
    if (ys[0] > ys[0] / 100 + 500 || d[0] < 100) ys[0] = trunc_int(500 - (ys[0] - 500) / e);
    if (xs[1] > 968 || d[1] < 50) xs[1] = trunc_int((2000 - xs[1]) - ys[1] / e);
    // xs[1] may just have been changed by the line above, and the folded value is what enters
    // here, so these two lines cannot be swapped.
    if (ys[1] > 468 || d[1] < 100) ys[1] = trunc_int((1000 - ys[1]) - xs[1] / e);
    if (xs[2] > 936 || d[2] < 100) xs[2] = trunc_int(1000 - (xs[2] - 1000) / e);
    if (ys[2] > 436 || d[2] < 100) ys[2] = trunc_int(500 - (ys[2] - 500) / e);
}

void mk3d_fill_wire(uint32_t* frame, int context, Face3D* face) {
    const Mk3dFillParams& p = mk3d_fill_params[context & 3];
    if (!p.colour) return;
    if (p.effect == RENDER_EFFECT_WIRE_FOLD) {
        int32_t xs[3], ys[3];
        for (int i = 0; i < 3; ++i) xs[i] = face->v[i]->sx, ys[i] = face->v[i]->sy;
        mk3d_fold_points(xs, ys, p.effect_level);
        // Unlike the scatter effect, this writes to the shared vertices. A neighbouring face drawn
        // later starts from the folded points, and so do later readers of these vertices.
        for (int i = 0; i < 3; ++i) face->v[i]->sx = xs[i], face->v[i]->sy = ys[i];
    }
    const uint8_t opacity = static_cast<uint8_t>(p.opacity & 0xff);
    // Steps below 1 have no dotted form: they draw solid lines.
    if (p.line_step <= 1) {
        face_draw_wire_alpha(frame, face, p.colour, opacity);
    } else {
        face_draw_wire_dotted(frame, face, p.line_step, p.colour, opacity);
    }
}

// ---- dots ----

DotValues mk3d_dot_values(const DotStyle& s) {
    // Each value is loaded on its own, so a style edited during the call can come out with old and
    // new values mixed. The order must match the members of DotValues.
    return {s.col.load(std::memory_order_relaxed),      s.size.load(std::memory_order_relaxed),
            s.size_wrap.load(std::memory_order_relaxed), s.sin.load(std::memory_order_relaxed),
            s.amp.load(std::memory_order_relaxed),       s.mul.load(std::memory_order_relaxed),
            s.zsub.load(std::memory_order_relaxed),      s.size_sin.load(std::memory_order_relaxed),
            s.size_amp.load(std::memory_order_relaxed),  s.size_mul.load(std::memory_order_relaxed)};
}

int32_t mk3d_dot_colour_index(const DotValues& s, int32_t n, int32_t t) {
    // mul delays the wave by that many ms per index, so the colours run along the dots instead of
    // changing together.
    const int64_t phase = int64_t{t} - int64_t{s.mul} * n;
    const double w = s.sin == 0 ? 0.0 : std::sin(TWO_PI * static_cast<double>(phase % s.sin) / s.sin);
    const int32_t h = s.amp / 2;
    // The wave swings from col to col + amp, since h serves as both centre and swing: col = 10 and
    // amp = 20 give 10 to 30. Values past the table wrap round.
    return wrap_mod(trunc_int(s.col + h + h * w), DOT_COLOURS);
}

int32_t mk3d_dot_size_index(const DotValues& s, int32_t n, float z, int32_t t) {
    const int64_t phase = int64_t{t} - int64_t{s.size_mul} * n;
    const double w = s.size_sin == 0 ? 0.0 : std::sin(TWO_PI * static_cast<double>(phase % s.size_sin) / s.size_sin);
    const int32_t h = s.size_amp / 2;
    // Depth takes sizes away: zsub = 512 at z = 8 makes the dot 4 steps smaller.
    const float d = static_cast<float>(s.zsub) * (1.0f / 1024.0f) * z;
    const int32_t k = trunc_int(s.size + h + h * w - d);
    // Out-of-range sizes stop at the smallest or largest sprite, or wrap round when size_wrap is
    // set.
    return s.size_wrap == 0 ? std::clamp(k, 0, DOT_SIZES - 1) : wrap_mod(k, DOT_SIZES);
}

void mk3d_dots_load() {
    for (Mk3dDotList& list : mk3d_dot_list) {
        // A list that is already allocated is kept, so a repeated call leaks nothing.
        if (list.entries) continue;
        list.entries = static_cast<Mk3dDot*>(std::malloc(sizeof(Mk3dDot) * MK3D_DOT_MAX));
        list.count = 0;
        if (!list.entries) log_printf("mk-3d: no memory for a dot list, its slot draws no dots");
    }
}

void mk3d_dots_reset_for_test() { mk3d_dots_load(); }

// Installed as a filler to visit the faces, but it collects dots and draws nothing. Colour and
// size come from the face number and the first corner's depth, so the three corners match.
void mk3d_dot_filler(uint32_t*, int context, Face3D* face) {
    Mk3dDotList& list = mk3d_dot_list[context & 3];
    if (!list.entries) return;
    const DotValues& style = dot_pass_params[context & 3];
    const int32_t t = time_now.load();
    const uint8_t alpha = static_cast<uint8_t>(mk3d_fill_params[context & 3].opacity & 0xff);
    const uint8_t c = static_cast<uint8_t>(mk3d_dot_colour_index(style, face->index, t));
    const uint8_t k = static_cast<uint8_t>(mk3d_dot_size_index(style, face->index, face->v[0]->tz, t));
    for (const Vertex3D* v : face->v) {
        bool known = false;
        // Faces share vertices, and a dot blended twice would look more opaque, so equal entries
        // are skipped. Dots at one point with another colour or size both stay. The search is
        // linear, so its cost grows with the square of the dot count.
        for (int32_t i = 0; i < list.count && !known; ++i) {
            const Mk3dDot& d = list.entries[i];
            known = d.x == v->sx && d.y == v->sy && d.colour == c && d.size == k;
        }
        // When the list is full, further dots are dropped.
        if (!known && list.count < MK3D_DOT_MAX) list.entries[list.count++] = {v->sx, v->sy, c, alpha, k};
    }
}

void mk3d_dots_pass(uint32_t* frame, int context, Object3D& object, const DotValues& style, int32_t alpha) {
    const int ctx = context & 3;
    Mk3dDotList& list = mk3d_dot_list[ctx];
    if (!list.entries) return;
    list.count = 0;
    dot_pass_params[ctx] = style;
    // Overwrites the opacity that transform_model set for this slot, so the dots pass has to
    // follow the model's own passes.
    mk3d_fill_params[ctx].opacity = alpha;
    object3d_set_filler(ctx, mk3d_dot_filler);
    object3d_draw_clipped(frame, ctx, object, 0, 0);
    for (int32_t i = 0; i < list.count; ++i) {
        const Mk3dDot& d = list.entries[i];
        const Picture& sprite = dot_sprites[d.colour][d.size];
        // Dots centred on or near the frame's edge are left out; the rest are centred by half the
        // sprite's size.
        if (d.x > 1 && d.x < screen_width - 2 && d.y > 0 && d.y < screen_height - 2) {
            gfx_blit_alpha(frame, d.x - (sprite.width >> 1), d.y - (sprite.height >> 1), -1, -1, sprite, 0, 0, 1, 0,
                           d.alpha);
        }
    }
    list.count = 0;
}

// ---- merge ----

void mk3d_merge_pass(uint32_t* frame, int context, const Object3D& a_obj, const Object3D& b_obj, const Mk3dState& st) {
    (void)context;
    if (!st.merge_on && !st.merge_dots) return;
    const int32_t t = time_now.load();
    const DotValues dot3 = mk3d_dot_values(mk3d_dot_styles[2]);
    const uint8_t opacity = static_cast<uint8_t>(st.merge_alfa & 0xff);
    const uint8_t dots_level = static_cast<uint8_t>(st.merge_dots_alfa & 0xff);
    // A negative skip counts as 0, so both loops advance by at least 1 and end.
    const int32_t skip = st.merge_skip > 0 ? st.merge_skip : 0;
    const int32_t a_count = std::min(a_obj.visible_count, LIST_CAPACITY);
    const int32_t b_count = std::min(b_obj.visible_count, LIST_CAPACITY);
    // The direction decides which model's list is thinned: 0 the first, otherwise the second. A
    // skip of 3 takes every fourth visible vertex.
    for (int32_t i = 0; i < a_count; i += 1 + (st.merge_dir == 0 ? skip : 0)) {
        const Vertex3D& a = *a_obj.visible_list[i];
        for (int32_t j = 0; j < b_count; j += 1 + (st.merge_dir != 0 ? skip : 0)) {
            const Vertex3D& b = *b_obj.visible_list[j];
            // Vertices are paired by their number in the mesh, not by their place in the visible
            // lists, which differ once culling has dropped some. Every pair is tried, so the cost
            // is the product of the two counts.
            if (a.index != b.index) continue;
            if (st.merge_on) {
                // Steps below 1 other than -1 have no dotted form: solid lines, as -1.
                if (st.merge_line < 1) {
                    draw_line_alpha(frame, a.sx, a.sy, b.sx, b.sy, &st.col3_r, opacity, 0);
                } else {
                    draw_line_alpha_dotted(frame, a.sx, a.sy, b.sx, b.sy, st.merge_line, &st.col3_r, opacity, 0);
                }
            }
            if (st.merge_dots) {
                // Colour follows the first list's position, size the second's position and the
                // first vertex's depth. Both ends of the pair get the same sprite.
                const int32_t c = mk3d_dot_colour_index(dot3, i, t);
                const int32_t k = mk3d_dot_size_index(dot3, j, a.tz, t);
                const Picture& sprite = dot_sprites[c][k];
                const int32_t hw = sprite.width >> 1, hh = sprite.height >> 1;
                gfx_blit_alpha(frame, a.sx - hw, a.sy - hh, -1, -1, sprite, 0, 0, 1, 0, dots_level);
                gfx_blit_alpha(frame, b.sx - hw, b.sy - hh, -1, -1, sprite, 0, 0, 1, 0, dots_level);
            }
        }
    }
}

// ---- the pass ----

void mk3d_render(ModuleCall* call) {
    if (!call || !call->state || !call->frame || !*call->frame) return;
    Mk3dState& st = *static_cast<Mk3dState*>(call->state);
    uint32_t* frame = *call->frame;
    const int slot = call->slot & 3;
    const size_t bytes = size_t{4} * screen_width * screen_height;
    uint32_t* kept = mk3d_kept_frame(slot);
    // The kept picture normally holds the end result of this slot's previous frame. Clearing comes
    // after it, so clear_bg wins when both are on.
    if (st.keep_bg && kept) std::memcpy(frame, kept, bytes);
    if (st.clear_bg) gfx_frame_clear(frame);
    if (st.master_on) {
        // Model 1 is posed and projected even with its own passes off, because the merge needs its
        // screen positions.
        Object3D* one = vertex_stage(st, 0, slot);
        if (one) {
            transform_model(frame, slot, st, *one, 0);
            if (st.model_dots) mk3d_dots_pass(frame, slot, *one, mk3d_dot_values(mk3d_dot_styles[0]), st.model_dots_alfa);
        }
        // Model 2 is skipped unless one of its passes or the merge needs it, which saves the whole
        // vertex stage.
        if (st.merge_on || st.merge_dots || st.model2_tmap || st.model2_flat || st.model2_on || st.model2_dots) {
            Object3D* two = vertex_stage(st, 1, slot);
            if (two) {
                transform_model(frame, slot, st, *two, 1);
                if (st.model2_dots)
                    mk3d_dots_pass(frame, slot, *two, mk3d_dot_values(mk3d_dot_styles[1]), st.model2_dots_alfa);
            }
            // Runs after both models are projected and drawn, so the lines lie over both. It needs
            // an object from each model.
            if (one && two && (st.merge_on || st.merge_dots)) mk3d_merge_pass(frame, slot, *one, *two, st);
        }
    }
    if (st.levels < 255) {
        const uint32_t l = static_cast<uint32_t>(st.levels & 0xff);
        // The level is repeated in the three colour bytes, so 128 becomes the grey 0x808080.
        gfx_frame_tint(frame, l | (l << 8) | (l << 16));
    }
    // Saved after the tint, so with keep_bg a level below 255 is applied again to the old picture
    // on each frame.
    if (st.keep_bg && kept) std::memcpy(kept, frame, bytes);
}
