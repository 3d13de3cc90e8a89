// "spectrum": the module procedure, the controls, the bins and the three drawings.
#include "sources/model3d/spectrum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"

// Draws an audio spectrum as mirrored line strokes, as coloured pixel strips, or as a 3D object
// bent by the bin values. spectrum_source receives every message: load fills the models and
// cameras, defaults fill the module's own state block, input and tick change the state passed in
// the call, and render first refreshes the context's bins and then runs the drawing picked by the
// mode. The drawings read those bins, so spectrum_prepare_bins has to run before them. The pointer
// position in the state is shared by the drawings, as centre, as strip position and bin index, or
// as rotation and clip distance.
SpectrumState spectrum_block;
float spectrum_bins[SPECTRUM_CONTEXTS][SPECTRUM_SIZE];
SpectrumShape spectrum_sphere, spectrum_geosphere, spectrum_pyramid;
Matrix4 spectrum_camera[SPECTRUM_CONTEXTS];

namespace {

constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr int LAYOUT_W = 640, LAYOUT_H = 480;

// Carries the wire alpha from spectrum_draw_object to spectrum_face_fill, whose callback
// parameters offer only the frame, the context and the face.
int32_t wire_alpha_of[SPECTRUM_CONTEXTS];

// Bin k of context n; indices outside 0..1023 read the nearest end.
float bin(int n, int64_t k) { return spectrum_bins[n][std::clamp<int64_t>(k, 0, SPECTRUM_SIZE - 1)]; }

// Converts without undefined behaviour: NaN gives 0 and out-of-range values stop at the int
// limits. The clamp works in double because a float cannot hold INT_MAX exactly.
int32_t trunc_int(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(v)), double{INT_MIN}, double{INT_MAX}));
}

// The square root of a magnitude; values below 0 count as 0.
float root(float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }

void line(uint32_t* frame, float x0, float y0, float x1, float y1) {
    draw_line_alpha(frame, trunc_int(x0), trunc_int(y0), trunc_int(x1), trunc_int(y1), WHITE, 255, 0);
}

void draw_style(uint32_t* frame, int n, const SpectrumState& s, int style) {
    const float X = static_cast<float>(s.anchor_x), Y = static_cast<float>(s.anchor_y);
    const float H = static_cast<float>(s.line_height);
    const float a = s.line_angle;
    const int steps = style == 2 ? 480 : 640;
    const float sa = std::sin(a), ca = std::cos(a);
    // b is the complement of a, so sb equals cos a and cb equals sin a. That puts the axis of
    // style 64 at right angles to the axis of style 32, and both turn together as tick changes the
    // angle.
    const float b = static_cast<float>(1.5707963265 - static_cast<double>(a));
    const float sb = std::sin(b), cb = std::cos(b);
    for (int i = 0; i < steps; ++i) {
        const float fi = static_cast<float>(i);
        // h starts 16 bins up while g reads from bin 0, so style 8, which uses both, gets strokes
        // whose slope varies with the two values.
        const float h = root(bin(n, 16 + i)) * H;
        const float g = root(bin(n, i)) * H;
        const float L = static_cast<float>(trunc_int(h));
        switch (style) {
            case 1:
                line(frame, X + fi, Y - 1, X + fi, Y - 1 - h);
                line(frame, X + fi, Y, X + fi, Y + h);
                line(frame, X - 1 - fi, Y - 1, X - 1 - fi, Y - 1 - h);
                line(frame, X - 1 - fi, Y, X - 1 - fi, Y + h);
                break;
            case 2:
                line(frame, X, Y - 1 - fi, X + h, Y - 1 - fi);
                line(frame, X, Y - 1 - fi, X - h, Y - 1 - fi);
                line(frame, X, Y + fi, X + h, Y + fi);
                line(frame, X, Y + fi, X - h, Y + fi);
                break;
            case 4:
                line(frame, X + fi, Y + fi, X + fi + h, Y + fi - h);
                line(frame, X + fi, Y + fi, X + fi - h, Y + fi + h);
                line(frame, X - 1 - fi, Y - 1 - fi, X - 1 - fi + h, Y - 1 - fi - h);
                line(frame, X - 1 - fi, Y - 1 - fi, X - 1 - fi - h, Y - 1 - fi + h);
                break;
            case 8:
                line(frame, X + fi, Y - fi, X + fi + g, Y - fi + h);
                line(frame, X + fi, Y - fi, X + fi - g, Y - fi - h);
                line(frame, X - fi, Y + fi, X - fi + g, Y + fi + h);
                line(frame, X - fi, Y + fi, X - fi - g, Y + fi - h);
                break;
            case 16:
                line(frame, X + fi, Y - fi, X + fi + h, Y - fi + h);
                line(frame, X + fi, Y - fi, X + fi - h, Y - fi - h);
                line(frame, X - 1 - fi, Y + 1 + fi, X + fi + h, Y - fi + h);
                line(frame, X - 1 - fi, Y + 1 + fi, X + fi - h, Y - fi - h);
                break;
            case 32: {
                // The axis runs along (sa, ca) and the strokes along (-ca, sa). Their dot product
                // is zero, so strokes stay perpendicular to the axis at any angle.
                const float px = X + sa * fi, py = Y + ca * fi, qx = X - sa * fi, qy = Y - ca * fi;
                line(frame, px, py, px - ca * L, py + sa * L);
                line(frame, px, py, px + ca * L, py - sa * L);
                line(frame, qx, qy, qx - ca * L, qy + sa * L);
                line(frame, qx, qy, qx + ca * L, qy - sa * L);
                break;
            }
            case 64: {
                const float ux = X - sb * fi, uy = Y + cb * fi, vx = X + sb * fi, vy = Y - cb * fi;
                line(frame, ux, uy, ux + cb * L, uy + sb * L);
                line(frame, ux, uy, ux - cb * L, uy - sb * L);
                line(frame, vx, vy, vx + cb * L, vy + sb * L);
                line(frame, vx, vy, vx - cb * L, vy - sb * L);
                break;
            }
            default: break;
        }
    }
}

