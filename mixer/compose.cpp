// The frame's composition: the crossfade and overlay stills, the special paths (monoscope,
// the about source, a solo slot), the faders' per-frame settings, faders 1 to 3 with their
// previews and the store ring, then the master stage.
#include <cmath>
#include <cstring>

#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "mixer/mixer_local.h"

namespace {
constexpr int ABOUT_SOURCE_ROW = 1;

// Runs before anything else in the frame writes frame_output, so the snapshot holds the picture
// that was there when the frame began.
void take_stills() {
    SceneCrossfade& x = scene_crossfade;
    if (x.state == XF_REQUESTED || x.state == XF_REQUESTED_SNAPSHOT) {
        // An unknown type gives no row; the state then stays as it was, a snapshot request
        // included.
        const CrossfadeType* row = crossfade_row(x.type);
        if (row && row->takes_snapshot) {
            frame_copy(xfade_snapshot, frame_output);
            x.state = XF_REQUESTED;
        }
    }
    overlays_take_snapshots();
}

// Drives the module directly through its registry row, with the default block as its state. The
// tick goes first, so the render shows the state already moved on by this frame's time.
void show_about(int32_t elapsed) {
    const ModuleEntry& row = module_registry[ABOUT_SOURCE_ROW];
    if (!row.proc) return;
    ModuleCall call;
    call.tick_steps = static_cast<uint8_t>(elapsed & 255);
    call.slot = 0;
    call.frame = &frame_output;
    call.state = row.default_block;
    call.input = &input_event;
    row.proc(MSG_TICK, &call);
    row.proc(MSG_RENDER, &call);
}

// The lowest numbered slot wins when several are solo; -1 means none is.
int solo_slot() {
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot)
        if (source_slots[slot].solo.load(std::memory_order_relaxed)) return slot;
    return -1;
}

// Pointers to one fader's rotation fields in mixer_state, so step_rotation can serve all three.
// acc keeps the fraction that the whole-number rotate_pos drops; without it slow speeds would
// never add up to a step.
struct FaderFields {
    int32_t *rotate, *rotate_add, *rotate_dir, *rotate_gen, *rotate_pos;
    float* acc;
};

// The rotation of one fader in 1/256 position per millisecond, kept in 0..255 (period 255).
void step_rotation(const FaderFields& f, int32_t elapsed) {
    // rotate_dir is a divisor as well as a sign: with rotate_add 256 and 20 ms elapsed, a
    // direction of 1 adds 20, 2 adds 10 and -1 takes 20 away.
    float a = *f.acc;
    // A direction of 0 gives no speed of its own; the generator still moves it.
    if (*f.rotate && *f.rotate_dir != 0)
        a = a + (static_cast<float>(*f.rotate_add) * (1.0f / 256.0f) * static_cast<float>(elapsed)) /
                    static_cast<float>(*f.rotate_dir);
    if (*f.rotate_gen)
        a = a + static_cast<float>(mixer_state.mixer_gen.output) * (1.0f / 256.0f) * static_cast<float>(elapsed);
    // A value that is not finite would stay in the accumulator through every later frame and has
    // no defined conversion to an integer, so the rotation restarts at 0.
    if (!std::isfinite(a)) a = 0.0f;
    // The remainder is exact, so this equals adding or taking 255 until in range.
    if (a < 0.0f) {
        // fmod keeps the sign of its first argument: -300 gives -45, and adding 255 makes 210.
        a = std::fmod(a, 255.0f);
        if (a < 0.0f) a += 255.0f;
    } else if (a > 255.0f) {
        a = std::fmod(a, 255.0f);
        // Taking 255 away until in range stops at 255, not 0: 510 has remainder 0 and ends as 255.
        if (a == 0.0f) a = 255.0f;
    }
    *f.acc = a;
    *f.rotate_pos = static_cast<int32_t>(a) & 255;
}

// Inverts fader map `index` and its thumbnail once; an index naming no loaded map does nothing.
void invert_map(int32_t index) {
    if (index < 0 || index >= fader_map_count) return;
    for (Picture* p : {&fader_maps[index].map, &fader_maps[index].thumbnail}) {
        if (!p->pixels) continue;
        // The count is in bytes, so in a picture with four bytes per pixel the fourth is inverted
        // too. Each value v becomes 255 - v, and a second inversion restores it.
        const int64_t n = picture_bytes(*p);
        for (int64_t i = 0; i < n; ++i) p->pixels[i] = static_cast<uint8_t>(~p->pixels[i]);
    }
}

