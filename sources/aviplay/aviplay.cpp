// "aviplay": the procedure, the render, the opening and release of a slot's clip, group
// switching and the parameter lines. See aviplay.h.
#include "sources/aviplay/aviplay.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "kernels/kernels1.h"
#include "platform/crt_rand.h"
#include "platform/video_file.h"
#include "sources/aviplay/aviplay_panel.h"

AviplayState aviplay_defaults;
std::atomic<int32_t> aviplay_volume_slot0{-1};
std::atomic<int32_t> aviplay_volume_slot1{-1};

namespace {

LogRepeat silent_volume_log;         // "volume: 0" of slots 2 and 3, every render
// Field pictures, one per slot: only that slot's render writes its buffer.
std::vector<uint32_t> field_buffers[AVIPLAY_SLOTS];

AviplayState& state_of(ModuleCall* call) { return *static_cast<AviplayState*>(call->state); }

bool holds_clip(const AviplayState& s) { return s.clip >= 0 && s.clip < aviplay_clip_count; }

std::string disk_path(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void close_vector_file() { aviplay_vector_close(); }

void remember_volume_reset(int slot) { (slot == 0 ? aviplay_volume_slot0 : aviplay_volume_slot1) = -1; }

void defaults() {
    std::memset(&aviplay_defaults, 0, sizeof aviplay_defaults);
    AviplayState& d = aviplay_defaults;
    d.bank = aviplay_bank_start;
    d.clip = -1;
    d.frame_start = d.frame_end = -1;
    d.fps_scale_next = -1;
    d.group_period = 10000;
    d.xfade = aviplay_xfd ? 1 : 0;
    d.xfade_start = -1;
    d.xfade_time = aviplay_xfd_time;
}

// Whether a clip of w x h needs the scale map to be drawn.
bool needs_map(const AviplayClip& c, int32_t w, int32_t h) {
    const int32_t W = screen_width, H = screen_height;
    if (c.nostretch && w <= W && h <= H) return false;
    if (w == W) return h > H || c.zoom_all;
    if (w == W / 2) return c.zoom_all;
    return true;
}

}  // namespace

void aviplay_build_clip_map(AviplayClip& c) {
    c.scale_map.reset();
    if (!needs_map(c, c.width, c.height)) return;
    const size_t entries = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    try {
        auto map = std::make_shared<std::vector<uint32_t>>(entries);
        aviplay_build_scale_map(map->data(), c.width, c.height);
        c.scale_map = std::move(map);
    } catch (const std::bad_alloc&) {
        log_printf("ALLOC_MEM ERROR [size:%zu]", entries * sizeof(uint32_t));
    }
}

namespace {

// Copies the clip's stream description into it. Caller holds aviplay_clip_lock.
void describe_clip(AviplayClip& c, const AviClip& avi) {
    c.width = avi.width;
    c.height = avi.height;
    c.fps = c.deinterlace ? avi.fps * 2.0 : avi.fps;
    c.frame_count = static_cast<int32_t>(std::min<uint32_t>(avi.length, INT32_MAX));
}

void start_sound(AviplayState& s, const AviplayClip& c) {
    s.sound_on = 0;
    if (!c.has_sound) return;
    log_printf("play audio %s", log_printable(c.sound_file).c_str());
    s.sound = audio_stream_create_file(disk_path(c.sound_file).c_str());
    if (!s.sound) {
        log_printf("!ERROR! Can't play %s sound file", log_printable(c.sound_file).c_str());
        log_line(log_printable(audio_last_error()).c_str());
        return;
    }
    s.sound_on = 1;
    log_line("PLAY");
    audio_channel_play(s.sound, false);
    audio_channel_set_volume(s.sound, 0);
}

// The playable range and loop window from the clip's start and end.
void set_range(AviplayState& s, AviplayClip& c) {
    const int32_t length = c.frame_count;
    s.range_length = length;
    auto frame_at = [&](int32_t ms) {
        return static_cast<int32_t>(std::clamp(ms * c.fps / 1000.0, -2147483648.0, 2147483647.0));
    };
    if (c.start_time != -1) c.start_frame = frame_at(c.start_time);
    if (c.end_time != -1) c.end_frame = frame_at(c.end_time);
    if ((c.start_frame != -1 && c.end_frame != -1 && c.start_frame > c.end_frame) || c.start_frame >= length) {
        log_line("aviplay: illegal start/end frame/time");
        c.start_frame = c.end_frame = -1;
    }
    s.range_base = 0;
    if (c.start_frame >= 0) {
        s.range_base = c.start_frame;
        s.range_length -= c.start_frame;
    }
    if (c.end_frame >= 0 && c.end_frame < length) s.range_length = c.end_frame - s.range_base + 1;
    s.frame_start = c.loop_in_frame >= 0 ? c.loop_in_frame - s.range_base : 0;
    s.frame_end = c.loop_out_frame >= 0 ? c.loop_out_frame - s.range_base : s.range_length - 1;
}

// Gives up one use of clip `index` (-1: none) and the stream `avi` that use had. The stream
// goes whoever else still holds the clip, but a preloaded clip whose last user leaves keeps it.
void drop_use(int32_t index, AviClip& avi) {
    if (index >= 0 && index < aviplay_clip_count) {
        AviplayClip& c = aviplay_clips[index];
        const int32_t left = c.use_count.fetch_sub(1) - 1;
        if (left <= 0) {
            if (left < 0) c.use_count = 0;
            std::lock_guard g(aviplay_clip_lock);
            c.scale_map.reset();
            if (c.preload && avi.opened && !c.preload_avi.opened) {
                c.preload_avi = avi;
                std::memset(&avi, 0, sizeof avi);
            } else if (!c.preload) {
                c.opened = 0;
            }
        }
    }
    avi_clip_close(&avi);
}

}  // namespace

void aviplay_remap(uint32_t* dst, const uint32_t* src, int32_t src_w, int32_t src_h, const uint32_t* table,
                   size_t entries) {
    // The map was made for this clip's size; the bound only keeps a stale one inside.
    const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{4} * src_w * src_h, UINT32_MAX));
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t offset = table[i];
        dst[i] = offset < limit ? src[offset >> 2] : 0;
    }
}