// Every pixel right of a non-zero one becomes white, judged on the values before the pass.
void edge_pass(uint32_t* frame) {
    const int rows = std::min(LAYOUT_H, screen_height);
    // Stops at the second-to-last column so that the write to x + 1 stays inside the row.
    const int last = std::min(LAYOUT_W - 2, screen_width - 2);
    for (int y = 0; y < rows; ++y) {
        uint32_t* row = frame + static_cast<size_t>(y) * screen_width;
        // Runs right to left because each write lands on a pixel already tested. Left to right,
        // one lit pixel would turn the whole rest of the row white.
        for (int x = last; x >= 0; --x)
            if (row[x] != 0) row[x + 1] = 0x00FFFFFFu;
    }
}

// Writes only the enabled colour bytes and leaves the others as they were. A value of 0.01 gives
// 0.1 * 2000 = 200; from about 0.0163 upward the level stays at 255.
void paint_pixel(const SpectrumState& s, uint32_t& pixel, float value) {
    const int32_t level = std::min(255, trunc_int(root(value) * 2000.0f));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&pixel);
    if (s.paint_blue) bytes[0] = static_cast<uint8_t>(level);
    if (s.paint_green) bytes[1] = static_cast<uint8_t>(level);
    if (s.paint_red) bytes[2] = static_cast<uint8_t>(level);
}

// Paints `count` pixels from `first` apart by `stride`, walking the bins from `start`.
void paint_walk(const SpectrumState& s, int n, uint32_t* first, size_t stride, int count, int32_t start) {
    // Widened to 64 bits so that subtracting 1 from the lowest int cannot overflow. With start 3
    // the bins painted are 2, 1, 0, 0, 0, 1, 2 and so on: the walk falls to the bottom, turns once
    // and then keeps rising. Past the last bin, bin() repeats the end value.
    int64_t index = int64_t{start} - 1;
    bool rising = false;
    for (int t = 0; t < count; ++t) {
        if (!rising && index < 0) rising = true;
        paint_pixel(s, first[static_cast<size_t>(t) * stride], bin(n, std::max<int64_t>(index, 0)));
        index += rising ? 1 : -1;
    }
}

const SpectrumShape& chosen_shape(const SpectrumState& s) {
    // The pyramid wins when both flags are set; the sphere is what remains when neither is.
    if (s.obj_pyramid) return spectrum_pyramid;
    if (s.obj_geosphere) return spectrum_geosphere;
    return spectrum_sphere;
}

// Loads the same model once as the untouched rest pose and once per context as a working copy.
// Drawing rewrites only x and z of the working vertices, so their y values must come from this
// load.
void load_shape(SpectrumShape& shape, const char* name) {
    model3d_load(name, shape.rest);
    for (Model3D& work : shape.work) model3d_load(name, work);
}

void release_shape(SpectrumShape& shape) {
    model3d_free(shape.rest);
    for (Model3D& work : shape.work) model3d_free(work);
}

// ---- controls ----

