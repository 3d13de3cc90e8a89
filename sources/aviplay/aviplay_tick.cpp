// The clip player's playback step: the play clock, speed, rewind and scratch, and what the
// loop window's ends do (next and previous clips, loop, ping-pong, stop, group switching).
#include <algorithm>
#include <cmath>
#include <string>

#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "sources/aviplay/aviplay.h"

namespace {

constexpr int32_t NOT_FOUND = -1;
enum { TO_NEXT, TO_PREV };

// A next or previous name that names nothing logs on every tick it is reached: one record per
// slot and direction, so two slots (or one slot's two ends) at missing names keep their
// repeats folded instead of taking turns as the record's last text.
LogRepeat missing_name_logs[SLOT_COUNT][2];

LogRepeat& missing_name_log(const ModuleCall* call, int direction) {
    return missing_name_logs[std::min<int>(call->slot, SLOT_COUNT - 1)][direction];
}

AviplayState& state_of(ModuleCall* call) { return *static_cast<AviplayState*>(call->state); }

// The first other clip whose file or name is `text`.
int32_t find_other(const std::string& text, int32_t current) {
    for (int32_t k = 0; k < aviplay_clip_count; ++k) {
        if (k == current) continue;
        if (aviplay_clip_named(aviplay_clips[k], text)) return k;
    }
    return NOT_FOUND;
}

void remember_volume_reset(int slot) { (slot == 0 ? aviplay_volume_slot0 : aviplay_volume_slot1) = -1; }

void stop_clip(ModuleCall* call) {
    AviplayState& s = state_of(call);
    aviplay_release_clip(s);
    s.scratch = 0;
    s.rewind_backward = s.rewind_forward = 0;
    if (s.group_countdown != 0) aviplay_group_switch(call);
}

// The wrap's divisor; a window the parameter lines left empty or inverted counts as one
// position, so nothing divides by zero.
int64_t span_of(int64_t s, int64_t e) { return std::max<int64_t>(e + 1 - s, 1); }

// Positions and clock times from parameter lines can be any int32: sums that would leave the
// range wrap as 32-bit numbers, positions derived from them are held inside it.
int32_t wrap_add(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t held(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void at_end(ModuleCall* call, int64_t s_pos, int64_t e_pos, int32_t now) {
    AviplayState& s = state_of(call);
    AviplayClip& c = aviplay_clips[s.clip];
    if (!c.next.empty()) {
        const int32_t k = find_other(c.next, s.clip);
        if (k == NOT_FOUND) {
            log_line_repeated(missing_name_log(call, TO_NEXT),
                              ("AVIPLAY: next file " + c.next + " not found").c_str());
            return;
        }
        aviplay_open_clip(call, k);
        remember_volume_reset(call->slot);
    } else if (c.loop && c.pingpong) {
        s.ref_time = now;
        s.direction = 1;
        s.ref_frame = s.frame = held(e_pos);
    } else if (c.loop) {
        s.ref_time = now;
        s.ref_frame = held(s_pos);
        s.frame = held(s_pos - 1 + (s.frame - e_pos) % span_of(s_pos, e_pos));
        if (s.rewind_forward == 0) s.direction = 0;
        aviplay_sound_restart(s);
        if (s.xfade) s.xfade_start = now;
    } else {
        stop_clip(call);
    }
}

void at_start(ModuleCall* call, int64_t s_pos, int64_t e_pos, int32_t now) {
    AviplayState& s = state_of(call);
    AviplayClip& c = aviplay_clips[s.clip];
    if (!c.prev.empty()) {
        const int32_t k = find_other(c.prev, s.clip);
        if (k == NOT_FOUND) {
            log_line_repeated(missing_name_log(call, TO_PREV),
                              ("AVIPLAY: prev file " + c.prev + " not found for " + c.file).c_str());
            return;
        }
        aviplay_open_clip(call, k);
        if (s.clip >= 0) {
            s.ref_time = now;
            s.direction = 1;
            s.ref_frame = s.frame = held(int64_t{s.frame_end} * (aviplay_clips[s.clip].deinterlace ? 2 : 1));
        }
        remember_volume_reset(call->slot);
    } else if (c.loop && c.pingpong) {
        s.ref_time = now;
        s.direction = 0;
        s.ref_frame = s.frame = held(s_pos + 1);
    } else if (c.loop) {
        s.ref_time = now;
        s.ref_frame = s.frame = held(e_pos - (s_pos - s.frame) % span_of(s_pos, e_pos) + 1);
        if (s.rewind_backward == 0) s.direction = 1;
        aviplay_sound_restart(s);
        if (s.xfade) s.xfade_start = now;
    } else {
        stop_clip(call);
    }
}

// A damaged clip's reader shortens its stream to the frames that read well (the render asked
// past them and got none): the range and the window end there, so the clip loops or stops at
// that end as its settings say instead of standing on its last good frame.
void clip_to_readable(AviplayState& s) {
    int64_t readable;
    {
        std::lock_guard g(aviplay_clip_lock);
        if (!s.avi.opened) return;
        readable = int64_t{s.avi.length} - s.range_base;
        // The clip's own length too: the panel and the next layer to open it see what plays.
        AviplayClip& c = aviplay_clips[s.clip];
        if (s.avi.length < static_cast<uint32_t>(std::max(c.frame_count, 0)))
            c.frame_count = static_cast<int32_t>(s.avi.length);
    }
    if (readable >= s.range_length) return;
    s.range_length = static_cast<int32_t>(std::max<int64_t>(readable, 1));
    s.frame_end = std::min(s.frame_end, s.range_length - 1);
    s.frame_start = std::min(s.frame_start, s.frame_end);
}

}  // namespace

void aviplay_tick_reset_for_test() {
    for (auto& slot : missing_name_logs)
        for (LogRepeat& record : slot) {
            std::lock_guard g(record.lock);
            record.last.clear();
            record.repeats = 0;
            record.any = false;
        }
}

void aviplay_tick(ModuleCall* call) {
    AviplayState& s = state_of(call);
    if (s.clip < 0 || s.clip >= aviplay_clip_count) return;
    const int32_t now = time_now.load();
    {
        const AviplayClip& c = aviplay_clips[s.clip];
        const int32_t k = c.deinterlace ? 2 : 1;
        if (c.timeline) {
            const double frame = c.fps > 0 ? std::trunc(now / (1000.0 / c.fps)) : 0.0;
            s.frame = static_cast<int32_t>(std::clamp(frame, -2.0e9, 2.0e9)) + s.fps_scale;
            if (s.frame > int64_t{s.frame_end} * k) s.frame = held(int64_t{s.frame_end} * k - 1);
            return;
        }
    }
    if (s.group_countdown != 0) {
        s.group_countdown = wrap_add(s.group_countdown, -int64_t{call->tick_steps});
        if (s.group_countdown < 1) aviplay_group_switch(call);
        if (s.clip < 0) return;
    }
    const AviplayClip& c = aviplay_clips[s.clip];
    const int32_t k = c.deinterlace ? 2 : 1;
    clip_to_readable(s);
    const int64_t s_pos = int64_t{s.frame_start} * k, e_pos = int64_t{s.frame_end} * k;
    if (s.rewind_forward != 0)
        s.ref_time = wrap_add(s.ref_time, s.direction == 0 ? -int64_t{s.rewind_forward} : s.rewind_forward);
    if (s.rewind_backward != 0)
        s.ref_time = wrap_add(s.ref_time, s.direction == 0 ? int64_t{s.rewind_backward} : -int64_t{s.rewind_backward});
    const int32_t q = s.fps_scale;
    if (q == s.fps_scale_next) {
        s.fps_scale_ref = q;
        s.ref_time = now;
        s.ref_frame = s.frame;
        s.fps_scale_next = -1;
    }
    if (q != s.fps_scale_ref) s.fps_scale_next = q;
    if (s.scratch) {
        s.scratch_pos = wrap_add(s.scratch_pos, s.scratch_step);
        s.frame = wrap_add(s.scratch_pos, s.frame_offset);
        s.scratch_step = 0;
    } else {
        const double rate = c.fps * 0.0078125 * (s.fps_scale_ref + 128);
        const float base = static_cast<float>(s.frame_offset) + static_cast<float>(s.ref_frame);
        const double d = s.direction == 0 ? 1.0 : -1.0;
        // A rate of 0 stands still at the base.
        const double elapsed = static_cast<double>(int64_t{now} - s.ref_time);
        const double x = rate != 0 ? base + d * elapsed / (1000.0 / rate) : base;
        s.frame_exact = static_cast<float>(std::clamp(x, -2.0e9, 2.0e9));
        s.frame = static_cast<int32_t>(s.frame_exact);
        if (s.rewind_forward != 0 || s.rewind_backward != 0) aviplay_sound_restart(s);
    }
    if (s.frame > e_pos)
        at_end(call, s_pos, e_pos, now);
    else if (s.frame < s_pos)
        at_start(call, s_pos, e_pos, now);
}