int32_t aviplay_slot_volume(int slot, int32_t cross_fade) {
    if (slot == 0) return 100 - cross_fade * 100 / 255;
    if (slot == 1) return cross_fade * 100 / 255;
    return 0;
}

int32_t aviplay_wrap_position(int32_t frame, int32_t lo, int32_t hi) {
    // A window of one position or an inverted one would never end the wrap: its first shows.
    if (hi <= lo) return lo;
    const int64_t span = int64_t{hi} - lo;
    int64_t p = frame;
    if (p > hi) p -= ((p - hi + span - 1) / span) * span;
    if (p < lo) p += ((lo - p + span - 1) / span) * span;
    return static_cast<int32_t>(p);
}

int32_t aviplay_xfade_level(int32_t elapsed, int32_t length) {
    if (length <= 0 || elapsed >= length) return -1;
    return static_cast<int32_t>(std::clamp<int64_t>(255 - int64_t{elapsed} * 255 / length, 0, 255));
}


// The player's line for a clip that does not open, naming the cause; the reader's own line
// before it gives the details.
namespace {
void log_refusal(const AviplayClip& c, int code) {
    const char* cause = "UNKNOWN CODEC";
    if (code == VIDEO_ERROR_NOT_AVI) cause = "IS NOT A VIDEO FILE";
    if (code == VIDEO_ERROR_SIZE) cause = "IS OVER THE SIZE LIMIT";
    if (code == VIDEO_ERROR_OPEN) cause = "CANNOT BE READ";
    if (code == VIDEO_ERROR_NO_STREAM) cause = "HAS NO VIDEO STREAM";
    if (code == VIDEO_ERROR_INFO) cause = "HAS AN UNUSABLE STREAM HEADER";
    log_printf("AVI %s %s", log_printable(c.file).c_str(), cause);
}
}  // namespace

void aviplay_release_clip(AviplayState& s) {
    drop_use(holds_clip(s) ? s.clip : -1, s.avi);
    s.pixels = nullptr;
    if (s.sound_on) {
        audio_channel_stop(s.sound);
        audio_stream_free(s.sound);
        s.sound_on = 0;
    }
    s.clip = -1;
    s.frame = 0;
    close_vector_file();
}