void mode_key(SpectrumState& s, uint8_t key) {
    if (s.mode == 0) {
        constexpr char style_keys[] = "QWASERT";
        // With clear on, the key replaces the selection by its own style; with clear off, it
        // toggles that style among the others. The position in the string is the bit number, so
        // 'A' at index 2 means style 4.
        for (int i = 0; i < 7; ++i)
            if (key == style_keys[i]) s.line_styles = static_cast<uint8_t>((s.clear ? 0 : s.line_styles) ^ (1 << i));
        // The key also reaches the shared test further down, so in this mode it resets the styles
        // and flips clear as well.
        if (key == 'C') s.line_styles = 1, s.line_random = 0;
        if (key == 'P') s.line_random = 1;
        if (key == ' ') s.line_reverse ^= 1;
    } else if (s.mode == 1) {
        if (key == 'Q') s.paint_dirs ^= 1;
        if (key == 'W') s.paint_dirs ^= 2;
        if (key == 'J') s.paint_blue ^= 1;
        if (key == 'K') s.paint_green ^= 1;
        if (key == 'L') s.paint_red ^= 1;
    } else if (s.mode == 4) {
        switch (key) {
            case 'H': s.obj_depth_clip ^= 1; break;
            case 'M': s.obj_abs ^= 1; break;
            case 'O': s.obj_geosphere ^= 1; break;
            case 'P': s.obj_pyramid ^= 1; break;
            case 'R': s.obj_roll ^= 1; break;
            case 'S': s.obj_flip ^= 1; break;
            case 'T': s.obj_twist ^= 1; break;
            case 'X': s.obj_tilt ^= 1; break;
            default: break;
        }
    }
    // Keys '1' to '7' give modes 0 to 6, though rendering draws only for 0, 1 and 4.
    if (key >= '1' && key <= '7') s.mode = static_cast<uint8_t>(key - '1');
    if (key == 'C') s.clear ^= 1;
    if (key == 'V') s.shift_speed = 0, s.shift = 0;
}

void midi(SpectrumState& s, const InputEvent& e, int slot) {
    for (int c = 0; c < 3; ++c) {
        const MidiRelative& m = e.midi_relative[slot][c];
        if (!m.changed) continue;
        const int32_t step = m.step;
        // Right control takes over all three controllers, so the mode-specific settings below are
        // out of reach while it is held.
        if (e.rctrl) {
            if (c == 0) s.floor = static_cast<float>(s.floor + step * 0.000001);
            if (c == 1) s.wire_alpha = clamp_int(s.wire_alpha + step, 1, 127);
            if (c == 2) s.shift_speed += step;
        } else if (c == 0 && s.mode == 0) {
            s.line_height = clamp_int(s.line_height + step * (e.lctrl ? 200 : 50), 0, 4000);
        } else if (c == 0 && s.mode == 4) {
            const double amp = s.obj_amp + step * (e.lctrl ? 1.0 : 0.5);
            s.obj_amp = static_cast<float>(std::clamp(amp, 0.1, 1000.0));
        }
    }
}

void input(SpectrumState& s, const InputEvent& e, int slot) {
    if (e.event_type == INPUT_KEY_DOWN) {
        if (!e.ctrl) mode_key(s, e.key);
    } else if (e.event_type == INPUT_MOUSE) {
        // Stored without a range check, so the pointer may lie outside the frame; the strip
        // drawing tests for that itself.
        s.anchor_x = e.pointer_x;
        s.anchor_y = e.pointer_y;
    } else if (e.event_type == INPUT_MIDI_CC) {
        midi(s, e, slot);
    }
}

// The angle advances once per step, but the shift moves by shift_speed once per call, whatever the
// step count.
void tick(SpectrumState& s, int steps) {
    const double step = s.line_reverse ? -0.0005 : 0.0005;
    for (int i = 0; i < steps; ++i) s.line_angle = static_cast<float>(s.line_angle + step);
    // The second modulo brings negative results back into range: shift 10 with speed -20 gives
    // -10, then 1014. The sum is 64-bit so that it cannot overflow.
    s.shift = static_cast<int32_t>(((int64_t{s.shift} + s.shift_speed) % SPECTRUM_SIZE + SPECTRUM_SIZE) % SPECTRUM_SIZE);
}

}  // namespace

void spectrum_defaults(SpectrumState& s) {
    std::memset(&s, 0, sizeof s);
    s.anchor_x = 320;
    s.anchor_y = 240;
    s.wire_alpha = 16;
    s.line_styles = 1;
    s.line_height = 500;
    s.paint_dirs = 1;
    s.paint_blue = s.paint_green = s.paint_red = 1;
    s.obj_amp = 3.0f;
}