// Borrowed text, mostly inside mixer_state: nothing is copied, so a choice is good only while
// those arrays stay unchanged.
struct Choice {
    const char* name;
    const char* param;
};

// Picks the entry at pos, then advances pos for the next call. Without a param_seq the fader's own
// parameter goes with each name.
Choice sequence_choice(int32_t play, char (*seq)[MIXER_NAME_SIZE], char (*param_seq)[MIXER_NAME_SIZE],
                       float& pos, int32_t delay, const char* name, const char* param) {
    if (!play) return {name, param};
    int k = static_cast<int>(pos);
    k = k < 0 ? 0 : (k > 7 ? 7 : k);
    const Choice c{seq[k], param_seq ? param_seq[k] : param};
    // The step is per call, not per millisecond: delay 0 moves one whole entry, 64 about half an
    // entry, and 127 holds the entry.
    pos = pos + 1.0f - static_cast<float>(delay) / 127.0f;
    if (pos > 7.0f) pos -= 7.0f;
    return c;
}

// n counts from 0 here. With fade on, the colour follows the fader: 200 at level 127 gives 200 *
// 127 / 255 = 99, and level 0 gives black.
void outline_colour(int n, int32_t fade, int32_t r, int32_t g, int32_t b, int32_t level) {
    uint8_t* out = mixer_frame.outline_rgb[n];
    const int32_t c[3] = {r & 255, g & 255, b & 255};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(fade ? c[i] * level / 255 : c[i]);
}

// The operator screen's slot previews, for slots whose done flag is still clear.
void slot_previews() {
    const bool threads = render_threads_on();
    const uint8_t mode = screen_mode;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        // Modes from 1 up show the slot numbered one lower; mode 7 shows slots 0 to 2 together.
        const bool wanted = mode == slot + 1 || (mode == 7 && slot < 3);
        if (!wanted || mixer_frame.slot_done_flags[slot].load(std::memory_order_acquire)) continue;
        // With render threads on, only slot 0 is rendered here.
        if (threads && slot != 0) continue;
        if (threads) {
            slot_render(0, &channel_buffers[0]);
        } else {
            // Lends the slot's channel buffer as frame_current for the call; the second swap puts
            // the mix back untouched.
            swap_frame_buffers(&frame_current, &channel_buffers[slot]);
            slot_render(slot, nullptr);
            swap_frame_buffers(&frame_current, &channel_buffers[slot]);
        }
        // The release store comes after the render, so a thread that reads the flag with acquire
        // and finds it set also sees the finished picture.
        mixer_frame.slot_done_flags[slot].store(1, std::memory_order_release);
    }
}

void store_frame(const uint32_t* frame) {
    // The index runs round the eight entries, 7 being followed by 0.
    store_point_index = static_cast<uint8_t>((store_point_index + 1) & 7);
    if (store_point_users == store_point_users_prev) {
        frame_copy(frame_store[store_point_index], frame);
        return;
    }
    // When the number of users has changed, every entry gets this frame, so no reader meets one
    // stored before the change.
    for (uint32_t* stored : frame_store) frame_copy(stored, frame);
}
}  // namespace

void mixer_store_point(uint8_t point, const uint32_t* frame) {
    if (store_point_users && store_point == point) store_frame(frame);
}