void aviplay_open_clip(ModuleCall* call, int32_t index) {
    AviplayState& s = state_of(call);
    if (index < 0 || index >= aviplay_clip_count) return;
    AviplayClip& c = aviplay_clips[index];
    if (c.bad) return;
    const int32_t kept = s.avi.position;
    aviplay_release_clip(s);
    if (c.preload && c.preload_avi.opened) {
        s.avi = c.preload_avi;
        std::memset(&c.preload_avi, 0, sizeof c.preload_avi);
    } else if (const int refused = avi_clip_open(c.file.c_str(), &s.avi); refused != 0) {
        log_refusal(c, refused);
        c.opened = 0;
        c.bad = 1;
        return;
    }
    {
        std::lock_guard g(aviplay_clip_lock);
        describe_clip(c, s.avi);
    }
    if (c.frame_count < 2) {
        log_printf("AVI AT LEAST 2 FRAMES LONG :-) (%s)", log_printable(c.file).c_str());
        c.opened = 0;
        c.bad = 1;
        avi_clip_close(&s.avi);
        return;
    }
    c.bad = 0;
    c.opened = 1;
    if (c.use_count.load() == 0) {
        std::lock_guard g(aviplay_clip_lock);
        aviplay_build_clip_map(c);
    }
    s.clip = index;
    s.ref_time = time_now.load();
    set_range(s, c);
    s.direction = 0;
    s.ref_frame = s.frame = s.keep_position ? kept : s.frame_start * (c.deinterlace ? 2 : 1);
    start_sound(s, c);
    c.use_count.fetch_add(1);
    s.direct_stream = c.direct_stream;
    s.rewind_forward = s.rewind_backward = s.frame_offset = 0;
    if (s.xfade) s.xfade_start = time_now.load();
}

void aviplay_group_switch(ModuleCall* call) {
    AviplayState& s = state_of(call);
    const std::string group(s.group, strnlen(s.group, sizeof s.group));
    int32_t matches = 0;
    for (int32_t i = 0; i < aviplay_clip_count; ++i)
        if (aviplay_clips[i].group == group) ++matches;
    if (matches == 0) {
        s.group_countdown = 0;
        return;
    }
    int32_t r = crt_rand() % matches;
    for (int32_t i = 0; i < aviplay_clip_count; ++i) {
        if (aviplay_clips[i].group != group) continue;
        if (r-- == 0) {
            aviplay_open_clip(call, i);
            break;
        }
    }
    remember_volume_reset(call->slot);
    s.group_countdown = s.group_period;
}