// Rotates the input and subtracts the floor. With shift 100, bin 1000 reads p[76]. p must hold
// SPECTRUM_SIZE values.
void spectrum_prepare_bins(const SpectrumState& s, int n, const float* p) {
    float* out = spectrum_bins[n & 3];
    const int32_t shift = ((s.shift % SPECTRUM_SIZE) + SPECTRUM_SIZE) % SPECTRUM_SIZE;
    for (int i = 0; i < SPECTRUM_SIZE; ++i) {
        const float v = p[(i + shift) % SPECTRUM_SIZE];
        // A floor of exactly zero passes values through unchanged, negative ones included; any
        // other floor cuts results off at 0.
        if (s.floor == 0.0f) {
            out[i] = v;
        } else {
            const float lowered = v - s.floor;
            out[i] = lowered > 0.0f ? lowered : 0.0f;
        }
    }
}

// Takes the state by non-const reference because random mode stores its new pick in line_styles,
// where it remains after random mode is switched off.
void spectrum_draw_lines(SpectrumState& s, int n, uint32_t* frame) {
    n &= 3;
    if (s.line_random) {
        const int r = crt_rand();
        if (s.clear) {
            s.line_styles = static_cast<uint8_t>(1 << (r % 8));
            gfx_frame_clear(frame);
        } else {
            s.line_styles = static_cast<uint8_t>(r % 128);
        }
    } else if (s.clear) {
        gfx_frame_clear(frame);
    }
    for (int style = 1; style <= 64; style <<= 1)
        if (s.line_styles & style) draw_style(frame, n, s, style);
    // Runs after all styles and over the whole layout area, so pixels left from earlier drawing
    // are widened too when the frame was not cleared.
    edge_pass(frame);
}

void spectrum_paint_line(const SpectrumState& s, int n, uint32_t* frame) {
    n &= 3;
    if (s.clear) gfx_frame_clear(frame);
    // The layout is 640 x 480; a column or row outside the frame is not painted.
    const int rows = std::min(LAYOUT_H, screen_height), columns = std::min(LAYOUT_W, screen_width);
    // Bit 1 paints the column at anchor_x, with anchor_y as the starting bin; bit 2 below swaps
    // the two roles. The test keeps the first pixel inside the frame.
    if ((s.paint_dirs & 1) && s.anchor_x >= 0 && s.anchor_x < screen_width)
        paint_walk(s, n, frame + s.anchor_x, static_cast<size_t>(screen_width), rows, s.anchor_y);
    if ((s.paint_dirs & 2) && s.anchor_y >= 0 && s.anchor_y < screen_height)
        paint_walk(s, n, frame + static_cast<size_t>(s.anchor_y) * screen_width, 1, columns, s.anchor_x);
}