// n counts from 1, while fader_effective and outline_rgb count from 0. The order matters: fields
// lent, fetches set, kernel run, shaders applied, fields given back.
void mixer_apply_fader(int n, const char* name, const char* param, FaderFetch a, FaderFetch b, int view,
                       int mix_point, uint32_t** mix_frame) {
    MixerState& m = mixer_state;
    // The kernels read fader 1's fields: faders 2 and 3 lend theirs for the call.
    struct Saved {
        int32_t map, map_3rd, mix, outline, outline_fade, outline_fade_dir, rotate, rotate_pos, key_level;
    } saved{m.fader_map, m.fader_map_3rd, m.fader_mix, m.fader_outline, m.fader_outline_fade,
            m.fader_outline_fade_dir, m.fader_rotate, m.fader_rotate_pos, m.fader_key_level};
    if (n == 2) {
        m.fader_map = m.fader2_map, m.fader_mix = m.fader2_mix, m.fader_outline = m.fader2_outline;
        m.fader_outline_fade = m.fader2_outline_fade, m.fader_outline_fade_dir = m.fader2_outline_fade_dir;
        m.fader_rotate = m.fader2_rotate, m.fader_rotate_pos = m.fader2_rotate_pos;
        m.fader_key_level = m.fader2_key_level;
    } else if (n == 3) {
        m.fader_map = m.fader3_map, m.fader_mix = m.fader3_mix, m.fader_outline = m.fader3_outline;
        m.fader_outline_fade = m.fader3_outline_fade, m.fader_outline_fade_dir = m.fader3_outline_fade_dir;
        m.fader_rotate = m.fader3_rotate, m.fader_rotate_pos = m.fader3_rotate_pos;
        m.fader_key_level = m.fader3_key_level;
    }
    if (n != 1) {
        m.fader_map_3rd = 0;
        // Row 0 is not given back afterwards. That holds because fader 1 runs before the others
        // and mixer_render_frame rebuilds all three rows ahead of the faders.
        std::memcpy(mixer_frame.outline_rgb[0], mixer_frame.outline_rgb[n - 1], 3);
    }
    fader_fetch_a = a;
    fader_fetch_b = b;
    const int32_t row = fader_find(name);
    // A name that matches no transition runs no kernel and leaves the mix as it is; the shaders
    // and the restore below still happen.
    if (row >= 0) {
        const int32_t value = mixer_frame.fader_effective[n - 1];
        if (n == 2 && value != 255) mixer_park_mix();
        FaderState state{};
        state.value = value;
        mixer_copy_text(state.param, sizeof state.param, param);
        // Faders 1 and 2 both pass 1 here; fader 3 passes 2.
        state.fader = static_cast<uint8_t>(n == 3 ? 2 : 1);
        input_fill_view(input_event, view);
        fetch_call_begin();
        fader_transitions[row].kernel(FADER_OP_RENDER, &state);
        mixer_unpark_mix();  // a kernel that never fetched A leaves the mix where it was
    }
    // mix_frame is the address of the frame pointer, read only now, so the shaders get the buffer
    // that is current after the kernel and the unpark.
    if (engine_options.gl_output_on) glshaders_apply(mix_point, time_now, *mix_frame, 0);
    if (n != 1) {
        // Whatever a kernel writes to the lent fields is dropped here for faders 2 and 3, but
        // stays for fader 1.
        m.fader_map = saved.map, m.fader_map_3rd = saved.map_3rd, m.fader_mix = saved.mix;
        m.fader_outline = saved.outline, m.fader_outline_fade = saved.outline_fade;
        m.fader_outline_fade_dir = saved.outline_fade_dir, m.fader_rotate = saved.rotate;
        m.fader_rotate_pos = saved.rotate_pos, m.fader_key_level = saved.key_level;
    }
}