namespace {

// ---- render ----

void set_volume(AviplayState& s, int slot) {
    if (!s.sound_on) return;
    const int32_t v = aviplay_slot_volume(slot, mixer_state.cross_fade);
    if (slot == 0 || slot == 1) {
        std::atomic<int32_t>& last = slot == 0 ? aviplay_volume_slot0 : aviplay_volume_slot1;
        if (last.exchange(v) == v) return;
        log_printf("volume: %d", v);
    } else {
        log_line_repeated(silent_volume_log, "volume: 0");
    }
    audio_channel_set_volume(s.sound, v);
}

// The clip frame into the slot's frame by the first path that applies.
void draw_clip(uint32_t* frame, const uint32_t* source, const uint32_t* pixels, int32_t w, int32_t h,
               const AviplayScaleMap& map, bool nostretch) {
    const int32_t W = screen_width, H = screen_height;
    auto picture_row = [&](const uint32_t* src, int32_t k) { return src + static_cast<size_t>(h - 1 - k) * w; };
    auto clear_rows = [&](int32_t from, int32_t count) {
        if (count > 0) std::memset(frame + static_cast<size_t>(from) * W, 0, static_cast<size_t>(count) * W * 4);
    };
    if (map) {
        aviplay_remap(frame, source, w, h, map->data(), std::min(map->size(), static_cast<size_t>(W) * H));
        return;
    }
    if (nostretch) {
        gfx_frame_clear(frame);
        const int32_t x0 = (W - w) / 2, y0 = (H - h) / 2;
        for (int32_t k = 0; k < h; ++k) {
            const int32_t y = y0 + k;
            if (y < 0 || y >= H) continue;
            const uint32_t* src = picture_row(pixels, k);
            const int32_t from = std::max(0, -x0), to = std::min(w, W - x0);
            if (to > from) std::memcpy(frame + static_cast<size_t>(y) * W + x0 + from, src + from, size_t(to - from) * 4);
        }
        return;
    }
    if (w == W / 2) {
        if (w == 320 && h == 240 && W == 640 && H == 480) {
            gfx_double_320x240(frame, source);
            return;
        }
        const int32_t hh = H / 2;
        int32_t first_row = 0, rows = h, skip_top = 0;
        if (h < hh) {
            first_row = hh - h;
            clear_rows(0, hh - h);
            clear_rows(hh - h + 2 * h, hh - h);
        } else if (h > hh) {
            rows = hh;
            skip_top = h - hh - (h - hh) / 2;  // (h - hh) / 2 rows are left out at the bottom
        }
        for (int32_t k = 0; k < rows; ++k) {
            const uint32_t* src = picture_row(source, skip_top + k);
            for (int32_t d = 0; d < 2; ++d) {
                const int32_t y = first_row + 2 * k + d;
                if (y >= H) break;
                uint32_t* out = frame + static_cast<size_t>(y) * W;
                for (int32_t x = 0; x < w && 2 * x < W; ++x) {
                    out[2 * x] = src[x];
                    if (2 * x + 1 < W) out[2 * x + 1] = src[x];
                }
            }
        }
        return;
    }
    if (w == W) {
        const int32_t top = (H - h) / 2;
        if (h < H) {
            clear_rows(0, top);
            clear_rows(H - top, top);
        }
        for (int32_t k = 0; k < h; ++k) {
            const int32_t y = top + k;
            if (y < 0 || y >= H) continue;
            std::memcpy(frame + static_cast<size_t>(y) * W, picture_row(source, k), static_cast<size_t>(W) * 4);
        }
    }
    // Any other size without a map (its allocation failed) is not drawn.
}

void render(ModuleCall* call) {
    AviplayState& s = state_of(call);
    const int n = call->slot;
    if (!call->frame || !*call->frame) return;
    set_volume(s, n);
    uint32_t* frame = *call->frame;
    if (!holds_clip(s)) {
        gfx_frame_clear(frame);
        return;
    }
    AviplayClip& c = aviplay_clips[s.clip];
    const bool fields = c.deinterlace != 0;
    // In 64 bits: the window and position may be any numbers a parameter line gave.
    auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    int64_t position = s.frame;
    if (s.rand_frame) position -= 16 + crt_rand() % 32;
    const int32_t lo = held(int64_t{s.frame_start} * (fields ? 2 : 1));
    const int32_t hi = held(int64_t{s.frame_end} * (fields ? 2 : 1));
    if (s.mouse_pos && screen_width > 1) {
        const int32_t mouse_x = call->input ? call->input->pointer_x : input_event.pointer_x;
        position += (int64_t{screen_width / 2} - mouse_x) * (int64_t{hi} - lo) / (screen_width - 1);
    }
    const int32_t p = aviplay_wrap_position(held(position), lo, hi);
    c.position.store(p, std::memory_order_relaxed);

    // The decode is the only work under the lock; the map is held by this render from here.
    AviplayScaleMap map;
    int32_t w = 0, h = 0;
    {
        std::lock_guard g(aviplay_clip_lock);
        const int64_t stream = int64_t{fields ? p >> 1 : p} + s.range_base;
        s.avi.position = static_cast<int32_t>(stream);
        s.pixels = nullptr;
        if (!s.avi.opened || stream < 0 || stream >= s.avi.length) return;
        const uint8_t* bitmap = avi_clip_get_frame(&s.avi, s.avi.start + static_cast<uint32_t>(stream));
        if (!bitmap) return;
        uint32_t header;
        std::memcpy(&header, bitmap, 4);
        s.pixels = bitmap + header;
        map = c.scale_map;
        w = s.avi.width;
        h = s.avi.height;
    }
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(s.pixels);
    const uint32_t* source = pixels;
    if (fields && n >= 0 && n < AVIPLAY_SLOTS) {
        std::vector<uint32_t>& buffer = field_buffers[n];
        buffer.resize(static_cast<size_t>(w) * h);
        if ((p & 1) == c.field_order)
            gfx_deinterlace_odd(pixels, buffer.data(), w, h);
        else
            gfx_deinterlace_even(pixels, buffer.data(), w, h);
        source = buffer.data();
    }
    draw_clip(frame, source, pixels, w, h, map, c.nostretch != 0);

    const bool own_frames = n >= 0 && n < AVIPLAY_SLOTS && frame_scratch3[n] && frame_scratch[n];
    // The panel's render for its preview draws a frame a second time into a frame of the
    // panel's: it records nothing, and the slot's work frames keep the frame pass's pictures
    // (its last frame, which the next cross-fade step blends from).
    const bool panel = aviplay_panel_rendering();
    const bool recording = s.vector_record && !panel;
    if (s.vector_look && own_frames && panel) {
        const uint32_t* picture = aviplay_panel_paint_source(frame);
        gfx_frame_clear(frame);
        pe_gpf_paint(frame, n, picture, 96, 16, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, nullptr);
    } else if (s.vector_look && own_frames) {
        swap_frame_buffers(call->frame, &frame_scratch3[n]);
        frame = *call->frame;
        gfx_frame_clear(frame);
        pe_gpf_paint(frame, n, frame_scratch3[n], 96, 16, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0,
                     recording ? aviplay_vector_record : nullptr);
    }
    if (recording && aviplay_vector_open()) {
        // The grid shows the clip's picture, which the painter took in place of the frame.
        const bool painted = s.vector_look && own_frames;
        aviplay_vector_frame_end(painted ? frame_scratch3[n] : frame, screen_width, screen_height);
    }
    if (own_frames && !panel) {
        const size_t bytes = static_cast<size_t>(screen_width) * screen_height * 4;
        if (s.xfade && s.xfade_start != -1) {
            std::memcpy(frame_scratch[n], frame_scratch3[n], bytes);
            const int32_t level = aviplay_xfade_level(time_now.load() - s.xfade_start, s.xfade_time);
            if (level >= 0)
                gfx_frame_blend(frame, frame_scratch[n], level, -1);
            else
                s.xfade_start = -1;
        }
        std::memcpy(frame_scratch3[n], frame, bytes);
    }
    if (aviplay_panel_shows_slot(n, call->gui_view1, call->gui_view2)) aviplay_panel_preview_store(n, frame);
}

// ---- MSG_CLOSE, MSG_OPEN, MSG_PASTE ----

void close_message(AviplayState& s) {
    aviplay_release_clip(s);
    close_vector_file();
}

// What the last MSG_OPEN to a slot counted and opened, kept until the slot's next message: the
// clipboard writes the pasted bytes over the state between its MSG_OPEN and MSG_PASTE, so only
// this record can still give them back. Core thread only (renders never touch it).
struct OpenGiven {
    int32_t clip = -1;  // the clip whose use it counted, -1 none
    AviClip avi{};      // the stream it opened, closed when not open
};
OpenGiven open_given[6];  // ModuleCall::slot's range

void forget_opens() {
    for (OpenGiven& g : open_given)
        if (g.clip != -1 || g.avi.opened) g = OpenGiven{};
}

void give_back_open(int slot) {
    if (slot < 0 || slot >= static_cast<int>(std::size(open_given))) return;
    OpenGiven& g = open_given[slot];
    drop_use(g.clip, g.avi);
    g = OpenGiven{};
}

// A state cleared to zero, as the clipboard hands it over before the stored bytes. Its clip
// field reads as clip 0, yet no slot asked for a clip: a real state always has some field
// away from zero (the defaults set clip -1, an opened clip a loop window of two frames or more).
bool cleared(const AviplayState& s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
    return std::all_of(bytes, bytes + sizeof s, [](uint8_t b) { return b == 0; });
}

void open_message(AviplayState& s) {
    if (cleared(s)) {
        s.clip = -1;
        return;
    }
    // The copy still names the other slot's stream and sound: they stay that slot's.
    std::memset(&s.avi, 0, sizeof s.avi);
    s.pixels = nullptr;
    s.sound_on = 0;
    s.sound = 0;
    if (!holds_clip(s)) return;
    AviplayClip& c = aviplay_clips[s.clip];
    // The slot it came from may have left the clip (a paste after that slot's close), taking
    // the scale map with its last use.
    const bool first_user = c.use_count.fetch_add(1) == 0;
    if (c.bad) {
        c.opened = 0;
        return;
    }
    if (const int refused = avi_clip_open(c.file.c_str(), &s.avi); refused != 0) {
        log_refusal(c, refused);
        c.opened = 0;
        c.bad = 1;
        return;
    }
    {
        std::lock_guard g(aviplay_clip_lock);
        describe_clip(c, s.avi);
        if (first_user && c.frame_count >= 2) aviplay_build_clip_map(c);
    }
    if (c.frame_count >= 2) {
        c.opened = 1;
        c.bad = 0;
    } else {
        log_printf("AVI AT LEAST 2 FRAMES LONG :-) (%s)", log_printable(c.file).c_str());
        c.opened = 0;
        c.bad = 1;
    }
}

void open_and_remember(AviplayState& s, int slot) {
    open_message(s);
    if (slot < 0 || slot >= static_cast<int>(std::size(open_given))) return;
    open_given[slot].clip = holds_clip(s) ? s.clip : -1;
    open_given[slot].avi = s.avi;
}

// The pasted bytes name the stream and sound of the slot they were copied from (or of this
// slot before its MSG_CLOSE): forgotten, not closed, as a slot copy forgets them. What the
// MSG_OPEN before them opened is given back, and the pasted clip gets a stream of its own.
void paste_message(AviplayState* s, int slot) {
    give_back_open(slot);
    if (s) open_message(*s);
}

// ---- parameter lines ----

void save(const AviplayState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& line) { call.save_line(call.save_context, line.c_str()); };
    if (!holds_clip(s)) {
        put("nofile");
    } else {
        const AviplayClip& c = aviplay_clips[s.clip];
        put("file," + c.file);
        put("frame," + std::to_string(s.frame));
        if (s.frame_start != c.start_frame) put("frame_start," + std::to_string(s.frame_start));
        if (s.frame_end != c.end_frame) put("frame_end," + std::to_string(s.frame_end));
        put(s.direction == 0 ? "dir_forward" : "dir_backward");
        put(c.loop ? "loop" : "noloop");
        if (c.pingpong) put("pingpong");
        if (c.deinterlace) put("deinterlace");
    }
    if (s.rewind_forward) put("rewind_forward," + std::to_string(s.rewind_forward));
    if (s.rewind_backward) put("rewind_backward," + std::to_string(s.rewind_backward));
    if (s.rand_frame) put("rand_frame");
    if (s.mouse_pos) put("mouse_pos");
    put("fps_scale," + std::to_string(s.fps_scale));
    put("bank," + std::to_string(s.bank));
}