void spectrum_draw_object(const SpectrumState& s, int n, uint32_t* frame) {
    n &= 3;
    if (s.clear) gfx_frame_clear(frame);
    const SpectrumShape& shape = chosen_shape(s);
    // The cast is legal because the shapes are non-const globals. Each context bends its own copy,
    // so contexts do not disturb one another.
    Model3D& work_model = const_cast<SpectrumShape&>(shape).work[n];
    if (shape.rest.object_count <= 0 || work_model.object_count <= 0) return;
    Object3D& work = work_model.objects[0];
    const Object3D& rest = shape.rest.objects[0];
    float m = 1.0f, M = 0.0f;
    for (int i = 0; i < SPECTRUM_SIZE; ++i) {
        m = std::min(m, spectrum_bins[n][i]);
        M = std::max(M, spectrum_bins[n][i]);
    }
    // Never negative, since m is at most and M at least every bin. When it is zero, as with all
    // bins at 0, the reshaping is skipped to avoid dividing by it, and the object keeps its
    // previous form.
    const float range = M - m;
    // Leaves out the last face_count vertices, and takes the smaller count so that the index is
    // valid in both models.
    const int32_t count = std::min(work.vertex_count - work.face_count, rest.vertex_count - rest.face_count);
    if (range != 0.0f && count > 0) {
        for (int32_t i = 0; i < count; ++i) {
            const Vertex3D& r = rest.vertices[i];
            // Height picks the bins: y = 10 gives k = 450, or 370 when flipped, and the average
            // then covers five bins from k + 40. The plain form is centred on 410, which is why
            // flipping subtracts from 820.
            int32_t k = s.obj_abs ? trunc_int(std::fabs(r.y) * 4.0f) : trunc_int(r.y * 4.0f + 410.0f);
            if (s.obj_flip) k = (s.obj_abs ? 410 : 820) - k;
            if (k < -20) k = -20;
            const float a = (bin(n, int64_t{k} + 40) + bin(n, int64_t{k} + 41) + bin(n, int64_t{k} + 42) +
                             bin(n, int64_t{k} + 43) + bin(n, int64_t{k} + 44)) /
                            5.0f;
            // Scales the average to 0..obj_amp relative to this frame's extremes: m = 0, M = 0.2,
            // a = 0.1 and amp 3 give 1.5. Twist uses it as an angle in radians and keeps the
            // radius; otherwise it multiplies the radius, so the lowest value collapses onto the
            // axis.
            const float f = (a - m) * s.obj_amp / range;
            Vertex3D& w = work.vertices[i];
            if (s.obj_twist) {
                const float sf = std::sin(f), cf = std::cos(f);
                w.x = r.x * cf - r.z * sf;
                w.z = r.x * sf + r.z * cf;
            } else {
                w.x = r.x * f;
                w.z = r.z * f;
            }
        }
        // The vertices have just moved, so the normals are recomputed before the object is culled
        // and drawn.
        object3d_face_normals(work);
    }
    // Rebuilt from identity on every draw, so the rotations follow the pointer and do not
    // accumulate. Roll goes from +90 degrees at x = 0 to -90 at x = 640, tilt from -180 at y = 0
    // to +180 at y = 480.
    matrix_identity(work.matrix);
    matrix_translate(work.matrix, 0.0f, 0.0f, -175.0f);
    if (s.obj_roll) matrix_rotate_z(work.matrix, static_cast<float>((s.anchor_x - 320) * (-1.5707963265) / 320));
    if (s.obj_tilt) matrix_rotate_x(work.matrix, static_cast<float>((s.anchor_y - 240) * 3.141592653 / 240));
    if (s.obj_depth_clip) {
        soft3d_set_near_clip(n, s.anchor_y + 10);
        soft3d_set_far_clip(n, 2 * s.anchor_y + 50);
    } else {
        soft3d_set_near_clip(n, 50);
        soft3d_set_far_clip(n, 500);
    }
    // Must be set before the draw call, as the filler reads it for each face.
    wire_alpha_of[n] = s.wire_alpha;
    object3d_set_filler(n, spectrum_face_fill);
    object3d_cull_clip(n, work, spectrum_camera[n]);
    object3d_transform_visible(work, spectrum_camera[n]);
    object3d_project_visible(work);
    object3d_draw_clipped(frame, n, work, 0, 0);
}

void spectrum_face_fill(uint32_t* frame, int n, Face3D* face) {
    face_draw_wire_alpha(frame, face, WHITE, static_cast<uint8_t>(wire_alpha_of[n & 3] & 0xff));
}

void spectrum_load() {
    load_shape(spectrum_sphere, "spectrum\\sphere.3d");
    load_shape(spectrum_geosphere, "spectrum\\geosph.3d");
    load_shape(spectrum_pyramid, "spectrum\\pyramid.3d");
    // The cameras get their values here, so loading has to come before the first object is drawn.
    for (Matrix4& camera : spectrum_camera) {
        matrix_identity(camera);
        matrix_translate(camera, 0.0f, 0.0f, -300.0f);
    }
}

void spectrum_unload() {
    release_shape(spectrum_sphere);
    release_shape(spectrum_geosphere);
    release_shape(spectrum_pyramid);
}

int spectrum_source(int message, ModuleCall* call) {
    if (!call) return 0;
    SpectrumState* s = static_cast<SpectrumState*>(call->state);
    const int slot = call->slot & 3;
    switch (message & 0xff) {
        case MSG_LOAD: spectrum_load(); break;
        // Fills the module's own block, not call->state; the block's address and size are handed
        // back at the end for every message.
        case MSG_DEFAULTS: spectrum_defaults(spectrum_block); break;
        case MSG_TICK:
            if (s) tick(*s, call->tick_steps);
            break;
        case MSG_INPUT:
            if (s && call->input) input(*s, *call->input, slot);
            break;
        case MSG_RENDER: {
            uint32_t* frame = call->frame ? *call->frame : nullptr;
            if (!s || !frame) break;
            // Runs in every mode, even those that draw nothing and leave the frame as it is.
            spectrum_prepare_bins(*s, slot, get_spectrum());
            if (s->mode == 0) spectrum_draw_lines(*s, slot, frame);
            if (s->mode == 1) spectrum_paint_line(*s, slot, frame);
            if (s->mode == 4) spectrum_draw_object(*s, slot, frame);
            break;
        }
        default: break;
    }
    call->state_block = &spectrum_block;
    call->state_size = sizeof(SpectrumState);
    return 0;
}
