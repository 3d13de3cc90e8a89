// The operator's thumbnail capture: the frame a slot shows becomes its clip's thumbnail.
#include <climits>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "data/avi_clip.h"
#include "data/picture.h"
#include "gfx/scale.h"
#include "sources/aviplay/aviplay.h"

int32_t aviplay_thumbnail_frame(const AviplayState& s, int32_t stream_length) {
    if (s.frame < 0) return stream_length / 2;
    // The stream frame the render draws for this position: a deinterlaced clip counts fields.
    const AviplayClip& c = aviplay_clips[s.clip];
    const int64_t shown = int64_t{c.deinterlace.load() ? s.frame >> 1 : s.frame} + s.range_base;
    return shown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(shown);
}

void aviplay_log_no_thumbnail(const AviplayClip& c, int opened) {
    // avi_clip_open's -1: the stream was described but no decoder takes its codec.
    if (opened == -1)
        log_printf("AVI %s UNKNOWN CODEC", log_printable(c.file).c_str());
    else
        log_printf("AVI %s CORRUPTED ? can't create thumbnail..", log_printable(c.file).c_str());
}

void aviplay_make_thumbnail(ModuleCall* call) {
    const AviplayState& s = *static_cast<const AviplayState*>(call->state);
    if (s.clip < 0 || s.clip >= aviplay_clip_count) return;
    AviplayClip& c = aviplay_clips[s.clip];
    // A stream of its own: the slot's decoder keeps its place.
    AviClip avi{};
    bool made = false;
    const int opened = avi_clip_open(c.file.c_str(), &avi);
    if (opened == 0) {
        const int32_t chosen = aviplay_thumbnail_frame(s, static_cast<int32_t>(avi.length));
        std::lock_guard g(aviplay_clip_lock);
        if (chosen >= 0 && static_cast<uint32_t>(chosen) < avi.length) {
            if (const uint8_t* bitmap = avi_clip_get_frame(&avi, avi.start + static_cast<uint32_t>(chosen))) {
                uint32_t header;
                std::memcpy(&header, bitmap, 4);
                pic_thumb36x27(reinterpret_cast<const uint32_t*>(bitmap + header), avi.width, avi.height, c.thumb, 1);
                made = c.thumb.pixels != nullptr;
            }
        }
    }
    avi_clip_close(&avi);
    if (!made) {
        free_picture(c.thumb);
        aviplay_log_no_thumbnail(c, opened);
        return;
    }
    aviplay_save_thumbnail(c);
}