void parse_file(ModuleCall* call, const std::string& value, const std::string& third) {
    AviplayState& s = state_of(call);
    int32_t found = -1;
    for (int32_t i = 0; i < aviplay_clip_count && found < 0; ++i)
        if (aviplay_clip_named(aviplay_clips[i], value)) found = i;
    if (found < 0) return;
    if (third == "prev") {
        const int32_t kept = s.avi.position;
        aviplay_open_clip(call, found);
        if (kept != -1) s.ref_frame = s.frame = kept;
    } else {
        aviplay_open_clip(call, found);
    }
    remember_volume_reset(call->slot);
}

void rand_seek(AviplayState& s) {
    if (!holds_clip(s)) return;
    const AviplayClip& c = aviplay_clips[s.clip];
    const int32_t k = c.deinterlace ? 2 : 1;
    const int64_t lo = int64_t{s.frame_start} * k, hi = int64_t{s.frame_end} * k;
    // An empty window has nowhere to seek to.
    if (hi < lo) return;
    const int32_t p = static_cast<int32_t>(lo + crt_rand() % (hi - lo + 1));
    s.ref_frame = s.frame = p;
    s.ref_time = time_now.load();
    aviplay_sound_restart(s);
}

void parse(ModuleCall* call) {
    AviplayState& s = state_of(call);
    const std::string line = call->param_line ? call->param_line : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    AviplayClip* c = holds_clip(s) ? &aviplay_clips[s.clip] : nullptr;
    if (key == "nofile") {
        aviplay_release_clip(s);
    } else if (key == "file") {
        parse_file(call, value, csv_third_field(line));
    } else if (key == "frame") {
        s.ref_frame = decimal_value(value);
        s.ref_time = time_now.load();
    } else if (key == "frame_start") {
        s.frame_start = decimal_value(value);
    } else if (key == "frame_end") {
        s.frame_end = decimal_value(value);
    } else if (key == "frame_rate") {
        if (c) s.avi.fps = decimal_value(value);
    } else if (key == "dir_forward") {
        s.direction = 0;
    } else if (key == "dir_backward") {
        s.direction = 1;
    } else if (key == "loop") {
        if (c) c->loop = 1;
    } else if (key == "noloop") {
        if (c) c->loop = 0;
    } else if (key == "pingpong") {
        if (c) c->pingpong = 1;
    } else if (key == "rewind_forward") {
        s.rewind_forward = decimal_value(value);
    } else if (key == "rewind_backward") {
        s.rewind_backward = decimal_value(value);
    } else if (key == "rand_frame") {
        s.rand_frame = 1;
    } else if (key == "rand_seek") {
        rand_seek(s);
    } else if (key == "mouse_pos") {
        s.mouse_pos = 1;
    } else if (key == "fps_scale") {
        s.fps_scale = atoi_clamped(value, -128, 128);
    } else if (key == "bank") {
        s.bank = decimal_value(value);
    } else if (key == "load") {
        if (aviplay_clip_count < AVIPLAY_MAX_CLIPS) aviplay_parse_list_line(value, nullptr, aviplay_bank_keys);
    }
}

}  // namespace