void mixer_render_frame(int32_t elapsed) {
    MixerState& m = mixer_state;
    if (!frame_current || !frame_output) return;
    take_stills();
    // Taken before the faders pass input_event to input_fill_view, so the master stage gets the
    // position from the start of the frame.
    const int32_t mouse_x = input_event.pointer_x, mouse_y = input_event.pointer_y;

    // The special paths rank monoscope, about source, solo slot. Each returns early, so rotations,
    // sequences and pending inversions stand still meanwhile.
    if (monoscope) {
        mixer_monoscope();
        return;
    }
    if (credits_shown) {
        show_about(elapsed);
        return;
    }
    // The solo slot renders with the output buffer lent as frame_current, passing over the faders
    // and the master stage but not the output tail.
    if (const int slot = solo_slot(); slot >= 0) {
        swap_frame_buffers(&frame_current, &frame_output);
        slot_render(slot, nullptr);
        swap_frame_buffers(&frame_current, &frame_output);
        mixer_output_tail();
        return;
    }

    const FaderFields fields[3] = {
        {&m.fader_rotate, &m.fader_rotate_add, &m.fader_rotate_dir, &m.fader_rotate_gen, &m.fader_rotate_pos,
         &m.fader_rotate_acc},
        {&m.fader2_rotate, &m.fader2_rotate_add, &m.fader2_rotate_dir, &m.fader2_rotate_gen, &m.fader2_rotate_pos,
         &m.fader2_rotate_acc},
        {&m.fader3_rotate, &m.fader3_rotate_add, &m.fader3_rotate_dir, &m.fader3_rotate_gen, &m.fader3_rotate_pos,
         &m.fader3_rotate_acc},
    };
    for (const FaderFields& f : fields) step_rotation(f, elapsed);

    // The flag is cleared even when the index names no map, so a request cannot linger. If both
    // faders name one map and both flags are set, the two inversions cancel out.
    if (m.fader_invert) invert_map(m.fader_map), m.fader_invert = 0;
    if (m.fader2_invert) invert_map(m.fader2_map), m.fader2_invert = 0;

    // The playing sequences advance here whether or not their fader runs below.
    const Choice c1 = sequence_choice(m.fader_seq_play, m.fader_seq, m.fader_param_seq, m.fader_seq_pos,
                                      m.fader_seq_delay, m.fader, m.fader_param);
    const Choice c2 = sequence_choice(m.fader2_seq_play, m.fader2_seq, m.fader2_param_seq, m.fader2_seq_pos,
                                      m.fader2_seq_delay, m.fader2, m.fader2_param);
    // Fader 3 keeps its own parameter text in sequence play, as its snapshots save it.
    const Choice c3 = sequence_choice(m.fader3_seq_play, m.fader3_seq, nullptr, m.fader3_seq_pos,
                                      m.fader3_seq_delay, m.fader3, m.fader3_param);
    const char* blur_name = m.blur_name;
    if (m.blur_seq_play) {
        int k = static_cast<int>(m.blur_seq_pos);
        k = k < 0 ? 0 : (k > 7 ? 7 : k);
        blur_name = m.blur_seq[k];
        // The blur sequence has no delay: it moves one entry per frame, and 8 wraps to 0.
        m.blur_seq_pos += 1.0f;
        if (m.blur_seq_pos >= 8.0f) m.blur_seq_pos -= 8.0f;
    }

    const int32_t p1 = mixer_frame.fader_effective[0], p2 = mixer_frame.fader_effective[1], p3 = mixer_frame.fader_effective[2];
    outline_colour(0, m.fader_outline_fade, m.fader_outline_r, m.fader_outline_g, m.fader_outline_b, p1);
    outline_colour(1, m.fader2_outline_fade, m.fader2_outline_r, m.fader2_outline_g, m.fader2_outline_b, p2);
    outline_colour(2, m.fader3_outline_fade, m.fader3_outline_r, m.fader3_outline_g, m.fader3_outline_b, p3);

    // At p2 = 255 fader 2 shows slot 2 alone, so fader 1's mix is built only if screen mode 5
    // previews it.
    if (p2 != 255 || screen_mode == 5) {
        mixer_apply_fader(1, c1.name, c1.param, mixer_fetch_slot0, mixer_fetch_slot1, 1, MIX_POINT_MIX1,
                          &frame_current);
        if (screen_mode == 5) frame_copy(frame_preview, frame_current);
    }
    // At p2 = 0 fader 1's mix already is the result, and at p3 = 255 fader 3 covers it.
    if (p2 != 0 && p3 != 255)
        mixer_apply_fader(2, c2.name, c2.param, mixer_fetch_result, mixer_fetch_slot2, 2, MIX_POINT_MIX2,
                          &frame_current);
    if (screen_mode == 6) frame_copy(frame_preview, frame_current);
    // Comes after faders 1 and 2, so slots flagged done by then are not rendered again.
    slot_previews();
    // With master_last_on fader 3 is not applied here; the master stage receives its name and
    // parameter in either case.
    if (p3 != 0 && !engine_options.master_last_on)
        mixer_apply_fader(3, c3.name, c3.param, mixer_fetch_work, mixer_fetch_slot3, 6, MIX_POINT_MIX3,
                          &frame_current);
    // Point 0 is the mix as it stands before the master stage.
    mixer_store_point(0, frame_current);
    mixer_master_stage(elapsed, mouse_x, mouse_y, blur_name, c3.name, c3.param);
}