void aviplay_sound_restart(AviplayState& s) {
    if (!s.sound_on) return;
    audio_channel_stop(s.sound);
    const int64_t length = audio_channel_length_bytes(s.sound);
    // A range of one frame has no spread: its sound plays from the start.
    int64_t position = 0;
    if (s.range_length > 1 && length > 0) {
        const double at = s.frame * (static_cast<double>(length) / (s.range_length - 1));
        position = static_cast<int64_t>(std::clamp(at, 0.0, static_cast<double>(INT32_MAX)));
    }
    audio_channel_play(s.sound, false);
    audio_channel_set_position(s.sound, static_cast<uint64_t>(position));
}

void aviplay_reset_for_test() {
    aviplay_clear_clips();
    for (auto& b : field_buffers) std::vector<uint32_t>().swap(b);
    aviplay_volume_slot0 = aviplay_volume_slot1 = -1;
    aviplay_vector_reset_for_test();
    aviplay_tick_reset_for_test();
    aviplay_bank_free_start = 0;
    aviplay_bank_start = 0;
    aviplay_xfd = 0;
    aviplay_xfd_time = 1000;
}

int aviplay_source(int message, ModuleCall* call) {
    AviplayState* s = call->state ? static_cast<AviplayState*>(call->state) : nullptr;
    const int code = message & 0xff;
    // Renders run on the workers and never come between a MSG_OPEN and its MSG_PASTE.
    if (code != MSG_RENDER && code != MSG_OVERLAY && code != MSG_PASTE) forget_opens();
    switch (code) {
        case MSG_LOAD: aviplay_load_lists(); break;
        case MSG_DEFAULTS: defaults(); break;
        case MSG_TICK: if (s && s->clip != -1) aviplay_tick(call); break;
        case MSG_INPUT: if (s) aviplay_input(call); break;
        case MSG_RENDER: if (s) render(call); break;
        case MSG_SAVE: if (s) save(*s, *call); break;
        case MSG_PARSE: if (s) parse(call); break;
        case MSG_CLOSE: if (s) close_message(*s); break;
        case MSG_OPEN: if (s) open_and_remember(*s, call->slot); break;
        case MSG_PASTE: paste_message(s, call->slot); break;
        case MSG_UNLOAD: avi_library_exit(); break;
        case MSG_GUI: aviplay_build_panel(call); break;
        default: break;
    }
    call->state_block = &aviplay_defaults;
    call->state_size = sizeof(AviplayState);
    // The slot's own clip option asks the mixer to show it alone.
    call->solo_request = s ? s->direct_stream : 0;
    return 0;
}
